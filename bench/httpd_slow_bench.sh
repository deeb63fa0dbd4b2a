#!/bin/bash
# httpd_slow_bench.sh [BUILD]: how much a slow client holding 100
# connections (each with half a request head sent) delays another
# client: 200 requests one after the other on new connections to the
# sample application's JSON route, first alone, then with the 100 slow
# connections open. Prints the median and the largest delay of each.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
root=$(mktemp -d /tmp/tyx_httpd_slow_XXXXXX)
daemon=
trap '[ -n "$daemon" ] && kill "$daemon" 2> /dev/null; rm -rf "$root"' EXIT
app=$root/app
cp -r "$here/../examples/app" "$app"
chmod -R go-w "$app"
(cd "$app" && "$build/bin/tyx_httpd" -d > "$root/prepare.out" 2>&1) ||
  { cat "$root/prepare.out"; exit 1; }
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$app" && exec "$build/bin/tyx_httpd" -d 127.0.0.1 "$port" \
   > "$root/out" 2> "$root/err") &
daemon=$!
for _ in $(seq 300); do
  grep -q listening "$root/out" 2> /dev/null && break
  sleep 0.1
done
python3 - "$port" <<'PY'
import socket, statistics, sys, time
port = int(sys.argv[1])

def delays(n):
    out = []
    for _ in range(n):
        start = time.monotonic()
        s = socket.create_connection(("127.0.0.1", port), timeout=30)
        s.sendall(b"GET /api/status HTTP/1.1\r\nHost: h\r\n"
                  b"Connection: close\r\n\r\n")
        while s.recv(65536):
            pass
        s.close()
        out.append((time.monotonic() - start) * 1000)
    return out

def show(what, d):
    print("%-32s median %6.2f ms, largest %6.2f ms"
          % (what, statistics.median(d), max(d)))

delays(20)
show("alone", delays(200))
slow = []
for _ in range(100):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.sendall(b"GET / HTTP/1.1\r\nHost: h\r\nX-Slow: ")
    slow.append(s)
show("with 100 slow connections open", delays(200))
PY
