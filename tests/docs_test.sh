#!/usr/bin/env bash
# The docs as their readers follow them: the README's two commands are the ones CI runs first, and every link
# between the Markdown files leads to a file that exists.
# usage: docs_test.sh source_dir
set -u
source_dir=$1
failed=0
fail() { echo "FAIL $*"; failed=1; }

# .ci/run's steps 0 and 1 run the README's commands; each must stand in the README as a line of its own.
for step in 0-example 1-linux; do
  command=$(sed -n "s/^step $step bash -c '\\(.*\\)'\$/\\1/p" "$source_dir/.ci/run")
  if [ -z "$command" ]; then
    fail "README: .ci/run has no step $step of the form: step $step bash -c '...'"
  elif ! grep -Fxq -- "$command" "$source_dir/README.md"; then
    fail "README: the command of .ci/run's step $step is not a line of its own: $command"
  fi
done

# Every relative link target (before any #anchor) in README.md and docs/*.md.
for doc in "$source_dir/README.md" "$source_dir"/docs/*.md; do
  while read -r target; do
    case "$target" in http://* | https://* | mailto:* | '') continue ;; esac
    [ -e "$(dirname "$doc")/$target" ] || fail "${doc#"$source_dir"/}: the link to $target leads nowhere"
  done < <(grep -o '](\([^)#]*\)' "$doc" | sed 's/^](//')
done

[ "$failed" -ne 0 ] || echo "ok   docs"
exit "$failed"
