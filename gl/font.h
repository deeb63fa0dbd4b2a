/* tyx_gl: fonts and text textures. A GLFont is a FreeType face opened
 * from a file found on the runtime's search path; it owns the face and
 * its two path strings until gl_font_clean. A GLText (horizontal) or a
 * GLVText (a column, one glyph per line box) renders a UTF-8 string in
 * a font into one RGBA texture: white pixels whose alpha is the glyph
 * coverage, rows bottom-up. A text owns its string and its texture
 * (released by its _clean) but not its font, which must outlive it.
 * Texts are rendered again only by an update or render call. Every
 * call that touches a texture needs the caller's current OpenGL ES
 * context; the FreeType handle g_ft and the faces take no lock. */
#ifndef TYX_GL_FONT_H
#define TYX_GL_FONT_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

struct FT_LibraryRec_;
struct FT_FaceRec_;

/* The process's FreeType library, made by the first gl_font_init. */
TYX_API extern struct FT_LibraryRec_ *g_ft;

typedef struct gl_font {
  struct FT_FaceRec_ *ft_face;
  Str path;
  F32 point_per_pixel;    /* points per device pixel */
  Str real_path;
} GLFont;

typedef struct gl_text {
  GLFont *font;           /* not owned */
  U64 pix_w;
  U64 pix_h;
  F32 pt_w;
  F32 pt_h;
  Str str;
  U32 texture;
} GLText;

/* The same fields as GLText, laid out as a column. */
typedef struct gl_vtext {
  GLFont *font;
  U64 pix_w;
  U64 pix_h;
  F32 pt_w;
  F32 pt_h;
  Str str;
  U32 texture;
} GLVText;

/* NULL after "gl_font_init: file not found: <path>" or "gl_font_init:
 * error loading font: <found path>"; the record untouched then. */
TYX_API GLFont *  gl_font_init (GLFont *font, const char *path,
                                F32 point_per_pixel);
/* Pixel height size / point_per_pixel, truncated. */
TYX_API void      gl_font_set_size (GLFont *font, F32 size);
TYX_API void      gl_font_clean (GLFont *font);

TYX_API GLText *  gl_text_init (GLText *text, GLFont *font);
TYX_API GLText *  gl_text_init_str (GLText *text, GLFont *font,
                                    const Str *str);
TYX_API GLText *  gl_text_init_1 (GLText *text, GLFont *font,
                                  const char *str);
TYX_API void      gl_text_clean (GLText *text);
/* The set_ functions answer whether anything changed; none renders. */
TYX_API Bool      gl_text_set_font (GLText *text, GLFont *font);
TYX_API Bool      gl_text_set_text (GLText *text, const Str *str);
TYX_API Bool      gl_text_set_text_1 (GLText *text, const char *str);
TYX_API Bool      gl_text_set_text_buf (GLText *text, Buf *buf);
/* Lays the string out and uploads the texture; an empty string leaves
 * everything as it was. False, the texture as it was, when the pixels
 * cannot be allocated. */
TYX_API Bool      gl_text_render_to_texture (GLText *text);
TYX_API Bool      gl_text_update (GLText *text);
/* Set, and render when the string changed; whether it changed. */
TYX_API Bool      gl_text_update_1 (GLText *text, const char *str);
TYX_API Bool      gl_text_update_buf (GLText *text, Buf *buf);

TYX_API GLVText * gl_vtext_init (GLVText *text, GLFont *font);
TYX_API GLVText * gl_vtext_init_str (GLVText *text, GLFont *font,
                                     const Str *str);
TYX_API GLVText * gl_vtext_init_1 (GLVText *text, GLFont *font,
                                   const char *str);
TYX_API GLVText * gl_vtext_new (GLFont *font);
TYX_API GLVText * gl_vtext_new_1 (GLFont *font, const char *str);
TYX_API GLVText * gl_vtext_new_str (GLFont *font, const Str *str);
TYX_API void      gl_vtext_clean (GLVText *text);
TYX_API void      gl_vtext_delete (GLVText *text);
TYX_API Bool      gl_vtext_set_font (GLVText *text, GLFont *font);
TYX_API Bool      gl_vtext_set_text (GLVText *text, const Str *str);
TYX_API Bool      gl_vtext_set_text_1 (GLVText *text, const char *str);
TYX_API Bool      gl_vtext_set_text_buf (GLVText *text, Buf *buf);
TYX_API Bool      gl_vtext_render_to_texture (GLVText *text);
TYX_API Bool      gl_vtext_update (GLVText *text);
TYX_API Bool      gl_vtext_update_1 (GLVText *text, const char *str);
TYX_API Bool      gl_vtext_update_buf (GLVText *text, Buf *buf);
/* A column of count glyphs of the font picked at random, with an empty
 * line box above and below; str is neither read nor changed. False
 * after a message when memory runs out or the font has no glyph to
 * pick (fewer than three glyphs, or none found in a bounded number of
 * tries). */
TYX_API Bool      gl_vtext_render_to_texture_random (GLVText *text,
                                                     U32 count);

TYX_EXTERN_C_END

#endif
