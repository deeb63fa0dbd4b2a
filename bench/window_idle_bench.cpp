// window_idle_bench [SECONDS]: a cairo window on X11 left idle (each
// frame painted white) under an Xvfb of its own: frames per second,
// and the processor time of the program and of the X server as a share
// of one core.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <sys/resource.h>
#include "xvfb.h"
#include "window/cairo/xcb/window_cairo_xcb.h"

namespace {

long g_frames;

bool render (Window *w)
{
  g_frames++;
  cairo_t *cr = static_cast<cairo_t *>(w->handle);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  return true;
}

bool load (Window *)
{
  return true;
}

double now ()
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double cpu (int who)
{
  struct rusage u;
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
    double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

} // namespace

int main (int argc, char **argv)
{
  double seconds = argc > 1 ? atof(argv[1]) : 5;
  if (! tyx_init(nullptr, &argc, &argv)) {
    fprintf(stderr, "tyx_init\n");
    return 1;
  }
  Xvfb xvfb;
  std::string why;
  if (! xvfb.start(&why)) {
    fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  WindowCairo w;
  window_cairo_init(&w, 0, 0, 640, 480, "idle", 0);
  w.render = render;
  w.load = load;
  std::thread user([&] {
    XClient x;
    xcb_window_t id = x.open() ? x.find("idle") : 0;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (id)
      x.close(id);
  });
  double t0 = now(), c0 = cpu(RUSAGE_SELF);
  window_cairo_xcb_run(&w);
  double t1 = now(), c1 = cpu(RUSAGE_SELF);
  user.join();
  xvfb.stop();
  double server = cpu(RUSAGE_CHILDREN);
  double wall = t1 - t0;
  printf("idle window 640x480: %.1f frames/s over %.1f s; program %.1f%%"
         " of a core, X server %.1f%%\n", double(g_frames) / wall, wall,
         100 * (c1 - c0) / wall, 100 * server / wall);
  window_cairo_clean(&w);
  tyx_clean(nullptr);
  return 0;
}
