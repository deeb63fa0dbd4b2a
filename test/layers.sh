#!/bin/bash
# layers.sh SOURCE_DIR: the include-direction check passes on the tree,
# and fails on a copy of it where a low file includes a high header.
set -u
src=$1
python3 "$src/tools/check_layers.py" "$src/libtyx" || exit 1
dir=$(mktemp -d /tmp/tyx_layers_XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
cp -r "$src/libtyx" "$dir/"
echo '#include "libtyx/eval/env_eval.h"' >> "$dir/libtyx/base/alloc.cpp"
if python3 "$src/tools/check_layers.py" "$dir/libtyx" > "$dir/out"; then
  echo "layers.sh: an upward include went unnoticed"; exit 1
fi
grep -q 'libtyx/base/alloc.cpp: includes libtyx/eval/env_eval.h' "$dir/out" || {
  echo "layers.sh: the report does not name the include:"; cat "$dir/out"; exit 1; }
