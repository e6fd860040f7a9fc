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

# sjis FORMAT [ARGS...]: printf's output, its text written here in UTF-8, as Shift_JIS (code page 932) bytes.
sjis() { printf "$@" | iconv -f UTF-8 -t CP932; }
separator=$(printf -- '-%.0s' {1..80})
resave_advice='で保存し直されています。メモ帳で開き「名前を付けて保存」で文字コード ANSI を選んで保存するか、Nifty Manager から書き出し直してください'

# An export saved again by a text editor with a byte order mark is refused before from.txt is touched: an existing
# one keeps its bytes, a missing one is not created. Each row: the case, the mark, the encoding, the name the
# report gives it.
# refused_untouched ENCODING_NAME: the case's nif.txt is refused as saved again in that encoding, with a from.txt
# beside it (kept byte for byte) and without one (none is created).
refused_untouched() {
  for mailbox in existing missing; do
    rm -f "$dir/run/from.txt"
    [ "$mailbox" = missing ] || printf 'old mailbox\r\n' >"$dir/run/from.txt"
    run_program
    expect_status 1
    sjis 'nif.txt: %s %s\r\n' "$1" "$resave_advice" >"$dir/expected-err"
    expect_bytes "stderr, from.txt $mailbox" "$dir/stderr" "$dir/expected-err"
    expect_bytes "stdout, from.txt $mailbox" "$dir/stdout" "$usage"
    if [ "$mailbox" = existing ]; then
      expect_text "untouched from.txt" "$dir/run/from.txt" 'old mailbox\r\n'
    else
      [ ! -e "$dir/run/from.txt" ] || fail "from.txt was created"
    fi
  done
}

while read -r name mark encoding encoding_name; do
  new_case "$name"
  { printf "$mark"; iconv -f CP932 -t "$encoding" "$example_in"; } >"$dir/run/nif.txt"
  refused_untouched "$encoding_name"
  end_case
done <<'ROWS'
utf8_byte_order_mark \xef\xbb\xbf UTF-8 UTF-8
utf16le_byte_order_mark \xff\xfe UTF-16LE Unicode (UTF-16)
utf16be_byte_order_mark \xfe\xff UTF-16BE Unicode (UTF-16)
ROWS

# Saved again as UTF-8 without a byte order mark (Notepad's default): the marker line in UTF-8 among the first
# 64 KiB, before any in Shift_JIS, refuses the export before from.txt is touched, as a byte order mark does: an
# existing one keeps its bytes, a missing one is not created. Each row: the case, a sed expression applied to the
# example's UTF-8 text.
utf8_marker=$(printf '\xe5\x8f\x97\xe4\xbf\xa1\xe3\x83\xa1\xe3\x83\xbc\xe3\x83\xab')
while IFS='|' read -r name edit; do
  new_case "$name"
  iconv -f CP932 -t UTF-8 "$example_in" | sed "$edit" >"$dir/run/nif.txt"
  refused_untouched UTF-8
  end_case
done <<'ROWS'
utf8_marker_line_at_the_start|1,3d
utf8_marker_line_after_other_lines|
utf8_marker_line_with_lf_ends|s/\r$//
ROWS

# Through a FIFO, in the pieces its writer sends (the marker line cut twice, inside its characters), it is found the
# same.
new_case utf8_marker_line_through_a_fifo
if [ "$under_wine" = 1 ]; then
  skip_case "Wine's runtime does not open a FIFO as a file"
else
  iconv -f CP932 -t UTF-8 "$example_in" >"$dir/example-utf8.txt"
  printf 'old mailbox\r\n' >"$dir/run/from.txt"
  mkfifo "$dir/run/nif.txt"
  { head -c 90 "$dir/example-utf8.txt"; sleep 0.1; tail -c +91 "$dir/example-utf8.txt" | head -c 3; sleep 0.1
    tail -c +94 "$dir/example-utf8.txt"; } >"$dir/run/nif.txt" &
  run_program
  wait
  expect_status 1
  sjis 'nif.txt: UTF-8 %s\r\n' "$resave_advice" >"$dir/expected-err"
  expect_bytes stderr "$dir/stderr" "$dir/expected-err"
  expect_bytes stdout "$dir/stdout" "$usage"
  expect_text "untouched from.txt" "$dir/run/from.txt" 'old mailbox\r\n'
  end_case
fi

# Where the marker line in UTF-8 first shows past the 64 KiB read ahead, the run converts: no message is found, the
# marker line met names the cause after the summary, status 1, and from.txt has been emptied.
new_case utf8_marker_line_past_the_read_ahead
{ for i in $(seq 1 2000); do printf '\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e line %04d of text before the export.\r\n' "$i"; done
  iconv -f CP932 -t UTF-8 "$example_in"; } >"$dir/run/nif.txt"
[ "$(head -c 65536 "$dir/run/nif.txt" | grep -c "$utf8_marker")" -eq 0 ] || fail "the marker line lies within the first 64 KiB"
printf 'old mailbox\r\n' >"$dir/run/from.txt"
run_program
expect_status 1
summary 0 >"$dir/expected-out"
expect_bytes stdout "$dir/stdout" "$dir/expected-out"
sjis 'nif.txt: UTF-8 %s\r\n' "$resave_advice" >"$dir/expected-err"
expect_bytes stderr "$dir/stderr" "$dir/expected-err"
expect_text mailbox "$dir/run/from.txt" ""
end_case

new_case utf8_without_a_marker_line
printf '\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e text\r\n\r\n%s\r\n' "$separator" >"$dir/run/nif.txt"
run_program
expect_status 0
summary 0 >"$dir/expected-out"
expect_bytes stdout "$dir/stdout" "$dir/expected-out"
expect_text stderr "$dir/stderr" ""
end_case

# A FIFO gives the export in the pieces its writer sends: the first bytes, read ahead for a byte order mark, reach
# the conversion all the same.
new_case export_through_a_fifo
if [ "$under_wine" = 1 ]; then
  skip_case "Wine's runtime does not open a FIFO as a file"
else
  mkfifo "$dir/run/nif.txt"
  { head -c 1 "$example_in"; sleep 0.1; tail -c +2 "$example_in" | head -c 1; sleep 0.1; tail -c +3 "$example_in"; } \
    >"$dir/run/nif.txt" &
  run_program
  wait
  expect_example_converted
  expect_text stderr "$dir/stderr" ""
  end_case
fi

# The separator line at the very end closes its message, without its line end or before 0x1A.
new_case separator_at_the_very_end
for ending in '' '\x1a' '\x1atail\r\n'; do
  { head -c -2 "$example_in"; printf "$ending"; } >"$dir/run/nif.txt"
  run_program
  expect_example_converted
  expect_text "stderr, ending '$ending'" "$dir/stderr" ""
done
end_case

# An export that ends inside a message, after a first whole one: the count leaves it out, standard error then
# tells how many messages from.txt holds, and the mailbox ends whole: the last line gets its line end and one blank
# line follows (a blank line the export ends with is that one). Each row: the case, the rest of the export after
# the first message, the count, the messages from.txt holds, the rest of the mailbox after the first message
# ($second stands for the second message's beginning, in each).
first_in="受信メール\r\n差出人: a@example.jp\r\n日付: 2003/04/05 10:23\r\n\r\nFrom: a@example.jp\r\nDate: Sat, 5 Apr 2003 10:23:45 +0900\r\nSubject: one\r\n\r\nfirst\r\n\r\n$separator\r\n"
first_out='From a@example.jp Sat Apr  5 01:23:45 2003 +0000\r\nFrom: a@example.jp\r\nDate: Sat, 5 Apr 2003 10:23:45 +0900\r\nSubject: one\r\n\r\nfirst\r\n\r\n'
second_in='受信メール\r\n差出人: b@example.jp\r\n\r\nFrom: b@example.jp\r\nDate: Sun, 6 Apr 2003 09:00:00 +0900\r\n'
second_out='From b@example.jp Sun Apr  6 00:00:00 2003 +0000\r\nFrom: b@example.jp\r\nDate: Sun, 6 Apr 2003 09:00:00 +0900\r\n'
while IFS='|' read -r name rest count held mailbox_rest; do
  new_case "$name"
  sjis "$first_in${rest//\$second/$second_in}" >"$dir/run/nif.txt"
  run_program
  expect_status 0
  summary "$count" >"$dir/expected-out"
  expect_bytes stdout "$dir/stdout" "$dir/expected-out"
  sjis 'nif.txt: 最後のメールが区切り線の前で終わっています（from.txt には %s 通あります）\r\n' "$held" >"$dir/expected-err"
  expect_bytes stderr "$dir/stderr" "$dir/expected-err"
  sjis "$first_out${mailbox_rest//\$second/$second_out}" >"$dir/expected-mailbox"
  expect_bytes mailbox "$dir/run/from.txt" "$dir/expected-mailbox"
  end_case
done <<'ROWS'
unfinished_after_the_marker_line|受信メール\r\n|1|1|
unfinished_in_the_export_block|受信メール\r\n差出人: b@exa|1|1|
unfinished_in_the_header|$secondSubj|1|2|$secondSubj\r\n\r\n
unfinished_at_the_header_end|$second\r\n|1|2|$second\r\n
unfinished_in_a_text_line|$second\r\nsecond\r\nthi|1|2|$second\r\nsecond\r\nthi\r\n\r\n
unfinished_after_a_text_line|$second\r\nsecond\r\n|1|2|$second\r\nsecond\r\n\r\n
unfinished_after_a_blank_line|$second\r\nsecond\r\n\r\n|1|2|$second\r\nsecond\r\n\r\n
unfinished_before_0x1a|$second\r\nsecond\x1a\r\n$separator\r\n|1|2|$second\r\nsecond\r\n\r\n
ROWS

# Sent mail is not converted: the lines 送信メール met where a message's marker line is looked for (before the first
# message, between messages, and so inside a sent mail passed over) are counted, and the count is told after the
# summary; status 0. Inside a received message such a line is text: copied, not counted. Each row: the case, the
# export ($first: the first message above, $sent: a sent mail), the count, the sent mails told (0: no line), the
# mailbox ($first: the first message's).
sent_in="送信メール\r\n宛先: c@example.jp\r\n件名: sent\r\n日付: 2003/04/06 09:00\r\n\r\nTo: c@example.jp\r\nSubject: sent\r\n\r\nsent text\r\n\r\n$separator\r\n"
inside_in="受信メール\r\n差出人: a@example.jp\r\n送信メール\r\n\r\nFrom: a@example.jp\r\nDate: Sat, 5 Apr 2003 10:23:45 +0900\r\nContent-Type: text/plain; charset=Shift_JIS\r\n\r\n送信メール\r\n\r\n$separator\r\n"
inside_out='From a@example.jp Sat Apr  5 01:23:45 2003 +0000\r\nFrom: a@example.jp\r\nDate: Sat, 5 Apr 2003 10:23:45 +0900\r\nContent-Type: text/plain; charset=Shift_JIS\r\n\r\n送信メール\r\n\r\n'
while IFS='|' read -r name export_text count sent mailbox_text; do
  new_case "$name"
  export_text=${export_text//\$first/$first_in}
  sjis "${export_text//\$sent/$sent_in}" >"$dir/run/nif.txt"
  run_program
  expect_status 0
  summary "$count" >"$dir/expected-out"
  expect_bytes stdout "$dir/stdout" "$dir/expected-out"
  if [ "$sent" -eq 0 ]; then
    : >"$dir/expected-err"
  else
    sjis 'nif.txt: 送信メールが %s 通ありましたが、変換していません（受信メールだけを変換します）\r\n' "$sent" >"$dir/expected-err"
  fi
  expect_bytes stderr "$dir/stderr" "$dir/expected-err"
  mailbox_text=${mailbox_text//\$first/$first_out}
  sjis "${mailbox_text//\$inside/$inside_out}" >"$dir/expected-mailbox"
  expect_bytes mailbox "$dir/run/from.txt" "$dir/expected-mailbox"
  end_case
done <<ROWS
sent_mail_before_and_between_messages|\$sent\$first\$sent\$sent\$first|2|3|\$first\$first
sent_mail_with_lf_line_ends|\$first送信メール\n宛先: c@example.jp\n\nsent text\n\n$separator\n|1|1|\$first
sent_mail_quoting_its_marker_line|\$first送信メール\r\n\r\n送信メール\r\n\r\n$separator\r\n|1|2|\$first
sent_mail_marker_line_with_more_on_it|\$first送信メール \r\n送信メール2\r\n 送信メール\r\n|1|0|\$first
sent_mail_marker_line_in_a_message|$inside_in|1|0|\$inside
ROWS

new_case arguments_change_nothing
cp "$example_in" "$dir/run/nif.txt"
run_program --help -o other.txt nif.txt
expect_example_converted
[ ! -e "$dir/run/other.txt" ] || fail "other.txt was created"
end_case

finish
