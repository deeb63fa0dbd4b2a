#!/bin/bash
# parse_print_callgrind.sh [BUILD] [MEGABYTES]: instructions per byte
# read and per byte printed by parse_print_bench (release build in BUILD,
# default build/; MEGABYTES of text, default 1), counted by callgrind so
# that a busy machine does not change them:
#   valgrind --tool=callgrind --toggle-collect=bench_parse parse_print_bench 1
#   valgrind --tool=callgrind --toggle-collect=bench_print parse_print_bench 1
# and the instruction total of each divided by the bytes read or printed.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
mb=${2:-1}
dir=$(mktemp -d /tmp/tyx_parse_print_XXXXXX)
trap 'rm -rf "$dir"' EXIT
for phase in parse print; do
  valgrind --tool=callgrind --toggle-collect=bench_$phase \
    --callgrind-out-file="$dir/$phase.out" \
    "$build/bin/parse_print_bench" "$mb" > "$dir/$phase.txt" 2> /dev/null
  instructions=$(sed -n 's/^summary: //p' "$dir/$phase.out")
  bytes=$(sed -n "s/^$phase .*(\([0-9]*\) bytes).*/\1/p" "$dir/$phase.txt")
  awk -v p=$phase -v i="$instructions" -v b="$bytes" 'BEGIN {
    printf "%s: %d instructions for %d bytes: %.1f a byte\n", p, i, b, i / b }'
done
