/* tyx: CairoFont, a cairo font face made from a font file, and text
 * drawn with a one-pixel white outline.
 *
 * Ownership: the record lives in the caller's memory. cairo_font_init
 * makes the path strings and the face; cairo_font_clean destroys the
 * face and releases the strings. A missing file writes why on the
 * error output; a file the font library cannot read gives NULL without
 * a message; either way the strings are released. */
#ifndef TYX_CAIRO_FONT_H
#define TYX_CAIRO_FONT_H

#include <cairo.h>
#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

typedef struct cairo_font {
  cairo_font_face_t *face;    /* owned */
  Str path;                   /* as given */
  Str real_path;              /* the file found along the search path */
} CairoFont;

TYX_API CairoFont * cairo_font_init (CairoFont *font, const char *path);
TYX_API void        cairo_font_set (cairo_t *cr, const CairoFont *font);
TYX_API void        cairo_font_clean (CairoFont *font);

/* The text in black at x, y over the same text in white at the eight
 * neighbouring pixels, with the context's font face and size; the
 * source is black afterwards. */
TYX_API void        cairo_text_outline (cairo_t *cr, F64 x, F64 y,
                                        const char *text);

TYX_EXTERN_C_END

#endif
