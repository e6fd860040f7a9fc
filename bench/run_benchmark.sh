#!/usr/bin/env bash
# run_benchmark.sh: times cabinet2mbox beside copy loops and cat, counts its instructions per byte in two builds, measures its memory.
#
# Usage: run_benchmark.sh --program PATH --line-by-line PATH
#                         --portable-program PATH --portable-line-by-line PATH
#                         --make-export PATH --copy-loop PATH
#                         --measure-run PATH --work DIR [--build-type TYPE]
# The portable ones are the same two built without the SSE2 kernel; the
# line_by_line tool converts with every line stepped through the state
# machine alone. The build's "benchmark" target passes all of these. The
# environment may set:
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

program="" line_by_line="" portable_program="" portable_line_by_line=""
make_export="" copy_loop="" measure_run="" work="" build_type=""
while (($# > 0)); do
  case "$1" in
    --program) program=$2 ;;
    --line-by-line) line_by_line=$2 ;;
    --portable-program) portable_program=$2 ;;
    --portable-line-by-line) portable_line_by_line=$2 ;;
    --make-export) make_export=$2 ;;
    --copy-loop) copy_loop=$2 ;;
    --measure-run) measure_run=$2 ;;
    --work) work=$2 ;;
    --build-type) build_type=$2 ;;
    *) echo "run_benchmark.sh: unknown argument $1" >&2; exit 1 ;;
  esac
  shift 2
done
for tool in "$program" "$line_by_line" "$portable_program" "$portable_line_by_line" \
  "$make_export" "$copy_loop" "$measure_run"; do
  [[ -x $tool ]] || { echo "run_benchmark.sh: not an executable: '$tool'" >&2; exit 1; }
done
[[ -n $work ]] || { echo "run_benchmark.sh: --work DIR is required" >&2; exit 1; }
# Commands run in other folders: every path is made absolute.
make_export=$(realpath "$make_export") copy_loop=$(realpath "$copy_loop") measure_run=$(realpath "$measure_run")
# The four converters, by name, and how the report names them.
declare -A binary=(
  [program]=$(realpath "$program")
  [line_by_line]=$(realpath "$line_by_line")
  [portable_program]=$(realpath "$portable_program")
  [portable_line_by_line]=$(realpath "$portable_line_by_line")
)
declare -A label=(
  [program]="the program"
  [line_by_line]="line_by_line"
  [portable_program]="the portable program"
  [portable_line_by_line]="the portable line_by_line"
)
converters=(program line_by_line portable_program portable_line_by_line)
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

# Targets. The program's wall time is judged against the copy loop with its
# own 65536-byte buffers; the 4096-byte copy loop is shown for information.
max_copy_ratio=1.5
max_instructions_per_byte=3.0
max_portable_instructions_per_byte=5.0
# Peak memory may grow over the empty export's by what the program's buffers
# and holds take once touched, each allocated once, and 100 KB besides:
# the 64 KiB read buffer, the 64 KiB write buffer, 32 KiB for the index of a
# read, 128 KiB for the header hold and 1 MiB for a message held until its
# charset label is known. In ru_maxrss units (1024 bytes): 1412.
max_memory_growth_kb=$((100 + 64 + 64 + 32 + 128 + 1024))
large_buffer_size=65536

fail() {
  echo "run_benchmark.sh: $*" >&2
  exit 1
}

large=$work/large
counted=$work/callgrind
# The other converters read the counted export from here (nif.txt is a link
# to it) and write their from.txt beside it, to be compared with the program's.
check=$work/check
empty=$work/empty
huge=$work/huge
generator_pid=""
cleanup() {
  if [[ -n $generator_pid ]] && kill -0 "$generator_pid" 2>/dev/null; then kill "$generator_pid" 2>/dev/null || true; fi
  rm -f "$large"/nif.txt "$large"/from.txt "$large"/copy.txt "$large"/cat.txt \
    "$counted"/nif.txt "$counted"/from.txt "$check"/nif.txt "$check"/from.txt \
    "$empty"/nif.txt "$empty"/from.txt "$huge"/nif.txt "$huge"/from.txt
}
trap cleanup EXIT
trap "exit 130" INT TERM
mkdir -p "$large" "$counted" "$check" "$empty" "$huge"
cleanup

# The timed export and three copies of it must fit on the disk at once, and
# the counted export with two mailboxes made from it.
needed_kb=$(((size_mb * 4 + callgrind_mb * 3 + 100) * 1000000 / 1024))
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

# Converts the export in folder $1 with the program, or with the converter
# named $3, and checks the summary against $2 messages; prints "seconds kilobytes".
convert_in() {
  local figures count name=${3:-program}
  figures=$(measure -C "$1" -o "$1/summary.out" -- "${binary[$name]}")
  count=$(counted_in "$1")
  [[ $count == "$2" ]] || fail "${label[$name]} counted '$count' messages in $1/nif.txt, the export holds $2"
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

# --- Wall time beside the copy loops and cat --------------------------------
echo "generating a ${size_mb} MB export ..."
large_messages=$(generate "${size_mb}M" "$large/nif.txt")
large_bytes=$(stat -c %s "$large/nif.txt")

# One untimed run of each reads the export into the page cache and checks
# that all four work; each copy is compared with the export.
convert_in "$large" "$large_messages" >/dev/null
measure -- "$copy_loop" "$large/nif.txt" "$large/copy.txt" >/dev/null
cmp -s "$large/nif.txt" "$large/copy.txt" || fail "the 4096-byte copy loop's copy differs from the export"
rm -f "$large/copy.txt"
measure -- "$copy_loop" --buffer "$large_buffer_size" "$large/nif.txt" "$large/copy.txt" >/dev/null
cmp -s "$large/nif.txt" "$large/copy.txt" || fail "the $large_buffer_size-byte copy loop's copy differs from the export"
rm -f "$large/copy.txt"
measure -o "$large/cat.txt" -- cat "$large/nif.txt" >/dev/null
cmp -s "$large/nif.txt" "$large/cat.txt" || fail "cat's copy differs from the export"

# Each timed command writes a new file: the old one is removed and the disk
# settled first, outside the timing. The order turns round from round to round.
settle() {
  rm -f "$large/from.txt" "$large/copy.txt" "$large/cat.txt"
  sync
}
declare -a program_s copy_s copy_large_s cat_s program_kb
run_one() {
  local figures
  settle
  case "$1" in
    program) figures=$(convert_in "$large" "$large_messages"); program_kb+=("${figures#* }") ;;
    copy) figures=$(measure -- "$copy_loop" "$large/nif.txt" "$large/copy.txt") ;;
    copy_large) figures=$(measure -- "$copy_loop" --buffer "$large_buffer_size" "$large/nif.txt" "$large/copy.txt") ;;
    cat) figures=$(measure -o "$large/cat.txt" -- cat "$large/nif.txt") ;;
  esac
  printf -v "last_$1" '%s' "${figures% *}"
}
commands=(program copy copy_large cat)
for ((round = 1; round <= rounds; ++round)); do
  for ((i = 0; i < ${#commands[@]}; ++i)); do run_one "${commands[(round - 1 + i) % ${#commands[@]}]}"; done
  measure_empty
  program_s+=("$last_program") copy_s+=("$last_copy") copy_large_s+=("$last_copy_large") cat_s+=("$last_cat")
  printf 'round %d: program %.3f s, copy loop 4096 %.3f s, copy loop %d %.3f s, cat %.3f s\n' \
    "$round" "$last_program" "$last_copy" "$large_buffer_size" "$last_copy_large" "$last_cat"
done
settle

program_median=$(printf '%s\n' "${program_s[@]}" | median)
copy_median=$(printf '%s\n' "${copy_s[@]}" | median)
copy_large_median=$(printf '%s\n' "${copy_large_s[@]}" | median)
cat_median=$(printf '%s\n' "${cat_s[@]}" | median)
large_kb=$(printf '%s\n' "${program_kb[@]}" | median_int)
throughput() { calc '%.0f' "$large_bytes / $1 / 1000000"; }
copy_ratio=$(calc '%.2f' "$program_median / $copy_median")
copy_large_ratio=$(calc '%.2f' "$program_median / $copy_large_median")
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

# The folder a converter other than the program works in.
folder_of() { if [[ $1 == program ]]; then echo "$counted"; else echo "$check"; fi; }
# Each of the other converters must write the program's mailbox byte for byte.
ln -s "$counted/nif.txt" "$check/nif.txt"
for name in "${converters[@]:1}"; do
  convert_in "$check" "$counted_messages" "$name" >/dev/null
  cmp -s "$counted/from.txt" "$check/from.txt" ||
    fail "${label[$name]} wrote a from.txt that differs from the program's (${callgrind_mb} MB export)"
done

total_ir() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }
# Where the callgrind output of a converter goes: callgrind.out for the
# program, callgrind-NAME.out for the others; "-empty" before ".out" for
# the run on the empty export.
callgrind_file() { if [[ $1 == program ]]; then echo "$counted/callgrind$2"; else echo "$counted/callgrind-$1$2"; fi; }
# Counts the instructions of converter $1 on the counted export and on the
# empty one; sets per_byte[$1], net_per_byte[$1] and startup_ir[$1].
declare -A per_byte net_per_byte startup_ir
count_instructions() {
  local name=$1 dir out empty_out count counted_ir
  dir=$(folder_of "$name") out=$(callgrind_file "$name" .out) empty_out=$(callgrind_file "$name" -empty.out)
  rm -f "$out" "$empty_out"
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$out" "${binary[$name]}" \
    >summary.out 2>"${out%.out}.log") || fail "callgrind run of ${label[$name]} failed, see ${out%.out}.log"
  count=$(counted_in "$dir")
  [[ $count == "$counted_messages" ]] ||
    fail "under callgrind ${label[$name]} counted '$count' messages, not $counted_messages"
  (cd "$empty" && valgrind --tool=callgrind --callgrind-out-file="$empty_out" "${binary[$name]}" \
    >summary.out 2>"${empty_out%.out}.log") || fail "callgrind run of ${label[$name]} on the empty export failed"
  counted_ir=$(total_ir "$out")
  startup_ir[$name]=$(total_ir "$empty_out")
  per_byte[$name]=$(calc '%.2f' "$counted_ir / $counted_bytes")
  net_per_byte[$name]=$(calc '%.2f' "($counted_ir - ${startup_ir[$name]}) / $counted_bytes")
}
# Writes the functions of a callgrind output by instructions to $2; sets profile[$1] to it.
declare -A profile
annotate() {
  if callgrind_annotate --inclusive=no "$(callgrind_file "$1" .out)" >"$2" 2>/dev/null; then profile[$1]=$2; fi
}
if command -v valgrind >/dev/null; then
  for name in "${converters[@]}"; do
    echo "counting instructions of ${label[$name]} under callgrind ..."
    count_instructions "$name"
  done
  if command -v callgrind_annotate >/dev/null; then
    annotate program "$counted/annotate.txt"
    annotate portable_program "$counted/annotate-portable_program.txt"
  fi
else
  echo "valgrind is not installed: instructions are not counted (apt-get install valgrind)"
fi
rm -f "$counted/nif.txt" "$counted/from.txt" "$check/nif.txt" "$check/from.txt"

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
row() { printf '%-50s %-22s %-16s %s\n' "$@"; }
memory_row() {
  local change=$(($2 - empty_kb))
  judge "$change" "$max_memory_growth_kb"
  row "$1" "$2 KB ($(printf '%+d' "$change"))" "<= +$max_memory_growth_kb KB" "$verdict${3:-}"
}
# instruction_row NAME TEXT [LIMIT]: converter NAME's instructions per input
# byte, judged against LIMIT when one is given, and the same less start-up.
instruction_row() {
  local name=$1 text=$2 limit=${3:-} target=""
  [[ -z $limit ]] || target="<= $limit"
  if [[ -z ${per_byte[$name]:-} ]]; then
    if [[ -n $limit ]]; then
      row "$text" "not measured" "$target" "MISSED (no valgrind)"
      missed=$((missed + 1))
    else
      row "$text" "not measured" "" ""
    fi
    return
  fi
  verdict=""
  [[ -z $limit ]] || judge "${per_byte[$name]}" "$limit"
  row "$text" "${per_byte[$name]}" "$target" "$verdict"
  row "  the same less start-up (${startup_ir[$name]} Ir)" "${net_per_byte[$name]}" "" ""
}

rule=$(printf '%0.s-' {1..100})
echo
echo "$rule"
row "figure" "measured" "target" "verdict"
echo "$rule"
row "timed export" "$(calc '%.1f' "$large_bytes / 1000000") MB" "$large_messages messages" ""
row "program, median wall time" "$(calc '%.3f' "$program_median") s" "" ""
row "copy loop (4096-byte read/write), median" "$(calc '%.3f' "$copy_median") s" "" ""
row "copy loop ($large_buffer_size-byte read/write), median" "$(calc '%.3f' "$copy_large_median") s" "" ""
row "cat, median" "$(calc '%.3f' "$cat_median") s" "" ""
row "program throughput" "$(throughput "$program_median") MB/s" "" ""
row "copy loop (4096) throughput" "$(throughput "$copy_median") MB/s" "" ""
row "copy loop ($large_buffer_size) throughput" "$(throughput "$copy_large_median") MB/s" "" ""
row "cat throughput" "$(throughput "$cat_median") MB/s" "" ""
judge "$copy_large_ratio" "$max_copy_ratio"
row "wall time, program / copy loop ($large_buffer_size)" "$copy_large_ratio" "<= $max_copy_ratio" "$verdict"
row "wall time, program / copy loop (4096)" "$copy_ratio" "" "(for information)"
row "wall time, program / cat" "$cat_ratio" "" ""
row "counted export" "$(calc '%.1f' "$counted_bytes / 1000000") MB" "$counted_messages messages" \
  "(every converter's from.txt the same)"
instruction_row program "instructions per input byte, program" "$max_instructions_per_byte"
instruction_row line_by_line "instructions per input byte, line_by_line"
instruction_row portable_program "instructions per input byte, portable program" "$max_portable_instructions_per_byte"
instruction_row portable_line_by_line "instructions per input byte, portable line_by_line"
portable_text="portable program, at most portable line_by_line"
if [[ -n ${per_byte[portable_program]:-} && -n ${per_byte[portable_line_by_line]:-} ]]; then
  judge "${per_byte[portable_program]}" "${per_byte[portable_line_by_line]}"
  row "$portable_text" "${per_byte[portable_program]}" "<= ${per_byte[portable_line_by_line]}" "$verdict"
else
  row "$portable_text" "not measured" "<= line_by_line" "MISSED (no valgrind)"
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

# top_functions NAME COUNT: the first COUNT functions of NAME's listing, as
# "Ir (share) function" ("file:function [object]" loses its file and object).
top_functions() {
  awk -v count="$2" '/file:function/ { getline; listing = 1; next } listing && NF > 0 { print; if (++shown == count) exit }' \
    "${profile[$1]}" | sed -E 's/^( *[0-9,]+ +\([ 0-9.%]+\)) +[^:]*:/\1  /; s/ \[[^]]*\]$//'
}
if [[ -n ${profile[program]:-} ]]; then
  echo "instructions by function (callgrind_annotate, ${callgrind_mb} MB export; all of it in ${profile[program]}):"
  top_functions program 12
fi
if [[ -n ${profile[portable_program]:-} ]]; then
  echo "the same for the portable program, first 8 (all of it in ${profile[portable_program]}):"
  top_functions portable_program 8
fi

if ((missed > 0)); then
  echo "$missed target(s) missed"
  exit 3
fi
echo "every target met"
