#!/bin/bash
# app.sh TYX_HTTPD APP_DIR: prepares a private copy of the sample
# application, serves it on a free loopback port and checks each of its
# routes with curl: the page, the form round trip, an upload, the static
# file and the JSON route; then stops the daemon.
httpd=$(realpath "$1")
source_app=$(realpath "$2")
if ! command -v curl > /dev/null; then
  echo "curl is missing: skipped"
  exit 0
fi
root=$(mktemp -d /tmp/tyx_app_XXXXXX) || exit 1
server=
trap '[ -n "$server" ] && kill "$server" 2> /dev/null; rm -rf "$root"' EXIT
# The program's two defaults take the place of the runtime's on purpose.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_odr_violation=0
fail=0

bad () {
  echo "FAIL: $*"
  fail=1
}

app=$root/app
cp -r "$source_app" "$app"
mkdir "$app/uploads"
chmod -R go-w "$app"
(cd "$app" && "$httpd" -d > "$root/prepare.out" 2>&1) ||
  { cat "$root/prepare.out"; echo "FAIL: preparation"; exit 1; }

# A port the system hands out free, then the daemon on it; it is ready
# once it says it listens (generous limit for a busy machine).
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
url=http://127.0.0.1:$port

# get WHAT CURL_ARGS...: the body in $body, the status and type in $head.
get () {
  local what=$1
  shift
  head=$(curl -s -m 30 -o "$root/body" -w '%{http_code} %{content_type}' "$@")
  body=$(cat "$root/body")
  [ -n "$head" ] || bad "$what: no answer"
}

get page "$url/"
[ "$head" = "200 text/html; charset=utf-8" ] || bad "page: $head"
[[ "$body" == *"<h1>Hello</h1>"* ]] || bad "page: $body"
# HEAD answers like GET without the body.
[ -z "$(curl -s -m 30 -I "$url/" | tr -d '\r' | sed -n '/^$/,$p')" ] ||
  bad "HEAD: a body was sent"

# The posted name comes back in the page, escaped.
get form "$url/" --data-urlencode 'name=Ann <&> "B"'
[ "${head%% *}" = 200 ] || bad "form: $head"
[[ "$body" == *"<p>Hello, Ann &lt;&amp;&gt; &quot;B&quot;!</p>"* ]] ||
  bad "form: $body"
get "form without the name" "$url/" --data 'other=1'
[ "${head%% *}" = 400 ] || bad "form without the name: $head"

# The uploaded bytes are kept under uploads/ by a name the daemon
# chose; a name the client gives with a folder is refused or shown,
# never used as a path.
head -c 100000 /dev/urandom > "$root/sent.bin"
get upload "$url/upload" -F "file=@$root/sent.bin"
[ "${head%% *}" = 200 ] || bad "upload: $head"
stored=$(sed -n 's|.*as \(uploads/[A-Za-z0-9_-]*\).*|\1|p' "$root/body")
[ -n "$stored" ] && cmp -s "$root/sent.bin" "$app/$stored" ||
  bad "upload: the bytes did not arrive: $body"
get "upload named ../x.bin" "$url/upload" -F "file=@$root/sent.bin;filename=../x.bin"
[ ! -e "$root/x.bin" ] && [ ! -e "$app/x.bin" ] ||
  bad "upload: the client's name was used as a path"
[ -z "$(ls -A "$app/tmp" 2> /dev/null)" ] || bad "upload: temporary files left"

get static "$url/static/style.css"
[ "$head" = "200 text/css" ] || bad "static: $head"
cmp -s "$root/body" "$app/static/style.css" || bad "static: $body"
for path in /static/ /static/../app.tyx /static/%2e%2e/app.tyx /app.tyx; do
  get "static $path" --path-as-is "$url$path"
  case ${head%% *} in
    400|404) ;;
    *) bad "static $path: $head" ;;
  esac
done

get json "$url/api/status"
[ "$head" = "200 application/json" ] || bad "json: $head"
python3 -c 'import json, sys; d = json.load(sys.stdin); sys.exit(d["pages"] != 1)' \
  < "$root/body" || bad "json: $body"

# Connections stay open between requests: curl reuses its one for a
# second URL; two requests sent in one write are both answered, and an
# HTTP/1.0 client or "Connection: close" ends the connection after the
# answer.
connects=$(curl -s -m 30 -o /dev/null -o /dev/null -w '%{num_connects}' \
  "$url/static/style.css" "$url/api/status")
[ "$connects" = 10 ] || bad "keep-alive: connections made: $connects"
python3 - "$port" <<'PY' || bad "pipelined and closing requests"
import socket, sys
port = int(sys.argv[1])

def exchange(text):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.sendall(text.encode())
    data = b""
    while True:  # until the daemon closes the connection
        chunk = s.recv(65536)
        if not chunk:
            return data.decode()
        data += chunk

get = "GET /api/status HTTP/1.1\r\nHost: h\r\n\r\n"
last = "GET /api/status HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"
answers = exchange(get + get + last)
ok = answers.count("HTTP/1.1 200 OK") == 3
ok = ok and answers.count("Connection: close") == 1
ok = ok and exchange("GET / HTTP/1.0\r\n\r\n").startswith("HTTP/1.1 200 OK")
sys.exit(0 if ok else 1)
PY
# A client resetting its kept-alive connection ends it like a close,
# without a line in the error log.
python3 - "$port" <<'PY' || bad "reset connection"
import socket, struct, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=30)
s.sendall(b"GET /api/status HTTP/1.1\r\nHost: h\r\n\r\n")
data = b""
while b"}" not in data:
    data += s.recv(65536)
s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
s.close()
time.sleep(0.3)
PY
! grep -q "reset" "$root/err" || bad "reset connection: $(cat "$root/err")"

# The daemon outlived every request, and a signal stops it.
kill -0 "$server" 2> /dev/null || bad "the daemon ended: $(cat "$root/err")"
kill "$server"
wait "$server" 2> /dev/null
server=

exit $fail
