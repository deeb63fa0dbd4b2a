// tyx_window_cairo_xcb_demo: the cairo demo in a window on X11. It
// takes only the runtime's options and ends when q, Escape or closing
// the window stops it (exit status 0) or when the demo cannot go on
// (exit status 1).
#include <cstdio>
#include <libtyx/tyx.h>
#include "window/cairo/demo/window_cairo_demo.h"
#include "window/cairo/xcb/window_cairo_xcb.h"

// The program's own values of the runtime's defaults for a start
// without an argument vector (exported with the program's symbols).
extern "C" {

const char g_env_argv0_default[] = "tyx_window_cairo_xcb_demo";
const char g_env_argv0_dir_default[] = "/Applications/tyx";

}

int main (int argc, char **argv)
{
  if (! tyx_init(nullptr, &argc, &argv)) {
    // Without a runtime there may be no error Buf to write on.
    if (err_puts("tyx_init") < 0)
      fputs("tyx_init\n", stderr);
    return 1;
  }
  tyx_window_cairo_init();
  WindowCairo window;
  if (! window_cairo_init(&window, 0, 0, 800, 600,
                          "TYX.Window.Cairo.XCB demo",
                          WINDOW_CAIRO_DEMO_SEQUENCE_COUNT)) {
    tyx_clean(nullptr);
    return 1;
  }
  window.button = window_cairo_demo_button;
  window.key = window_cairo_demo_key;
  window.load = window_cairo_demo_load;
  window.render = window_cairo_demo_render;
  window.resize = window_cairo_demo_resize;
  window.unload = window_cairo_demo_unload;
  if (! window_cairo_xcb_run(&window)) {
    err_puts("window_cairo_xcb_run -> false");
    window_cairo_clean(&window);
    tyx_clean(nullptr);
    return int(g_tyx_exit_code);
  }
  window_cairo_clean(&window);
  tyx_clean(nullptr);
  return 0;
}
