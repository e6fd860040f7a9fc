#!/usr/bin/env bash
# run_benchmark.sh: times cabinet2mbox beside a 4096-byte copy loop and cat, counts its instructions per byte, measures its memory.
#
# Usage: run_benchmark.sh --program PATH --make-export PATH --copy-loop PATH
#                         --measure-run PATH --work DIR [--build-type TYPE]
# The build's "benchmark" target passes all of these. The environment may set:
#   BENCH_SIZE_MB      size of the timed export in MB (10^6 bytes), default 300
#   BENCH_ROUNDS       timed rounds of each command, default 5 (the median is shown)
#   BENCH_CALLGRIND_MB size of the export counted under callgrind, default 20
#   BENCH_HUGE_GB      size of the export streamed through a FIFO for the memory
#                      check, in GB (10^9 bytes), default 4; 0 leaves that run out
#   BENCH_HUGE_ROUNDS  runs over that export, default 3 (the median is shown)
# Exit status: 0 when every target is met, 3 when one is missed, 1 when a
# measurement could not be made (a command failed or miscounted).
set -euo pipefail
shopt -s inherit_errexit

program="" make_export="" copy_loop="" measure_run="" work="" build_type=""
while (($# > 0)); do
  case "$1" in
    --program) program=$2 ;;
    --make-export) make_export=$2 ;;
    --copy-loop) copy_loop=$2 ;;
    --measure-run) measure_run=$2 ;;
    --work) work=$2 ;;
    --build-type) build_type=$2 ;;
    *) echo "run_benchmark.sh: unknown argument $1" >&2; exit 1 ;;
  esac
  shift 2
done
for tool in "$program" "$make_export" "$copy_loop" "$measure_run"; do
  [[ -x $tool ]] || { echo "run_benchmark.sh: not an executable: '$tool'" >&2; exit 1; }
done
[[ -n $work ]] || { echo "run_benchmark.sh: --work DIR is required" >&2; exit 1; }
# Commands run in other folders: every path is made absolute.
program=$(realpath "$program") make_export=$(realpath "$make_export")
copy_loop=$(realpath "$copy_loop") measure_run=$(realpath "$measure_run")
mkdir -p "$work"
work=$(realpath "$work")

size_mb=${BENCH_SIZE_MB:-300}
rounds=${BENCH_ROUNDS:-5}
callgrind_mb=${BENCH_CALLGRIND_MB:-20}
huge_gb=${BENCH_HUGE_GB:-4}
huge_rounds=${BENCH_HUGE_ROUNDS:-3}
for value in "$size_mb" "$rounds" "$callgrind_mb" "$huge_gb" "$huge_rounds"; do
  [[ $value =~ ^[0-9]+$ ]] || { echo "run_benchmark.sh: not a whole number: '$value'" >&2; exit 1; }
done
((rounds >= 1)) || rounds=1
((huge_rounds >= 1)) || huge_rounds=1

# Targets.
max_copy_ratio=1.3
max_instructions_per_byte=4
max_memory_growth_kb=100

fail() {
  echo "run_benchmark.sh: $*" >&2
  exit 1
}

large=$work/large
counted=$work/callgrind
empty=$work/empty
huge=$work/huge
generator_pid=""
cleanup() {
  if [[ -n $generator_pid ]] && kill -0 "$generator_pid" 2>/dev/null; then kill "$generator_pid" 2>/dev/null || true; fi
  rm -f "$large"/nif.txt "$large"/from.txt "$large"/copy.txt "$large"/cat.txt \
    "$counted"/nif.txt "$counted"/from.txt "$empty"/nif.txt "$empty"/from.txt \
    "$huge"/nif.txt "$huge"/from.txt
}
trap cleanup EXIT
trap "exit 130" INT TERM
mkdir -p "$large" "$counted" "$empty" "$huge"
cleanup

# The timed export and the three copies of it must fit on the disk at once.
needed_kb=$(((size_mb * 4 + callgrind_mb * 2 + 100) * 1000000 / 1024))
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
((free_kb >= needed_kb)) ||
  fail "$((needed_kb / 1024)) MiB of free disk needed under $work, $((free_kb / 1024)) MiB free (set BENCH_SIZE_MB lower)"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
median_int() { median | awk '{ printf "%d", $1 + 0.5 }'; }
range_of() { sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { print (low == high) ? low : low "-" high }'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

# Writes an export of $1 bytes (with a k, M or G suffix) to $2; prints its message count.
generate() {
  local report messages
  report=$("$make_export" "$1" "$2" 2>&1) || fail "make_export failed: $report"
  read -r _ messages _ <<<"$report"
  echo "$messages"
}

# Runs measure_run with the given arguments; prints "seconds kilobytes".
measure() {
  local line seconds kilobytes status
  line=$("$measure_run" "$@") || fail "measure_run failed: $*"
  read -r seconds kilobytes status <<<"$line"
  ((status == 0)) || fail "exit status $status from: $*"
  echo "$seconds $kilobytes"
}

# The message count from the summary line the program left in folder $1.
counted_in() {
  local count=""
  read -r count _ <"$1/summary.out" || true
  echo "$count"
}

# Converts the export in folder $1 and checks the summary against $2 messages; prints "seconds kilobytes".
convert_in() {
  local figures count
  figures=$(measure -C "$1" -o "$1/summary.out" -- "$program")
  count=$(counted_in "$1")
  [[ $count == "$2" ]] || fail "the program counted '$count' messages in $1/nif.txt, the export holds $2"
  echo "$figures"
}

cores=$(nproc 2>/dev/null || echo "?")
echo "cabinet2mbox benchmark: ${build_type:-unknown} build, $cores cores, $rounds rounds, MB = 10^6 bytes"
[[ ${build_type,,} == release ]] || echo "note: not a plain Release build; the figures say little about the program's speed"
((size_mb >= 300)) || echo "note: a timed export of ${size_mb} MB; the figures that count are taken on 300 MB or more"

# Peak memory depends a little on the machine's state as well as on the
# program (how many pages of the shared libraries a fault maps in), so the
# empty export that every peak is compared with is measured again beside
# each of the others, and medians are compared.
declare -a empty_kbs
: >"$empty/nif.txt"
measure_empty() {
  local figures
  figures=$(convert_in "$empty" 0)
  empty_kbs+=("${figures#* }")
}

# --- Wall time beside the copy loop and cat ---------------------------------
echo "generating a ${size_mb} MB export ..."
large_messages=$(generate "${size_mb}M" "$large/nif.txt")
large_bytes=$(stat -c %s "$large/nif.txt")

# One untimed run of each reads the export into the page cache and checks that all three work.
convert_in "$large" "$large_messages" >/dev/null
measure -- "$copy_loop" "$large/nif.txt" "$large/copy.txt" >/dev/null
measure -o "$large/cat.txt" -- cat "$large/nif.txt" >/dev/null
cmp -s "$large/nif.txt" "$large/copy.txt" || fail "the copy loop's copy differs from the export"

# Each timed command writes a new file: the old one is removed and the disk
# settled first, outside the timing. The order turns round from round to round.
settle() {
  rm -f "$large/from.txt" "$large/copy.txt" "$large/cat.txt"
  sync
}
declare -a program_s copy_s cat_s program_kb
run_one() {
  local figures
  settle
  case "$1" in
    program) figures=$(convert_in "$large" "$large_messages"); program_kb+=("${figures#* }") ;;
    copy) figures=$(measure -- "$copy_loop" "$large/nif.txt" "$large/copy.txt") ;;
    cat) figures=$(measure -o "$large/cat.txt" -- cat "$large/nif.txt") ;;
  esac
  printf -v "last_$1" '%s' "${figures% *}"
}
commands=(program copy cat)
for ((round = 1; round <= rounds; ++round)); do
  for ((i = 0; i < 3; ++i)); do run_one "${commands[(round - 1 + i) % 3]}"; done
  measure_empty
  program_s+=("$last_program") copy_s+=("$last_copy") cat_s+=("$last_cat")
  printf 'round %d: program %.3f s, copy loop %.3f s, cat %.3f s\n' "$round" "$last_program" "$last_copy" "$last_cat"
done
settle

program_median=$(printf '%s\n' "${program_s[@]}" | median)
copy_median=$(printf '%s\n' "${copy_s[@]}" | median)
cat_median=$(printf '%s\n' "${cat_s[@]}" | median)
large_kb=$(printf '%s\n' "${program_kb[@]}" | median_int)
throughput() { calc '%.0f' "$large_bytes / $1 / 1000000"; }
copy_ratio=$(calc '%.2f' "$program_median / $copy_median")
cat_ratio=$(calc '%.2f' "$program_median / $cat_median")
rm -f "$large/nif.txt"

# --- Instructions per input byte ---------------------------------------------
floor_kb=$(measure -- true)
floor_kb=${floor_kb#* }

echo "generating a ${callgrind_mb} MB export ..."
counted_messages=$(generate "${callgrind_mb}M" "$counted/nif.txt")
counted_bytes=$(stat -c %s "$counted/nif.txt")
declare -a counted_kbs
for ((i = 0; i < 3; ++i)); do
  figures=$(convert_in "$counted" "$counted_messages")
  counted_kbs+=("${figures#* }")
  measure_empty
done
counted_kb=$(printf '%s\n' "${counted_kbs[@]}" | median_int)

total_ir() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }
instructions="" startup_ir="" net_instructions="" profile=""
if command -v valgrind >/dev/null; then
  echo "counting instructions under callgrind ..."
  rm -f "$counted"/callgrind.out "$counted"/callgrind-empty.out
  (cd "$counted" && valgrind --tool=callgrind --callgrind-out-file="$counted/callgrind.out" "$program" \
    >summary.out 2>callgrind.log) || fail "callgrind run failed, see $counted/callgrind.log"
  count=$(counted_in "$counted")
  [[ $count == "$counted_messages" ]] || fail "under callgrind the program counted '$count' messages, not $counted_messages"
  (cd "$empty" && valgrind --tool=callgrind --callgrind-out-file="$counted/callgrind-empty.out" "$program" \
    >summary.out 2>"$counted/callgrind-empty.log") || fail "callgrind run on the empty export failed"
  counted_ir=$(total_ir "$counted/callgrind.out")
  startup_ir=$(total_ir "$counted/callgrind-empty.out")
  instructions=$(calc '%.2f' "$counted_ir / $counted_bytes")
  net_instructions=$(calc '%.2f' "($counted_ir - $startup_ir) / $counted_bytes")
  if command -v callgrind_annotate >/dev/null; then
    callgrind_annotate --inclusive=no "$counted/callgrind.out" >"$counted/annotate.txt" 2>/dev/null || true
    profile=$counted/annotate.txt
  fi
else
  echo "valgrind is not installed: instructions are not counted (apt-get install valgrind)"
fi
rm -f "$counted/nif.txt" "$counted/from.txt"

# --- Memory over a multi-GB export streamed through a FIFO -------------------
# The program opens "nif.txt" by name and reads it with read(), so a FIFO of
# that name fed by the generator serves as an export that is never stored;
# "from.txt" is a link to /dev/null.
huge_kb="" huge_rate="" huge_messages="" huge_bytes=""
if ((huge_gb > 0)); then
  if mkfifo "$huge/nif.txt" 2>/dev/null; then
    ln -s /dev/null "$huge/from.txt"
    declare -a huge_kbs huge_s
    for ((round = 1; round <= huge_rounds; ++round)); do
      echo "streaming a ${huge_gb} GB export through a FIFO ($round of $huge_rounds) ..."
      "$make_export" "${huge_gb}G" "$huge/nif.txt" 2>"$huge/make_export.log" &
      generator_pid=$!
      figures=$(measure -C "$huge" -o "$huge/summary.out" -- "$program")
      wait "$generator_pid" || fail "make_export failed while streaming: $(cat "$huge/make_export.log")"
      generator_pid=""
      read -r _ huge_messages _ huge_bytes _ <"$huge/make_export.log"
      count=$(counted_in "$huge")
      [[ $count == "$huge_messages" ]] || fail "over the FIFO the program counted '$count' messages, the export held $huge_messages"
      huge_s+=("${figures% *}") huge_kbs+=("${figures#* }")
      measure_empty
    done
    huge_kb=$(printf '%s\n' "${huge_kbs[@]}" | median_int)
    huge_rate=$(calc '%.0f' "$huge_bytes / $(printf '%s\n' "${huge_s[@]}" | median) / 1000000")
  else
    echo "cannot make a FIFO under $huge: the multi-GB run is left out"
  fi
fi
empty_kb=$(printf '%s\n' "${empty_kbs[@]}" | median_int)

# --- The table ---------------------------------------------------------------
missed=0
# judge MEASURED LIMIT: sets verdict to "met" when MEASURED <= LIMIT, else counts a miss.
verdict=""
judge() {
  if awk "BEGIN { exit !($1 <= $2) }"; then
    verdict=met
  else
    verdict=MISSED
    missed=$((missed + 1))
  fi
}
row() { printf '%-46s %-22s %-16s %s\n' "$@"; }
memory_row() {
  local change=$(($2 - empty_kb))
  judge "$change" "$max_memory_growth_kb"
  row "$1" "$2 KB ($(printf '%+d' "$change"))" "<= +$max_memory_growth_kb KB" "$verdict${3:-}"
}

rule=$(printf '%0.s-' {1..96})
echo
echo "$rule"
row "figure" "measured" "target" "verdict"
echo "$rule"
row "timed export" "$(calc '%.1f' "$large_bytes / 1000000") MB" "$large_messages messages" ""
row "program, median wall time" "$(calc '%.3f' "$program_median") s" "" ""
row "copy loop (4096-byte read/write), median" "$(calc '%.3f' "$copy_median") s" "" ""
row "cat, median" "$(calc '%.3f' "$cat_median") s" "" ""
row "program throughput" "$(throughput "$program_median") MB/s" "" ""
row "copy loop throughput" "$(throughput "$copy_median") MB/s" "" ""
row "cat throughput" "$(throughput "$cat_median") MB/s" "" ""
judge "$copy_ratio" "$max_copy_ratio"
row "wall time, program / copy loop" "$copy_ratio" "<= $max_copy_ratio" "$verdict"
row "wall time, program / cat" "$cat_ratio" "" ""
if [[ -n $instructions ]]; then
  judge "$instructions" "$max_instructions_per_byte"
  row "instructions per input byte, ${callgrind_mb} MB export" "$instructions" "<= $max_instructions_per_byte" "$verdict"
  row "  the same less start-up ($startup_ir Ir)" "$net_instructions" "" ""
else
  row "instructions per input byte" "not measured" "<= $max_instructions_per_byte" "MISSED (no valgrind)"
  missed=$((missed + 1))
fi
row "peak memory, measuring floor (true)" "$floor_kb KB" "" ""
row "peak memory, empty export (median)" "$empty_kb KB" "" "(${#empty_kbs[@]} runs: $(printf '%s\n' "${empty_kbs[@]}" | range_of) KB)"
memory_row "peak memory, ${callgrind_mb} MB export (median)" "$counted_kb" \
  " (3 runs: $(printf '%s\n' "${counted_kbs[@]}" | range_of) KB)"
memory_row "peak memory, ${size_mb} MB export (median)" "$large_kb" \
  " ($rounds runs: $(printf '%s\n' "${program_kb[@]}" | range_of) KB)"
if [[ -n $huge_kb ]]; then
  memory_row "peak memory, ${huge_gb} GB export via FIFO (median)" "$huge_kb" \
    " ($huge_rounds runs: $(printf '%s\n' "${huge_kbs[@]}" | range_of) KB; $(calc '%.1f' "$huge_bytes / 1000000000") GB, $huge_messages messages, $huge_rate MB/s)"
else
  row "peak memory, multi-GB export" "not run" "<= +$max_memory_growth_kb KB" "(BENCH_HUGE_GB=0 or no FIFO)"
fi
echo "$rule"

if [[ -n $profile ]]; then
  echo "instructions by function (callgrind_annotate, ${callgrind_mb} MB export; all of it in $profile):"
  # "Ir (share) file:function [object]" becomes "Ir (share) function".
  awk '/file:function/ { getline; listing = 1; next } listing && NF > 0 { print; if (++shown == 12) exit }' "$profile" |
    sed -E 's/^( *[0-9,]+ +\([ 0-9.%]+\)) +[^:]*:/\1  /; s/ \[[^]]*\]$//'

fi

if ((missed > 0)); then
  echo "$missed target(s) missed"
  exit 3
fi
echo "every target met"
