#!/bin/bash
# httpd_bench.sh [--tls] [BUILD [SECONDS]]: wrk against tyx_httpd
# serving the sample application's page and against nginx serving the
# same bytes as a static file, one after the other on loopback, each for
# SECONDS (default 30). Prints both request rates, their ratio, wrk's
# errors and the daemon's resident memory over its run. With --tls both
# serve over TLS with one throw-away certificate made here. Needs wrk
# and nginx (and openssl for --tls).
set -e
here=$(cd "$(dirname "$0")" && pwd)
tls=
if [ "$1" = --tls ]; then tls=1; shift; fi
build=$(realpath "${1:-$here/../build}")
seconds=${2:-30}
connections=${CONNECTIONS:-8}
for tool in wrk nginx curl python3 ${tls:+openssl}; do
  command -v "$tool" > /dev/null || PATH=$PATH:/usr/sbin
  command -v "$tool" > /dev/null || { echo "httpd_bench: $tool is missing: skipped"; exit 0; }
done

root=$(mktemp -d /tmp/tyx_httpd_bench_XXXXXX)
daemon=
nginx_pid=
sampler=
cleanup () {
  [ -n "$sampler" ] && kill "$sampler" 2> /dev/null
  [ -n "$daemon" ] && kill "$daemon" 2> /dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$root"
}
trap cleanup EXIT
chmod 755 "$root"

free_port () {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# wait_for URL: until URL answers (generous limit for a busy machine).
wait_for () {
  for _ in $(seq 300); do
    curl -s -o /dev/null -m 5 "${cacert[@]}" "$1" && return 0
    sleep 0.1
  done
  echo "httpd_bench: $1 does not answer"
  exit 1
}

# run_wrk NAME URL: wrk's report in $root/NAME.wrk, its rate in $rate.
run_wrk () {
  wrk -t1 -c"$connections" -d"${seconds}s" "$2" > "$root/$1.wrk"
  rate=$(awk '/^Requests\/sec:/ { print $2 }' "$root/$1.wrk")
  local errors
  errors=$(grep -E 'Socket errors|Non-2xx' "$root/$1.wrk" || true)
  printf '%-10s %10s requests/s  %s\n' "$1" "$rate" "${errors:-no errors}"
}

scheme=http
cacert=()
tls_args=()
listen_tls=
if [ -n "$tls" ]; then
  # A self-signed certificate for localhost, for this run only.
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
    -keyout "$root/key.pem" -out "$root/cert.pem" 2> "$root/openssl.err" ||
    { cat "$root/openssl.err"; exit 1; }
  scheme=https
  cacert=(--cacert "$root/cert.pem")
  tls_args=("$root/cert.pem" "$root/key.pem")
  listen_tls="ssl;
    ssl_certificate $root/cert.pem;
    ssl_certificate_key $root/key.pem"
fi

# The daemon, on a prepared copy of the sample application (which loads
# the TLS server too for --tls: nothing loads once it serves).
app=$root/app
cp -r "$here/../examples/app" "$app"
[ -n "$tls" ] && echo 'require(TLS.Server)' >> "$app/app.tyx"
chmod -R go-w "$app"
(cd "$app" && "$build/bin/tyx_httpd" -d > "$root/prepare.out" 2>&1) ||
  { cat "$root/prepare.out"; exit 1; }
port=$(free_port)
(cd "$app" && exec "$build/bin/tyx_httpd" -d 127.0.0.1 "$port" "${tls_args[@]}" \
   > "$root/httpd.out" 2> "$root/httpd.err") &
daemon=$!
wait_for "$scheme://127.0.0.1:$port/"

# nginx, one worker like the daemon's one thread, serving the page's
# bytes from a file.
mkdir -p "$root/www" "$root/nginx"
curl -s "${cacert[@]}" -o "$root/www/index.html" "$scheme://127.0.0.1:$port/"
nginx_port=$(free_port)
cat > "$root/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $root/nginx/nginx.pid;
error_log $root/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $root/nginx/body;
  proxy_temp_path $root/nginx/proxy;
  fastcgi_temp_path $root/nginx/fastcgi;
  uwsgi_temp_path $root/nginx/uwsgi;
  scgi_temp_path $root/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port ${listen_tls};
    root $root/www;
    default_type text/html;
  }
}
CONF
nginx -p "$root/nginx" -e "$root/nginx/error.log" -c "$root/nginx/nginx.conf" &
nginx_pid=$!
wait_for "$scheme://127.0.0.1:$nginx_port/"

echo "== wrk${tls:+ over TLS}, $connections connections, ${seconds}s each, $(wc -c < "$root/www/index.html") byte page"
# The daemon's resident memory, once a second while wrk runs.
(while kill -0 "$daemon" 2> /dev/null; do
   awk '/^VmRSS:/ { print $2 }' "/proc/$daemon/status"
   sleep 1
 done > "$root/rss") 2> /dev/null &
sampler=$!
run_wrk tyx_httpd "$scheme://127.0.0.1:$port/"
tyx_rate=$rate
kill "$sampler" 2> /dev/null || true
sampler=
run_wrk nginx "$scheme://127.0.0.1:$nginx_port/"
nginx_rate=$rate
awk -v a="$tyx_rate" -v b="$nginx_rate" \
  'BEGIN { printf "ratio      %10.2f (tyx_httpd / nginx)\n", a / b }'
awk 'NR == 3 { early = $1 } { last = $1; if ($1 > max) max = $1 }
     END { printf "tyx_httpd RSS: %d KiB after 2 s, %d KiB at the end, %d KiB at most\n",
           early, last, max }' "$root/rss"
if [ -s "$root/httpd.err" ]; then
  echo "tyx_httpd errors:"
  head -20 "$root/httpd.err"
fi
