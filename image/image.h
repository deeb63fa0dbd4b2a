/* tyx_image: raster images in memory, loaded from PNG and JPEG files,
 * resized to fill a size with a centred crop, and written as PNG.
 *
 * Ownership: an Image record is the caller's (on the stack, or from
 * image_new_alloc); the pixel bytes it points to belong to it and
 * image_clean frees them (image_delete frees the record too). A
 * function that fails writes why to the error Buf, returns NULL and
 * leaves the record it was to fill as it was. Programs hold an image
 * through a cell (Image **): tyx_image_delete clears the cell, and the
 * tyx_image_ operations refuse a cleared cell. */
#ifndef TYX_IMAGE_H
#define TYX_IMAGE_H

#include <stddef.h>
#include <stdio.h>
#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

/* Packed rows of w x pixel_size bytes, top row first. Samples are 8 or
 * 16 bits (pixel_size is components or twice that); 16-bit samples
 * are kept as PNG stores them, high byte first. components: 1 grey,
 * 2 grey and alpha, 3 RGB, 4 RGBA (for a JPEG, 4 is its CMYK). */
typedef struct image {
  Uw w;
  Uw h;
  U8 components;
  U8 pixel_size;
  U8 *data;
} Image;

/* Largest side and largest pixel block an image may have: a size
 * beyond them (read from a file or asked for by a program) is refused
 * before anything is allocated. */
#define IMAGE_SIDE_MAX  65535
#define IMAGE_BYTES_MAX ((Uw) 1 << 30)

/* A side given by a program: any number from 0 to max (a fraction is
 * cut); anything else is refused with "<fn>: invalid size: <value>"
 * or "<fn>: size too large: <value>". */
TYX_API Uw * image_side_init_cast (Uw *dest, const Tag *src, Uw max,
                                   const char *fn);

TYX_API Image * image_init (Image *image);
/* Zero-filled pixels of w x h x pixel_size bytes. */
TYX_API Image * image_init_alloc (Image *image, Uw w, Uw h, U8 components,
                                  U8 pixel_size);
TYX_API Image * image_new_alloc (Uw w, Uw h, U8 components, U8 pixel_size);
TYX_API void    image_clean (Image *image);
TYX_API void    image_delete (Image *image);

/* A PNG (grey, grey and alpha, RGB, RGBA; 8 or 16 bits) or a
 * baseline or progressive JPEG. Palette and sub-8-bit PNGs, and files
 * that do not decode whole, are refused. */
TYX_API Image * image_init_file (Image *image, const Str *path);
/* The same from a file open at its start; the path names it in
 * messages. The file stays open. */
TYX_API Image * image_init_png (Image *image, const Str *path, FILE *fp);
TYX_API Image * image_init_jpeg (Image *image, const Str *path, FILE *fp);

/* Fills dest (allocated, its size, components and pixel size set)
 * from src scaled to cover it, keeping src's aspect ratio, and cut to
 * dest's size around the centre. Resampling is done at 8 bits: 16-bit
 * samples are narrowed first and widened again into a 16-bit dest. */
TYX_API Image * image_resize_to_fill (const Image *src, Image *dest);
/* Resamples all of src into all of dest: 8-bit samples, same
 * components. Returns src. */
TYX_API const Image * image_avir_resize_8 (const Image *src, Image *dest);

/* An 8-bit PNG of the image (16-bit samples are narrowed to their high
 * byte), to a file or into a new string owned by dest. */
TYX_API const Image * image_to_png_file (const Image *image,
                                         const Str *path);
TYX_API Str * image_to_png_str (const Image *image, Str *dest);
/* libpng's output callback for image_to_png_str: appends to the Buf
 * set as the writer's output, growing its block when it owns it, and
 * raises a libpng error when the bytes cannot be kept. */
struct png_struct_def;
TYX_API void image_png_write_callback (struct png_struct_def *png,
                                       unsigned char *bytes, size_t size);

/* For programs. The width and height are any numbers from 1 to
 * IMAGE_SIDE_MAX. The new image has the loaded file's components and
 * pixel size. */
TYX_API Image ** tyx_image_new_resize_to_fill_file (Image **dest,
                                                    const Tag *w,
                                                    const Tag *h,
                                                    const Str *path);
TYX_API Image ** tyx_image_to_png_file (Image **image, const Str *path);
TYX_API Str *    tyx_image_to_png_str (Image **image, Str *dest);
TYX_API void     tyx_image_delete (Image **image);

TYX_EXTERN_C_END

#endif
