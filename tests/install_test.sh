#!/usr/bin/env bash
# cmake --install into a scratch prefix: the program, its manual page and the mailbox's rules land in the usual
# places, the installed program converts, and man renders the page without a warning.
# usage: install_test.sh cmake build_dir program
cmake_command=$1 build_dir=$2
shift 2
source "$(dirname "$0")/common.sh"

prefix="$work/prefix"
page="$prefix/share/man/man1/cabinet2mbox.1"
rules="$prefix/share/doc/cabinet2mbox/mailbox.md"

# A tool that is missing fails the run in CI and is skipped elsewhere.
have() {
  command -v "$1" >/dev/null && return 0
  if [ "${CI:-}" = true ]; then fail "$1 is not installed ($2)"; end_case; else skip_case "$1 is not installed ($2)"; fi
  return 1
}

new_case installs_program_page_and_rules
# cmake --install rewrites the build's list of installed files: a real installation's list is put back.
manifest="$build_dir/install_manifest.txt"
[ ! -e "$manifest" ] || cp -p "$manifest" "$work/manifest"
env -u DESTDIR "$cmake_command" --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || fail "cmake --install failed: $(cat "$work/install.log")"
if [ -e "$work/manifest" ]; then mv "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
(cd "$prefix" && find . ! -type d | sort) >"$work/installed"
printf './bin/cabinet2mbox\n./share/doc/cabinet2mbox/mailbox.md\n./share/man/man1/cabinet2mbox.1\n' >"$work/expected-installed"
diff -u "$work/expected-installed" "$work/installed" >"$work/installed.diff" \
  || fail "other files installed (- expected, + actual): $(tail -n +3 "$work/installed.diff")"
expect_bytes "installed page" "$page" "$source_dir/packaging/cabinet2mbox.1"
expect_bytes "installed rules" "$rules" "$source_dir/docs/mailbox.md"
# The page sends its reader to the rules where they are installed.
grep -q 'share/doc/cabinet2mbox/mailbox.md' "$page" || fail "the page does not name share/doc/cabinet2mbox/mailbox.md"
end_case

new_case installed_program_converts
program=("$prefix/bin/cabinet2mbox")
cp "$source_dir/examples/nif.txt" "$dir/run/nif.txt"
run_program
expect_status 0
expect_bytes mailbox "$dir/run/from.txt" "$source_dir/examples/from.txt"
end_case

# Every groff warning (-ww) in the C locale, so that a character outside ASCII shows too; lexgrog reads the NAME
# line as mandb does for whatis and apropos.
new_case page_renders_cleanly
if have man man-db && have lexgrog man-db; then
  LC_ALL=C MANROFFSEQ='' MANWIDTH=80 MAN_DISABLE_SECCOMP=1 man --warnings=w -l "$page" >"$dir/rendered" 2>"$dir/warnings" \
    || fail "man failed with status $?"
  [ ! -s "$dir/warnings" ] || fail "man warned: $(cat "$dir/warnings")"
  LC_ALL=C lexgrog "$page" >"$dir/whatis" 2>&1 || fail "lexgrog cannot read the NAME section: $(cat "$dir/whatis")"
  end_case
fi

finish
