// Resizing: resampling one image into another with stb_image_resize,
// and resize to fill, which scales to cover a size and keeps the
// centre.
#include <climits>
#include <cstring>
#include <stb_image_resize.h>
#include "image/image_internal.h"

namespace {

// The scaled size that covers dest with src's aspect ratio, and where
// dest's crop starts in it.
struct Cover {
  Uw w, h, x, y;
  bool same_ratio;
};

Cover cover (const Image *src, const Image *dest)
{
  F32 src_ratio = F32(src->w) / F32(src->h);
  F32 dest_ratio = F32(dest->w) / F32(dest->h);
  Cover c = {dest->w, dest->h, 0, 0, src_ratio == dest_ratio};
  if (src_ratio < dest_ratio)       // taller: full width, rows cut
    c.h = Uw(F32(dest->w) / src_ratio);
  else if (src_ratio > dest_ratio)  // wider: full height, columns cut
    c.w = Uw(F32(dest->h) * src_ratio);
  TYX_ASSERT(c.w >= dest->w && c.h >= dest->h);
  // Rounding must never leave the crop reaching outside the scaled
  // image.
  if (c.w < dest->w)
    c.w = dest->w;
  if (c.h < dest->h)
    c.h = dest->h;
  c.x = (c.w - dest->w) / 2;
  c.y = (c.h - dest->h) / 2;
  return c;
}

// Copies dest's crop out of the 8-bit scaled image, widening each
// sample to 16 bits when dest has them.
void copy_crop (const Image *scaled, const Cover &c, Image *dest)
{
  Uw samples = dest->w * dest->components;
  for (Uw r = 0; r < dest->h; r++) {
    const U8 *from = scaled->data +
      ((r + c.y) * scaled->w + c.x) * scaled->components;
    U8 *to = dest->data + r * dest->w * dest->pixel_size;
    if (! image_is_16(dest)) {
      memcpy(to, from, samples);
      continue;
    }
    for (Uw i = 0; i < samples; i++)
      to[2 * i] = to[2 * i + 1] = from[i];
  }
}

} // namespace

const Image * image_avir_resize_8 (const Image *src, Image *dest)
{
  TYX_ASSERT(src && dest && src->data && dest->data);
  static constexpr const char *fn = "image_avir_resize_8";
  if (src->components != dest->components) {
    image_report(fn, "invalid components");
    return nullptr;
  }
  if (src->pixel_size != src->components ||
      dest->pixel_size != dest->components) {
    image_report(fn, "invalid pixel size");
    return nullptr;
  }
  if (! src->data || ! dest->data || ! src->w || ! src->h || ! dest->w ||
      ! dest->h || src->w > INT_MAX || src->h > INT_MAX ||
      dest->w > INT_MAX || dest->h > INT_MAX) {
    image_report(fn, "invalid dimensions");
    return nullptr;
  }
  if (! stbir_resize_uint8(src->data, int(src->w), int(src->h), 0,
                           dest->data, int(dest->w), int(dest->h), 0,
                           src->components)) {
    image_report(fn, "stbir_resize_uint8");
    return nullptr;
  }
  return src;
}

Image * image_resize_to_fill (const Image *src, Image *dest)
{
  TYX_ASSERT(src && dest && src->data && dest->data);
  static constexpr const char *fn = "image_resize_to_fill";
  if (! src->w || ! src->h || ! dest->w || ! dest->h || ! src->data ||
      ! dest->data) {
    image_report(fn, "invalid dimensions");
    return nullptr;
  }
  if (src->components != dest->components) {
    image_report(fn, "invalid components");
    return nullptr;
  }
  if (src->pixel_size != dest->pixel_size) {
    image_report(fn, "invalid pixel size");
    return nullptr;
  }
  Cover c = cover(src, dest);
  const char *failed = c.same_ratio ? "1:1 image_avir_resize_8" :
    "image_avir_resize_8 failed";
  bool wide = image_is_16(src);
  if (! wide && c.w == dest->w && c.h == dest->h) {
    if (! image_avir_resize_8(src, dest)) {
      image_report(fn, failed);
      return nullptr;
    }
    return dest;
  }
  // The resampler takes 8-bit samples: 16-bit ones are narrowed first.
  Image narrow = {};
  if (wide && ! image_init_narrow(&narrow, src)) {
    image_report(fn, "image_init_alloc failed");
    return nullptr;
  }
  const Image *from = wide ? &narrow : src;
  Image scaled;
  if (! image_init_alloc(&scaled, c.w, c.h, src->components,
                         src->components)) {
    image_clean(&narrow);
    image_report(fn, "image_init_alloc failed");
    return nullptr;
  }
  bool ok = image_avir_resize_8(from, &scaled);
  image_clean(&narrow);
  if (ok)
    copy_crop(&scaled, c, dest);
  else
    image_report(fn, failed);
  image_clean(&scaled);
  return ok ? dest : nullptr;
}
