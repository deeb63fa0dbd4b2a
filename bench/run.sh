#!/bin/bash
# run.sh [BUILD]: every benchmark in one go, on the release build in
# BUILD (default build/): the language against Lua 5.4 and Python 3,
# start-up from the module library and from a dump, reading and
# printing a generated text of values, the facts database, 4x4 matrix
# products and vector normalisation against plain C, frames per second
# of a lit sphere with text in a headless OpenGL ES context, a
# thumbnail of a photo against Python's PIL, an idle window under Xvfb, and the web
# daemon against nginx (when wrk and nginx are installed).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
echo "== programs (ms, best of five)"
"$here/lang_bench.sh" "$build/bin/tyx_run"
echo "== start-up: module library, environment dump, Lua, Python"
"$here/startup_bench.sh" "$build/bin/tyx_run"
echo "== reading and printing values"
"$build/bin/parse_print_bench" "${PARSE_MB:-10}"
"$here/parse_print_callgrind.sh" "$build"
echo "== facts"
"$build/bin/facts_bench" 3
echo "== images: a thumbnail of a 4000 x 3000 JPEG against PIL"
"$here/image_bench.sh" "$build/bin/tyx_run"
echo "== 3-D maths against plain C loops"
"$build/bin/gl_math_bench"
echo "== 3-D: a lit sphere and a line of text, headless, 800 x 600"
"$build/bin/gl_scene_bench" "${GL_SECONDS:-5}"
echo "== PDF: reading every object against qpdf --check"
"$build/bin/pdf_read_bench" "${PDF_MB:-20}"
echo "== an idle window on X11"
"$build/bin/window_idle_bench" "${WINDOW_SECONDS:-5}"
echo "== web daemon against nginx"
"$here/httpd_bench.sh" "$build" "${HTTPD_SECONDS:-10}"
