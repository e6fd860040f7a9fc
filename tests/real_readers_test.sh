#!/usr/bin/env bash
# The mailbox made from the example export, opened by real mailbox readers: Python's mailbox module and Dovecot.
# usage: real_readers_test.sh [emulator...] program
source "$(dirname "$0")/common.sh"

# One line per message of the example: its Subject, its From_ line (after
# "From "), and the received time that the From_ line gives in seconds since
# 1970, as the headers give them.
subjects="$tests_dir/fixtures/example-subjects.txt"
from_lines="$tests_dir/fixtures/example-from-lines.txt"
received_times="$tests_dir/fixtures/example-received-times.txt"
# The Subject and the body text each message must show, as JSON (UTF-8).
texts="$tests_dir/fixtures/example-texts.json"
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
  python3 - "$mailbox" "$dir/subjects" "$dir/from-lines" <<'PY' || fail "python3 could not read the mailbox"
import email.header, mailbox, sys
box = mailbox.mbox(sys.argv[1], create=False)
with open(sys.argv[2], "wb") as subjects, open(sys.argv[3], "w") as from_lines:
    for message in box:
        # A Subject of raw 8-bit bytes comes as a Header of unknown-8bit: its bytes, as Dovecot gives them.
        subject = message["Subject"]
        if isinstance(subject, email.header.Header):
            subject = b"".join(part for part, _ in email.header.decode_header(subject))
        else:
            subject = subject.encode("ascii")
        subjects.write(subject.rstrip(b"\r") + b"\n")
        print(message.get_from().rstrip("\r"), file=from_lines)
PY
  expect_bytes "subjects" "$dir/subjects" "$subjects"
  expect_bytes "From_ lines" "$dir/from-lines" "$from_lines"
  end_case
fi

new_case python_email_texts
# Each message as Python's email package reads it (policy=default), as a mail
# program that honours the labels does: the text of its body part must be the
# export's body text, read as Shift_JIS, without a U+FFFD; and a Subject held
# as raw 8-bit bytes is read as Thunderbird reads it, in the charset its
# Content-Type declares (Python's own header reading would make U+FFFD of it
# under any label, so the raw bytes are taken from the header). One entry per
# message in the fixture: the Subject as it must show, and the body text.
if have python3; then
  python3 - "$mailbox" "$texts" >"$dir/problems" 2>&1 <<'PY' || fail "the texts differ: $(cat "$dir/problems")"
import email, email.policy, json, mailbox, re, sys
box = mailbox.mbox(sys.argv[1], create=False)
with open(sys.argv[2], encoding="utf-8") as fixture:
    expected = json.load(fixture)
problems = []
keys = box.keys()
if len(keys) != len(expected):
    problems.append(f"{len(keys)} messages, {len(expected)} expected")
for number, (key, want) in enumerate(zip(keys, expected), 1):
    raw = box.get_bytes(key)
    message = email.message_from_bytes(raw, policy=email.policy.default)
    part = message.get_body(preferencelist=("plain",))
    if part is None:
        problems.append(f"message {number}: no text part")
        continue
    body = part.get_content()
    if "\ufffd" in body:
        problems.append(f"message {number}: U+FFFD in the body: {body!r}")
    # Python's mbox does not unquote: one '>' comes off each quoted From line, as mboxrd readers take it.
    body = re.sub(r"(?m)^>(>*From )", r"\1", body.replace("\r\n", "\n"))
    if body != want["body"]:
        problems.append(f"message {number}: body {body!r}, expected {want['body']!r}")
    # A raw 8-bit Subject is read as Thunderbird reads it, in the charset of the Content-Type;
    # an encoded one as Python decodes it.
    header = raw.replace(b"\r\n", b"\n").split(b"\n\n", 1)[0]
    field = re.search(rb"(?mi)^subject:[ \t]*(.*(?:\n[ \t].*)*)", header)
    value = re.sub(rb"\n(?=[ \t])", b"", field.group(1)) if field else b""  # unfolded
    if any(byte >= 0x80 for byte in value):
        charset = message.get_content_charset()
        try:
            subject = value.decode(charset) if charset else f"(raw {value!r} under no charset)"
        except (LookupError, UnicodeDecodeError):
            subject = f"(raw {value!r} read in {charset})"
    else:
        subject = str(message["Subject"])
    if subject != want["subject"]:
        problems.append(f"message {number}: Subject {subject!r}, expected {want['subject']!r}")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
PY
  end_case
fi

new_case dovecot
if have doveadm; then
  box="$dir/dovecot"
  mkdir -p "$box"
  cp "$mailbox" "$box/inbox"
  [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$box"
  # In Tokyo's time zone, so that a From_ date read as local time would show.
  "${unprivileged[@]}" env -i TZ=Asia/Tokyo HOME="$box" USER="$(id -un 65534 2>/dev/null || id -un)" PATH=/usr/bin:/bin \
    doveadm -o "mail_location=mbox:$box:INBOX=$box/inbox:INDEX=MEMORY" \
    fetch 'hdr.subject date.received.unixtime' mailbox INBOX all >"$dir/fetched" 2>"$dir/doveadm-errors" ||
    fail "doveadm failed: $(cat "$dir/doveadm-errors")"
  sed -n 's/^hdr\.subject: //p' "$dir/fetched" | sed 's/\r$//' >"$dir/subjects"
  expect_bytes "subjects" "$dir/subjects" "$subjects"
  sed -n 's/^date\.received\.unixtime: //p' "$dir/fetched" >"$dir/received-times"
  expect_bytes "received times" "$dir/received-times" "$received_times"
  [ ! -s "$dir/doveadm-errors" ] || fail "doveadm complained: $(cat "$dir/doveadm-errors")"
  end_case
fi

finish
