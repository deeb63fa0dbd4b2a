#!/bin/bash
# deep_nesting.sh RUNNER: a program of ten thousand nested brackets
# makes the runner fail with the reader's depth report and exit status
# 1, not die of a stack overflow.
set -u
runner=$1
dir=$(mktemp -d /tmp/tyx_deep_XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
{
  printf 'x = '
  printf '[%.0s' $(seq 10000)
  printf '1'
  printf ']%.0s' $(seq 10000)
  printf '\n'
} > "$dir/deep.tyx"
cd "$dir" || exit 1
{ "$runner" deep.tyx > out 2> err; } 2> /dev/null
status=$?
if [ "$status" != 1 ]; then
  echo "deep_nesting.sh: exit status $status, expected 1"; exit 1
fi
grep -q '^buf_parse_tag_primary: depth > 5000$' err || {
  echo "deep_nesting.sh: no depth report:"; head -3 err; exit 1; }
grep -q '^env_load: "deep.tyx": line 1: form does not complete: ' err || {
  echo "deep_nesting.sh: no report of the form:"; tail -3 err; exit 1; }
