#!/bin/bash
# git_program.sh RUNNER PROGRAM: runs the example program that prints a
# repository's last ten commits and its top-level files over a
# repository of twelve commits made here, and checks what it prints
# against git's own log and tree.
set -u
runner=$1
program=$2
dir=$(mktemp -d /tmp/tyx_git_program_XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
export GIT_AUTHOR_NAME=Ann GIT_AUTHOR_EMAIL=ann@example.org \
  GIT_COMMITTER_NAME=Ann GIT_COMMITTER_EMAIL=ann@example.org \
  GIT_CONFIG_NOSYSTEM=1 HOME=$dir
repo=$dir/repo
git init -q -b main "$repo" || exit 1
mkdir "$repo/src"
for i in $(seq 1 12); do
  echo "$i" > "$repo/src/f$i"
  echo "$i" > "$repo/top"
  export GIT_AUTHOR_DATE="@$((1700000000 + i)) +0100" GIT_COMMITTER_DATE="@$((1700000000 + i)) +0100"
  git -C "$repo" add -A && git -C "$repo" commit -q -m "commit $i" || exit 1
done
out=$(REPO=$repo "$runner" "$program" 2>&1) || { echo "$out"; exit 1; }
want=$(git -C "$repo" log -10 --format='%H %an <%ae>')
got=$(echo "$out" | head -10)
if [ "$got" != "$want" ]; then
  echo "commits differ:"; diff <(echo "$want") <(echo "$got"); exit 1
fi
tree=$(echo "$out" | tail -n +11)
for name in src top; do
  hash=$(git -C "$repo" rev-parse "HEAD:$name")
  case $tree in
    *"\"$name\" => %{name: \"$name\""*"hash: \"$hash\""*) ;;
    *) echo "tree entry $name ($hash) missing from: $tree"; exit 1 ;;
  esac
done
echo ok
