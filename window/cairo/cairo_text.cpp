// Outlined text: black text over its white copies at the eight
// neighbouring pixels, readable on any background.
#include <cassert>
#include "window/cairo/cairo_font.h"

void cairo_text_outline (cairo_t *cr, F64 x, F64 y, const char *text)
{
  assert(cr);
  static const int around[8][2] = {
    {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1},
  };
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (const auto &d : around) {
    cairo_move_to(cr, x + d[0], y + d[1]);
    cairo_show_text(cr, text);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}
