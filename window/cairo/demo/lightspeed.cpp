// Lightspeed: stars drawn as streaks pointing away from the centre,
// each moving outwards faster and faster until it leaves the window
// and is born again at a random place. Positions live in a square of
// side 2 over the window: (-1, -1) is its top left corner.
#include "window/cairo/demo/demo_state.h"

namespace {

const Uw g_lightspeed_star_count = 1000;
const char * const g_star_keys[] = {"speed", "x", "y"};
enum { SPEED, X, Y, STAR_KEYS };

void star_init (Tag *star)
{
  F64 a, b;
  f64_random(&a);
  f64_random(&b);
  if (! demo::map_make(star, g_star_keys, STAR_KEYS))
    return;
  tag_init_f64(&star->data.map.value[SPEED], 0);
  tag_init_f64(&star->data.map.value[X], 2 * a - 1);
  tag_init_f64(&star->data.map.value[Y], 2 * b - 1);
}

void star_render (Tag *star, const Window *window, cairo_t *cr,
                  const Sequence *seq)
{
  (void) window;
  // A star that could not be made (no memory at its birth) is tried
  // again instead of read.
  if (! demo::map_is(star, g_star_keys, STAR_KEYS)) {
    star_init(star);
    return;
  }
  F64 &speed = demo::f64_at(star, SPEED);
  F64 &x = demo::f64_at(star, X);
  F64 &y = demo::f64_at(star, Y);
  F64 k = 1 + speed / 20;
  cairo_set_line_width(cr, 0.004);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x * k, y * k);
  cairo_stroke(cr);
  F64 m = 1 + speed / 100;
  x *= m;
  y *= m;
  speed += seq->dt;
  if (x < -1 || x > 1 || y < -1 || y > 1)
    star_init(star);
}

} // namespace

bool lightspeed_load (Sequence *seq)
{
  if (! tag_tuple(&seq->tag, g_lightspeed_star_count))
    return false;
  for (Uw i = 0; i < g_lightspeed_star_count; i++)
    star_init(&seq->tag.data.tuple.tag[i]);
  return true;
}

bool lightspeed_render (Sequence *seq)
{
  cairo_t *cr = demo::context(seq);
  const Window *window = seq->window;
  // A window without area has no square to map (the scale would not
  // be invertible and would spoil the context).
  if (! window->w || ! window->h)
    return true;
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_scale(cr, F64(window->w) / 2, F64(window->h) / 2);
  cairo_translate(cr, 1, 1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, -1, -1, 2, 2);
  cairo_fill(cr);
  // Only the tuple load made is read: another state draws the sky.
  if (seq->tag.type == TAG_TUPLE &&
      seq->tag.data.tuple.count == g_lightspeed_star_count)
    for (Uw i = 0; i < g_lightspeed_star_count; i++)
      star_render(&seq->tag.data.tuple.tag[i], window, cr, seq);
  cairo_set_matrix(cr, &saved);
  return true;
}

bool lightspeed_unload (Sequence *seq)
{
  (void) seq;
  return true;
}
