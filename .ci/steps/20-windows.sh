#!/usr/bin/env bash
# The Windows program: cross-built with MinGW-w64 (-Werror), every test run under Wine, then the ZIP package.
set -euo pipefail
cd "$(dirname "$0")/../.."

source .ci/install.sh
# googletest: the sources that the cross build compiles for Windows.
install_packages cmake g++-mingw-w64-x86-64-posix wine64 googletest coreutils

build=build-windows
session="$PWD/$build/wine_session.sh"
cmake --preset windows -DCABINET2MBOX_TESTS=ON -DCABINET2MBOX_WERROR=ON
cmake --build --preset windows

# One Wine server for the whole run, its prefix in the build tree.
trap 'bash "$session" stop' EXIT
bash "$session" start

status=0
timeout 900 ctest --preset windows -V >"$build/ctest.log" 2>&1 || status=$?
# The result of every test, the cases a script skipped and why, and the summary.
grep -E '^ *[0-9]+/[0-9]+ Test +#|^[0-9]+: (skip|FAIL) |^[0-9]+: [0-9]+ passed, |tests passed|Total Test time|^The following tests|^[[:space:]]+[0-9]+ - ' \
  "$build/ctest.log" || true
if [ "$status" -ne 0 ]; then
  echo "ctest failed with status $status; the end of its log:"
  tail -n 200 "$build/ctest.log"
  exit "$status"
fi

cmake --build --preset windows --target package
archive=$(ls "$PWD/$build"/cabinet2mbox-*-windows-x64.zip)
echo "archive: $archive"
check=$(mktemp -d "$PWD/$build/package-check.XXXXXX")
(cd "$check" && cmake -E tar xf "$archive")
# The files lie at the archive's top, and nothing else does.
for file in cabinet2mbox.exe readme.txt; do
  [ -f "$check/$file" ] || { echo "the archive lacks $file at its top"; exit 1; }
done
others=$(cd "$check" && find . -mindepth 1 ! -name cabinet2mbox.exe ! -name readme.txt)
[ -z "$others" ] || { echo "the archive holds more than its two files: $others"; exit 1; }
# The packaged (stripped) program converts the example as the tested one does.
mkdir "$check/run"
cp examples/nif.txt "$check/run/"
(cd "$check/run" && bash "$session" run "$check/cabinet2mbox.exe" >/dev/null </dev/null)
cmp "$check/run/from.txt" examples/from.txt
rm -rf "$check"
echo "Windows build, tests and package: done"
