// The Mandelbrot scene: the set in F64 over the whole window in grey,
// recomputed only when the view or the window's size changes, uploaded
// as a texture and drawn with g_ortho under three lines of position
// text. Row 0 of the image is the bottom of the window, as button y is.
#include <cmath>
#include "window/demo/demo_internal.h"
#include "window/demo/demo_state.h"
#include "window/demo/window_demo.h"

namespace {

const char * const KEYS[] = {"h", "next_x", "next_y", "next_z", "pixels",
                             "w", "x", "y", "z"};
// The NEXT_ fields hold the view asked for; X, Y, Z, W and H hold the view and size last computed.
// A difference between them is what makes render compute again. COUNT is the number of fields.
enum { H, NEXT_X, NEXT_Y, NEXT_Z, PIXELS, W, X, Y, Z, COUNT };
const TagType TYPES[] = {TAG_UW, TAG_F64, TAG_F64, TAG_F64, TAG_ARRAY,
                         TAG_UW, TAG_F64, TAG_F64, TAG_F64};

GLFont g_mandelbrot_f64_font;
GLText g_mandelbrot_f64_text;
GLuint g_mandelbrot_f64_texture;

F64 & f64_at (Tag *map, Uw i)
{
  return demo::at(map, i)->data.f64;
}

Uw & uw_at (Tag *map, Uw i)
{
  return demo::at(map, i)->data.uw;
}

// The state as load made it, else NULL after a message.
Tag * state (Sequence *seq, const char *who)
{
  demo_require(seq && seq->window, who);
  if (! demo::map_is(&seq->tag, KEYS, COUNT, TYPES)) {
    err_write_1(who);
    err_puts(": invalid seq->tag");
    return nullptr;
  }
  return &seq->tag;
}

// Replaces the pixel array by one of h rows of w pixels of 4 bytes. It leaves W and H alone;
// render records them once the image is computed.
bool resize (Tag *map, U64 w, U64 h)
{
  Array *pixels = &demo::at(map, PIXELS)->data.array;
  // The new pixels are made aside: the old ones, dimensions included,
  // are released only once they exist, and a failure keeps the old.
  const Uw dimensions[] = {h, w, 4};
  Array fresh;
  if (! array_init(&fresh, sym_1("U8[]"), 3, dimensions))
    return false;
  if (! array_allocate(&fresh)) {
    array_clean(&fresh);
    return false;
  }
  // The plain copy below hands the new storage to the map, so fresh must not be cleaned after it.
  array_clean(pixels);
  *pixels = fresh;
  err_write_1("mandelbrot_f64_resize: ");
  err_inspect_u64(w);
  err_write_1(" x ");
  err_inspect_u64(h);
  err_write_1("\n");
  return true;
}

// Escape steps of c = cx + i cy, at most 255.
U8 steps (F64 cx, F64 cy)
{
  // Iteration starts at z = c with n = 0, so a point already outside radius 2 gives 0. For c = 1,
  // z goes from 1 to 2 and the result is 1; for c = 0 it never grows and the result is 255.
  F64 zx = cx;
  F64 zy = cy;
  F64 zx2 = zx * zx;
  F64 zy2 = zy * zy;
  U8 n = 0;
  // The test of n comes before the increment, which keeps the U8 from wrapping back to 0.
  while (n < 255 && zx2 + zy2 < 4) {
    // zy is computed first because it needs the old zx. The line after it can use the stored
    // squares, which still belong to the old z.
    zy = cy + 2 * zx * zy;
    zx = cx + zx2 - zy2;
    zx2 = zx * zx;
    zy2 = zy * zy;
    n++;
  }
  return n;
}

// Computes the image for the requested view, uploads it and rewrites the position text, so text
// and image change together. The pixel array must already have the size w by h, which render
// ensures by calling resize first.
void update (Tag *map, U64 w, U64 h)
{
  F64 next_x = f64_at(map, NEXT_X);
  F64 next_y = f64_at(map, NEXT_Y);
  F64 next_z = f64_at(map, NEXT_Z);
  U8 *data = static_cast<U8 *>(demo::at(map, PIXELS)->data.array.data);
  for (U64 row = 0; row < h; row++) {
    // next_z is the distance between neighbouring pixels and (next_x, next_y) the point at the
    // middle. With h = 600 and next_z = 0.01, row 0 lies 3 below next_y and row 300 exactly on it.
    F64 cy = next_z * (F64(row) - F64(h / 2)) + next_y;
    for (U64 col = 0; col < w; col++) {
      F64 cx = next_z * (F64(col) - F64(w / 2)) + next_x;
      // Points that reach the limit of 255 steps come out black, and those that escape at once
      // come out white.
      U8 grey = U8(255 - steps(cx, cy));
      U8 *p = data + (row * w + col) * 4;
      p[0] = p[1] = p[2] = grey;
      p[3] = 255;
    }
  }
  DEMO_GL(glBindTexture(GL_TEXTURE_2D, g_mandelbrot_f64_texture));
  DEMO_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                          GL_CLAMP_TO_EDGE));
  DEMO_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                          GL_CLAMP_TO_EDGE));
  // Only level 0 is uploaded. The default minifying filter of OpenGL expects mipmaps and would
  // leave the texture incomplete, so a filter without them is set.
  DEMO_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
  DEMO_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
  // This call gives the texture its storage anew each time, so it also serves a changed window
  // size. Rows of 4-byte pixels meet the default unpack alignment at any width.
  DEMO_GL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(w), GLsizei(h), 0,
                       GL_RGBA, GL_UNSIGNED_BYTE, data));
  char block[512];
  Buf buf;
  buf_init(&buf, false, sizeof(block), reinterpret_cast<U8 *>(block));
  buf_write_1(&buf, "x: ");
  buf_inspect_f64(&buf, next_x);
  buf_write_1(&buf, "\ny: ");
  buf_inspect_f64(&buf, next_y);
  buf_write_1(&buf, "\nz: ");
  buf_inspect_f64(&buf, next_z);
  gl_text_update_buf(&g_mandelbrot_f64_text, &buf);
  err_write_1("mandelbrot_f64_update: ");
  err_inspect_u64_decimal(w);
  err_write_1(" x ");
  err_inspect_u64_decimal(h);
  err_write_1("\n");
}

} // namespace

bool mandelbrot_f64_load (Sequence *seq)
{
  demo_require(seq && seq->window, "mandelbrot_f64_load: no window");
  // Points per pixel, or 1 when the pixel width is not known, which avoids a division by zero.
  F32 scale = seq->window->pixel_w ?
    F32(seq->window->w) / F32(seq->window->pixel_w) : 1;
  if (! demo::map_make(&seq->tag, KEYS, COUNT))
    return false;
  Tag *m = &seq->tag;
  tag_init_uw(demo::at(m, H), 0);
  tag_init_f64(demo::at(m, NEXT_X), 0);
  tag_init_f64(demo::at(m, NEXT_Y), 0);
  // Z starts at 0 and differs from this 0.01, so the first render finds a changed view and
  // computes the image.
  tag_init_f64(demo::at(m, NEXT_Z), 0.01);
  // An array without dimensions stands in until the first render, when resize replaces it by one
  // of the window's size.
  if (! tag_init_array(demo::at(m, PIXELS), sym_1("U8[]"), 0, nullptr))
    return false;
  tag_init_uw(demo::at(m, W), 0);
  tag_init_f64(demo::at(m, X), 0);
  tag_init_f64(demo::at(m, Y), 0);
  tag_init_f64(demo::at(m, Z), 0);
  if (! gl_font_init(&g_mandelbrot_f64_font,
                     "fonts/Courier New/Courier New.ttf", scale))
    return false;
  gl_font_set_size(&g_mandelbrot_f64_font, 20);
  if (! gl_text_init_1(&g_mandelbrot_f64_text, &g_mandelbrot_f64_font,
                       "x: 0.0\ny: 0.0\nz: 0.01")) {
    gl_font_clean(&g_mandelbrot_f64_font);
    return false;
  }
  gl_text_update(&g_mandelbrot_f64_text);
  // This creates just the name; the texture gets its size and content from the first update.
  DEMO_GL(glGenTextures(1, &g_mandelbrot_f64_texture));
  return true;
}

bool mandelbrot_f64_render (Sequence *seq)
{
  Tag *m = state(seq, "mandelbrot_f64_render");
  if (! m)
    return false;
  U64 w = seq->window->w;
  U64 h = seq->window->h;
  F64 next_x = f64_at(m, NEXT_X);
  F64 next_y = f64_at(m, NEXT_Y);
  F64 next_z = f64_at(m, NEXT_Z);
  bool resized = uw_at(m, W) != w || uw_at(m, H) != h;
  // On failure W and H still hold the old size, so the next frame tries again.
  if (resized && ! resize(m, w, h))
    return false;
  // Exact comparison of floating-point values is right here, since X, Y and Z are plain copies of
  // the NEXT_ values.
  if (resized || f64_at(m, X) != next_x || f64_at(m, Y) != next_y ||
      f64_at(m, Z) != next_z) {
    update(m, w, h);
    uw_at(m, W) = w;
    uw_at(m, H) = h;
    f64_at(m, X) = next_x;
    f64_at(m, Y) = next_y;
    f64_at(m, Z) = next_z;
  }
  DEMO_GL(glClearColor(0, 0, 0, 0));
  DEMO_GL(glClear(GL_COLOR_BUFFER_BIT));
  gl_ortho_render(&g_ortho);
  mat4_init_identity(&g_ortho.model_matrix);
  gl_ortho_bind_texture(&g_ortho, g_mandelbrot_f64_texture);
  gl_ortho_rect(&g_ortho, 0, 0, F32(w), F32(h));
  Vec3 white = {1, 1, 1};
  Vec3 black = {0, 0, 0};
  gl_ortho_text_render_outline(&g_ortho, &g_mandelbrot_f64_text, 20, 66,
                               &white, &black);
  gl_ortho_render_end(&g_ortho);
  return true;
}

bool mandelbrot_f64_unload (Sequence *seq)
{
  (void) seq;
  DEMO_GL(glDeleteTextures(1, &g_mandelbrot_f64_texture));
  g_mandelbrot_f64_texture = 0;
  // The text was made with a pointer to the font, so it is cleaned before the font.
  gl_text_clean(&g_mandelbrot_f64_text);
  gl_font_clean(&g_mandelbrot_f64_font);
  return true;
}

// Changes only the requested view; the next render notices the difference and recomputes. An
// invalid state is reported, but the result is still true.
bool mandelbrot_f64_button (Sequence *seq, U8 button, S64 x, S64 y)
{
  Tag *m = state(seq, "mandelbrot_f64_button");
  if (! m)
    return true;
  F64 w = F64(seq->window->w);
  F64 h = F64(seq->window->h);
  F64 &next_z = f64_at(m, NEXT_Z);
  switch (button) {
  case 1:
    // Moves the clicked point to the middle. In a window 800 wide with next_z = 0.01, a click at x
    // = 600 adds 0.01 * 200 = 2 to next_x.
    f64_at(m, NEXT_X) += next_z * (F64(x) - w / 2);
    f64_at(m, NEXT_Y) += next_z * (F64(y) - h / 2);
    break;
  case 4:
    // Each press scales by the square root of one half, about 0.707, so two presses halve the
    // distance between pixels. Button 5 is the inverse, and the middle stays where it is.
    next_z *= std::exp2(-0.5);
    break;
  case 5:
    next_z *= std::exp2(0.5);
    break;
  default:
    break;
  }
  return true;
}
