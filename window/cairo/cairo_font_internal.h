// Internal (C++): the font faces of the cairo window library come
// from FreeType through cairo's FreeType faces.
#pragma once

#include <cairo.h>

// A new face over the font file at path (index 0), or NULL without a
// message when FreeType cannot read it. The FreeType face lives as
// long as the cairo face.
cairo_font_face_t * cairo_font_face_from_file (const char *path);
