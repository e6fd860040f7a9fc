#!/usr/bin/env python3
# The console on a terminal: UTF-8 under a UTF-8 locale, each stream on its own, Shift_JIS bytes under another locale
# and when redirected; and the rows of the program's Shift_JIS table, against Python's cp932 codec.
# usage: terminal_test.py program
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import tty

program = os.path.abspath(sys.argv[1])
source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
in_ci = os.environ.get("CI") == "true"
passed = failed = skipped = 0


def report(name, problems):
    global passed, failed
    if problems:
        failed += 1
        for problem in problems:
            print(f"FAIL {name}: {problem}")
    else:
        passed += 1
        print(f"ok   {name}")


def environment(locale_name):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env["LC_ALL"] = locale_name
    return env


def run(folder, locale_name, terminal=None):
    """Runs the program in folder; `terminal` ("stdout" or "stderr") is a pseudo-terminal, the other streams files.
    Returns (status, stdout bytes, stderr bytes)."""
    with open(os.path.join(folder, "..", "out"), "w+b") as out, open(os.path.join(folder, "..", "err"), "w+b") as err:
        streams = {"stdout": out, "stderr": err}
        master = slave = None
        if terminal:
            master, slave = pty.openpty()
            tty.setraw(slave)  # no LF to CR LF on the way: the bytes as the program writes them
            streams[terminal] = slave
        child = subprocess.Popen([program], cwd=folder, stdin=subprocess.DEVNULL, env=environment(locale_name),
                                 stdout=streams["stdout"], stderr=streams["stderr"])
        shown = b""
        if terminal:
            os.close(slave)
            while True:
                try:
                    got = os.read(master, 4096)
                except OSError:  # EIO: the program has ended and closed the terminal
                    break
                if not got:
                    break
                shown += got
            os.close(master)
        status = child.wait()
        out.seek(0)
        err.seek(0)
        texts = {"stdout": out.read(), "stderr": err.read()}
        if terminal:
            texts[terminal] = shown
        return status, texts["stdout"], texts["stderr"]


def utf8_locale_available():
    return subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split().count("c.utf8") > 0


def sjis(text):
    return text.replace("\n", "\r\n").encode("cp932")


separator = "-" * 80
# Each case: the export (None: no nif.txt) and what it shows: texts in Japanese on stdout, on stderr, or on both.
cases = {
    "usage_text": None,
    "export_saved_again": b"\xef\xbb\xbf" + sjis("受信メール\n"),
    "summary_and_unfinished_message": sjis(
        f"受信メール\n差出人: a@example.jp\n\nSubject: one\n\none\n\n{separator}\n"
        "受信メール\n差出人: b@example.jp\n\nSubject: two\n\ntw"),
    "sent_mail_passed_over": sjis(f"送信メール\n宛先: c@example.jp\n\nSubject: sent\n\nsent\n\n{separator}\n"),
}

work = tempfile.mkdtemp(prefix="cabinet2mbox-terminal.")
try:
    if not utf8_locale_available():
        if in_ci:
            report("locale", ["the locale C.UTF-8 is not available"])
        else:
            print("skip terminal cases: the locale C.UTF-8 is not available")
            skipped += 1
    else:
        for name, export in cases.items():
            folder = os.path.join(work, name, "run")
            os.makedirs(folder)

            def fresh():
                for entry in os.listdir(folder):
                    os.remove(os.path.join(folder, entry))
                if export is not None:
                    with open(os.path.join(folder, "nif.txt"), "wb") as f:
                        f.write(export)

            fresh()
            reference = run(folder, "C")
            problems = []
            if not any(b >= 0x80 for b in reference[1] + reference[2]):
                problems.append("the case prints no Japanese text")
            fresh()
            if run(folder, "C.UTF-8") != reference:
                problems.append("redirected under C.UTF-8, the output differs from the run under C")
            for locale_name in ("C.UTF-8", "C"):
                for terminal in ("stdout", "stderr"):
                    fresh()
                    status, out, err = run(folder, locale_name, terminal)
                    expected = {"stdout": reference[1], "stderr": reference[2]}
                    if locale_name == "C.UTF-8":
                        expected[terminal] = expected[terminal].decode("cp932").encode("utf-8")
                    if status != reference[0]:
                        problems.append(f"{terminal} a terminal under {locale_name}: status {status}, not {reference[0]}")
                    for stream, got in (("stdout", out), ("stderr", err)):
                        if got != expected[stream]:
                            where = "the terminal" if stream == terminal else "redirected"
                            problems.append(f"{terminal} a terminal under {locale_name}: {stream} ({where}) is "
                                            f"{got!r}, expected {expected[stream]!r}")
            report(name, problems)
finally:
    shutil.rmtree(work, ignore_errors=True)

# The table the program converts with: every row as cp932 reads the code.
with open(os.path.join(source_dir, "platform", "terminal_text.cpp"), encoding="utf-8") as f:
    rows = re.findall(r"\{0x([0-9a-f]{4}), 0x([0-9a-f]{4})\},", f.read())
problems = [] if rows else ["no rows found in platform/terminal_text.cpp"]
for code, unicode in rows:
    read = bytes.fromhex(code).decode("cp932", errors="replace")
    if read != chr(int(unicode, 16)):
        problems.append(f"0x{code} is {read} (U+{ord(read[0]):04X}) in cp932, not U+{unicode.upper()}")
report("shift_jis_table", problems)

print(f"{passed} passed, {failed} failed, {skipped} skipped")
sys.exit(1 if failed else 0)
