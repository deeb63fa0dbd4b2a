#!/bin/bash
# startup_bench.sh [RUNNER]: start-up alone, in one run: the runner
# loading the module library, the runner restoring an environment dump
# of the same library ("--restore"), Lua 5.4 and Python 3, each running
# an empty program. Prints the mean time of one start in microseconds
# (best of three rounds of N starts, N=${STARTS:-200}) and the ratios.
set -e
here=$(cd "$(dirname "$0")" && pwd)
runner=$(realpath "${1:-$here/../build/bin/tyx_run}")
lua=/usr/bin/lua5.4
python=/usr/bin/python3
for tool in "$runner" "$lua" "$python"; do
  [ -x "$tool" ] || { echo "startup_bench: missing $tool" >&2; exit 1; }
done
n=${STARTS:-200}
dir=$(mktemp -d /tmp/tyx_startup_XXXXXX)
trap 'rm -rf "$dir"' EXIT
cp "$here"/lang/empty.* "$dir"
cd "$dir"
"$runner" --dump startup.dump empty.tyx
chmod 600 startup.dump

# mean_us COMMAND...: the best of three rounds, in microseconds a start.
mean_us () {
  local b= t0 t1 us
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    for ((i = 0; i < n; i++)); do "$@" > /dev/null; done
    t1=$(date +%s%N)
    us=$(( (t1 - t0) / 1000 / n ))
    if [ -z "$b" ] || [ "$us" -lt "$b" ]; then b=$us; fi
  done
  echo "$b"
}

modules=$(mean_us "$runner" empty.tyx)
restore=$(mean_us "$runner" --restore startup.dump empty.tyx)
l=$(mean_us "$lua" empty.lua)
y=$(mean_us "$python" empty.py)
ratio () { awk "BEGIN { printf \"%.2f\", $1 / ($2 > 0 ? $2 : 1) }"; }
printf '%-16s %9s %9s %10s %10s\n' start-up us vs_lua vs_python vs_modules
printf '%-16s %9d %9s %10s %10s\n' "tyx modules" "$modules" \
  "$(ratio "$modules" "$l")" "$(ratio "$modules" "$y")" 1.00
printf '%-16s %9d %9s %10s %10s\n' "tyx dump" "$restore" \
  "$(ratio "$restore" "$l")" "$(ratio "$restore" "$y")" \
  "$(ratio "$restore" "$modules")"
printf '%-16s %9d %9s %10s\n' "lua 5.4" "$l" 1.00 "$(ratio "$l" "$y")"
printf '%-16s %9d %9s %10s\n' "python 3" "$y" "$(ratio "$y" "$l")" 1.00
