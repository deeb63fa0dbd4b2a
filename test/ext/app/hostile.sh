#!/bin/bash
# hostile.sh TYX_HTTPD APP_DIR [SANITIZERS]: serves a private copy of
# the sample application, with short time-outs and three handlers that
# fail, to hostile.py: malformed, oversized, slow and dropped requests,
# each followed by a normal request that must be answered at once.
# SANITIZERS, those the daemon was built with, skip the resident memory
# checks: a sanitizer's shadow memory and quarantine of freed blocks
# grow with what the daemon allocates, whatever it releases.
httpd=$(realpath "$1")
source_app=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d /tmp/tyx_hostile_XXXXXX) || exit 1
server=
trap '[ -n "$server" ] && kill "$server" 2> /dev/null; rm -rf "$root"' EXIT
# The program's two defaults take the place of the runtime's on purpose.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_odr_violation=0

app=$root/app
cp -r "$source_app" "$app"
mkdir "$app/uploads"
echo "outside the static folder" > "$root/secret.txt"
cat >> "$app/app.tyx" <<'TYX'

# For the test: short waits, and handlers that fail three ways.
defmodule HTTP.Request do
  def head_timeout = 1.5
  def body_timeout = 1.5
  def idle_timeout = 3
end
HTTPd.route(:GET, "/fail/call", fn (request) { App.no_such_function(request) })
HTTPd.route(:GET, "/fail/escape", fn (request) {
  App.html((U16) 200, HTML.escape("a\xffb"))
})
HTTPd.route(:GET, "/fail/value", fn (request) { 42 })
TYX
chmod -R go-w "$app"
(cd "$app" && "$httpd" -d > "$root/prepare.out" 2>&1) ||
  { cat "$root/prepare.out"; echo "FAIL: preparation"; exit 1; }

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$app" && exec "$httpd" -d 127.0.0.1 "$port" > "$root/out" 2> "$root/err") &
server=$!
for _ in $(seq 300); do
  grep -q listening "$root/out" 2> /dev/null && break
  kill -0 "$server" 2> /dev/null || break
  sleep 0.1
done
grep -q listening "$root/out" 2> /dev/null ||
  { cat "$root/out" "$root/err"; echo "FAIL: the daemon does not listen"; exit 1; }

python3 "$here/hostile.py" "$port" "$server" "$root/err" "$app" "$root/secret.txt" \
  "${3:-}"
status=$?
kill -0 "$server" 2> /dev/null || { echo "FAIL: the daemon ended"; status=1; }
[ "$status" = 0 ] || { echo "error log:"; head -50 "$root/err"; }
exit $status
