#!/usr/bin/env bash
# CI step: builds the libFuzzer target with the vector kernels and without them, and runs each for about a minute on a copy of the seed corpus; fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/../.."

source .ci/install.sh
install_packages cmake make clang libclang-rt-14-dev xxd

# fuzz BUILD_FOLDER CMAKE_OPTIONS...: builds the target there and runs it once.
fuzz() {
  local build=$1
  shift
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCABINET2MBOX_FUZZ=ON -DCABINET2MBOX_TESTS=OFF -DCABINET2MBOX_WERROR=ON "$@"
  cmake --build "$build" --target convert_fuzzer -j"$(nproc)"

  # The fuzzer adds what it finds to its corpus: give it a copy, so that the
  # repository stays as it is.
  rm -rf "$build/corpus" "$build/findings"
  cp -R fuzz/corpus "$build/corpus"
  mkdir "$build/findings"

  local status=0
  UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz/convert_fuzzer" -max_total_time=60 -max_len=20480 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/findings/" "$build/corpus" >"$build/fuzz.log" 2>&1 || status=$?

  echo "-- $build"
  grep -E '^INFO: Seed:|INITED|DONE|^stat::' "$build/fuzz.log" || true
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$build/findings")" ]; then
    echo "-- the fuzzer stopped with status $status; the end of its log:"
    tail -n 60 "$build/fuzz.log"
    echo "-- findings (run the fuzzer on one to reproduce it):"
    for finding in "$build"/findings/*; do
      [ -e "$finding" ] || continue
      echo "$finding:"
      xxd "$finding" | head -n 256
    done
    exit 1
  fi
  echo "fuzzing $build: no findings"
}

fuzz build-fuzz
fuzz build-fuzz-portable -DCABINET2MBOX_SIMD=OFF
