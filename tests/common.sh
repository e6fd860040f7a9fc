# Shared helpers of the end-to-end tests: running the program in a folder, comparing bytes, counting results.
# Sourced by the test scripts; the program's command line (any emulator words, then the program) is "$@" of the script.

set -u
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$tests_dir")
program=("$@")
[ ${#program[@]} -gt 0 ] || { echo "usage: $0 [emulator...] program" >&2; exit 2; }
# A program given by a relative path must still be found from the case folders.
last=$((${#program[@]} - 1))
case "${program[$last]}" in /*) ;; *) program[$last]="$PWD/${program[$last]}" ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/cabinet2mbox-test.XXXXXX")
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
passed=0 failed=0 skipped=0 case_failed=0 case_name=""
under_wine=${CABINET2MBOX_UNDER_WINE:-0}

# Runs a command as an unprivileged user when the tests run as root.
unprivileged=()
if [ "$(id -u)" -eq 0 ]; then unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi

# The summary line for a count: "N メール処理しました" and CR LF, in Shift_JIS.
summary() { printf '%s \x83\x81\x81\x5b\x83\x8b\x8f\x88\x97\x9d\x82\xb5\x82\xdc\x82\xb5\x82\xbd\r\n' "$1"; }

# new_case NAME: a fresh, empty folder for the case in $dir.
new_case() {
  case_name=$1 case_failed=0
  dir="$work/$1"
  mkdir -p "$dir/run"
  chmod 755 "$dir" "$dir/run"
}

# run_program [ARGS...]: runs the program in $dir/run, keeping its output beside that folder.
# Set run_as to a command prefix (e.g. setpriv ...) to run it as another user.
run_as=()
run_program() {
  (cd "$dir/run" && "${run_as[@]}" "${program[@]}" "$@" >"$dir/stdout" 2>"$dir/stderr" </dev/null)
  status=$?
}

# run_redirected REDIRECTIONS: run_program (without arguments) with the shell
# redirections REDIRECTIONS, e.g. '>/dev/full' or '<&- >&-', applied after its own.
run_redirected() {
  (cd "$dir/run" && eval "exec $1" && exec "${program[@]}") >"$dir/stdout" 2>"$dir/stderr" </dev/null
  status=$?
}

fail() {
  echo "FAIL $case_name: $*"
  case_failed=1
}

# expect_bytes WHAT ACTUAL_FILE EXPECTED_FILE: byte for byte, hex shown on a difference.
expect_bytes() {
  if [ ! -e "$2" ]; then
    fail "$1: $2 does not exist"
  elif ! cmp -s "$2" "$3"; then
    fail "$1 differs (- expected, + actual):"
    diff <(xxd "$3") <(xxd "$2") | head -n 20
  fi
}

# expect_text WHAT ACTUAL_FILE TEXT: the file holds exactly TEXT (printf escapes allowed).
expect_text() {
  printf "$3" >"$dir/expected"
  expect_bytes "$1" "$2" "$dir/expected"
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }

end_case() {
  if [ "$case_failed" -eq 0 ]; then
    echo "ok   $case_name"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

skip_case() {
  echo "skip $case_name: $1"
  skipped=$((skipped + 1))
}

finish() {
  echo "$passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ]
}
