#!/usr/bin/env bash
# run_benchmark.sh: times cabinet2mbox beside copy loops and cat, counts its instructions per byte and per message in two builds on two exports, measures its memory.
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
#   BENCH_CALLGRIND_MB size of each export counted under callgrind, default 20:
#                      the rich one that is timed, and the realistic one of
#                      short Japanese mails under ISO-2022-JP labels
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

# Targets. Instructions are judged per byte on the rich export and per
# message on the realistic one, whose cost tracks its messages. The program's
# wall time against the copy loop with its own 65536-byte buffers (the median
# of the ratios of runs made in pairs one after the other) is shown for
# information only: on a shared machine it moves too much from run to run.
max_instructions_per_byte=4.3
max_portable_instructions_per_byte=5.3
max_instructions_per_message=6800
# Peak memory may grow over the empty export's by what the program's buffers
# and holds take once touched, each allocated once, and 100 KB besides:
# the 64 KiB the front end reads ahead, the 64 KiB read buffer, the 64 KiB
# write buffer, 32 KiB for the index of a read, 128 KiB for the header hold
# and 1 MiB for a message held until its charset label is known. In
# ru_maxrss units (1024 bytes): 1476.
max_memory_growth_kb=$((100 + 64 + 64 + 64 + 32 + 128 + 1024))
large_buffer_size=65536

fail() {
  echo "run_benchmark.sh: $*" >&2
  exit 1
}

large=$work/large
# The exports counted under callgrind, each in a folder of its own: the rich
# one, made as the timed one is, and the realistic one.
exports=(rich short)
declare -A export_label=([rich]="rich export" [short]="realistic export")
declare -A export_options=([rich]="" [short]="--short")
declare -A counted=([rich]=$work/callgrind [short]=$work/callgrind-short)
# The other converters read a counted export from here (nif.txt is a link
# to it) and write their from.txt beside it, to be compared with the program's.
check=$work/check
empty=$work/empty
huge=$work/huge
generator_pid=""
cleanup() {
  if [[ -n $generator_pid ]] && kill -0 "$generator_pid" 2>/dev/null; then kill "$generator_pid" 2>/dev/null || true; fi
  rm -f "$large"/nif.txt "$large"/from.txt "$large"/copy.txt "$large"/cat.txt \
    "${counted[rich]}"/nif.txt "${counted[rich]}"/from.txt "${counted[short]}"/nif.txt "${counted[short]}"/from.txt \
    "$check"/nif.txt "$check"/from.txt "$empty"/nif.txt "$empty"/from.txt "$huge"/nif.txt "$huge"/from.txt
}
trap cleanup EXIT
trap "exit 130" INT TERM
mkdir -p "$large" "${counted[rich]}" "${counted[short]}" "$check" "$empty" "$huge"
cleanup

# The timed export and three copies of it must fit on the disk at once, and
# a counted export with two mailboxes made from it.
needed_kb=$(((size_mb * 4 + callgrind_mb * 3 + 100) * 1000000 / 1024))
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
((free_kb >= needed_kb)) ||
  fail "$((needed_kb / 1024)) MiB of free disk needed under $work, $((free_kb / 1024)) MiB free (set BENCH_SIZE_MB lower)"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
median_int() { median | awk '{ printf "%d", $1 + 0.5 }'; }
range_of() { sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { print (low == high) ? low : low "-" high }'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

# Writes an export of $1 bytes (with a k, M or G suffix) to $2, with
# make_export's options $3 (the rich export when none); prints its message count.
generate() {
  local report messages
  # shellcheck disable=SC2086  # the options are words
  report=$("$make_export" ${3:-} "$1" "$2" 2>&1) || fail "make_export failed: $report"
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
# settled first, outside the timing. Each round runs the program and the
# 65536-byte copy loop as a pair, one right after the other, which of them
# first changing from round to round, so that both meet the machine in the
# same state; then the 4096-byte copy loop and cat.
settle() {
  rm -f "$large/from.txt" "$large/copy.txt" "$large/cat.txt"
  sync
}
declare -a program_s copy_s copy_large_s cat_s program_kb pair_ratios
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
for ((round = 1; round <= rounds; ++round)); do
  if ((round % 2 == 1)); then order=(program copy_large copy cat); else order=(copy_large program cat copy); fi
  for command in "${order[@]}"; do run_one "$command"; done
  measure_empty
  program_s+=("$last_program") copy_s+=("$last_copy") copy_large_s+=("$last_copy_large") cat_s+=("$last_cat")
  pair_ratios+=("$(calc '%.4f' "$last_program / $last_copy_large")")
  printf 'round %d: program %.3f s, copy loop %d %.3f s (ratio %.2f), copy loop 4096 %.3f s, cat %.3f s\n' \
    "$round" "$last_program" "$large_buffer_size" "$last_copy_large" "${pair_ratios[-1]}" "$last_copy" "$last_cat"
done
settle

program_median=$(printf '%s\n' "${program_s[@]}" | median)
copy_median=$(printf '%s\n' "${copy_s[@]}" | median)
copy_large_median=$(printf '%s\n' "${copy_large_s[@]}" | median)
cat_median=$(printf '%s\n' "${cat_s[@]}" | median)
large_kb=$(printf '%s\n' "${program_kb[@]}" | median_int)
throughput() { calc '%.0f' "$large_bytes / $1 / 1000000"; }
copy_ratio=$(calc '%.2f' "$program_median / $copy_median")
copy_large_ratio=$(calc '%.2f' "$(printf '%s\n' "${pair_ratios[@]}" | median)")
cat_ratio=$(calc '%.2f' "$program_median / $cat_median")
rm -f "$large/nif.txt"

# --- Instructions per input byte and per message ----------------------------
floor_kb=$(measure -- true)
floor_kb=${floor_kb#* }

total_ir() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }
# Where the callgrind output of converter $1 on export $2 goes, in the
# export's folder: callgrind.out for the program, callgrind-NAME.out for the
# others; "-empty" before ".out" for the run on the empty export, which goes
# beside the rich export's.
callgrind_file() { if [[ $1 == program ]]; then echo "${counted[$2]}/callgrind$3"; else echo "${counted[$2]}/callgrind-$1$3"; fi; }
# Runs converter $1 under callgrind in folder $2, writing $3; checks the
# count against $4 messages.
run_callgrind() {
  (cd "$2" && valgrind --tool=callgrind --callgrind-out-file="$3" "${binary[$1]}" \
    >summary.out 2>"${3%.out}.log") || fail "callgrind run of ${label[$1]} failed, see ${3%.out}.log"
  local count
  count=$(counted_in "$2")
  [[ $count == "$4" ]] || fail "under callgrind ${label[$1]} counted '$count' messages in $2, not $4"
}
# Counts the instructions of converter $1 on export $2 (and once on the
# empty export); sets per_byte, per_message and their net_ figures (less
# start-up) under the key "$1/$2", and startup_ir[$1].
declare -A per_byte net_per_byte per_message net_per_message startup_ir
count_instructions() {
  local name=$1 export=$2 dir out counted_ir key=$1/$2
  dir=${counted[$export]}
  [[ $name == program ]] || dir=$check
  out=$(callgrind_file "$name" "$export" .out)
  rm -f "$out"
  run_callgrind "$name" "$dir" "$out" "${counted_messages[$export]}"
  if [[ -z ${startup_ir[$name]:-} ]]; then
    local empty_out
    empty_out=$(callgrind_file "$name" rich -empty.out)
    rm -f "$empty_out"
    run_callgrind "$name" "$empty" "$empty_out" 0
    startup_ir[$name]=$(total_ir "$empty_out")
  fi
  counted_ir=$(total_ir "$out")
  per_byte[$key]=$(calc '%.2f' "$counted_ir / ${counted_bytes[$export]}")
  net_per_byte[$key]=$(calc '%.2f' "($counted_ir - ${startup_ir[$name]}) / ${counted_bytes[$export]}")
  per_message[$key]=$(calc '%.0f' "$counted_ir / ${counted_messages[$export]}")
  net_per_message[$key]=$(calc '%.0f' "($counted_ir - ${startup_ir[$name]}) / ${counted_messages[$export]}")
}
# Writes the functions of converter $1's callgrind output on export $2 by
# instructions to $3; sets profile[$1/$2] to it.
declare -A profile
annotate() {
  if callgrind_annotate --inclusive=no "$(callgrind_file "$1" "$2" .out)" >"$3" 2>/dev/null; then profile[$1/$2]=$3; fi
}

declare -A counted_messages counted_bytes counted_kb counted_kb_range
have_valgrind=""
if command -v valgrind >/dev/null; then
  have_valgrind=yes
else
  echo "valgrind is not installed: instructions are not counted (apt-get install valgrind)"
fi
for export in "${exports[@]}"; do
  dir=${counted[$export]}
  echo "generating a ${callgrind_mb} MB ${export_label[$export]} ..."
  counted_messages[$export]=$(generate "${callgrind_mb}M" "$dir/nif.txt" "${export_options[$export]}")
  counted_bytes[$export]=$(stat -c %s "$dir/nif.txt")
  kbs=()
  for ((i = 0; i < 3; ++i)); do
    figures=$(convert_in "$dir" "${counted_messages[$export]}")
    kbs+=("${figures#* }")
    measure_empty
  done
  counted_kb[$export]=$(printf '%s\n' "${kbs[@]}" | median_int)
  counted_kb_range[$export]=$(printf '%s\n' "${kbs[@]}" | range_of)

  # Each of the other converters must write the program's mailbox byte for byte.
  ln -sf "$dir/nif.txt" "$check/nif.txt"
  for name in "${converters[@]:1}"; do
    convert_in "$check" "${counted_messages[$export]}" "$name" >/dev/null
    cmp -s "$dir/from.txt" "$check/from.txt" ||
      fail "${label[$name]} wrote a from.txt that differs from the program's (${callgrind_mb} MB ${export_label[$export]})"
  done

  if [[ -n $have_valgrind ]]; then
    for name in "${converters[@]}"; do
      echo "counting instructions of ${label[$name]} on the ${export_label[$export]} under callgrind ..."
      count_instructions "$name" "$export"
    done
    if command -v callgrind_annotate >/dev/null; then
      annotate program "$export" "$dir/annotate.txt"
      annotate portable_program "$export" "$dir/annotate-portable_program.txt"
    fi
  fi
  rm -f "$dir/nif.txt" "$dir/from.txt" "$check/nif.txt" "$check/from.txt"
done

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
row() { printf '%-54s %-20s %-16s %s\n' "$@"; }
memory_row() {
  local change=$(($2 - empty_kb))
  judge "$change" "$max_memory_growth_kb"
  row "$1" "$2 KB ($(printf '%+d' "$change"))" "<= +$max_memory_growth_kb KB" "$verdict${3:-}"
}
# instruction_rows NAME EXPORT [BYTE_LIMIT] [MESSAGE_LIMIT]: converter NAME's
# instructions per input byte and per message on EXPORT side by side, each
# judged against its limit when one is given; then the same less start-up.
instruction_rows() {
  local name=$1 key=$1/$2 byte_limit=${3:-} message_limit=${4:-} target=""
  [[ -z $byte_limit && -z $message_limit ]] || target="<= ${byte_limit:--} | ${message_limit:--}"
  verdict=""
  if [[ -z ${per_byte[$key]:-} ]]; then
    if [[ -n $target ]]; then
      verdict="MISSED (no valgrind)"
      missed=$((missed + 1))
    fi
    row "  ${label[$name]}" "not measured" "$target" "$verdict"
    return
  fi
  [[ -z $byte_limit ]] || judge "${per_byte[$key]}" "$byte_limit"
  if [[ -n $message_limit ]]; then
    local byte_verdict=$verdict
    judge "${per_message[$key]}" "$message_limit"
    [[ $byte_verdict != MISSED ]] || verdict=MISSED
  fi
  row "  ${label[$name]}" "${per_byte[$key]} | ${per_message[$key]}" "$target" "$verdict"
  row "    the same less start-up (${startup_ir[$name]} Ir)" "${net_per_byte[$key]} | ${net_per_message[$key]}" "" ""
}

rule=$(printf '%0.s-' {1..104})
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
row "wall time, program / copy loop ($large_buffer_size)" "$copy_large_ratio" "" "(for information)"
row "wall time, program / copy loop (4096)" "$copy_ratio" "" "(for information)"
row "wall time, program / cat" "$cat_ratio" "" ""
for export in "${exports[@]}"; do
  # The targets: per byte on the rich export, per message on the realistic one.
  program_byte_limit="" program_message_limit="" portable_byte_limit=""
  if [[ $export == rich ]]; then
    program_byte_limit=$max_instructions_per_byte portable_byte_limit=$max_portable_instructions_per_byte
  else
    program_message_limit=$max_instructions_per_message
  fi
  row "${export_label[$export]}, counted under callgrind" "$(calc '%.1f' "${counted_bytes[$export]} / 1000000") MB" \
    "${counted_messages[$export]} messages" \
    "($(calc '%.0f' "${counted_bytes[$export]} / ${counted_messages[$export]}") bytes each; every converter's from.txt the same)"
  row "  instructions per input byte | per message" "" "" ""
  instruction_rows program "$export" "$program_byte_limit" "$program_message_limit"
  instruction_rows line_by_line "$export"
  instruction_rows portable_program "$export" "$portable_byte_limit"
  instruction_rows portable_line_by_line "$export"
  portable_text="  portable program, at most portable line_by_line"
  if [[ -n ${per_byte[portable_program/$export]:-} && -n ${per_byte[portable_line_by_line/$export]:-} ]]; then
    judge "${per_byte[portable_program/$export]}" "${per_byte[portable_line_by_line/$export]}"
    row "$portable_text" "${per_byte[portable_program/$export]}" "<= ${per_byte[portable_line_by_line/$export]}" "$verdict"
  else
    row "$portable_text" "not measured" "<= line_by_line" "MISSED (no valgrind)"
    missed=$((missed + 1))
  fi
done
row "peak memory, measuring floor (true)" "$floor_kb KB" "" ""
row "peak memory, empty export (median)" "$empty_kb KB" "" "(${#empty_kbs[@]} runs: $(printf '%s\n' "${empty_kbs[@]}" | range_of) KB)"
for export in "${exports[@]}"; do
  memory_row "peak memory, ${callgrind_mb} MB ${export_label[$export]} (median)" "${counted_kb[$export]}" \
    " (3 runs: ${counted_kb_range[$export]} KB)"
done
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
for export in "${exports[@]}"; do
  if [[ -n ${profile[program/$export]:-} ]]; then
    echo "instructions by function, ${callgrind_mb} MB ${export_label[$export]} (callgrind_annotate; all of it in ${profile[program/$export]}):"
    top_functions "program/$export" 12
  fi
  if [[ -n ${profile[portable_program/$export]:-} ]]; then
    echo "the same for the portable program, first 8 (all of it in ${profile[portable_program/$export]}):"
    top_functions "portable_program/$export" 8
  fi
done

if ((missed > 0)); then
  echo "$missed target(s) missed"
  exit 3
fi
echo "every target met"
