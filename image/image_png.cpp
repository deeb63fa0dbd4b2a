// PNG decoding and encoding through libpng. libpng reports errors by
// long-jumping to the setjmp of the function that made its structures:
// those functions hold only plain records, which the error path frees.
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include "image/image_internal.h"

namespace {

// What a decode holds, for the error path to release.
struct PngRead {
  const Str *path;
  png_structp png;
  png_infop info;
  png_bytep *rows;
  Image image;
};

// libpng's errors go to the error Buf with the file's name, then back
// to the decoder's setjmp.
void read_error (png_structp png, png_const_charp message)
{
  const PngRead *r = static_cast<const PngRead *>(png_get_error_ptr(png));
  image_report_path("image_init_png", message, r->path);
  png_longjmp(png, 1);
}

// Warnings (a chunk libpng skips, a colour profile it does not trust)
// leave the pixels as they are.
void ignore_warning (png_structp, png_const_charp)
{
}

void read_clean (PngRead *r)
{
  png_destroy_read_struct(&r->png, &r->info, nullptr);
  free(r->rows);
  image_clean(&r->image);
}

// Reads the header and the pixels into r->image; false after a message
// for a colour type it does not take. libpng errors jump out.
bool read_image (PngRead *r, FILE *fp)
{
  png_init_io(r->png, fp);
  png_set_sig_bytes(r->png, 8);
  png_read_info(r->png, r->info);
  png_uint_32 w, h;
  int depth, color_type;
  png_get_IHDR(r->png, r->info, &w, &h, &depth, &color_type, nullptr,
               nullptr, nullptr);
  U8 components;
  switch (color_type) {
  case PNG_COLOR_TYPE_GRAY:       components = 1; break;
  case PNG_COLOR_TYPE_GRAY_ALPHA: components = 2; break;
  case PNG_COLOR_TYPE_RGB:        components = 3; break;
  case PNG_COLOR_TYPE_RGB_ALPHA:  components = 4; break;
  default:
    err_write_1("image_init_png: unknown PNG color type ");
    err_inspect_s32_decimal(color_type);
    err_write_1(": ");
    err_inspect_str(r->path);
    err_puts("");
    return false;
  }
  U8 pixel_size = static_cast<U8>(depth / 8 * components);
  if (! pixel_size)
    png_error(r->png, "unknown png pixel size");
  Uw bytes;
  if (! image_size(w, h, pixel_size, &bytes))
    png_error(r->png, "image_data buffer would be too large");
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  Uw stride = Uw(w) * pixel_size;
  if (png_get_rowbytes(r->png, r->info) != stride)
    png_error(r->png, "unexpected row size");
  if (! image_init_alloc(&r->image, w, h, components, pixel_size)) {
    image_report_path("image_init_png", "image_init_alloc failed", r->path);
    return false;
  }
  r->rows = static_cast<png_bytep *>(alloc(Uw(h) * sizeof(png_bytep)));
  if (! r->rows) {
    image_report_path("image_init_png", "image_init_alloc failed", r->path);
    return false;
  }
  for (Uw i = 0; i < h; i++)
    r->rows[i] = r->image.data + i * stride;
  png_read_image(r->png, r->rows);
  png_read_end(r->png, nullptr);
  return true;
}

// What an encode holds, for the error path to release.
struct PngWrite {
  const char *fn;
  png_structp png;
  png_infop info;
  U8 *row;
};

void write_error (png_structp png, png_const_charp message)
{
  const PngWrite *w = static_cast<const PngWrite *>(png_get_error_ptr(png));
  err_write_1(w->fn);
  err_write_1(": png error: ");
  err_puts(message);
  png_longjmp(png, 1);
}

void write_flush (png_structp)
{
}

void write_rows (PngWrite *w, const Image *image)
{
  static constexpr int color_types[] = {
    PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
    PNG_COLOR_TYPE_RGB_ALPHA,
  };
  png_set_IHDR(w->png, w->info, static_cast<png_uint_32>(image->w),
               static_cast<png_uint_32>(image->h), 8,
               color_types[image->components - 1], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w->png, w->info);
  Uw stride = image->w * image->pixel_size;
  Uw samples = image->w * image->components;
  for (Uw i = 0; i < image->h; i++) {
    const U8 *row = image->data + i * stride;
    if (w->row) {
      // The PNG is 8-bit: 16-bit samples keep their high byte.
      for (Uw j = 0; j < samples; j++)
        w->row[j] = row[2 * j];
      row = w->row;
    }
    png_write_row(w->png, row);
  }
  png_write_end(w->png, nullptr);
}

// Encodes the image as an 8-bit PNG to the file, or to the Buf through
// image_png_write_callback.
bool write_png (const Image *image, const char *fn, FILE *fp, Buf *buf)
{
  PngWrite w = {fn, nullptr, nullptr, nullptr};
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, write_error,
                                  ignore_warning);
  if (! w.png) {
    image_report(fn, "png_create_write_struct");
    return false;
  }
  w.info = png_create_info_struct(w.png);
  if (! w.info) {
    png_destroy_write_struct(&w.png, nullptr);
    image_report(fn, "png_create_info_struct");
    return false;
  }
  if (image_is_16(image)) {
    w.row = static_cast<U8 *>(alloc(image->w * image->components));
    if (! w.row) {
      png_destroy_write_struct(&w.png, &w.info);
      image_report(fn, "alloc");
      return false;
    }
  }
  bool ok = false;
  if (! setjmp(png_jmpbuf(w.png))) {
    if (fp)
      png_init_io(w.png, fp);
    else
      png_set_write_fn(w.png, buf, image_png_write_callback, write_flush);
    write_rows(&w, image);
    ok = true;
  }
  png_destroy_write_struct(&w.png, &w.info);
  free(w.row);
  return ok;
}

// Refuses what cannot be encoded, with the message of fn.
bool encodable (const Image *image, const char *fn)
{
  if (! image->w || ! image->h || ! image->components ||
      ! image->pixel_size || ! image->data) {
    image_report(fn, "invalid argument");
    return false;
  }
  if (image->components > 4) {
    image_report(fn, "invalid components");
    return false;
  }
  if (image->pixel_size != image->components && ! image_is_16(image)) {
    image_report(fn, "invalid pixel size");
    return false;
  }
  if (image->w > PNG_UINT_31_MAX || image->h > PNG_UINT_31_MAX) {
    image_report(fn, "invalid argument");
    return false;
  }
  return true;
}

} // namespace

Image * image_init_png (Image *image, const Str *path, FILE *fp)
{
  TYX_ASSERT(image && path && fp);
  static constexpr const char *fn = "image_init_png";
  U8 sig[8];
  if (fread(sig, 1, sizeof(sig), fp) != sizeof(sig)) {
    image_report_path(fn, "fread", path);
    return nullptr;
  }
  if (png_sig_cmp(sig, 0, sizeof(sig))) {
    image_report_path(fn, "not a png", path);
    return nullptr;
  }
  PngRead r = {};
  r.path = path;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, read_error,
                                 ignore_warning);
  if (! r.png) {
    image_report_path(fn, "png_create_read_struct", path);
    return nullptr;
  }
  r.info = png_create_info_struct(r.png);
  if (! r.info) {
    png_destroy_read_struct(&r.png, nullptr, nullptr);
    image_report_path(fn, "png_create_info_struct", path);
    return nullptr;
  }
  if (setjmp(png_jmpbuf(r.png)) || ! read_image(&r, fp)) {
    read_clean(&r);
    return nullptr;
  }
  *image = r.image;
  r.image.data = nullptr;
  read_clean(&r);
  return image;
}

const Image * image_to_png_file (const Image *image, const Str *path)
{
  TYX_ASSERT(image && path);
  static constexpr const char *fn = "image_to_png_file";
  if (! image || ! path) {
    image_report(fn, "invalid argument");
    return nullptr;
  }
  if (! encodable(image, fn))
    return nullptr;
  FILE *fp = nullptr;
  if (path->size && ! memchr(path->ptr, 0, path->size)) {
    char *text = static_cast<char *>(malloc(Uw(path->size) + 1));
    if (text) {
      memcpy(text, path->ptr, path->size);
      text[path->size] = 0;
      fp = fopen(text, "wb");
      free(text);
    }
  }
  if (! fp) {
    err_write_1("image_to_png_file: fopen: ");
    err_write_str(path);
    err_puts("");
    return nullptr;
  }
  bool ok = write_png(image, fn, fp, nullptr);
  if (fclose(fp) && ok) {
    err_write_1("image_to_png_file: fclose: ");
    err_write_str(path);
    err_puts("");
    ok = false;
  }
  return ok ? image : nullptr;
}

Str * image_to_png_str (const Image *image, Str *dest)
{
  TYX_ASSERT(image && dest);
  static constexpr const char *fn = "image_to_png_str";
  if (! image || ! dest) {
    image_report(fn, "invalid argument");
    return nullptr;
  }
  if (! encodable(image, fn))
    return nullptr;
  // Room for the raw pixels, which most images compress below; the
  // block grows when the PNG turns out larger.
  Buf buf;
  if (! buf_init_alloc(&buf, image->w * image->h * image->pixel_size)) {
    image_report(fn, "buf_init_alloc");
    return nullptr;
  }
  Str png;
  bool ok = write_png(image, fn, nullptr, &buf);
  if (ok && buf_read_to_str(&buf, &png) < 0) {
    image_report(fn, "buf_read_to_str");
    ok = false;
  }
  buf_clean(&buf);
  if (! ok)
    return nullptr;
  *dest = png;
  return dest;
}

void image_png_write_callback (png_structp png, png_bytep bytes,
                               size_t size)
{
  Buf *buf = static_cast<Buf *>(png_get_io_ptr(png));
  if (size > buf->size - buf->wpos) {
    // A Buf over borrowed bytes cannot grow: the PNG would come back
    // cut, so the encoding fails instead.
    if (! buf->free)
      png_error(png, "output buffer is full");
    Uw need = buf->wpos + size;
    Uw grown = buf->size > need / 2 ? 2 * buf->size : need;
    if (need < size || grown > Uw(PTRDIFF_MAX) - 1)
      png_error(png, "output too large");
    // The Buf's blocks keep one spare byte past their size.
    U8 *block = static_cast<U8 *>(realloc(buf->ptr, grown + 1));
    if (! block)
      png_error(png, "out of memory");
    buf->ptr = block;
    buf->size = grown;
  }
  memcpy(buf->ptr + buf->wpos, bytes, size);
  buf->wpos += size;
}
