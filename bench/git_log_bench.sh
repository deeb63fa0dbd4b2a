#!/bin/bash
# git_log_bench.sh [RUNNER] [PATH]: the whole history of a clone of this
# repository filtered by a path (default "libtyx/eval"), read by a
# program of the language through libtyx_git and by `git log -- PATH`
# on the same clone, in one run. Prints the best of five of each in
# milliseconds, the commit counts (which must agree) and the ratio.
set -e
here=$(cd "$(dirname "$0")" && pwd)
runner=$(realpath "${1:-$here/../build/bin/tyx_run}")
path=${2:-libtyx/eval}
git=/usr/bin/git
dir=$(mktemp -d /tmp/tyx_git_bench_XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$git" clone -q --no-local "$here/.." "$dir/clone"
cat > "$dir/log.tyx" <<PROGRAM
require(Git)
repo = Git.open("$dir/clone")
puts(List.length(Git.log(repo, "HEAD", "$path", 0, -1)))
PROGRAM

# best_ms COMMAND...: the best of five runs, in milliseconds.
best_ms () {
  local best= t0 t1 ms
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$@" > "$dir/out"
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}
tyx_ms=$(best_ms "$runner" "$dir/log.tyx")
tyx_count=$(cat "$dir/out")
git_ms=$(best_ms "$git" -C "$dir/clone" log --format=%H HEAD -- "$path")
git_count=$(wc -l < "$dir/out")
echo "commits touching $path: tyx $tyx_count, git $git_count"
echo "tyx_git_log: $tyx_ms ms; git log: $git_ms ms"
awk -v a="$tyx_ms" -v b="$git_ms" 'BEGIN { printf "ratio tyx/git: %.2f\n", a / b }'
