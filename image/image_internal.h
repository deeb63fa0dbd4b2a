/* tyx: what the files of the image library share. Internal C++
 * header. */
#ifndef TYX_IMAGE_INTERNAL_H
#define TYX_IMAGE_INTERNAL_H

#include "image/image.h"

/* "<fn>: <what>" as a line. */
inline void image_report (const char *fn, const char *what)
{
  err_write_1(fn);
  err_write_1(": ");
  err_puts(what);
}

/* "<fn>: <what>: " and the path as a string of the language, as a
 * line. */
inline void image_report_path (const char *fn, const char *what,
                               const Str *path)
{
  err_write_1(fn);
  err_write_1(": ");
  err_write_1(what);
  err_write_1(": ");
  err_inspect_str(path);
  err_puts("");
}

/* The byte count of w x h pixels of pixel_size bytes, when both sides
 * and the count are within the bounds of image.h. */
inline bool image_size (Uw w, Uw h, Uw pixel_size, Uw *bytes)
{
  if (w > IMAGE_SIDE_MAX || h > IMAGE_SIDE_MAX || pixel_size > 8)
    return false;
  Uw n = w * h * pixel_size;  // below 2^35: no overflow
  if (n > IMAGE_BYTES_MAX)
    return false;
  *bytes = n;
  return true;
}

/* Whether the samples are 16 bits. */
inline bool image_is_16 (const Image *image)
{
  return image->pixel_size == 2 * image->components;
}

/* dest receives an 8-bit copy of a 16-bit image (the high byte of each
 * sample); NULL when it cannot be allocated. */
Image * image_init_narrow (Image *dest, const Image *src);

#endif
