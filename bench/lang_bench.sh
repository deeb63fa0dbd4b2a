#!/bin/bash
# lang_bench.sh [RUNNER [PROGRAM...]]: times small programs in this
# language and in Lua 5.4 and Python 3, in one run, and prints each time
# with its ratio to the other interpreters (best of five wall-clock
# runs, one run when the first takes over five seconds). The Debian
# interpreters are called by their full paths. RUNNER defaults to the
# release build's test runner; the PROGRAMs (names in bench/lang, such
# as "empty" for start-up alone) default to all of them.
set -e
here=$(cd "$(dirname "$0")" && pwd)
runner=${1:-$here/../build/bin/tyx_run}
runner=$(realpath "$runner")
shift $(( $# > 0 ? 1 : 0 ))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(empty fib sum list struct)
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

dir=$(mktemp -d /tmp/tyx_bench_XXXXXX)
trap 'rm -rf "$dir"' EXIT
cp "$here"/lang/* "$dir"
cd "$dir"
printf '%-8s %9s %9s %9s %10s %10s\n' program tyx_ms lua_ms py_ms tyx/lua tyx/python
for p in "${programs[@]}"; do
  t=$(best "$runner" "$p.tyx")
  l=$(best "$lua" "$p.lua")
  y=$(best "$python" "$p.py")
  printf '%-8s %9d %9d %9d %10s %10s\n' "$p" "$t" "$l" "$y" \
    "$(awk "BEGIN { printf \"%.1f\", $t / ($l > 0 ? $l : 1) }")" \
    "$(awk "BEGIN { printf \"%.1f\", $t / ($y > 0 ? $y : 1) }")"
done
