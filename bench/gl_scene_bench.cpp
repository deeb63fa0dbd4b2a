// gl_scene_bench [SECONDS]: frames per second of a headless OpenGL ES
// context (Mesa's surfaceless EGL, 800 x 600) drawing the lit sphere of
// 20,502 vertices through the camera and a line of text through the
// 2-D renderer, each frame finished (glFinish) before the next. Also
// the rate of empty frames (clear only) of the same context, as the
// floor the drawing is measured against.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include "gl/camera.h"
#include "gl/font.h"
#include "gl/ortho.h"
#include "gl/shapes.h"
#include "gles_context.h"

namespace {

double now_s ()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

template <typename F>
double rate (double seconds, F frame)
{
  long frames = 0;
  double start = now_s(), t;
  do {
    frame();
    glFinish();
    frames++;
  } while ((t = now_s() - start) < seconds);
  return frames / t;
}

} // namespace

int main (int argc, char **argv)
{
  double seconds = argc > 1 ? atof(argv[1]) : 5;
  int targc = 1;
  char *targv[] = {argv[0], nullptr};
  char **pargv = targv;
  if (! env_init(nullptr, &targc, &pargv) ||
      ! module_load(sym_1("GL.Object")))
    return 1;
  GlesContext gles;
  std::string why;
  if (! gles.open(800, 600, &why)) {
    fprintf(stderr, "gl_scene_bench: %s\n", why.c_str());
    return 1;
  }
  GLCamera *camera = gl_camera_new(800, 600);
  GLSphere *sphere = gl_sphere_new(200, 100);
  GLOrtho *ortho = gl_ortho_new();
  GLFont font;
  if (! camera || ! sphere || ! ortho ||
      ! gl_font_init(&font, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                     1))
    return 1;
  gl_object_update(&sphere->object);
  gl_ortho_resize(ortho, 0, 800, 0, 600, -1, 1);
  gl_font_set_size(&font, 24);
  GLText text;
  gl_text_init_1(&text, &font, "A lit sphere of 20,502 vertices");
  gl_text_update(&text);
  glEnable(GL_DEPTH_TEST);
  F32 angle = 0;
  double scene = rate(seconds, [&] {
    gles.clear({0, 0, 0, 255});
    // The sphere turns about its poles under the fixed light.
    const Vec3 axis = {0, 0, 1};
    mat4_rotate_axis(mat4_init_scale(&camera->model_matrix, 5, 5, 5),
                     angle += 0.01f, &axis);
    gl_camera_render(camera);
    gl_sphere_render(sphere);
    gl_camera_render_end(camera);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl_ortho_render(ortho);
    mat4_translate(mat4_init_identity(&ortho->model_matrix), 20, 20, 0);
    gl_ortho_update_model_matrix(ortho);
    gl_ortho_text_render(ortho, &text);
    gl_ortho_render_end(ortho);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
  });
  gles.read().write_png(png_path("scene"));
  double empty = rate(seconds, [&] { gles.clear({0, 0, 0, 255}); });
  printf("lit sphere (20502 vertices) + text, 800x600  %8.1f frames/s\n",
         scene);
  printf("empty frame (clear only), 800x600            %8.1f frames/s\n",
         empty);
  printf("ratio scene / empty frame time               %8.2f\n",
         empty / scene);
  gl_text_clean(&text);
  gl_font_clean(&font);
  gl_ortho_delete(ortho);
  gl_sphere_delete(sphere);
  gl_camera_delete(camera);
  return 0;
}
