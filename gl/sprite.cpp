// Sprite sheets: a PNG or JPEG decoded whole, cut into frames and
// uploaded one texture per frame. The decoders report through the
// runtime's error output and long-jump back to a function that holds
// only plain records, so a damaged file is refused and the process
// goes on.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <jpeglib.h>
#include <jerror.h>
#include "gl/gl_call.h"
#include "gl/gl_error.h"
#include "gl/sprite.h"

namespace {

// A decoded image, top row first, rows packed.
struct Pixels {
  // Allocated with malloc by a decoder and freed by finish once the frames are uploaded. A decoder
  // that fails leaves it null.
  U8 *data;
  Uw w;
  Uw h;
  Uw bpp;           // bytes per pixel
  GLenum format;
  GLint internal_format;
  GLenum type;
};

// The caller supplies the punctuation. The loaders pass a prefix that already ends in a colon and
// a space, with an empty what.
void report (const char *fn, const char *what, const char *path)
{
  err_write_1(fn);
  err_write_1(what);
  err_puts(path);
}

// "<fn>: " the found path in literal form, then what, then the error.
bool gl_failed (const char *fn, const Str *real_path, const char *what)
{
  // glGetError also clears the error it returns, so this must run straight after the call being
  // checked; otherwise an older error is blamed on the wrong step.
  GLenum error = glGetError();
  if (error == GL_NO_ERROR)
    return false;
  err_write_1(fn);
  err_write_1(": ");
  err_inspect_str(real_path);
  err_write_1(what);
  err_puts(gl_error_string(error));
  return true;
}

// The path copied and found on the search path; false after the
// message (the strings released).
bool find (GLSprite *tmp, const char *fn, const char *path)
{
  if (! str_init_copy_1(&tmp->path, path))
    return false;
  // On success tmp owns both strings. On failure the path is cleaned here, so the caller must not
  // pass the record to release.
  if (! file_search(&tmp->path, &g_sym_r, &tmp->real_path)) {
    report(fn, ": file not found: ", path);
    str_clean(&tmp->path);
    return false;
  }
  return true;
}

// Works on a partly built record, provided find has succeeded and both strings are set. The
// texture table is null until upload_frames allocates it, and glDeleteTextures ignores names that
// are still 0.
void release (GLSprite *tmp)
{
  if (tmp->texture) {
    GL_CALL(glDeleteTextures(GLsizei(tmp->frame_count), tmp->texture));
    free(tmp->texture);
  }
  str_clean(&tmp->real_path);
  str_clean(&tmp->path);
}

// The frames of the image as textures into tmp; false after the
// message (what tmp holds then is released by the caller).
bool upload_frames (GLSprite *tmp, const Pixels &img, const char *fn,
                    F32 point_per_pixel)
{
  tmp->total_w = img.w;
  tmp->total_h = img.h;
  // Whole-number division: a sheet 100 pixels wide cut into 3 columns gives frames of 33, and the
  // last pixel column is not used.
  tmp->pix_w = tmp->total_w / tmp->dim_x;
  tmp->pix_h = tmp->total_h / tmp->dim_y;
  // Zeroed memory matters here: if glGenTextures fails, release still passes this table to
  // glDeleteTextures, which skips zeros.
  if (! (tmp->texture = static_cast<U32 *>(
           calloc(tmp->frame_count ? tmp->frame_count : 1, sizeof(U32))))) {
    err_write_1(fn);
    err_puts(": tmp.texture: failed to allocate memory");
    return false;
  }
  glGenTextures(GLsizei(tmp->frame_count), tmp->texture);
  if (gl_failed(fn, &tmp->real_path, ": glGenTextures: "))
    return false;
  // Bytes in one line of one frame, not of the whole sheet; the sheet's own line length is img.w *
  // img.bpp.
  Uw row = tmp->pix_w * img.bpp;
  U8 *frame = static_cast<U8 *>(alloc(row * tmp->pix_h));
  if (! frame) {
    report(fn, ": failed to allocate memory: ", tmp->real_path.ptr);
    return false;
  }
  // The caller's unpack alignment is saved here and put back after the loop. 4 is the OpenGL
  // default, kept if the query writes nothing.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Rows are packed tightly, whatever their length.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GL_CALL(glActiveTexture(GL_TEXTURE0));
  // A break leaves only the inner loop, so the outer condition tests ok too. Failures then still
  // pass through the restore and the free below.
  bool ok = true;
  U64 i = 0;
  // Walks the grid row by row, with i as the running frame number. A 4 by 2 grid with frame_count
  // 6 stops after the second frame of the second row.
  for (U64 fy = 0; ok && fy < tmp->dim_y; fy++)
    for (U64 fx = 0; ok && fx < tmp->dim_x && i < tmp->frame_count; fx++) {
      for (U64 l = 0; l < tmp->pix_h; l++)
        memcpy(frame + (tmp->pix_h - 1 - l) * row,
               img.data + (fy * tmp->pix_h + l) * img.w * img.bpp +
               fx * row, row);
      glBindTexture(GL_TEXTURE_2D, tmp->texture[i]);
      if (gl_failed(fn, &tmp->real_path, ": glBindTexture: ")) {
        ok = false;
        break;
      }
      // Clamping keeps linear filtering at the frame's border from blending in pixels of the
      // opposite edge.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // This filter reads the smaller levels, so the texture is complete only after
      // glGenerateMipmap has built them below.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      if (gl_failed(fn, &tmp->real_path, ": glTexParameteri: ")) {
        ok = false;
        break;
      }
      glTexImage2D(GL_TEXTURE_2D, 0, img.internal_format,
                   GLsizei(tmp->pix_w), GLsizei(tmp->pix_h), 0, img.format,
                   img.type, frame);
      if (gl_failed(fn, &tmp->real_path, ": glTexImage2D: ")) {
        ok = false;
        break;
      }
      glGenerateMipmap(GL_TEXTURE_2D);
      i++;
    }
  // Reached on success and on failure alike. Texture unit 0 stays active with no 2D texture bound;
  // the caller's earlier binding is not restored.
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  GL_CALL(glBindTexture(GL_TEXTURE_2D, 0));
  free(frame);
  // A frame 16 pixels wide at 0.5 points per pixel is 8 points wide.
  tmp->pt_w = F32(tmp->pix_w) * point_per_pixel;
  tmp->pt_h = F32(tmp->pix_h) * point_per_pixel;
  return ok;
}

// The common start of a load: a record with the grid and the path
// found; false after the message.
bool begin (GLSprite *tmp, const char *fn, const char *path, U64 dim_x,
            U64 dim_y, U64 frame_count)
{
  // The null texture pointer set here is what lets release tell that no upload has begun. After a
  // false return tmp owns nothing, so the loaders return at once without release.
  memset(tmp, 0, sizeof(*tmp));
  // A grid without rows or columns would divide by zero.
  if (! dim_x || ! dim_y) {
    report(fn, ": dim_x and dim_y must be at least 1: ", path);
    return false;
  }
  tmp->dim_x = dim_x;
  tmp->dim_y = dim_y;
  tmp->frame_count = frame_count ? frame_count : dim_x * dim_y;
  return find(tmp, fn, path);
}

// Takes over img.data and tmp, whatever the outcome. The pixels are freed once OpenGL has its
// copy; then either tmp is released or its strings and textures pass to sprite by plain
// assignment, after which tmp must not be released. The caller's record is written only on
// success.
GLSprite * finish (GLSprite *sprite, GLSprite *tmp, const Pixels &img,
                   const char *fn, F32 point_per_pixel)
{
  bool ok = upload_frames(tmp, img, fn, point_per_pixel);
  free(img.data);
  if (! ok) {
    release(tmp);
    return nullptr;
  }
  *sprite = *tmp;
  return sprite;
}

// --- PNG ---------------------------------------------------------------

struct PngRead {
  png_structp png;
  png_infop info;
  // Borrowed from the real_path of the record being loaded, which must outlive the decode.
  const char *path;
  // Filled by setjmp in png_decode and valid only until that function returns.
  jmp_buf jump;
};

// libpng requires that its error handler does not return. The record given to
// png_create_read_struct comes back through png_get_error_ptr and supplies both the path and the
// jump target.
[[noreturn]] void png_error_fn (png_structp png, png_const_charp message)
{
  PngRead *r = static_cast<PngRead *>(png_get_error_ptr(png));
  err_write_1("gl_sprite_init_png: ");
  err_write_1(message);
  err_write_1(": ");
  err_puts(r->path);
  longjmp(r->jump, 1);
}

// Replaces libpng's default printing, so warnings are dropped and decoding goes on.
void png_warning_fn (png_structp, png_const_charp)
{
}

// Decodes the open file (its signature read) into img; false after a
// message. Only plain records here: libpng may long-jump out of any
// call below.
bool png_decode (PngRead *r, FILE *fp, Pixels *img)
{
  // Nulled before setjmp, so that an error raised before the allocations can still run the frees
  // below.
  img->data = nullptr;
  // Set after setjmp and read after the jump: volatile.
  png_bytep * volatile rows = nullptr;
  // Returns 0 on the direct call and 1 when png_error_fn jumps back. The PNG structures and the
  // file stay with the caller, which releases them on both outcomes.
  if (setjmp(r->jump)) {
    free(img->data);
    img->data = nullptr;
    free(rows);
    return false;
  }
  // The caller has already read the 8 signature bytes, so libpng must be told not to expect them
  // at the current file position.
  png_set_sig_bytes(r->png, 8);
  png_init_io(r->png, fp);
  png_read_info(r->png, r->info);
  png_uint_32 w, h;
  int depth, color;
  png_get_IHDR(r->png, r->info, &w, &h, &depth, &color, nullptr, nullptr,
               nullptr);
  // Zeroed because png_info_to_gl_info returns on an unsupported depth without writing the format
  // or the component count, and both are tested below.
  U32 format = 0, type = 0;
  S32 internal = 0;
  U8 components = 0;
  if (! png_info_to_gl_info(color, depth, &format, &internal, &type,
                            &components)) {
    if (! format || ! components) {
      err_write_1("gl_sprite_init: unknown PNG color type ");
      err_inspect_s32_decimal(color);
      err_write_1(": ");
      err_puts(r->path);
    }
    if (! internal)
      report("gl_sprite_init", ": unknown OpenGL internal format: ", r->path);
    if (! type)
      report("gl_sprite_init", ": unknown OpenGL type: ", r->path);
    // Nothing has been allocated yet, so a plain return is enough here.
    return false;
  }
  img->w = w;
  img->h = h;
  // The depth is 8 or 16 by now, so the division is exact: 16-bit RGBA gives 2 * 4 = 8 bytes.
  img->bpp = Uw(depth / 8) * components;
  img->format = format;
  img->internal_format = internal;
  img->type = type;
  // Dividing instead of multiplying keeps the test itself from overflowing. png_error lands in the
  // setjmp branch above, so this refusal shares its message and cleanup path.
  if (! w || ! h || h > SIZE_MAX / (Uw(w) * img->bpp))
    png_error(r->png, "image_data buffer would be too large");
  img->data = static_cast<U8 *>(malloc(Uw(h) * w * img->bpp));
  rows = static_cast<png_bytep *>(malloc(h * sizeof(png_bytep)));
  // Either allocation may have succeeded alone; the jump branch frees both, and free accepts null.
  if (! img->data || ! rows)
    png_error(r->png, "out of memory");
  for (Uw y = 0; y < h; y++)
    rows[y] = img->data + y * w * img->bpp;
  png_bytep *done = rows;
  // Needs the table of all rows at once, since an interlaced image is filled in over several
  // passes.
  png_read_image(r->png, done);
  rows = nullptr;
  free(done);
  return true;
}

// --- JPEG --------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr mgr;  // first: libjpeg sees only this part
  jmp_buf jump;
  const char *path;
};

// The cast back to JpegError works only while mgr is its first member. libjpeg expects this
// handler not to return, and the jump satisfies that.
[[noreturn]] void jpeg_error_exit (j_common_ptr cinfo)
{
  JpegError *e = reinterpret_cast<JpegError *>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  err_write_1("gl_sprite_init_jpeg: ");
  err_write_1(text);
  err_write_1(": ");
  err_puts(e->path);
  longjmp(e->jump, 1);
}

// Warnings that leave the pixels whole; any other means damaged or cut
// data, which libjpeg would fill with grey: the file is refused.
void jpeg_emit_message (j_common_ptr cinfo, int level)
{
  // libjpeg passes -1 for a warning and 0 or more for trace messages, which are ignored.
  if (level >= 0)
    return;
  switch (cinfo->err->msg_code) {
  case JWRN_ADOBE_XFORM:
  case JWRN_EXTRANEOUS_DATA:
  case JWRN_JFIF_MAJOR:
  case JWRN_BOGUS_ICC:
    cinfo->err->num_warnings++;
    return;
  default:
    jpeg_error_exit(cinfo);
  }
}

// Decodes the open file into RGBA pixels; false after a message. Only
// plain records here: libjpeg long-jumps out of any call below.
bool jpeg_decode (FILE *fp, const char *path, Pixels *img)
{
  jpeg_decompress_struct cinfo;
  // With the record zeroed, jpeg_destroy_decompress in the jump branch is harmless even if
  // jpeg_create_decompress fails early.
  memset(&cinfo, 0, sizeof(cinfo));
  JpegError err;
  img->data = nullptr;
  U8 * volatile raw = nullptr;
  // Fills in the default handlers first, so the two overrides must follow. All of this precedes
  // jpeg_create_decompress, which can already report errors through cinfo.err.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_error_exit;
  err.mgr.emit_message = jpeg_emit_message;
  err.path = path;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    free(raw);
    free(img->data);
    img->data = nullptr;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, fp);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // The output sizes and component count are final only after jpeg_start_decompress.
  Uw w = cinfo.output_width, h = cinfo.output_height;
  Uw n = Uw(cinfo.output_components);
  // The bound uses 4 bytes per pixel, the size of the RGBA result; n is at most 4, so the raw
  // buffer fits as well.
  if (! w || ! h || n < 1 || n > 4 || h > SIZE_MAX / (w * 4)) {
    report("gl_sprite_init_jpeg", ": image too large: ", path);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  raw = static_cast<U8 *>(malloc(w * h * n));
  img->data = static_cast<U8 *>(malloc(w * h * 4));
  if (! raw || ! img->data) {
    free(img->data);
    img->data = nullptr;
    report("gl_sprite_init_jpeg", ": malloc failed: ", path);
    jpeg_destroy_decompress(&cinfo);
    free(raw);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = raw + cinfo.output_scanline * w * n;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // Can still raise an error and jump, so raw stays allocated until the decoder has been
  // destroyed.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Grey repeats into red, green and blue; alpha is opaque.
  for (Uw p = 0; p < w * h; p++) {
    const U8 *s = raw + p * n;
    U8 *d = img->data + p * 4;
    // A grey sample of 90 becomes 90, 90, 90, 255. With three components the samples are copied in
    // order.
    d[0] = s[0];
    d[1] = n >= 3 ? s[1] : s[0];
    d[2] = n >= 3 ? s[2] : s[0];
    d[3] = 255;
  }
  free(raw);
  img->w = w;
  img->h = h;
  img->bpp = 4;
  img->format = GL_RGBA;
  img->internal_format = GL_RGBA;
  img->type = GL_UNSIGNED_BYTE;
  return true;
}

} // namespace

// Looks only at the leading bytes, then hands the original path to the matching loader, which
// searches, opens and checks the file again. The file's name or extension plays no part.
GLSprite * gl_sprite_init (GLSprite *sprite, const char *path, U64 dim_x,
                           U64 dim_y, U64 frame_count, F32 point_per_pixel)
{
  TYX_ASSERT(sprite && path);
  Str name, found;
  if (! str_init_copy_1(&name, path))
    return nullptr;
  if (! file_search(&name, &g_sym_r, &found)) {
    err_write_1("gl_sprite_init: file not found: ");
    err_inspect_str(&name);
    err_write_u8('\n');
    err_flush();
    str_clean(&name);
    return nullptr;
  }
  FILE *fp = fopen(found.ptr, "rb");
  // Eight bytes is the length of the PNG signature; a shorter file is refused as a read failure,
  // whatever its type.
  U8 head[8];
  const char *failed = nullptr;
  if (! fp)
    failed = "gl_sprite_init: fopen: ";
  else if (fread(head, 1, 8, fp) != 8)
    failed = "gl_sprite_init: fread: ";
  if (fp)
    fclose(fp);
  if (failed) {
    err_write_1(failed);
    err_inspect_str(&found);
    err_write_u8('\n');
    err_flush();
  }
  // Released before the dispatch, because the loaders take path and build strings of their own.
  str_clean(&found);
  str_clean(&name);
  if (failed)
    return nullptr;
  if (! png_sig_cmp(head, 0, 8))
    return gl_sprite_init_png(sprite, path, dim_x, dim_y, frame_count,
                              point_per_pixel);
  // FF D8 is the start-of-image marker that opens a JPEG stream.
  if (head[0] == 0xFF && head[1] == 0xD8)
    return gl_sprite_init_jpeg(sprite, path, dim_x, dim_y, frame_count,
                               point_per_pixel);
  err_puts("gl_sprite_init: unsupported file format");
  return nullptr;
}

GLSprite * gl_sprite_init_png (GLSprite *sprite, const char *path,
                               U64 dim_x, U64 dim_y, U64 frame_count,
                               F32 point_per_pixel)
{
  TYX_ASSERT(sprite && path);
  // An error left by earlier drawing would otherwise surface in the first gl_failed of the upload
  // and be reported as a failure of this file.
  GLenum pending = glGetError();
  if (pending != GL_NO_ERROR) {
    err_write_1("gl_sprite_init_png: ");
    err_puts(gl_error_string(pending));
    return nullptr;
  }
  GLSprite tmp;
  if (! begin(&tmp, "gl_sprite_init", path, dim_x, dim_y, frame_count))
    return nullptr;
  const char *real = tmp.real_path.ptr;
  FILE *fp = fopen(real, "rb");
  U8 head[8];
  const char *failed = nullptr;
  if (! fp)
    failed = "gl_sprite_init: fopen: ";
  else if (fread(head, 1, 8, fp) != 8)
    failed = "gl_sprite_init: fread: ";
  else if (png_sig_cmp(head, 0, 8))
    failed = "gl_sprite_init: not a png: ";
  PngRead r;
  // The null pointers tell the cleanup below which of the two structures were created.
  r.png = nullptr;
  r.info = nullptr;
  r.path = real;
  if (! failed && ! (r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r,
                                                    png_error_fn,
                                                    png_warning_fn)))
    failed = "gl_sprite_init: png_create_read_struct: ";
  if (! failed && ! (r.info = png_create_info_struct(r.png)))
    failed = "gl_sprite_init: png_create_info_struct: ";
  Pixels img;
  if (failed)
    report(failed, "", real);
  // Decoding runs only if each earlier step succeeded. img is left unset otherwise, so it must not
  // be read unless ok is true.
  bool ok = ! failed && png_decode(&r, fp, &img);
  // The info pointer is passed only if it was created. The decoded pixels are separate memory and
  // survive this.
  if (r.png)
    png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
  if (fp)
    fclose(fp);
  if (! ok) {
    release(&tmp);
    return nullptr;
  }
  return finish(sprite, &tmp, img, "gl_sprite_init", point_per_pixel);
}

GLSprite * gl_sprite_init_jpeg (GLSprite *sprite, const char *path,
                                U64 dim_x, U64 dim_y, U64 frame_count,
                                F32 point_per_pixel)
{
  TYX_ASSERT(sprite && path);
  GLSprite tmp;
  if (! begin(&tmp, "gl_sprite_init_jpeg", path, dim_x, dim_y, frame_count))
    return nullptr;
  const char *real = tmp.real_path.ptr;
  FILE *fp = fopen(real, "rb");
  U8 head[2];
  const char *failed = nullptr;
  if (! fp)
    failed = "gl_sprite_init_jpeg: fopen: ";
  else if (fread(head, 1, 2, fp) != 2)
    failed = "gl_sprite_init_jpeg: fread: ";
  else if (head[0] != 0xFF || head[1] != 0xD8)
    failed = "gl_sprite_init_jpeg: not a jpeg: ";
  Pixels img;
  if (failed)
    report(failed, "", real);
  else
    rewind(fp);
  // The stream has been rewound because libjpeg must read the start marker itself, whereas the PNG
  // path skips its signature.
  bool ok = ! failed && jpeg_decode(fp, real, &img);
  if (fp)
    fclose(fp);
  if (! ok) {
    release(&tmp);
    return nullptr;
  }
  return finish(sprite, &tmp, img, "gl_sprite_init_jpeg", point_per_pixel);
}

U32 gl_sprite_texture (const GLSprite *sprite, U64 frame)
{
  TYX_ASSERT(sprite && sprite->texture && sprite->frame_count);
  // The index wraps, so a growing animation counter can be passed directly: frame 10 of a 4-frame
  // sprite gives texture 2.
  return sprite->texture[frame % sprite->frame_count];
}

void gl_sprite_clean (GLSprite *sprite)
{
  TYX_ASSERT(sprite);
  release(sprite);
  // Emptied, so that a second clean, or the release of the language's
  // struct that holds the record, finds nothing left to free.
  memset(sprite, 0, sizeof(*sprite));
}

// The depth is tested first and decides only the type. On a bad depth just type is written, as 0;
// on a bad colour type the other three are zeroed and type keeps its value.
Bool png_info_to_gl_info (S32 color_type, S32 bit_depth, U32 *format,
                          S32 *internal_format, U32 *type, U8 *components)
{
  TYX_ASSERT(format && internal_format && type && components);
  switch (bit_depth) {
  case 8:  *type = GL_UNSIGNED_BYTE; break;
  case 16: *type = GL_UNSIGNED_SHORT; break;
  default:
    *type = 0;
    return false;
  }
  GLenum f;
  U8 n;
  switch (color_type) {
  case PNG_COLOR_TYPE_GRAY:       f = GL_LUMINANCE; n = 1; break;
  case PNG_COLOR_TYPE_RGB:        f = GL_RGB; n = 3; break;
  case PNG_COLOR_TYPE_GRAY_ALPHA: f = GL_LUMINANCE_ALPHA; n = 2; break;
  case PNG_COLOR_TYPE_RGB_ALPHA:  f = GL_RGBA; n = 4; break;
  default:
    *format = 0;
    *internal_format = 0;
    *components = 0;
    return false;
  }
  *format = f;
  *internal_format = S32(f);
  *components = n;
  return true;
}
