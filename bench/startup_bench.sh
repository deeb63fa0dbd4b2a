#!/bin/bash
# startup_bench.sh [RUNNER]: start-up alone, in one run: the runner
# loading the module library, the runner restoring an environment dump
# of the same library ("--restore"), Lua 5.4 and Python 3, each running
# an empty program. Prints the mean time of one start in microseconds
# (best of three rounds of N starts, N=${STARTS:-200}) and the ratios;
# then, with valgrind and GNU time installed, the instructions of one
# start (callgrind, whole process: they hold on a busy machine) and
# its minor page faults.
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

[ -x /usr/bin/valgrind ] && [ -x /usr/bin/time ] || {
  echo "startup_bench: valgrind or /usr/bin/time missing: no instruction counts"
  exit 0
}
# instructions COMMAND...: the instructions callgrind counts for one run.
instructions () {
  /usr/bin/valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
    2>&1 >/dev/null | awk '/Collected :/ { print $NF }'
}
# faults COMMAND...: the fewest minor page faults of three runs.
faults () {
  local b= f
  for _ in 1 2 3; do
    f=$(/usr/bin/time -f %R "$@" 2>&1 >/dev/null | tail -n 1)
    if [ -z "$b" ] || [ "$f" -lt "$b" ]; then b=$f; fi
  done
  echo "$b"
}
mi=$(instructions "$runner" empty.tyx)
ri=$(instructions "$runner" --restore startup.dump empty.tyx)
li=$(instructions "$lua" empty.lua)
yi=$(instructions "$python" empty.py)
mf=$(faults "$runner" empty.tyx)
rf=$(faults "$runner" --restore startup.dump empty.tyx)
lf=$(faults "$lua" empty.lua)
yf=$(faults "$python" empty.py)
printf '\n%-16s %12s %9s %10s %8s %9s\n' start-up instructions vs_lua \
  vs_python faults vs_lua
printf '%-16s %12d %9s %10s %8d %9s\n' "tyx modules" "$mi" \
  "$(ratio "$mi" "$li")" "$(ratio "$mi" "$yi")" "$mf" "$(ratio "$mf" "$lf")"
printf '%-16s %12d %9s %10s %8d %9s\n' "tyx dump" "$ri" \
  "$(ratio "$ri" "$li")" "$(ratio "$ri" "$yi")" "$rf" "$(ratio "$rf" "$lf")"
printf '%-16s %12d %9s %10s %8d %9s\n' "lua 5.4" "$li" 1.00 \
  "$(ratio "$li" "$yi")" "$lf" 1.00
printf '%-16s %12d %9s %10s %8d %9s\n' "python 3" "$yi" \
  "$(ratio "$yi" "$li")" 1.00 "$yf" "$(ratio "$yf" "$lf")"
