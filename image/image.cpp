// Image records, loading a file by its first bytes, and the functions
// that programs bind, which hold an image in a cell.
#include <cstdlib>
#include <cstring>
#include <png.h>
#include "image/image_internal.h"

namespace {

// The path as a C string, or NULL when it holds a zero byte, which
// would name another file. Freed with free.
char * path_text (const Str *path)
{
  if (memchr(path->ptr, 0, path->size))
    return nullptr;
  // The size is widened to Uw before the 1 is added, so the sum cannot wrap in the narrower type
  // and leave no room for the terminator.
  char *text = static_cast<char *>(malloc(Uw(path->size) + 1));
  if (! text)
    return nullptr;
  memcpy(text, path->ptr, path->size);
  text[path->size] = 0;
  return text;
}

// The image held in a program's cell, or NULL after "<fn>: NULL
// image" once the cell was cleared.
Image * held (Image **cell, const char *fn)
{
  TYX_ASSERT(cell);
  // A NULL cell that gets past the assertion is reported just like a cleared one.
  if (cell && *cell)
    return *cell;
  image_report(fn, "NULL image");
  return nullptr;
}

} // namespace

// The type of the tag selects a check that sets number, negative or beyond. Only a value that
// passes is cast to Uw, and the result is compared with max once more. *dest is written only on
// success.
Uw * image_side_init_cast (Uw *dest, const Tag *src, Uw max,
                           const char *fn)
{
  TYX_ASSERT(dest && src && fn);
  // Checked on the value itself: the cast wraps integers and
  // saturates floats.
  bool number = true, negative = false, beyond = false;
  switch (src->type) {
  case TAG_S8:  negative = src->data.s8 < 0;  break;
  case TAG_S16: negative = src->data.s16 < 0; break;
  case TAG_S32: negative = src->data.s32 < 0; break;
  case TAG_S64: negative = src->data.s64 < 0; break;
  case TAG_SW:  negative = src->data.sw < 0;  break;
  // Fixed-size integers leave beyond false: 70000 as a U32 is cast unchanged and then refused by n
  // > max when max is 65535.
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
    break;
  case TAG_F32:
    negative = src->data.f32 < 0;
    // Comparing with max + 1 lets a fraction above max be cut: for max 65535, 65535.5 gives 65535
    // and 65536 is refused. The negated form also catches NaN, for which every ordered comparison
    // is false.
    beyond = ! (src->data.f32 < F32(max) + 1);
    break;
  case TAG_F64:
    negative = src->data.f64 < 0;
    beyond = ! (src->data.f64 < F64(max) + 1);
    break;
  case TAG_INTEGER:
    negative = integer_is_negative(&src->data.integer);
    // Compared before the cast: with a 64-bit Uw, 2^64 + 10 would wrap to 10 and pass the later
    // test.
    beyond = compare_integer_u64(&src->data.integer, max) > 0;
    break;
  case TAG_RATIO:
    negative = ratio_is_negative(&src->data.ratio);
    beyond = ! (ratio_to_f64(&src->data.ratio) < F64(max) + 1);
    break;
  default:
    number = false;
  }
  const Sym *type = &g_sym_Uw;
  Uw n = 0;
  const char *what = nullptr;
  // The order matters: a negative value is reported as invalid and never reaches the cast.
  if (! number || negative)
    what = ": invalid size: ";
  else if (beyond || ! uw_init_cast(&n, &type, src) || n > max)
    what = ": size too large: ";
  if (what) {
    err_write_1(fn);
    err_write_1(what);
    err_inspect_tag(src);
    err_puts("");
    return nullptr;
  }
  *dest = n;
  return dest;
}

Image * image_init (Image *image)
{
  // A zeroed record has no pixel block, so image_clean on it does nothing.
  TYX_ASSERT(image);
  *image = Image{};
  return image;
}

Image * image_init_alloc (Image *image, Uw w, Uw h, U8 components,
                          U8 pixel_size)
{
  TYX_ASSERT(image);
  if (components < 1 || components > 4) {
    err_write_1("image_init_alloc: invalid components: ");
    err_inspect_u8_decimal(components);
    err_puts("");
    return nullptr;
  }
  // With 3 components, for example, only 3 (8-bit samples) and 6 (16-bit samples) pass.
  if (pixel_size != components && pixel_size != 2 * components) {
    err_write_1("image_init_alloc: invalid pixel size: ");
    err_inspect_u8_decimal(pixel_size);
    err_puts("");
    return nullptr;
  }
  Uw bytes;
  if (! image_size(w, h, pixel_size, &bytes)) {
    err_write_1("image_init_alloc: image too large: ");
    err_inspect_uw_decimal(w);
    err_write_1(" x ");
    err_inspect_uw_decimal(h);
    err_puts("");
    return nullptr;
  }
  // A block the record already owns is not freed here, so such a record must be cleaned first.
  U8 *data = static_cast<U8 *>(alloc(bytes));
  if (! data)
    return nullptr;
  *image = {w, h, components, pixel_size, data};
  return image;
}

Image * image_new_alloc (Uw w, Uw h, U8 components, U8 pixel_size)
{
  Image *image = static_cast<Image *>(alloc(sizeof(Image)));
  if (! image)
    return nullptr;
  if (! image_init_alloc(image, w, h, components, pixel_size)) {
    // The failed call left no pixels in the record, so only the record itself is released.
    free(image);
    return nullptr;
  }
  return image;
}

void image_clean (Image *image)
{
  TYX_ASSERT(image);
  if (image && image->data) {
    free(image->data);
    // Clearing the pointer makes a second image_clean harmless; the sizes stay as they were.
    image->data = nullptr;
  }
}

void image_delete (Image *image)
{
  if (! image)
    return;
  image_clean(image);
  free(image);
}

// Requires 16-bit samples in src, which is not checked. Index 2 * i picks the high byte of sample
// i, so the bytes 0x12 0x34 become 0x12.
Image * image_init_narrow (Image *dest, const Image *src)
{
  Image tmp;
  if (! image_init_alloc(&tmp, src->w, src->h, src->components,
                         src->components))
    return nullptr;
  Uw samples = src->w * src->h * src->components;
  for (Uw i = 0; i < samples; i++)
    tmp.data[i] = src->data[2 * i];
  *dest = tmp;
  return dest;
}

Image * image_init_file (Image *image, const Str *path)
{
  TYX_ASSERT(image && path);
  static constexpr const char *fn = "image_init_file";
  char *text = path_text(path);
  FILE *fp = text ? fopen(text, "rb") : nullptr;
  // text may be NULL here, which free accepts; a path that could not be converted is then reported
  // as a failed fopen.
  free(text);
  if (! fp) {
    image_report_path(fn, "fopen", path);
    return nullptr;
  }
  U8 head[8];
  Image *result = nullptr;
  // A file shorter than eight bytes is refused here, before its format is looked at.
  if (fread(head, 1, sizeof(head), fp) != sizeof(head))
    image_report_path(fn, "fread", path);
  else if (fseek(fp, 0, SEEK_SET))
    image_report_path(fn, "fseek", path);
  else if (! png_sig_cmp(head, 0, sizeof(head)))
    result = image_init_png(image, path, fp);
  else if (head[0] == 0xFF && head[1] == 0xD8)
    result = image_init_jpeg(image, path, fp);
  else
    image_report(fn, "unsupported file format");
  // Reached on every branch, because the decoders leave the file open.
  fclose(fp);
  return result;
}

Image ** tyx_image_new_resize_to_fill_file (Image **dest, const Tag *w,
                                            const Tag *h, const Str *path)
{
  TYX_ASSERT(dest && w && h && path);
  static constexpr const char *fn = "tyx_image_new_resize_to_fill_file";
  Uw width, height;
  // Both sides are checked before the file is opened, so a bad size costs no decoding.
  if (! image_side_init_cast(&width, w, IMAGE_SIDE_MAX, fn) ||
      ! image_side_init_cast(&height, h, IMAGE_SIDE_MAX, fn))
    return nullptr;
  Image loaded;
  if (! image_init_file(image_init(&loaded), path))
    return nullptr;
  Image *image = image_new_alloc(width, height, loaded.components,
                                 loaded.pixel_size);
  // If resizing fails, the new image is deleted; the loaded one is cleaned on either outcome, and
  // *dest is set only at the end.
  if (image && ! image_resize_to_fill(&loaded, image)) {
    image_delete(image);
    image = nullptr;
  }
  image_clean(&loaded);
  if (! image)
    return nullptr;
  *dest = image;
  return dest;
}

Image ** tyx_image_to_png_file (Image **image, const Str *path)
{
  const Image *i = held(image, "tyx_image_to_png_file");
  if (! i || ! image_to_png_file(i, path))
    return nullptr;
  return image;
}

Str * tyx_image_to_png_str (Image **image, Str *dest)
{
  const Image *i = held(image, "tyx_image_to_png_str");
  if (! i)
    return nullptr;
  return image_to_png_str(i, dest);
}

void tyx_image_delete (Image **image)
{
  TYX_ASSERT(image);
  if (! image)
    return;
  // image_delete accepts NULL, so deleting through an already cleared cell is harmless.
  image_delete(*image);
  *image = nullptr;
}
