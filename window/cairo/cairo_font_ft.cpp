// Font faces from font files: a FreeType face wrapped in a cairo face,
// which owns it through its user data. One FreeType library serves the
// process; like the rest of the window library it is used from the
// thread of the event loop only.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "window/cairo/cairo_font_internal.h"

namespace {

FT_Library g_cairo_ft;
const cairo_user_data_key_t FT_FACE_KEY = {};

void done_face (void *face)
{
  FT_Done_Face(static_cast<FT_Face>(face));
}

} // namespace

cairo_font_face_t * cairo_font_face_from_file (const char *path)
{
  if (! g_cairo_ft && FT_Init_FreeType(&g_cairo_ft))
    return nullptr;
  FT_Face face;
  if (FT_New_Face(g_cairo_ft, path, 0, &face))
    return nullptr;
  cairo_font_face_t *cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    FT_Done_Face(face);
    return nullptr;
  }
  if (cairo_font_face_set_user_data(cf, &FT_FACE_KEY, face, done_face) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    FT_Done_Face(face);
    return nullptr;
  }
  return cf;
}
