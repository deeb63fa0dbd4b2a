#!/bin/bash
# lang_bench.sh [RUNNER [PROGRAM...]]: times small programs in this
# language and in Lua 5.4 and Python 3, in one run, and prints each time
# with its ratio to the other interpreters (best of five wall-clock
# runs, one run when the first takes over five seconds). The Debian
# interpreters are called by their full paths. RUNNER defaults to the
# release build's test runner; the PROGRAMs (names in bench/lang, such
# as "empty" for start-up alone) default to all of them. Peak memory
# (maximum resident set, MiB, one more run) comes from /usr/bin/time
# when it is installed.
set -e
here=$(cd "$(dirname "$0")" && pwd)
runner=${1:-$here/../build/bin/tyx_run}
runner=$(realpath "$runner")
shift $(( $# > 0 ? 1 : 0 ))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(empty fib sum list list_1m loop_list struct map map_put sort)
for p in "${programs[@]}"; do
  [ -f "$here/lang/$p.tyx" ] || { echo "lang_bench: no program $p" >&2; exit 1; }
done
lua=/usr/bin/lua5.4
python=/usr/bin/python3
for tool in "$runner" "$lua" "$python"; do
  [ -x "$tool" ] || { echo "lang_bench: missing $tool" >&2; exit 1; }
done

# best TOOL FILE: the best wall-clock time in milliseconds.
best () {
  local b= t0 t1 ms
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$1" "$2" > /dev/null
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$ms" -lt "$b" ]; then b=$ms; fi
    [ "$b" -gt 5000 ] && break
  done
  echo "$b"
}

# peak TOOL FILE: the maximum resident set of one run in MiB, or "-".
peak () {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$dir/rss" "$1" "$2" > /dev/null
    awk '{ printf "%.1f", $1 / 1024 }' "$dir/rss"
  else
    echo -
  fi
}

dir=$(mktemp -d /tmp/tyx_bench_XXXXXX)
trap 'rm -rf "$dir"' EXIT
cp "$here"/lang/* "$dir"
cd "$dir"
ratio () {
  if [ "$1" = - ]; then echo -; return; fi
  awk "BEGIN { printf \"%.2f\", $1 / ($2 > 0 ? $2 : 1) }"
}
printf '%-9s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n' program tyx_ms \
  lua_ms py_ms tyx/lua tyx/py tyx_MiB lua_MiB py_MiB tyx/lua tyx/py
for p in "${programs[@]}"; do
  t=$(best "$runner" "$p.tyx")
  l=$(best "$lua" "$p.lua")
  y=$(best "$python" "$p.py")
  tm=$(peak "$runner" "$p.tyx")
  lm=$(peak "$lua" "$p.lua")
  ym=$(peak "$python" "$p.py")
  printf '%-9s %8d %8d %8d %8s %8s %8s %8s %8s %8s %8s\n' "$p" "$t" "$l" \
    "$y" "$(ratio "$t" "$l")" "$(ratio "$t" "$y")" "$tm" "$lm" "$ym" \
    "$(ratio "$tm" "$lm")" "$(ratio "$tm" "$ym")"
done
