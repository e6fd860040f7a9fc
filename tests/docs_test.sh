#!/usr/bin/env bash
# The docs as their readers follow them: the README's two commands are the ones CI runs first, CI installs every
# package the README's set-ups name, the first command builds and converts the example on a machine without
# GoogleTest, and every link between the Markdown files leads to a file that exists.
# usage: docs_test.sh source_dir [--no-build]
set -u
source_dir=$1
no_build=${2:-}
failed=0
fail() { echo "FAIL $*"; failed=1; }

# .ci/run's steps 0 and 1 run the README's commands; each must stand in the README as a line of its own.
first_command=""
for step in 0-example 1-linux; do
  command=$(sed -n "s/^step $step bash -c '\\(.*\\)'\$/\\1/p" "$source_dir/.ci/run")
  if [ -z "$command" ]; then
    fail "README: .ci/run has no step $step of the form: step $step bash -c '...'"
  elif ! grep -Fxq -- "$command" "$source_dir/README.md"; then
    fail "README: the command of .ci/run's step $step is not a line of its own: $command"
  elif [ "$step" = 0-example ]; then
    first_command=$command
  fi
done

# Every package that a set-up in the README installs, CI installs too.
ci_packages=" $(sed -n 's/^install_packages //p' "$source_dir/.ci/run" | tr '\n' ' ') "
readme_packages=$(sed -n 's/^\(sudo \)\{0,1\}apt-get install //p' "$source_dir/README.md" | tr ' ' '\n' | grep -v '^-' | sort -u)
[ -n "$readme_packages" ] || fail "README: no line 'sudo apt-get install ...' found"
for package in $readme_packages; do
  [[ "$ci_packages" == *" $package "* ]] || fail "README: .ci/run does not install $package, which the README's set-up names"
done

# Every relative link target (before any #anchor) in README.md and docs/*.md.
for doc in "$source_dir/README.md" "$source_dir"/docs/*.md; do
  while read -r target; do
    case "$target" in http://* | https://* | mailto:* | '') continue ;; esac
    [ -e "$(dirname "$doc")/$target" ] || fail "${doc#"$source_dir"/}: the link to $target leads nowhere"
  done < <(grep -o '](\([^)#]*\)' "$doc" | sed 's/^](//')
done

# The README's first command, in a fresh copy of the source as a new user has it, with GoogleTest out of reach as on
# a machine that has only cmake, make and g++: it builds the program without the tests and converts the example.
if [ "$no_build" != --no-build ] && [ -n "$first_command" ]; then
  fresh=$(mktemp -d "${TMPDIR:-/tmp}/cabinet2mbox-docs.XXXXXX")
  trap 'rm -rf "$fresh"' EXIT
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$fresh" -xf -
  without_gtest=${first_command//cmake -S /cmake -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -S }
  if [ "$without_gtest" = "$first_command" ]; then
    fail "README: the first command does not configure with 'cmake -S ': $first_command"
  elif ! (cd "$fresh" && CMAKE_BUILD_PARALLEL_LEVEL=3 bash -c "$without_gtest") >"$fresh.log" 2>&1; then
    fail "README: the first command failed without GoogleTest: $first_command"
    tail -n 30 "$fresh.log"
  elif ! cmp -s "$fresh/build/example/from.txt" "$source_dir/examples/from.txt"; then
    fail "README: the first command's build/example/from.txt is not examples/from.txt"
  elif [ -e "$fresh/build/tests" ]; then
    fail "README: without GoogleTest, the first command configured the tests"
  fi
  rm -f "$fresh.log"
fi

[ "$failed" -ne 0 ] || echo "ok   docs"
exit "$failed"
