#!/bin/bash
# httpd.sh TYX_HTTPD: the daemon's flags, its two phases, its log files,
# the dump it accepts, and a page served to curl. Every application
# folder is a new private temporary folder.
httpd=$1
root=$(mktemp -d /tmp/tyx_httpd_XXXXXX) || exit 1
server=
trap '[ -n "$server" ] && kill "$server" 2> /dev/null; rm -rf "$root"' EXIT
fail=0
n=0
# The program's two defaults take the place of the runtime's on purpose,
# which a sanitizer build would report as two definitions of one name.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_odr_violation=0
# The modes the daemon gives its files must not depend on the caller's.
umask 000

bad () {
  echo "FAIL: $*"
  fail=1
}

# A new empty application folder; its path in $app.
new_app () {
  n=$((n + 1))
  app=$root/app$n
  mkdir -m 700 "$app"
}

# run DIR ARGS...: runs the daemon in DIR; $out, $err and $status.
run () {
  local dir=$1
  shift
  # The braces keep the shell's own note of an aborted program out.
  { (cd "$dir" && "$httpd" "$@" > "$root/out" 2> "$root/err"); } 2> /dev/null
  status=$?
  out=$(cat "$root/out")
  err=$(cat "$root/err")
}

expect () {
  local what=$1 want_status=$2 want_err=$3
  [ "$status" = "$want_status" ] || bad "$what: status $status, not $want_status"
  [ -z "$want_err" ] || [[ "$err" == *"$want_err"* ]] ||
    bad "$what: error output lacks \"$want_err\": $err"
}

# The runtime's two defaults are the program's own, exported.
for name in g_env_argv0_default g_env_argv0_dir_default; do
  nm -D --defined-only "$httpd" | grep -q " $name\$" ||
    bad "$name is not exported"
done

# Flags that end the program before anything is loaded.
new_app
mkdir "$app/a"
while IFS='|' read -r args want; do
  # shellcheck disable=SC2086
  run "$app" $args
  expect "tyx_httpd $args" 1 "$want"
  [ ! -e "$app/tyx.dump" ] || bad "tyx_httpd $args: a dump was written"
done <<'EOF'
-C|tyx_httpd: -C without an argument
-x|tyx_httpd: unknown flag: -x
-dx|tyx_httpd: unknown flag: -x
--|tyx_httpd: unknown flag: --
--trace -q|tyx_httpd: unknown flag: -q
-C nowhere|tyx_httpd: chdir: nowhere: No such file or directory
-CC a b|tyx_httpd: chdir: b: No such file or directory
-C a -C|tyx_httpd: -C without an argument
EOF

# Preparation in an empty folder: the dump is written, main is not run.
for args in "-dC APP" "-d -C APP"; do
  new_app
  run "$root" ${args/APP/$app}
  expect "prepare with $args" 0
  [ "$out" = "TYX HTTPd loading, please wait..." ] ||
    bad "prepare with $args: output: $out"
  [ "$(stat -c %a "$app/tyx.dump")" = 600 ] ||
    bad "prepare with $args: tyx.dump: $(stat -c %a "$app/tyx.dump" 2>&1)"
done
# Service from that dump: the default main serves; a port that is no
# number makes it give up with 1.
run "$app" -d 127.0.0.1 not_a_port
expect "serve on a bad port" 1

# Without -d: no log folder is a failure; with one, output and errors
# go to UTC-stamped files of mode 0640.
new_app
run "$app"
expect "no log folder" 1
mkdir "$app/log"
run "$app"
expect "logs" 0
[ -z "$out$err" ] || bad "logs: the terminal got: $out$err"
log=$(ls "$app"/log/tyx_httpd_????-??-??_??:??:??.log 2> /dev/null)
errlog=$(ls "$app"/log/tyx_httpd_????-??-??_??:??:??.error.log 2> /dev/null)
[ -n "$log" ] && [ -n "$errlog" ] || bad "logs: missing: $(ls "$app/log")"
[ "$(cat "$log")" = "TYX HTTPd loading, please wait..." ] ||
  bad "logs: output log: $(cat "$log")"
for f in "$log" "$errlog"; do
  [ "$(stat -c %a "$f")" = 640 ] || bad "logs: $f has mode $(stat -c %a "$f")"
done

# The application's main: its arguments (two at most), its U8 status,
# a result of another type, and security level 2 while it runs.
new_app
cat > "$app/app.tyx" <<'EOF'
defmodule HTTPd do
  def main = fn {
    () { write("daemonize: #{TYX.daemonize}\n"); (U8) 3 }
    (a) { write("#{a}\n"); (U8) 4 }
    (a, b) { write("#{a} #{b}\n"); (U8) 5 }
  }
end
EOF
run "$app" -d
expect "prepare an application" 0
while IFS='|' read -r args want_status want_out; do
  # shellcheck disable=SC2086
  run "$app" -d $args
  expect "main with \"$args\"" "$want_status"
  [ "$out" = "TYX HTTPd loading, please wait..."$'\n'"$want_out" ] ||
    bad "main with \"$args\": output: $out"
done <<'EOF'
|3|daemonize: false
a|4|a
a b c|5|a b
EOF
mkdir "$app/config"
echo 'defmodule HTTPd do def main = fn () { 300 } end' > "$app/config/init.tyx"
run "$app" -d
expect "main giving 300" 1 "invalid return type from main: 300"
echo 'defmodule HTTPd do def main = fn () { def x = 1; (U8) 0 } end' \
  > "$app/config/init.tyx"
run "$app" -d
# A def at that level ends the process.
expect "def in main" 134 "cannot use def with securelevel > 1"

# Only the application folder's dump is served, and only one that no
# one else may write.
other=$app
new_app
echo 'defmodule HTTPd do def main = fn () { (U8) 7 } end' > "$app/app.tyx"
run "$app" -d
run "$other" -d -C "$app"
expect "the -C folder's dump" 7
chmod g+w "$app/tyx.dump"
run "$app" -d
expect "a dump others may write" 1 "tyx.dump: not restored"

# A page served to curl, end to end, and a path with no route.
if command -v curl > /dev/null; then
  new_app
  cat > "$app/app.tyx" <<'EOF'
HTTPd.route(:GET, "/", fn (request) {
  %HTTP.Response{headers: [{"Content-Type", "text/html"}],
                 body: "<p>Hello from #{request.url}</p>\n"}
})
EOF
  run "$app" -d
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  (cd "$app" && exec "$httpd" -d 127.0.0.1 "$port" > "$root/out" 2> "$root/err") &
  server=$!
  for _ in $(seq 50); do
    grep -q listening "$root/out" 2> /dev/null && break
    sleep 0.1
  done
  page=$(curl -s -w ' %{http_code}' "http://127.0.0.1:$port/")
  [ "$page" = $'<p>Hello from /</p>\n 200' ] || bad "curl /: $page"
  missing=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/none")
  [ "$missing" = 404 ] || bad "curl /none: $missing"
  kill "$server"
  wait "$server" 2> /dev/null
  server=
fi

exit $fail
