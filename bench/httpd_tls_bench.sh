#!/bin/bash
# httpd_tls_bench.sh [BUILD [SECONDS]]: wrk over TLS against tyx_httpd
# serving the sample application's page and against nginx serving the
# same bytes as a static file, both with one throw-away certificate made
# here, one after the other on loopback, each for SECONDS (default 30).
# Prints both request rates, their ratio and wrk's errors. Needs wrk,
# nginx and openssl.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
seconds=${2:-30}
connections=${CONNECTIONS:-8}
for tool in wrk nginx curl python3 openssl; do
  command -v "$tool" > /dev/null || PATH=$PATH:/usr/sbin
  command -v "$tool" > /dev/null || { echo "httpd_tls_bench: $tool is missing: skipped"; exit 0; }
done

root=$(mktemp -d /tmp/tyx_httpd_tls_bench_XXXXXX)
daemon=
nginx_pid=
cleanup () {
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
    curl -s -o /dev/null -m 5 --cacert "$root/cert.pem" "$1" && return 0
    sleep 0.1
  done
  echo "httpd_tls_bench: $1 does not answer"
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

# A self-signed certificate for localhost, for this run only.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
  -keyout "$root/key.pem" -out "$root/cert.pem" 2> "$root/openssl.err" ||
  { cat "$root/openssl.err"; exit 1; }

# The daemon, on a prepared copy of the sample application that loads
# the TLS server too.
app=$root/app
cp -r "$here/../examples/app" "$app"
echo 'require(TLS.Server)' >> "$app/app.tyx"
chmod -R go-w "$app"
(cd "$app" && "$build/bin/tyx_httpd" -d > "$root/prepare.out" 2>&1) ||
  { cat "$root/prepare.out"; exit 1; }
port=$(free_port)
(cd "$app" && exec "$build/bin/tyx_httpd" -d 127.0.0.1 "$port" \
  "$root/cert.pem" "$root/key.pem" > "$root/httpd.out" 2> "$root/httpd.err") &
daemon=$!
wait_for "https://127.0.0.1:$port/"

# nginx, one worker like the daemon's one thread, serving the page's
# bytes from a file.
mkdir -p "$root/www" "$root/nginx"
curl -s --cacert "$root/cert.pem" -o "$root/www/index.html" "https://127.0.0.1:$port/"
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
    listen 127.0.0.1:$nginx_port ssl;
    ssl_certificate $root/cert.pem;
    ssl_certificate_key $root/key.pem;
    root $root/www;
    default_type text/html;
  }
}
CONF
nginx -p "$root/nginx" -e "$root/nginx/error.log" -c "$root/nginx/nginx.conf" &
nginx_pid=$!
wait_for "https://127.0.0.1:$nginx_port/"

echo "== wrk over TLS, $connections connections, ${seconds}s each, $(wc -c < "$root/www/index.html") byte page"
run_wrk tyx_httpd "https://127.0.0.1:$port/"
tyx_rate=$rate
run_wrk nginx "https://127.0.0.1:$nginx_port/"
nginx_rate=$rate
awk -v a="$tyx_rate" -v b="$nginx_rate" \
  'BEGIN { printf "ratio      %10.2f (tyx_httpd / nginx)\n", a / b }'
if [ -s "$root/httpd.err" ]; then
  echo "tyx_httpd errors:"
  head -20 "$root/httpd.err"
fi
