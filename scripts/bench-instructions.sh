#!/usr/bin/env bash
# Instructions per call of named functions, counted by callgrind while a
# benchmark program runs: the steady figure beside the time ratios on a busy
# machine. Each function's count is inclusive (what it calls counts too),
# summed over every caller and divided by its number of calls.
#   scripts/bench-instructions.sh <program> <benchmark filter> <function pattern>...
# e.g.
#   scripts/bench-instructions.sh build/default/bench/proplist_bench 'Load.*KB:1000$' \
#       'utils::LoadPropList\(' 'xml_document::load_file\(char'
# A pattern is an extended regular expression matched against the function's
# full name as callgrind_annotate prints it. MIN_TIME (seconds per benchmark,
# default 0.05) may be raised where a program needs more calls under callgrind.
set -euo pipefail
program=$1
filter=$2
shift 2
profile=$(mktemp)
trap 'rm -f "$profile"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$profile" "$program" --benchmark_filter="$filter" \
  --benchmark_min_time="${MIN_TIME:-0.05}" >/dev/null 2>&1
for pattern in "$@"; do
  callgrind_annotate --inclusive=yes --tree=caller "$profile" 2>/dev/null |
    grep -E "^ *[0-9,]+ .*=> .*$pattern" |
    sed -E 's/^ *([0-9,]+) .*\(([0-9,]+)x\).*$/\1 \2/' | tr -d , |
    awk -v pattern="$pattern" '{ ir += $1; calls += $2 }
      END { if (calls) printf "%-40s %12.0f instructions per call (%d calls)\n", pattern, ir / calls, calls }'
done
