// Fonts: a cairo font face made from a file found along the search
// path.
#include <cassert>
#include <cstring>
#include "window/cairo/cairo_font.h"
#include "window/cairo/cairo_font_internal.h"

// The record is built in a zeroed local and copied out only once the face exists, so a failed call
// leaves *font untouched.
CairoFont * cairo_font_init (CairoFont *font, const char *path)
{
  assert(font);
  CairoFont tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! str_init_copy_1(&tmp.path, path))
    return nullptr;
  if (! file_search(&tmp.path, &g_sym_r, &tmp.real_path)) {
    err_write_1("cairo_font_init: file not found: ");
    err_puts(path);
    str_clean(&tmp.path);
    return nullptr;
  }
  if (! (tmp.face = cairo_font_face_from_file(tmp.real_path.ptr))) {
    str_clean(&tmp.real_path);
    str_clean(&tmp.path);
    return nullptr;
  }
  *font = tmp;
  return font;
}

void cairo_font_set (cairo_t *cr, const CairoFont *font)
{
  assert(cr);
  assert(font);
  // The context takes its own reference, so cleaning the font later does not pull the face from
  // under it.
  cairo_set_font_face(cr, font->face);
}

void cairo_font_clean (CairoFont *font)
{
  assert(font);
  if (font->face)
    cairo_font_face_destroy(font->face);
  // A null face makes a repeated clean skip the destroy.
  font->face = nullptr;
  str_clean(&font->path);
  str_clean(&font->real_path);
}
