#!/usr/bin/env bash
# The readme that goes into the Windows ZIP reads right in every Notepad: valid UTF-8 that starts with a BOM, and
# every line, the last one included, ending with CR LF.
# usage: readme_text_test.sh readme.txt
set -u
readme=$1
failed=0
fail() { echo "FAIL $readme: $*"; failed=1; }

[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' \n')" = efbbbf ] || fail "does not start with a UTF-8 BOM"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || fail "is not valid UTF-8"
# A line (as grep splits them at LF) that lacks its CR, or holds a CR elsewhere.
bad=$(LC_ALL=C grep -a -n -v -x $'[^\r]*\r' "$readme" | cut -d: -f1 | head -n 5 | tr '\n' ' ')
[ -z "$bad" ] || fail "lines without a CR LF end, or with a lone CR: $bad"
[ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "the last line does not end with CR LF"

[ "$failed" -ne 0 ] || echo "ok   $readme"
exit "$failed"
