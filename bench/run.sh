#!/bin/bash
# run.sh [BUILD]: every benchmark in one go, on the release build in
# BUILD (default build/): the language against Lua 5.4 and Python 3,
# start-up from the module library and from a dump, reading and
# printing a generated text of values, the facts database, an idle
# window under Xvfb, and the web daemon against nginx (when wrk and
# nginx are installed).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
echo "== programs (ms, best of five)"
"$here/lang_bench.sh" "$build/bin/tyx_run"
echo "== start-up: module library, environment dump, Lua, Python"
"$here/startup_bench.sh" "$build/bin/tyx_run"
echo "== reading and printing values"
"$build/bin/parse_print_bench" "${PARSE_MB:-10}"
echo "== facts"
"$build/bin/facts_bench" 3
echo "== an idle window on X11"
"$build/bin/window_idle_bench" "${WINDOW_SECONDS:-5}"
echo "== web daemon against nginx"
"$here/httpd_bench.sh" "$build" "${HTTPD_SECONDS:-10}"
