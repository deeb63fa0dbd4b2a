// The lightspeed scene: stars seen at growing speed, each a streak
// pointing away from the centre. All streaks go into one line set,
// uploaded once and drawn in one call per frame.
#include "window/demo/demo_internal.h"
#include "window/demo/demo_state.h"
#include "window/demo/window_demo.h"

namespace {

// The state tuple is allocated once, for the largest count.
constexpr Uw STARS_MAX = 1048576;
const char * const STAR_KEYS[] = {"speed", "x", "y"};
enum { SPEED, X, Y };

// One star per 200 square points of the window, as many as the tuple
// and the line set hold: a window grown past the line set's size must
// not write past its vertices.
Uw star_count (const Sequence *seq)
{
  Uw n = Uw(F64(seq->window->w * seq->window->h) * 0.005);
  if (n > STARS_MAX)
    n = STARS_MAX;
  Uw room = g_lines_stars.vertex.count / 2;
  return n < room ? n : room;
}

void star_init (Tag *star)
{
  F64 a = 0;
  F64 b = 0;
  f64_random(&a);
  f64_random(&b);
  if (! demo::map_is(star, STAR_KEYS, 3) &&
      ! demo::map_make(star, STAR_KEYS, 3))
    return;
  tag_f64(demo::at(star, SPEED), 0);
  tag_f64(demo::at(star, X), 2 * a - 1);
  tag_f64(demo::at(star, Y), 2 * b - 1);
}

F64 & f64_at (Tag *star, Uw i)
{
  return demo::at(star, i)->data.f64;
}

void star_render (Tag *star, const Sequence *seq, GLVertex *v)
{
  static const TagType types[] = {TAG_F64, TAG_F64, TAG_F64};
  if (! demo::map_is(star, STAR_KEYS, 3, types)) {
    star_init(star);
    if (! demo::map_is(star, STAR_KEYS, 3, types))
      return;
  }
  F64 &speed = f64_at(star, SPEED);
  F64 &x = f64_at(star, X);
  F64 &y = f64_at(star, Y);
  F64 k = 1 + speed / 20;
  v[0].pos_x = F32(x);
  v[0].pos_y = F32(y);
  v[0].pos_z = 0;
  v[1].pos_x = F32(x * k);
  v[1].pos_y = F32(y * k);
  v[1].pos_z = 0;
  F64 m = 1 + speed / 100;
  x *= m;
  y *= m;
  speed += seq->dt;
  if (x < -1 || x > 1 || y < -1 || y > 1 || (x == 0 && y == 0))
    star_init(star);
}

} // namespace

bool lightspeed_load (Sequence *seq)
{
  demo_require(seq && seq->window, "lightspeed_load: no window");
  if (! tag_tuple(&seq->tag, STARS_MAX)) {
    err_puts("lightspeed_load: tag_tuple");
    return false;
  }
  Uw n = star_count(seq);
  for (Uw i = 0; i < n; i++)
    star_init(seq->tag.data.tuple.tag + i);
  return true;
}

bool lightspeed_render (Sequence *seq)
{
  demo_require(seq && seq->window, "lightspeed_render: no window");
  if (seq->tag.type != TAG_TUPLE || seq->tag.data.tuple.count != STARS_MAX) {
    err_puts("lightspeed_render: invalid seq->tag");
    return false;
  }
  F32 w = F32(seq->window->w);
  F32 h = F32(seq->window->h);
  mat4_init_identity(&g_ortho.model_matrix);
  mat4_scale(&g_ortho.model_matrix, w / 2, h / 2, 1);
  mat4_translate(&g_ortho.model_matrix, 1, 1, 0);
  DEMO_GL(glUseProgram(g_ortho.gl_shader_program));
  gl_ortho_update_model_matrix(&g_ortho);
  Uw n = star_count(seq);
  GLVertex *v = static_cast<GLVertex *>(g_lines_stars.vertex.data);
  for (Uw i = 0; i < n; i++)
    star_render(seq->tag.data.tuple.tag + i, seq, v + 2 * i);
  // A line set without vertices has nothing to upload or draw.
  if (n)
    gl_lines_update(&g_lines_stars, U32(n));
  DEMO_GL(glDisable(GL_DEPTH_TEST));
  DEMO_GL(glClearColor(0, 0, 0, 1));
  DEMO_GL(glClear(GL_COLOR_BUFFER_BIT));
  DEMO_GL(glBlendColor(1, 1, 1, 0.7f));
  DEMO_GL(glEnable(GL_BLEND));
  DEMO_GL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
  gl_ortho_render(&g_ortho);
  gl_ortho_color(&g_ortho, 1, 1, 1, 0.7f);
  if (n)
    gl_lines_render(&g_lines_stars, U32(n));
  gl_ortho_render_end(&g_ortho);
  return true;
}

bool lightspeed_unload (Sequence *seq)
{
  (void) seq;
  return true;
}
