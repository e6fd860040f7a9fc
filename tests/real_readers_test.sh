#!/usr/bin/env bash
# The mailbox made from the example export, opened by real mailbox readers: Python's mailbox module and Dovecot.
# usage: real_readers_test.sh [emulator...] program
source "$(dirname "$0")/common.sh"

subjects="$tests_dir/fixtures/example-subjects.txt"
count=$(wc -l <"$subjects")

# A reader that is missing fails the run in CI and is skipped elsewhere.
have() {
  command -v "$1" >/dev/null && return 0
  if [ "${CI:-}" = true ]; then fail "$1 is not installed"; end_case; else skip_case "$1 is not installed"; fi
  return 1
}

new_case make_the_mailbox
cp "$source_dir/examples/nif.txt" "$dir/run/nif.txt"
run_program
expect_status 0
summary "$count" >"$dir/expected-out"
expect_bytes stdout "$dir/stdout" "$dir/expected-out"
mailbox="$dir/run/from.txt"
end_case

new_case python_mailbox
if have python3; then
  python3 - "$mailbox" >"$dir/subjects" <<'PY' || fail "python3 could not read the mailbox"
import mailbox, sys
box = mailbox.mbox(sys.argv[1], create=False)
for message in box:
    if message.get_from().rstrip("\r") != "MAILER-DAEMON Thu Jan  1 00:00:00 1970":
        sys.exit("unexpected From line: %r" % message.get_from())
    print(message["Subject"])
PY
  sed -i 's/\r$//' "$dir/subjects"
  expect_bytes "subjects" "$dir/subjects" "$subjects"
  end_case
fi

new_case dovecot
if have doveadm; then
  box="$dir/dovecot"
  mkdir -p "$box"
  cp "$mailbox" "$box/inbox"
  [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$box"
  "${unprivileged[@]}" env -i HOME="$box" USER="$(id -un 65534 2>/dev/null || id -un)" PATH=/usr/bin:/bin \
    doveadm -o "mail_location=mbox:$box:INBOX=$box/inbox:INDEX=MEMORY" \
    fetch 'hdr.subject' mailbox INBOX all >"$dir/fetched" 2>"$dir/doveadm-errors" || fail "doveadm failed: $(cat "$dir/doveadm-errors")"
  sed -n 's/^hdr\.subject: //p' "$dir/fetched" | sed 's/\r$//' >"$dir/subjects"
  expect_bytes "subjects" "$dir/subjects" "$subjects"
  [ ! -s "$dir/doveadm-errors" ] || fail "doveadm complained: $(cat "$dir/doveadm-errors")"
  end_case
fi

finish
