// window_gl_demo_bench [SECONDS]: each OpenGL ES demo scene in an EGL
// window of 800 x 600 on X11 (an Xvfb of its own, Mesa's software
// renderer) for SECONDS (default 3): frames per second drawn and
// swapped, the scene sequencer's cap of 140 left out. The pictures and
// fonts come from the build tree, as for the demo program.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <GLES3/gl3.h>
#include "xvfb.h"
#include "window/demo/window_demo.h"
#include "window/egl/xcb/window_egl_xcb.h"

namespace {

struct Scene {
  const char *name;
  f_sequence load, render, unload;
};

const Scene SCENES[] = {
  {"bg_rect", bg_rect_load, bg_rect_render, bg_rect_unload},
  {"lightspeed", lightspeed_load, lightspeed_render, lightspeed_unload},
  {"toasters", toasters_load, toasters_render, toasters_unload},
  {"flies", flies_load, flies_render, flies_unload},
  {"mandelbrot_f64", mandelbrot_f64_load, mandelbrot_f64_render,
   mandelbrot_f64_unload},
  {"earth", earth_load, earth_render, earth_unload},
  {"matrix", matrix_load, matrix_render, matrix_unload},
};
constexpr U32 COUNT = sizeof(SCENES) / sizeof(SCENES[0]);

double g_seconds = 3;
double g_start;
double g_last;
long g_frames;

double now ()
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool load (Window *w)
{
  gl_ortho_init(&g_ortho);
  gl_ortho_resize(&g_ortho, 0, F32(w->w), 0, F32(w->h), -1, 1);
  gl_lines_init(&g_lines_stars);
  gl_lines_allocate(&g_lines_stars, 20000);
  gl_sprite_init(&g_sprite_earth, "img/earth.png", 1, 1, 1, 1);
  gl_sprite_init(&g_sprite_fly, "img/fly-noto.png", 1, 1, 1, 1);
  gl_sprite_init(&g_sprite_dead_fly, "img/fly-dead.png", 1, 1, 1, 1);
  gl_sprite_init(&g_sprite_toast, "img/toast.png", 1, 1, 1, 1);
  gl_sprite_init(&g_sprite_toaster, "img/flaps.png", 4, 1, 4, 1);
  gl_font_init(&g_font_flies, "fonts/Courier New/Courier New.ttf", 1);
  for (U32 i = 0; i < COUNT; i++)
    sequence_init(w->sequence + i, 0, nullptr, SCENES[i].load,
                  SCENES[i].render, SCENES[i].unload, w);
  g_start = g_last = now();
  return window_set_sequence_pos(w, 0);
}

// One frame of the current scene on a clock of its own, uncapped.
bool render (Window *w)
{
  Sequence *seq = w->seq;
  double t = now();
  seq->dt = t - g_last;
  seq->t = t - g_start;
  g_last = t;
  if (! seq->render(seq))
    return false;
  g_frames++;
  if (seq->t < g_seconds)
    return true;
  printf("%-15s %8.1f frames/s\n", SCENES[w->sequence_pos].name,
         double(g_frames) / seq->t);
  fflush(stdout);
  if (w->sequence_pos + 1 == COUNT)
    return false;
  g_frames = 0;
  g_start = g_last = now();
  return window_set_sequence_pos(w, w->sequence_pos + 1);
}

bool quiet (Window *, U64 w, U64 h)
{
  glViewport(0, 0, GLsizei(w), GLsizei(h));
  return true;
}

} // namespace

int main (int argc, char **argv)
{
  g_seconds = argc > 1 ? atof(argv[1]) : 3;
  if (! tyx_init(nullptr, &argc, &argv)) {
    fprintf(stderr, "tyx_init\n");
    return 1;
  }
  // The meshes are arrays of the module library's struct types.
  if (! module_ensure_loaded(sym_1("GL.Sphere"))) {
    fprintf(stderr, "GL.Sphere\n");
    return 1;
  }
  Xvfb xvfb;
  std::string why;
  if (! xvfb.start(&why)) {
    fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  WindowEGL w;
  window_egl_init(&w, 0, 0, 800, 600, "window_gl_demo_bench", COUNT);
  w.window.load = load;
  w.window.render = render;
  w.window.resize = quiet;
  printf("OpenGL ES scenes, 800 x 600, Xvfb and Mesa, %.0f s each\n",
         g_seconds);
  bool ok = window_egl_xcb_run(&w);
  window_egl_clean(&w);
  tyx_clean(nullptr);
  return ok ? 0 : 1;
}
