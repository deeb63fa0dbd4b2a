// Fonts and text textures: FreeType faces, and strings laid out into
// RGBA pixels (white, coverage as alpha) uploaded as one texture, in
// lines or as a column. Every glyph pixel is clipped to the texture,
// whatever the font's metrics say, so no font can write outside it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "gl/font.h"
#include "gl/gl_call.h"
#include "gl/gl_internal.h"

// Measures a UTF-8 string with a sized face, draws it into a canvas of that size and uploads the
// result. Each layout walks the string twice, and both walks must treat every character alike or
// the drawing leaves the measured box. A face has a single glyph slot that the next load
// overwrites, so its metrics and bitmap are used at once. Horizontal and column texts share the
// templates and differ in the layout function given to render. A font needs gl_font_init and
// gl_font_set_size first; setters change only the record, and the texture follows at the next
// render.
FT_Library g_ft = nullptr;

namespace {

// Attempts at finding a glyph for one entry of a random column before
// the font is taken to have none that can be drawn.
constexpr int random_tries = 1000;

// Whole pixels. The ascender is the distance from the top of a line box down to its baseline.
struct Metrics {
  S64 ascender;
  S64 line_height;
};

// y_scale is 16.16 fixed point and takes font units to 1/64 pixels. With a scale of 0.5, an
// ascender of 1900 gives 950, or 14 pixels, and a descender of -500 gives 250, or 3 pixels: the
// line height is 17.
Metrics metrics (FT_Face face)
{
  F32 scale = F32(face->size->metrics.y_scale) / 65536.0f;
  U32 ascender = U32(F32(face->ascender) * scale) >> 6;
  S32 descender = S32(F32(face->descender) * scale);
  U32 below = U32(descender < 0 ? -descender : descender) >> 6;
  return {S64(ascender), S64(ascender) + S64(below)};
}

// Zero-filled RGBA pixels, rows bottom-up.
struct Canvas {
  // Has no destructor: whoever calls allocate frees data after the upload.
  U8 *data = nullptr;
  S64 w = 0;
  S64 h = 0;

  bool allocate (S64 width, S64 height)
  {
    w = width;
    h = height;
    Uw size = Uw(w) * Uw(h) * 4;
    // calloc of 0 bytes may answer NULL: a blank texture needs none.
    data = static_cast<U8 *>(calloc(size ? size : 1, 1));
    return data;
  }

  // The glyph bitmap of the face's slot with its top row top rows
  // below the top of the canvas and its left column at x; what falls
  // outside is cut off.
  void draw (const FT_Bitmap &bitmap, S64 top, S64 x)
  {
    // Rows of a bitmap may be padded, so they are stepped by pitch; the width stands in when pitch
    // is not positive.
    S64 pitch = bitmap.pitch > 0 ? bitmap.pitch : S64(bitmap.width);
    for (S64 i = 0; i < S64(bitmap.rows); i++) {
      S64 from_top = top + i;
      if (from_top < 0 || from_top >= h)
        continue;
      // GL takes the first row as the bottom of the texture, so rows are flipped: with h 20, the
      // top row goes to row 19.
      U8 *row = data + Uw(h - 1 - from_top) * Uw(w) * 4;
      for (S64 j = 0; j < S64(bitmap.width); j++) {
        S64 col = x + j;
        if (col < 0 || col >= w)
          continue;
        U8 *p = row + col * 4;
        p[0] = p[1] = p[2] = 255;
        // One byte is read per pixel, the 8-bit coverage that FreeType's normal render mode gives.
        p[3] = bitmap.buffer[i * pitch + j];
      }
    }
  }
};

// The canvas into the bound texture, mipmapped; the texture unbound.
void upload (U32 texture, const Canvas &c)
{
  GL_CALL(glBindTexture(GL_TEXTURE_2D, texture));
  // Four bytes per pixel make every row a multiple of 4, which suits GL's default unpack alignment
  // without padding.
  GL_CALL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(c.w), GLsizei(c.h),
                       0, GL_RGBA, GL_UNSIGNED_BYTE, c.data));
  // A texture without pixels (a text of newlines only) has no levels
  // to make.
  if (c.w && c.h)
    GL_CALL(glGenerateMipmap(GL_TEXTURE_2D));
  GL_CALL(glBindTexture(GL_TEXTURE_2D, 0));
}

// Points are pixels times the font's factor: 200 pixels at 0.5 make 100 points.
template <typename T>
void set_sizes (T *text, const Canvas &c)
{
  text->pix_w = U64(c.w);
  text->pix_h = U64(c.h);
  text->pt_w = F32(text->pix_w) * text->font->point_per_pixel;
  text->pt_h = F32(text->pix_h) * text->font->point_per_pixel;
}

void report_glyph (const char *prefix, Character c)
{
  err_write_1(prefix);
  err_inspect_character(c);
  err_write_u8('\n');
  err_flush();
}

// FreeType returns 0 on success. A character the font lacks has index 0, which loads as the font's
// missing-glyph picture.
bool load (FT_Face face, FT_UInt glyph)
{
  return ! FT_Load_Glyph(face, glyph, FT_LOAD_RENDER);
}

// Visits the characters of str up to its end or its first invalid
// sequence.
template <typename F>
void each_character (const Str *str, F f)
{
  // Reading advances the cursor, so a shallow copy is used up and the caller's Str stays whole.
  // The copy owns nothing and is not cleaned.
  Str cursor = *str;
  Character c;
  while (cursor.size && str_read_character_utf8(&cursor, &c) > 0)
    f(c);
}

// False means that the canvas could not be allocated, with the texture untouched. On success the
// caller frees the canvas.
bool text_render (const Str *str, GLFont *font, U32 texture, Canvas *c)
{
  FT_Face face = font->ft_face;
  Metrics m = metrics(face);
  S64 width = 0, height = m.line_height, line = 0;
  FT_UInt previous = 0;
  // Kerning needs a pair, so there is none at the start of a line. The shift rounds down from 1/64
  // pixels: -64 gives -1 and -70 gives -2.
  auto kerning = [&] (FT_UInt glyph) -> S64 {
    FT_Vector delta = {0, 0};
    if (previous && glyph)
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta);
    return S64(delta.x) >> 6;
  };
  each_character(str, [&] (Character ch) {
    if (ch == '\n') {
      width = std::max(width, line);
      line = 0;
      // The height starts at one line and grows with each newline: "ab\ncd" at 17 pixels a line
      // needs 34.
      height += m.line_height;
      previous = 0;
      return;
    }
    FT_UInt glyph = FT_Get_Char_Index(face, ch);
    line += kerning(glyph);
    // A glyph that fails adds no advance and does not become previous, so the next character is
    // kerned against the last one loaded. Only this pass reports it; the drawing pass skips it
    // silently.
    if (! load(face, glyph)) {
      report_glyph("gl_font_render_to_texture: failed to load glyph: ", ch);
      return;
    }
    line += S64(face->glyph->metrics.horiAdvance) >> 6;
    previous = glyph;
  });
  // The last line has no newline to count it.
  width = std::max(width, line);
  if (! c->allocate(width, height))
    return false;
  S64 pen = 0, offset = 0;
  previous = 0;
  each_character(str, [&] (Character ch) {
    if (ch == '\n') {
      pen = 0;
      offset += m.line_height;
      previous = 0;
      return;
    }
    FT_UInt glyph = FT_Get_Char_Index(face, ch);
    pen += kerning(glyph);
    if (! load(face, glyph))
      return;
    FT_GlyphSlot slot = face->glyph;
    // bitmap_top is the height of the bitmap's top row above the baseline. On a second line, with
    // offset 17, ascender 14 and bitmap_top 11, drawing starts 20 rows down.
    c->draw(slot->bitmap, offset + m.ascender - slot->bitmap_top, pen);
    pen += S64(slot->metrics.horiAdvance) >> 6;
    previous = glyph;
  });
  upload(texture, *c);
  return true;
}

// Gives every character that loads its own line box. A newline has no special meaning here, and
// there is no kerning.
bool vtext_render (const Str *str, GLFont *font, U32 texture, Canvas *c)
{
  FT_Face face = font->ft_face;
  Metrics m = metrics(face);
  S64 width = 0, height = 0;
  each_character(str, [&] (Character ch) {
    if (! load(face, FT_Get_Char_Index(face, ch))) {
      report_glyph("gl_font_render_to_texture: failed to load glyph: ", ch);
      return;
    }
    width = std::max(width, S64(face->glyph->metrics.horiAdvance) >> 6);
    height += m.line_height;
  });
  if (! c->allocate(width, height))
    return false;
  S64 offset = 0;
  each_character(str, [&] (Character ch) {
    if (! load(face, FT_Get_Char_Index(face, ch)))
      return;
    FT_GlyphSlot slot = face->glyph;
    // Centres the glyph: width 20 and a glyph of 9 give 5. A glyph wider than the widest advance
    // gets a negative x, and draw cuts it.
    S64 x = (width - (S64(slot->metrics.width) >> 6)) / 2;
    c->draw(slot->bitmap, offset + m.ascender - slot->bitmap_top, x);
    offset += m.line_height;
  });
  upload(texture, *c);
  return true;
}

// Whatever the record held is overwritten, so a text in use is cleaned first. The font is borrowed
// and must outlive its use by the text.
template <typename T>
T * init (T *text, GLFont *font)
{
  TYX_ASSERT(text && font);
  memset(text, 0, sizeof(*text));
  text->font = font;
  GL_CALL(glGenTextures(1, &text->texture));
  return text;
}

// Built in tmp, so a failed copy leaves the caller's record unchanged and its new texture name
// deleted.
template <typename T>
T * init_str (T *text, GLFont *font, const Str *str)
{
  TYX_ASSERT(text && font && str);
  T tmp;
  init(&tmp, font);
  if (! str_init_copy(&tmp.str, str)) {
    GL_CALL(glDeleteTextures(1, &tmp.texture));
    return nullptr;
  }
  *text = tmp;
  return text;
}

template <typename T>
T * init_1 (T *text, GLFont *font, const char *str)
{
  TYX_ASSERT(str);
  Str s;
  str_init_1(&s, nullptr, str);
  return init_str(text, font, &s);
}

template <typename T>
void clean (T *text)
{
  TYX_ASSERT(text);
  str_clean(&text->str);
  if (text->texture)
    GL_CALL(glDeleteTextures(1, &text->texture));
  // Emptied, so that a second clean, or the release of the language's
  // struct that holds the record, finds nothing left to free.
  memset(text, 0, sizeof(*text));
}

// True means the font changed; the texture shows the old one until the next render.
template <typename T>
Bool set_font (T *text, GLFont *font)
{
  TYX_ASSERT(text && font);
  if (text->font == font)
    return false;
  text->font = font;
  return true;
}

// False covers both an equal text and a failed copy, and the old text stays in either case.
// Copying before the clean also allows str to point into the old text.
template <typename T>
Bool set_text (T *text, const Str *str)
{
  TYX_ASSERT(text && str);
  if (! compare_str(&text->str, str))
    return false;
  Str copy;
  if (! str_init_copy(&copy, str))
    return false;
  str_clean(&text->str);
  text->str = copy;
  return true;
}

template <typename T>
Bool set_text_1 (T *text, const char *str)
{
  TYX_ASSERT(str);
  Str s;
  str_init_1(&s, nullptr, str);
  return set_text(text, &s);
}

template <typename T>
Bool set_text_buf (T *text, Buf *buf)
{
  TYX_ASSERT(text && buf);
  Str s;
  if (buf_peek_to_str(buf, &s) < 0)
    return false;
  Bool changed = set_text(text, &s);
  // set_text has made its own copy, so this one is released whether the text changed or not.
  str_clean(&s);
  return changed;
}

template <typename T>
Bool render (T *text, bool (*layout) (const Str *, GLFont *, U32, Canvas *))
{
  TYX_ASSERT(text && text->font && text->texture);
  // An empty text counts as rendered: texture and sizes stay as they were.
  if (! text->str.size)
    return true;
  // A layout fails only when allocation does, so there are no pixels to free on that path.
  Canvas c;
  if (! layout(&text->str, text->font, text->texture, &c))
    return false;
  set_sizes(text, c);
  free(c.data);
  return true;
}

template <typename T>
T * new_text (const char *message)
{
  return gl_record_new<T>(message);
}

} // namespace

// Built in tmp, so a failure leaves the caller's font as it was and releases the paths taken so
// far. The face has no pixel size yet: gl_font_set_size comes before any render.
GLFont * gl_font_init (GLFont *font, const char *path, F32 point_per_pixel)
{
  TYX_ASSERT(font && path);
  GLFont tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! str_init_copy_1(&tmp.path, path))
    return nullptr;
  if (! file_search(&tmp.path, &g_sym_r, &tmp.real_path)) {
    err_write_1("gl_font_init: file not found: ");
    err_puts(path);
    str_clean(&tmp.path);
    return nullptr;
  }
  // The one library handle of the process, made with the first font.
  if (! g_ft && FT_Init_FreeType(&g_ft))
    g_ft = nullptr;
  // Index 0 is the first face in the file. A library that failed to start was set back to NULL, so
  // the next font tries again.
  if (! g_ft || FT_New_Face(g_ft, tmp.real_path.ptr, 0, &tmp.ft_face)) {
    err_write_1("gl_font_init: error loading font: ");
    err_puts(tmp.real_path.ptr);
    str_clean(&tmp.real_path);
    str_clean(&tmp.path);
    return nullptr;
  }
  tmp.point_per_pixel = point_per_pixel;
  *font = tmp;
  return font;
}

// Turns points into whole pixels, rounding down: size 12 at 0.5 points per pixel gives 24. The
// factor must not be 0. Texts already rendered keep their old pixels until rendered again.
void gl_font_set_size (GLFont *font, F32 size)
{
  TYX_ASSERT(font && font->ft_face);
  // A width of 0 tells FreeType to use the height for both.
  FT_Set_Pixel_Sizes(font->ft_face, 0,
                     FT_UInt(size / font->point_per_pixel));
}

// Texts keep a pointer to their font, so it is cleaned only after their last render. The shared
// library handle stays for other fonts.
void gl_font_clean (GLFont *font)
{
  TYX_ASSERT(font);
  if (font->ft_face)
    FT_Done_Face(font->ft_face);
  str_clean(&font->path);
  str_clean(&font->real_path);
  memset(font, 0, sizeof(*font));  // as for a text
}

GLText * gl_text_init (GLText *text, GLFont *font)
{
  return init(text, font);
}

GLText * gl_text_init_str (GLText *text, GLFont *font, const Str *str)
{
  return init_str(text, font, str);
}

GLText * gl_text_init_1 (GLText *text, GLFont *font, const char *str)
{
  return init_1(text, font, str);
}

void gl_text_clean (GLText *text)
{
  clean(text);
}

Bool gl_text_set_font (GLText *text, GLFont *font)
{
  return set_font(text, font);
}

Bool gl_text_set_text (GLText *text, const Str *str)
{
  return set_text(text, str);
}

Bool gl_text_set_text_1 (GLText *text, const char *str)
{
  return set_text_1(text, str);
}

Bool gl_text_set_text_buf (GLText *text, Buf *buf)
{
  return set_text_buf(text, buf);
}

Bool gl_text_render_to_texture (GLText *text)
{
  return render(text, text_render);
}

Bool gl_text_update (GLText *text)
{
  return gl_text_render_to_texture(text);
}

// Renders only when the text changed, and the answer tells that, not how the render went.
Bool gl_text_update_1 (GLText *text, const char *str)
{
  if (! gl_text_set_text_1(text, str))
    return false;
  gl_text_render_to_texture(text);
  return true;
}

Bool gl_text_update_buf (GLText *text, Buf *buf)
{
  if (! gl_text_set_text_buf(text, buf))
    return false;
  gl_text_render_to_texture(text);
  return true;
}

GLVText * gl_vtext_init (GLVText *text, GLFont *font)
{
  return init(text, font);
}

GLVText * gl_vtext_init_str (GLVText *text, GLFont *font, const Str *str)
{
  return init_str(text, font, str);
}

GLVText * gl_vtext_init_1 (GLVText *text, GLFont *font, const char *str)
{
  return init_1(text, font, str);
}

GLVText * gl_vtext_new (GLFont *font)
{
  GLVText *text =
    new_text<GLVText>("gl_vtext_new: failed to allocate memory");
  // This init has no failing path, so unlike the other two constructors there is no record to free
  // here.
  return text ? gl_vtext_init(text, font) : nullptr;
}

GLVText * gl_vtext_new_1 (GLFont *font, const char *str)
{
  GLVText *text =
    new_text<GLVText>("gl_vtext_new_1: failed to allocate memory");
  // The failed init has deleted its texture name and left the record unwritten, so freeing the
  // memory is enough.
  if (text && ! gl_vtext_init_1(text, font, str)) {
    free(text);
    return nullptr;
  }
  return text;
}

GLVText * gl_vtext_new_str (GLFont *font, const Str *str)
{
  GLVText *text =
    new_text<GLVText>("gl_vtext_new_str: failed to allocate memory");
  if (text && ! gl_vtext_init_str(text, font, str)) {
    free(text);
    return nullptr;
  }
  return text;
}

void gl_vtext_clean (GLVText *text)
{
  clean(text);
}

// For records from the gl_vtext_new functions; one initialised in the holder's own memory takes
// gl_vtext_clean.
void gl_vtext_delete (GLVText *text)
{
  gl_vtext_clean(text);
  free(text);
}

Bool gl_vtext_set_font (GLVText *text, GLFont *font)
{
  return set_font(text, font);
}

Bool gl_vtext_set_text (GLVText *text, const Str *str)
{
  return set_text(text, str);
}

Bool gl_vtext_set_text_1 (GLVText *text, const char *str)
{
  return set_text_1(text, str);
}

Bool gl_vtext_set_text_buf (GLVText *text, Buf *buf)
{
  return set_text_buf(text, buf);
}

Bool gl_vtext_render_to_texture (GLVText *text)
{
  return render(text, vtext_render);
}

Bool gl_vtext_update (GLVText *text)
{
  return gl_vtext_render_to_texture(text);
}

Bool gl_vtext_update_1 (GLVText *text, const char *str)
{
  if (! gl_vtext_set_text_1(text, str))
    return false;
  gl_vtext_render_to_texture(text);
  return true;
}

Bool gl_vtext_update_buf (GLVText *text, Buf *buf)
{
  if (! gl_vtext_set_text_buf(text, buf))
    return false;
  gl_vtext_render_to_texture(text);
  return true;
}

// Fills the texture with a column of count random glyphs, picked by index; the record's string is
// neither read nor changed. The picks are kept in an array because measuring and drawing must see
// the same glyphs.
Bool gl_vtext_render_to_texture_random (GLVText *text, U32 count)
{
  static constexpr const char *fn = "gl_vtext_render_to_texture_random: ";
  TYX_ASSERT(text && text->font && text->texture);
  FT_Face face = text->font->ft_face;
  // Glyphs 1 to num_glyphs - 2 are picked from: fewer than three leave
  // nothing to pick.
  if (face->num_glyphs < 3) {
    err_write_1(fn);
    err_puts("the font has fewer than 3 glyphs");
    return false;
  }
  GL_CALL(glBindTexture(GL_TEXTURE_2D, text->texture));
  // One slot is asked for even when count is 0, so NULL always means a failure.
  U32 *glyphs = static_cast<U32 *>(calloc(count ? count : 1, sizeof(U32)));
  if (! glyphs) {
    err_write_1(fn);
    err_puts("failed to allocate memory (glyphs)");
    return false;
  }
  // With 100 glyphs the bound is 98: picks run from 0 to 97 and become glyphs 1 to 98, which
  // leaves out glyph 0, the missing-glyph picture.
  U32 bound = U32(face->num_glyphs - 2);
  for (U32 i = 0; i < count; i++) {
    int tries = 0;
    for (;;) {
      U32 pick = 0;
      u32_random_uniform(&pick, bound);
      glyphs[i] = pick + 1;
      // The glyph must be at least one whole pixel wide: a width of 40/64 shifts to 0 and is drawn
      // again by lot, as is a blank such as a space.
      if (load(face, glyphs[i]) && face->glyph->metrics.width >> 6)
        break;
      // Tries are counted afresh for each entry, and the limit ends the loop for a font of blanks.
      if (++tries == random_tries) {
        err_write_1(fn);
        err_puts("no glyph found after 1000 tries");
        free(glyphs);
        GL_CALL(glBindTexture(GL_TEXTURE_2D, 0));
        return false;
      }
    }
  }
  Metrics m = metrics(face);
  S64 width = 0, height = 0;
  for (U32 i = 0; i < count; i++) {
    if (! load(face, glyphs[i])) {
      err_write_1(fn);
      err_write_1("failed to load glyph: ");
      err_inspect_u32_decimal(glyphs[i]);
      err_write_u8('\n');
      err_flush();
      // Adds no height here and is skipped when drawing, so both loops agree on the boxes.
      continue;
    }
    width = std::max(width, S64(face->glyph->metrics.horiAdvance) >> 6);
    height += m.line_height;
  }
  width += 1;
  // Three glyphs at 17 pixels a line give 51 + 34 = 85 rows. With a count of 0 the texture is
  // blank, one pixel wide and two lines high.
  height += 2 * m.line_height;
  Canvas c;
  if (! c.allocate(width, height)) {
    err_write_1(fn);
    err_puts("failed to allocate memory (data)");
    free(glyphs);
    GL_CALL(glBindTexture(GL_TEXTURE_2D, 0));
    return false;
  }
  // The first box one line height down: the top and the bottom line
  // boxes stay empty.
  S64 offset = m.line_height;
  for (U32 i = 0; i < count; i++) {
    if (! load(face, glyphs[i]))
      continue;
    FT_GlyphSlot slot = face->glyph;
    S64 x = (width - (S64(slot->metrics.width) >> 6)) / 2;
    c.draw(slot->bitmap, offset + m.ascender - slot->bitmap_top, x);
    offset += m.line_height;
  }
  free(glyphs);
  upload(text->texture, c);
  // Sizes follow the new pixels, so they no longer describe the record's string.
  set_sizes(text, c);
  free(c.data);
  return true;
}
