#!/usr/bin/env bash
# End-to-end tests: the program run as a user runs it, in a fresh folder for each case.
# usage: program_test.sh [emulator...] program
source "$(dirname "$0")/common.sh"

example_in="$source_dir/examples/nif.txt"
example_out="$source_dir/examples/from.txt"
usage="$tests_dir/fixtures/usage.txt"

# Runs the program as an unprivileged user, so that a refusal of access shows also as root.
run_unprivileged() {
  run_as=("${unprivileged[@]}")
  run_program "$@"
  run_as=()
}

# expect_open_failure FILE TEXT: the report "FILE: TEXT", the usage text, status 1.
expect_open_failure() {
  expect_status 1
  expect_text stderr "$dir/stderr" "$1: $2\r\n"
  expect_bytes stdout "$dir/stdout" "$usage"
}

# The example converted: status 0, the expected mailbox, the summary for its 5 messages.
expect_example_converted() {
  expect_status 0
  expect_bytes mailbox "$dir/run/from.txt" "$example_out"
  summary 5 >"$dir/expected-out"
  expect_bytes stdout "$dir/stdout" "$dir/expected-out"
}

# Refused access cannot be shown under Wine as root: it opens the file all the same.
refusal_shows() { [ "$under_wine" != 1 ] || [ "$(id -u)" -ne 0 ]; }

new_case converts_the_example
cp "$example_in" "$dir/run/nif.txt"
run_program
expect_example_converted
expect_text stderr "$dir/stderr" ""
expect_bytes "the export" "$dir/run/nif.txt" "$example_in"
if [ "$under_wine" != 1 ]; then
  mode=$(stat -c %a "$dir/run/from.txt")
  [ "$mode" = 644 ] || fail "from.txt has mode $mode"
fi
end_case

new_case missing_input
run_program
expect_open_failure nif.txt "No such file or directory"
[ ! -e "$dir/run/from.txt" ] || fail "from.txt was created"
end_case

new_case input_is_a_directory
mkdir "$dir/run/nif.txt"
printf 'old mailbox\r\n' >"$dir/run/from.txt"
run_program
expect_open_failure nif.txt "Is a directory"
expect_text "untouched from.txt" "$dir/run/from.txt" 'old mailbox\r\n'
end_case

new_case output_refused
if ! refusal_shows; then
  skip_case "under Wine as root a read-only file still opens for writing"
else
  cp "$example_in" "$dir/run/nif.txt"
  printf 'old mailbox\r\n' >"$dir/run/from.txt"
  chmod 444 "$dir/run/from.txt"
  run_unprivileged
  expect_open_failure from.txt "Permission denied"
  expect_text "untouched from.txt" "$dir/run/from.txt" 'old mailbox\r\n'
  end_case
fi

new_case input_refused
if ! refusal_shows; then
  skip_case "under Wine as root an unreadable file still opens"
else
  cp "$example_in" "$dir/run/nif.txt"
  chmod 000 "$dir/run/nif.txt"
  chmod 777 "$dir/run"
  run_unprivileged
  expect_open_failure nif.txt "Permission denied"
  [ ! -e "$dir/run/from.txt" ] || fail "from.txt was created"
  end_case
fi

new_case output_is_the_export
for link in "ln" "ln -s"; do
  rm -f "$dir/run/from.txt"
  cp "$example_in" "$dir/run/nif.txt"
  (cd "$dir/run" && $link nif.txt from.txt)
  run_program
  expect_open_failure from.txt "Invalid argument"
  expect_bytes "the export, after $link" "$dir/run/nif.txt" "$example_in"
done
end_case

new_case disk_full
cp "$example_in" "$dir/run/nif.txt"
ln -s /dev/full "$dir/run/from.txt"
run_program
expect_status 1
expect_text stderr "$dir/stderr" 'from.txt: No space left on device\r\n'
expect_text "stdout (no summary)" "$dir/stdout" ""
end_case

# Into a pipe, as into a file, the console texts stay Shift_JIS bytes.
new_case summary_into_a_pipe
cp "$example_in" "$dir/run/nif.txt"
(cd "$dir/run" && set -o pipefail && "${program[@]}" </dev/null 2>"$dir/stderr" | cat >"$dir/stdout")
status=$?
expect_example_converted
expect_text stderr "$dir/stderr" ""
end_case

# Console failures, the export converted in every row: the mailbox stays
# complete, a failed standard output is reported on standard error, and the
# status is 1. A failed standard error cannot be reported: it changes the
# status only when there is a failure to report anyway. With standard input
# and output closed, the export and the mailbox could be opened as
# descriptors 0 and 1; the program holds those places, and both files come
# out whole.
# Each row: the case, the shell's redirections for the program, the status,
# standard output (the summary or nothing), standard error ('-': not captured).
while IFS='|' read -r name redirections expected_status expected_out expected_err; do
  new_case "$name"
  if [ "$under_wine" = 1 ] && [[ "$redirections" == *"<&- >&-"* ]]; then
    skip_case "under Wine the loader puts its server connection on a closed descriptor 1 before the program starts, so the program's standard output works"
    continue
  fi
  cp "$example_in" "$dir/run/nif.txt"
  run_redirected "$redirections"
  expect_status "$expected_status"
  expect_bytes mailbox "$dir/run/from.txt" "$example_out"
  expect_bytes "the export" "$dir/run/nif.txt" "$example_in"
  if [ "$expected_out" = summary ]; then summary 5 >"$dir/expected-out"; else : >"$dir/expected-out"; fi
  expect_bytes stdout "$dir/stdout" "$dir/expected-out"
  [ "$expected_err" = - ] || expect_text stderr "$dir/stderr" "$expected_err"
  end_case
done <<'EOF'
stdout_full|>/dev/full|1||stdout: No space left on device\r\n
stdout_closed|>&-|1||stdout: Bad file descriptor\r\n
stdin_and_stdout_closed|<&- >&-|1||stdout: Bad file descriptor\r\n
every_stream_closed|<&- >&- 2>&-|1||-
stdout_and_stderr_full|>/dev/full 2>/dev/full|1||-
stderr_full_with_nothing_to_report|2>/dev/full|0|summary|-
stderr_closed_with_nothing_to_report|2>&-|0|summary|-
EOF

new_case usage_to_a_full_stdout
run_redirected ">/dev/full"
expect_status 1
expect_text stderr "$dir/stderr" 'nif.txt: No such file or directory\r\nstdout: No space left on device\r\n'
[ ! -e "$dir/run/from.txt" ] || fail "from.txt was created"
end_case

new_case read_error
if [ "$under_wine" = 1 ] || [ ! -r /proc/self/mem ]; then
  skip_case "needs Linux's /proc/self/mem, whose first page fails to read"
else
  ln -s /proc/self/mem "$dir/run/nif.txt"
  run_program
  expect_status 1
  expect_text stderr "$dir/stderr" 'nif.txt: Input/output error\r\n'
  expect_text "stdout (no summary)" "$dir/stdout" ""
  end_case
fi

new_case replaces_an_existing_mailbox
cp "$example_in" "$dir/run/nif.txt"
head -c 100000 /dev/zero | tr '\0' 'x' >"$dir/run/from.txt"
run_program
expect_example_converted
end_case

new_case export_without_messages
printf 'just text\r\n\r\n%s\r\n' "$(printf -- '-%.0s' {1..80})" >"$dir/run/nif.txt"
run_program
expect_status 0
expect_text mailbox "$dir/run/from.txt" ""
summary 0 >"$dir/expected-out"
expect_bytes stdout "$dir/stdout" "$dir/expected-out"
end_case

new_case arguments_change_nothing
cp "$example_in" "$dir/run/nif.txt"
run_program --help -o other.txt nif.txt
expect_example_converted
[ ! -e "$dir/run/other.txt" ] || fail "other.txt was created"
end_case

finish
