#!/bin/bash
# headless.sh COMMAND...: runs the command with an X display and a
# session bus of its own: an Xvfb on a free display number (which it
# reports on a descriptor) and dbus-run-session, with GTK drawing
# through cairo on X11. The Xvfb stops with the command.
set -u
# A preload (a sanitizer build's OpenGL driver, see test/CMakeLists.txt)
# is for the command alone: the server and the bus fail with it.
preload=${LD_PRELOAD:-}
unset LD_PRELOAD
dir=$(mktemp -d /tmp/tyx_headless_XXXXXX) || exit 1
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$dir/display" \
  2> "$dir/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2> /dev/null; wait $xvfb 2> /dev/null; rm -rf "$dir"' EXIT
read -r -t 20 number < "$dir/display" ||
  { echo "headless.sh: Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
DISPLAY=:$number GDK_BACKEND=x11 GSK_RENDERER=cairo NO_AT_BRIDGE=1 \
  dbus-run-session -- env ${preload:+LD_PRELOAD="$preload"} "$@"
