#!/bin/bash
# runner.sh RUNNER: the runner's command line. A program reads the
# arguments after its file; a program comes from standard input with
# "-"; --help and --version answer without starting the runtime; an
# unknown option or a missing file is refused with the usage.
set -u
runner=$1
dir=$(mktemp -d /tmp/tyx_runner_XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail=0
bad () {
  echo "runner.sh: $*"
  fail=1
}

cat > args.tyx <<'EOF'
[_ | mine] = args()
puts(mine)
EOF
out=$("$runner" args.tyx one "two words" --trace 2>&1)
[ "$out" = '["args.tyx",
 "one",
 "two words",
 "--trace"]' ] || bad "arguments: $out"
# The arguments are the program's: none is loaded as a file.
out=$("$runner" args.tyx args.tyx 2>&1)
[ "$(echo "$out" | grep -c args.tyx)" = 2 ] || bad "an argument naming a file: $out"

out=$(echo 'puts(1 + 2)' | "$runner" - 2>&1)
[ "$out" = 3 ] || bad "standard input: $out"
out=$(printf 'puts(:a)\nputs(1 +)\n' | "$runner" - 2>&1)
[ "$(echo "$out" | tail -1)" = "/dev/stdin:2: the failing form starts here" ] ||
  bad "standard input, a failing form: $out"

out=$("$runner" --help) || bad "--help: exit status $?"
[[ "$out" == "usage: tyx_run "*"TYX_DIR"* ]] || bad "--help: $out"
out=$("$runner" --version) || bad "--version: exit status $?"
[[ "$out" =~ ^tyx_run\ [0-9]+\.[0-9]+ ]] || bad "--version: $out"

for case in "--frobnicate args.tyx" "" "--trace"; do
  # shellcheck disable=SC2086
  "$runner" $case > out 2> err
  status=$?
  [ "$status" = 2 ] || bad "\"$case\": exit status $status, expected 2"
  grep -q "^usage: tyx_run" err || bad "\"$case\": no usage: $(cat err)"
done
exit $fail
