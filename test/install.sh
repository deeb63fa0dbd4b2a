#!/bin/bash
# install.sh BUILD_DIR SOURCE_DIR: installs the build into a temporary
# prefix, then, with the source and build trees out of reach, runs
# examples/hello.tyx with the installed runner and serves the sample
# application with the installed daemon (test/ext/app/app.sh). Without
# the module library, the runner names where it looked.
#
# The trees are put out of reach by mounting empty folders over them
# in a mount namespace of the test's own (unshare); where the system
# gives none, the installed files are checked to name neither tree.
set -u
build=$(realpath "$1")
src=$(realpath "$2")
tmp=$(mktemp -d /tmp/tyx_install_XXXXXX) || exit 1
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" ||
  { cat "$tmp/install.log"; exit 1; }
fail=0
bad () {
  echo "install.sh: $*"
  fail=1
}
for f in bin/tyx_run bin/tyx_run_debug bin/tyx_httpd lib/libtyx.so \
         lib/libtyx_debug.so lib/libtyx_http.so lib/tyx/0.1/init.tyx \
         lib/tyx/0.1/http/request.tyx; do
  [ -e "$prefix/$f" ] || bad "not installed: $f"
done
[ -L "$prefix/lib/tyx/0.1/init.tyx" ] && bad "the module library is installed as links"

# What runs out of reach of the trees: copies of the program and the
# application, and the application's test.
cp "$src/examples/hello.tyx" "$src/test/ext/app/app.sh" "$tmp/" &&
  cp -r "$src/examples/app" "$tmp/app" || exit 1
cat > "$tmp/run.sh" <<EOF
cd "$tmp" || exit 1
"$prefix/bin/tyx_run" hello.tyx > hello.out 2>&1 ||
  { cat hello.out; echo "install.sh: hello.tyx failed"; exit 1; }
grep -q '%Shape{' hello.out || { cat hello.out; echo "install.sh: hello.tyx"; exit 1; }
"$prefix/bin/tyx_run_debug" hello.tyx > hello_debug.out 2>&1 ||
  { cat hello_debug.out; echo "install.sh: hello.tyx (debug) failed"; exit 1; }
bash ./app.sh "$prefix/bin/tyx_httpd" "$tmp/app"
EOF
hide () {
  # In the namespace, the trees read as empty folders.
  local mounts="mount -t tmpfs none '$src'"
  case $build/ in
    "$src"/*) ;;
    *) mounts="$mounts && mount -t tmpfs none '$build'" ;;
  esac
  unshare -rm bash -c "$mounts && [ ! -e '$src/README.md' ] && bash '$tmp/run.sh'"
}
if unshare -rm true 2> /dev/null; then
  hide || bad "the installation does not run without the trees"
else
  echo "install.sh: no mount namespace here: the trees stay in reach"
  for f in "$prefix"/bin/* "$prefix"/lib/*.so; do
    if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -qF -e "$build" -e "$src"; then
      bad "$f names the build tree: $(readelf -d "$f" | grep -E 'R(UN)?PATH')"
    fi
  done
  bash "$tmp/run.sh" || bad "the installation does not run"
fi

# Without its module library the runner fails, naming the directories
# it looked in and the variable that names one more.
mv "$prefix/lib/tyx" "$prefix/lib/tyx.away"
echo 'puts(1)' > "$tmp/one.tyx"
if "$prefix/bin/tyx_run" "$tmp/one.tyx" > "$tmp/out" 2> "$tmp/err"; then
  bad "ran without the module library"
fi
grep -qF "  $prefix/bin/../" "$tmp/err" && grep -q "TYX_DIR" "$tmp/err" ||
  bad "the failure does not say where it looked: $(cat "$tmp/err")"
exit $fail
