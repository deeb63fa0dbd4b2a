#!/bin/bash
# golden.sh RUNNER PROGRAM.tyx: runs the program with the runner in an
# empty temporary directory and compares its standard output, error
# and exit status with PROGRAM.out, PROGRAM.err and PROGRAM.status
# (missing files stand for nothing written and status 0). Addresses
# change from run to run: in the error output every address past the
# first page reads 0xADDRESS.
runner=$1
program=$2
base=${program%.tyx}
name=$(basename "$program")
dir=$(mktemp -d /tmp/tyx_golden_XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/$name"
cd "$dir" || exit 1
# The braces keep the shell's own note of a killed program out of err.
{ "$runner" "$name" > out 2> err; } 2> /dev/null
status=$?
sed -E -i 's/0x[0-9a-f]{5,}/0xADDRESS/g' err
fail=0
check () {
  if [ -f "$base.$1" ]; then expected="$base.$1"; else expected=/dev/null; fi
  if ! cmp -s "$expected" "$1"; then
    echo "$name: standard $2 differs:"; diff "$expected" "$1"; fail=1
  fi
}
check out output
check err error
want=0
[ -f "$base.status" ] && want=$(cat "$base.status")
if [ "$status" != "$want" ]; then
  echo "$name: exit status $status, expected $want"; fail=1
fi
exit $fail
