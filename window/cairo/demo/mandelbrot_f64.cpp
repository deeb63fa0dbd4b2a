// Mandelbrot in F64: the set in grey levels over the whole window,
// written into an image surface of the window's size. Button 1
// recentres the view on the clicked point, the wheel zooms; the image
// is computed again only when the view or the window's size changed,
// never per frame. The state map holds the view asked for (next_*) and
// the view on screen (w, h, x, y, z); pixels is kept for the layout the
// OpenGL ES variant shares and is not used here.
#include <cmath>
#include <cstring>
#include "window/cairo/demo/demo_state.h"

namespace {

const char * const g_state_keys[] = {
  "h", "next_x", "next_y", "next_z", "pixels", "w", "x", "y", "z",
};
enum { H, NEXT_X, NEXT_Y, NEXT_Z, PIXELS, W, X, Y, Z, STATE_KEYS };

// The image: one scene at a time per process.
cairo_surface_t *g_mandelbrot_f64_surface = nullptr;

bool mandelbrot_f64_resize (Sequence *seq)
{
  const Window *window = seq->window;
  if (g_mandelbrot_f64_surface)
    cairo_surface_destroy(g_mandelbrot_f64_surface);
  g_mandelbrot_f64_surface = cairo_image_surface_create(
    CAIRO_FORMAT_RGB24, int(window->w), int(window->h));
  if (cairo_surface_status(g_mandelbrot_f64_surface) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(g_mandelbrot_f64_surface);
    g_mandelbrot_f64_surface = nullptr;
    err_puts("mandelbrot_f64_resize: cairo_image_surface_create");
    return false;
  }
  return true;
}

bool mandelbrot_f64_update (Sequence *seq)
{
  Tag *state = &seq->tag;
  const Window *window = seq->window;
  cairo_surface_t *s = g_mandelbrot_f64_surface;
  cairo_surface_flush(s);
  unsigned char *data = cairo_image_surface_get_data(s);
  if (! data)
    return true;
  int stride = cairo_image_surface_get_stride(s);
  int width = cairo_image_surface_get_width(s);
  int height = cairo_image_surface_get_height(s);
  F64 next_x = demo::f64_at(state, NEXT_X);
  F64 next_y = demo::f64_at(state, NEXT_Y);
  F64 next_z = demo::f64_at(state, NEXT_Z);
  F64 half_w = F64(window->w / 2), half_h = F64(window->h / 2);
  for (int row = 0; row < height; row++) {
    F64 cy = next_z * (F64(row) - half_h) + next_y;
    unsigned char *pixel = data + size_t(row) * size_t(stride);
    for (int col = 0; col < width; col++, pixel += 4) {
      F64 cx = next_z * (F64(col) - half_w) + next_x;
      F64 zx = cx, zy = cy;
      F64 zx2 = zx * zx, zy2 = zy * zy;
      U8 n = 0;
      while (n < 255 && zx2 + zy2 < 4) {
        zy = cy + 2 * zx * zy;
        zx = cx + zx2 - zy2;
        zx2 = zx * zx;
        zy2 = zy * zy;
        n++;
      }
      U8 grey = U8(255 - n);
      pixel[0] = pixel[1] = pixel[2] = grey;
    }
  }
  cairo_surface_mark_dirty(s);
  return true;
}

// "<label><value as program text>" drawn outlined at (20, y).
void text_line (cairo_t *cr, const char *label, F64 value, F64 y)
{
  U8 block[128];
  memset(block, 0, sizeof(block));
  Buf buf;
  // One byte short of the block: the text always ends with a zero.
  buf_init(&buf, false, sizeof(block) - 1, block);
  buf_write_1(&buf, label);
  buf_inspect_f64(&buf, value);
  cairo_text_outline(cr, 20, y, reinterpret_cast<const char *>(block));
}

} // namespace

bool mandelbrot_f64_load (Sequence *seq)
{
  Tag *state = &seq->tag;
  if (! demo::map_make(state, g_state_keys, STATE_KEYS))
    return false;
  Tag *v = state->data.map.value;
  tag_init_uw(&v[H], 0);
  tag_init_f64(&v[NEXT_X], 0);
  tag_init_f64(&v[NEXT_Y], 0);
  tag_init_f64(&v[NEXT_Z], 0.01);
  if (! tag_init_array(&v[PIXELS], sym_1("U8[]"), 0, nullptr))
    return false;
  tag_init_uw(&v[W], 0);
  tag_init_f64(&v[X], 0);
  tag_init_f64(&v[Y], 0);
  tag_init_f64(&v[Z], 0);
  return true;
}

bool mandelbrot_f64_render (Sequence *seq)
{
  cairo_t *cr = demo::context(seq);
  const Window *window = seq->window;
  Tag *state = &seq->tag;
  TYX_ASSERT(demo::map_is(state, g_state_keys, STATE_KEYS));
  if (! demo::map_is(state, g_state_keys, STATE_KEYS))
    return true;
  F64 next_x = demo::f64_at(state, NEXT_X);
  F64 next_y = demo::f64_at(state, NEXT_Y);
  F64 next_z = demo::f64_at(state, NEXT_Z);
  Uw &w = demo::uw_at(state, W);
  Uw &h = demo::uw_at(state, H);
  bool resized = ! g_mandelbrot_f64_surface || w != window->w ||
    h != window->h;
  if (resized && ! mandelbrot_f64_resize(seq))
    return false;
  if (resized || demo::f64_at(state, X) != next_x ||
      demo::f64_at(state, Y) != next_y || demo::f64_at(state, Z) != next_z) {
    mandelbrot_f64_update(seq);
    w = window->w;
    h = window->h;
    demo::f64_at(state, X) = next_x;
    demo::f64_at(state, Y) = next_y;
    demo::f64_at(state, Z) = next_z;
  }
  F64 fw = F64(window->w), fh = F64(window->h);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, g_mandelbrot_f64_surface, 0, 0);
  cairo_rectangle(cr, 0, 0, fw, fh);
  cairo_fill(cr);
  cairo_font_set(cr, &g_font_courier_new);
  cairo_set_font_size(cr, 20);
  text_line(cr, "x: ", next_x, fh - 100);
  text_line(cr, "y: ", next_y, fh - 80);
  text_line(cr, "z: ", next_z, fh - 60);
  return true;
}

bool mandelbrot_f64_unload (Sequence *seq)
{
  (void) seq;
  if (g_mandelbrot_f64_surface)
    cairo_surface_destroy(g_mandelbrot_f64_surface);
  g_mandelbrot_f64_surface = nullptr;
  return true;
}

bool mandelbrot_f64_button (Sequence *seq, U8 button, S64 x, S64 y)
{
  Tag *state = &seq->tag;
  TYX_ASSERT(demo::map_is(state, g_state_keys, STATE_KEYS));
  if (! demo::map_is(state, g_state_keys, STATE_KEYS))
    return true;
  const Window *window = seq->window;
  F64 &next_x = demo::f64_at(state, NEXT_X);
  F64 &next_y = demo::f64_at(state, NEXT_Y);
  F64 &next_z = demo::f64_at(state, NEXT_Z);
  F64 half_w = F64(window->w) / 2, half_h = F64(window->h) / 2;
  switch (button) {
  case 1:
    // y counts from the bottom and row 0 of the image is the top.
    next_x = next_z * (F64(x) - half_w) + next_x;
    next_y = next_z * (half_h - F64(y)) + next_y;
    break;
  case 4:
    next_z = next_z * exp2(-0.5);
    break;
  case 5:
    next_z = next_z * exp2(0.5);
    break;
  default:
    break;
  }
  return true;
}
