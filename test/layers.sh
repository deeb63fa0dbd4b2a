#!/bin/bash
# layers.sh SOURCE_DIR: the include and link check passes on the tree,
# and fails on a copy of it with faults planted, naming each of them.
set -u
src=$1
python3 "$src/tools/check_layers.py" "$src" || exit 1
dir=$(mktemp -d /tmp/tyx_layers_XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
for f in "$src"/*; do
  case $(basename "$f") in
    build*|test|bench) ;;
    *) [ -e "$f/CMakeCache.txt" ] || cp -r "$f" "$dir/" ;;
  esac
done
# An upward include in libtyx; a library including a library it does
# not link, a libtyx header that is not public and a header internal
# to a library it links; a link its row does not list; a library and a
# module file with no row; a module file opening its library twice.
echo '#include "libtyx/eval/env_eval.h"' >> "$dir/libtyx/base/alloc.cpp"
echo '#include "http/url.h"' >> "$dir/json/json.cpp"
echo '#include "libtyx/read/read_hooks.h"' >> "$dir/tls/tls_buf.cpp"
echo '#include "socket/socket_internal.h"' >> "$dir/tls/tls_conn.cpp"
sed -i 's/LINKS tyx$/LINKS tyx_socket tyx/' "$dir/markdown/CMakeLists.txt"
mkdir "$dir/extra"
echo 'tyx_library(tyx_extra SOURCES extra.cpp LINKS tyx)' > "$dir/extra/CMakeLists.txt"
echo 'true' > "$dir/lib/tyx/0.1/extra.tyx"
echo 'dlopen("../../libtyx_json.so")' >> "$dir/lib/tyx/0.1/json.tyx"
if python3 "$src/tools/check_layers.py" "$dir" > "$dir/out"; then
  echo "layers.sh: the planted faults went unnoticed"; exit 1
fi
fail=0
while read -r line; do
  grep -qF "$line" "$dir/out" || { echo "layers.sh: not reported: $line"; fail=1; }
done <<'EOF'
libtyx/base/alloc.cpp: includes libtyx/eval/env_eval.h, a higher layer
json/json.cpp: includes http/url.h, of libtyx_http, which libtyx_json does not link
tls/tls_buf.cpp: includes libtyx/read/read_hooks.h, not a public header of libtyx
tls/tls_conn.cpp: includes socket/socket_internal.h, internal to libtyx_socket
markdown/CMakeLists.txt: libtyx_markdown links libtyx_socket, not on its row
extra/: libtyx_extra has no row in the table of libraries
lib/tyx/0.1/extra.tyx: a module file on no row
lib/tyx/0.1/json.tyx: opens a library 2 times
EOF
[ $fail = 0 ] || cat "$dir/out"
exit $fail
