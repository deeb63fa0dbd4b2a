#!/bin/bash
# dump.sh RUNNER LIBDIR: environment dumps through the runner. A copy of
# the runner and of the module library LIBDIR live in a tree of their
# own, and each case runs in an empty working directory, so that no
# stray tyx.dump is restored and the dumps the search finds are the
# ones made here.
set -u
runner=$(realpath "$1")
libdir=$(realpath "$2")
tree=$(mktemp -d /tmp/tyx_dump_XXXXXX) || exit 1
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/bin" "$tree/lib/tyx/0.1" "$tree/work" || exit 1
cp "$runner" "$tree/bin/" && cp -r "$libdir"/* "$tree/lib/tyx/0.1/" || exit 1
run="$tree/bin/$(basename "$runner")"
lib="$tree/lib/tyx/0.1"
cd "$tree/work" || exit 1
failures=0

fail () {
  echo "dump.sh: $*"
  failures=$((failures + 1))
}

# expect NAME STATUS OUT ERR-PATTERN -- ARGS...: runs the runner, then
# checks its exit status, its whole output and that its error output
# matches the pattern (empty: has no error output).
expect () {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  { "$run" "$@" > out 2> err; } 2> /dev/null
  local got=$?
  [ "$got" = "$status" ] || fail "$name: exit status $got, expected $status"
  [ "$(cat out)" = "$out" ] || fail "$name: output:
$(cat out)
expected:
$out"
  if [ -z "$err" ]; then
    [ -s err ] && fail "$name: error output: $(head -3 err)"
  else
    grep -q -e "$err" err || fail "$name: no error line \"$err\": $(head -3 err)"
  fi
}

# A program that defines a function, a counter, an operator, a struct
# type and a native function, then dumps its environment.
cat > define.tyx <<'EOF'
def double = fn (x) { x * 2 }
defcounter hits = 3
defoperator %TYX.Op{sym: :+++, arity: (U8) 2, special: false,
                    precedence: (U8) 10, associativity: (U8) 1,
                    callable: cfn Tag "tag_add" (Tag, Tag, Result)}
defmodule Point do
  defstruct [x: (U8) 0, y: (U8) 0]
end
def scaled = cfn F64 "tyx_run_scaled" (S64, F64)
def which = "defined"
dump("defined.dump")
EOF
# Uses them all; a new operator's anonymous symbol must not repeat one
# that was restored (each names one operator).
cat > use.tyx <<'EOF'
puts(double(21))
puts(counter_increase hits 1)
puts(1 +++ 2)
inspect(%Point{x: 1, y: 2})
write("\n")
puts(scaled((S64) 3, 0.5))
defoperator %TYX.Op{sym: :----, arity: (U8) 2, special: false,
                    precedence: (U8) 10, associativity: (U8) 1,
                    callable: cfn Tag "tag_sub" (Tag, Tag, Result)}
subjects = facts_collect_with_tags(env_db(), ?, :op_sym, ?,
                                   fn (f) { f.subject })
puts(List.length(List.unique(subjects)) == List.length(subjects))
EOF
used='42
4
3
%Point{x: 1,
       y: 2}
(F64) 1.5
true'
printf 'puts(which)\n' > which.tyx

expect define 0 "" "" -- define.tyx
chmod 600 defined.dump
expect "round trip" 0 "$used" "" -- --restore defined.dump use.tyx

# A native library the program opened is opened again, and the native
# functions bound in it bind again.
if cp "$(dirname "$runner")"/../lib/libtyx_http*.so "$tree/lib/" 2> /dev/null
then
  printf 'require(URL)\ndump("url.dump")\n' > url_define.tyx
  printf 'puts(URL.escape("a b/c"))\n' > url_use.tyx
  expect "library define" 0 "" "" -- url_define.tyx
  chmod 600 url.dump
  expect "library restored" 0 "a%20b%2Fc" "" -- --restore url.dump url_use.tyx
fi

# A text longer than a read window (128 KiB) comes back whole.
long='s = "0123456789abcdef"
i = 0
while i < 13 do
  s = "#{s}#{s}"
  i = i + 1
end'
printf '%s\ndef long = s\ndump("long.dump")\n' "$long" > long_define.tyx
printf '%s\nputs(long == s)\n' "$long" > long_use.tyx
expect "long text define" 0 "" "" -- long_define.tyx
chmod 600 long.dump
expect "long text restored" 0 "true" "" -- --restore long.dump long_use.tyx

# "--dump" writes the environment start-up built, before the program.
expect "start-up dump" 0 "" "" -- --dump started.dump /dev/null
printf '%s\n' 'def scaled = cfn F64 "tyx_run_scaled" (S64, F64)' \
  'puts(scaled((S64) 3, 0.5))' > native.tyx
expect "start-up dump restored" 0 "(F64) 1.5" "" -- --restore started.dump \
  native.tyx

# A dump that cannot be written fails start-up.
expect "unwritable dump" 1 "" '^file_open: No such file or directory' \
  -- --dump "$tree/none/x.dump" which.tyx

# "--restore" of a missing file fails start-up, with no fall-back.
expect "missing" 1 "" '^env_dump_restore: "missing.dump": No such file' \
  -- --restore missing.dump which.tyx

# The search: <library directory>/<program name>.dump, then tyx.dump in
# the working directory, then <library directory>tyx.dump.
named="$lib/$(basename "$runner").dump"
make_dump () {
  printf 'def which = "%s"\ndump("%s")\n' "$1" "$2" > make.tyx
  "$run" make.tyx > /dev/null && chmod 600 "$2"
}
make_dump library "$lib/tyx.dump"
expect "library tyx.dump" 0 "library" "" -- which.tyx
make_dump working tyx.dump
expect "working tyx.dump" 0 "working" "" -- which.tyx
make_dump named "$named"
expect "named dump" 0 "named" "" -- which.tyx

# A dump others may have written is skipped, and the search goes on.
chmod g+w "$named"
expect "group-writable skipped" 0 "working" \
  '^env_dump_restore_path_resolve: skipped ".*": writable by group or others$' \
  -- which.tyx
chmod o+w tyx.dump
expect "world-writable skipped" 0 "library" "skipped \"tyx.dump\"" -- which.tyx
# Given explicitly, it fails start-up.
expect "explicit writable" 1 "" \
  '^env_dump_restore: "tyx.dump": writable by group or others$' \
  -- --restore tyx.dump which.tyx
if [ "$(id -u)" = 0 ]; then
  chmod 600 tyx.dump && chown nobody tyx.dump
  expect "other owner skipped" 0 "library" "not owned by the user" -- which.tyx
  expect "explicit other owner" 1 "" \
    '^env_dump_restore: "tyx.dump": not owned by the user$' \
    -- --restore tyx.dump which.tyx
fi
rm -f tyx.dump "$named" "$lib/tyx.dump"
mkdir tyx.dump
expect "directory skipped" 0 "" "skipped \"tyx.dump\": not a regular file" \
  -- /dev/null
rmdir tyx.dump

# Truncated and damaged dumps fail start-up cleanly.
size=$(stat -c %s defined.dump)
for cut in 0 8 31 32 40 $((size / 3)) $((size / 2)) $((size - 1)); do
  head -c "$cut" defined.dump > cut.dump && chmod 600 cut.dump
  expect "truncated to $cut" 1 "" "." -- --restore cut.dump which.tyx
done
for at in 0 33 $((size / 4)) $((size / 2)) $((size - 9)); do
  cp defined.dump bad.dump && chmod 600 bad.dump
  printf '\377\377\377\377\377\377\377\377' |
    dd of=bad.dump bs=1 seek="$at" conv=notrunc status=none
  { "$run" --restore bad.dump which.tyx > out 2> err; } 2> /dev/null
  status=$?
  [ "$status" -le 1 ] || fail "damaged at $at: exit status $status"
done

[ "$failures" = 0 ] && echo "dump.sh: all cases passed"
[ "$failures" = 0 ]
