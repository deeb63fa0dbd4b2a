#!/bin/sh
# httpd_tls.sh HTTPD: the daemon given a certificate and a key serves an
# application over TLS: two requests on one kept-alive connection, then
# one that closes it, each answered in full.
set -u
httpd=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/tyx_httpd_tls_XXXXXX)
server_pid=
trap '[ -n "$server_pid" ] && kill $server_pid 2>/dev/null; rm -rf "$dir"' EXIT
fail () { echo "FAIL: $*"; cat "$dir"/*.out "$dir"/*.err; exit 1; }
# The program's two defaults take the place of the runtime's on purpose,
# which a sanitizer build would report as two definitions of one name.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_odr_violation=0
export ASAN_OPTIONS
"$here/make_certs.sh" "$dir/pki" || exit 1
mkdir "$dir/app"
cat > "$dir/app/app.tyx" <<'APP'
require(TLS.Server)
HTTPd.route(:GET, "/", fn (request) { HTTPd.text_response((U16) 200, "tls ok\n") })
APP
chmod -R go-w "$dir/app"
(cd "$dir/app" && "$httpd" -d > "$dir/prepare.out" 2>&1) || fail "prepare"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$dir/app" && exec "$httpd" -d 127.0.0.1 "$port" "$dir/pki/server.pem" \
   "$dir/pki/server.key" > "$dir/httpd.out" 2> "$dir/httpd.err") &
server_pid=$!
i=0
until grep -q listening "$dir/httpd.out" 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 100 ] || fail "daemon did not start"; sleep 0.1
done
url=https://localhost:$port/
ca=$dir/pki/ca.pem
got=$(curl -sSv --max-time 10 --cacert "$ca" "$url" "$url" \
        --next -sSv --max-time 10 --cacert "$ca" -H "Connection: close" "$url" \
        2> "$dir/curl.err")
[ "$got" = "tls ok
tls ok
tls ok" ] || fail "curl got: $got"
[ "$(grep -c '^\* Re-using existing connection' "$dir/curl.err")" = 2 ] ||
  fail "connection not kept"
echo ok
