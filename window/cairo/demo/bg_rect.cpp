// Background rectangles: the window filled with a colour that fades
// from one entry of an eight-colour table to the next every second.
#include <cmath>
#include "window/cairo/demo/demo_state.h"

namespace {

const F64 g_bg_rect_colors[8][3] = {
  {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
  {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
};

} // namespace

bool bg_rect_load (Sequence *seq)
{
  (void) seq;
  return true;
}

bool bg_rect_render (Sequence *seq)
{
  cairo_t *cr = demo::context(seq);
  const Window *window = seq->window;
  // The low bits of the whole seconds are kept, so the table repeats
  // for any clock value.
  unsigned i = U8(U64(seq->t)) % 8;
  unsigned j = U8(U64(seq->t + 1)) % 8;
  F64 f = fmod(seq->t, 1);
  F64 c[3];
  for (int k = 0; k < 3; k++)
    c[k] = g_bg_rect_colors[i][k] * (1 - f) + g_bg_rect_colors[j][k] * f;
  cairo_set_source_rgb(cr, c[0], c[1], c[2]);
  cairo_rectangle(cr, 0, 0, F64(window->w), F64(window->h));
  cairo_fill(cr);
  return true;
}

bool bg_rect_unload (Sequence *seq)
{
  (void) seq;
  return true;
}
