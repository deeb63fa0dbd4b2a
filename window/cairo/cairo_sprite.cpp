// Sprite sheets: a PNG cut once, at load, into one image surface per
// frame, so that drawing a frame is a single fill.
#include <cassert>
#include <cstdlib>
#include <cstring>
#include "window/cairo/cairo_sprite.h"

namespace {

void report (const char *what, const char *value)
{
  err_write_1("cairo_sprite_init: ");
  err_write_1(what);
  err_puts(value);
}

// Frames 0 to count - 1 and the table.
void free_frames (cairo_surface_t **surface, U64 count)
{
  // cairo_sprite_init passes the full count even when a cut failed midway, so entries not reached
  // must read as null to be skipped.
  for (U64 i = 0; i < count; i++) {
    if (! surface[i])
      continue;
    // The surface was made over this buffer and does not free it, so the pointer is fetched while
    // the surface exists and freed after it.
    unsigned char *data = cairo_image_surface_get_data(surface[i]);
    cairo_surface_destroy(surface[i]);
    free(data);
  }
  free(surface);
}

// Frame j at row i, column k of the sheet, copied into a surface of
// its own; NULL with a message when it cannot be made.
cairo_surface_t * cut (const CairoSprite *s, const unsigned char *sheet,
                       int sheet_stride, U64 i, U64 k)
{
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32,
                                             int(s->frame_w));
  unsigned char *data = static_cast<unsigned char *>(
    alloc(Uw(stride) * s->frame_h));
  if (! data)
    return nullptr;
  // Copies one pixel row at a time, four bytes a pixel, because the sheet's rows can be longer
  // than the frame's. On a 384 by 80 sheet of 4 by 1 frames, row 5 of the frame at k = 2 starts at
  // 5 * sheet_stride + 768.
  for (U64 l = 0; l < s->frame_h; l++)
    memcpy(data + Uw(stride) * l,
           sheet + Uw(sheet_stride) * (i * s->frame_h + l) +
           4 * k * s->frame_w,
           4 * s->frame_w);
  cairo_surface_t *frame = cairo_image_surface_create_for_data(
    data, CAIRO_FORMAT_ARGB32, int(s->frame_w), int(s->frame_h), stride);
  // Cairo reports failure through an error surface, not null, and destroying it leaves data to be
  // freed here.
  if (cairo_surface_status(frame) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(frame);
    free(data);
    return nullptr;
  }
  return frame;
}

} // namespace

CairoSprite * cairo_sprite_init (CairoSprite *sprite, const char *path,
                                 U64 dim_x, U64 dim_y, U64 frame_count)
{
  assert(sprite);
  assert(dim_x >= 1);
  assert(dim_y >= 1);
  // Repeats the asserts for builds that drop them, since both values divide below.
  if (! dim_x || ! dim_y) {
    report("dim_x and dim_y must be at least 1: ", path);
    return nullptr;
  }
  CairoSprite tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! str_init_copy_1(&tmp.path, path))
    return nullptr;
  if (! file_search(&tmp.path, &g_sym_r, &tmp.real_path)) {
    report("file not found: ", path);
    str_clean(&tmp.path);
    return nullptr;
  }
  cairo_surface_t *image =
    cairo_image_surface_create_from_png(tmp.real_path.ptr);
  if (! image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    report("error loading image: ", tmp.real_path.ptr);
    cairo_surface_destroy(image);
    str_clean(&tmp.real_path);
    str_clean(&tmp.path);
    return nullptr;
  }
  // Pending drawing must be finished before the pixels are read directly.
  cairo_surface_flush(image);
  tmp.total_w = U64(cairo_image_surface_get_width(image));
  tmp.total_h = U64(cairo_image_surface_get_height(image));
  tmp.dim_x = dim_x;
  tmp.dim_y = dim_y;
  // Integer division drops leftover pixels: a width of 100 over 3 columns gives 33, and the last
  // pixel column is not copied.
  tmp.frame_w = tmp.total_w / dim_x;
  tmp.frame_h = tmp.total_h / dim_y;
  // More frames than the grid holds would leave table entries without a
  // surface: the count is cut to the grid.
  U64 grid = dim_x * dim_y;
  // On a 4 by 1 grid, 0 and 9 both give 4, while 3 stays 3.
  tmp.frame_count = (frame_count && frame_count < grid) ? frame_count : grid;
  bool ok = tmp.frame_w && tmp.frame_h;
  if (! ok)
    report("sheet smaller than its grid: ", tmp.real_path.ptr);
  else if (! (tmp.surface = static_cast<cairo_surface_t **>(
                alloc(tmp.frame_count * sizeof(cairo_surface_t *))))) {
    err_puts("cairo_sprite_init: sprite->surface: failed to allocate"
             " memory");
    ok = false;
  }
  const unsigned char *sheet = cairo_image_surface_get_data(image);
  int sheet_stride = cairo_image_surface_get_stride(image);
  // With dim_x = 4, frame 6 comes from row 1, column 2.
  for (U64 j = 0; ok && j < tmp.frame_count; j++)
    if (! (tmp.surface[j] = cut(&tmp, sheet, sheet_stride, j / dim_x,
                                j % dim_x))) {
      report("cannot make frame: ", tmp.real_path.ptr);
      ok = false;
    }
  // The frames hold copies, so the sheet goes on success and failure alike.
  cairo_surface_destroy(image);
  if (! ok) {
    if (tmp.surface)
      free_frames(tmp.surface, tmp.frame_count);
    str_clean(&tmp.real_path);
    str_clean(&tmp.path);
    return nullptr;
  }
  *sprite = tmp;
  return sprite;
}

void cairo_sprite_blit (const CairoSprite *sprite, U64 frame, cairo_t *cr,
                        U64 x, U64 y)
{
  assert(sprite);
  assert(cr);
  if (! sprite->surface || ! sprite->frame_count)
    return;
  // The modulo lets a running counter serve as frame: 6 with 4 frames shows frame 2.
  cairo_set_source_surface(cr, sprite->surface[frame % sprite->frame_count],
                           0, 0);
  cairo_rectangle(cr, F64(x), F64(y), F64(sprite->frame_w),
                  F64(sprite->frame_h));
  cairo_fill(cr);
  // Replacing the source also drops its hold on the frame's surface, whose buffer free_frames
  // releases by hand.
  cairo_set_source_rgb(cr, 0, 0, 0);
}

void cairo_sprite_clean (CairoSprite *sprite)
{
  assert(sprite);
  if (sprite->surface)
    free_frames(sprite->surface, sprite->frame_count);
  // Null and 0 make a later blit or clean do nothing.
  sprite->surface = nullptr;
  sprite->frame_count = 0;
}
