#!/bin/sh
# https.sh RUNNER: a TLS server written in the language answers curl and
# a TLS client written in the language; a client whose CA bundle lacks
# the test authority fails its handshake and keeps no descriptor. The
# certificates are made here, for this run only.
set -u
runner=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/tyx_https_XXXXXX)
server_pid=
trap '[ -n "$server_pid" ] && kill $server_pid 2>/dev/null; rm -rf "$dir"' EXIT
"$here/make_certs.sh" "$dir" || exit 1
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
fail () { echo "FAIL: $*"; for f in "$dir"/*.out "$dir"/*.err; do echo "== $f"; cat "$f"; done; exit 1; }

TLS_CERT=$dir/server.pem TLS_KEY=$dir/server.key TLS_PORT=$port \
TLS_COUNT=3 "$runner" "$here/https_server.tyx" \
  > "$dir/server.out" 2> "$dir/server.err" &
server_pid=$!
i=0
until grep -q listening "$dir/server.out" 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 100 ] || fail "server did not start"; sleep 0.1
done

page='<html><body>tyx over TLS</body></html>'
got=$(curl -sS --max-time 10 --cacert "$dir/ca.pem" "https://localhost:$port/")
[ "$got" = "$page" ] || fail "curl got: $got"

TLS_CA=$dir/ca.pem TLS_PORT=$port "$runner" "$here/https_client.tyx" \
  > "$dir/client.out" 2> "$dir/client.err" || fail "client"
grep -qF "$page" "$dir/client.out" || fail "client did not get the page"
[ ! -s "$dir/client.err" ] || fail "client wrote errors"

TLS_CA=$dir/other.pem TLS_PORT=$port "$runner" "$here/https_client.tyx" \
  > "$dir/other.out" 2> "$dir/other.err" || fail "client (other CA)"
[ "$(cat "$dir/other.out")" = ":failed
true" ] || fail "client (other CA) output"
grep -q '^tyx_tls_client_init_connect: tls_handshake: certificate verification failed: ' \
  "$dir/other.err" || fail "client (other CA) message"

wait $server_pid || fail "server status"
server_pid=
[ "$(cat "$dir/server.out")" = ":listening
:answered
:answered
:refused
%TLS.Context{ptr: (Ptr) 0x0}" ] || fail "server output"
grep -q '^tyx_tls_server_init_accept: tls_handshake: ' "$dir/server.err" ||
  fail "server message"
echo ok
