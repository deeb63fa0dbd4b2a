// JPEG decoding through libjpeg. The library's own error handler ends
// the process; ours reports and long-jumps back to image_init_jpeg,
// which holds only plain records, so a damaged file is refused and
// the process goes on.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include "image/image_internal.h"

namespace {

struct JpegError {
  jpeg_error_mgr mgr;  // first: libjpeg sees only this part
  jmp_buf jump;
  const Str *path;
};

void report (j_common_ptr cinfo)
{
  const JpegError *e = reinterpret_cast<const JpegError *>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  image_report_path("image_init_jpeg", text, e->path);
}

[[noreturn]] void error_exit (j_common_ptr cinfo)
{
  report(cinfo);
  longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1);
}

// Warnings that leave the pixels whole; any other warning means the
// data was damaged or cut (libjpeg would fill the rest with grey), and
// the file is refused.
bool harmless (int code)
{
  switch (code) {
  case JWRN_ADOBE_XFORM:
  case JWRN_EXTRANEOUS_DATA:
  case JWRN_JFIF_MAJOR:
  case JWRN_BOGUS_ICC:
    return true;
  default:
    return false;
  }
}

void emit_message (j_common_ptr cinfo, int level)
{
  if (level >= 0)
    return;  // trace messages
  if (! harmless(cinfo->err->msg_code))
    error_exit(cinfo);
  cinfo->err->num_warnings++;
}

// Reads every scanline into the image, a few rows per call.
void read_rows (jpeg_decompress_struct *cinfo, Image *image)
{
  Uw stride = image->w * image->pixel_size;
  JSAMPROW rows[16];
  while (cinfo->output_scanline < cinfo->output_height) {
    JDIMENSION n = cinfo->output_height - cinfo->output_scanline;
    if (n > 16)
      n = 16;
    for (JDIMENSION i = 0; i < n; i++)
      rows[i] = image->data + (cinfo->output_scanline + i) * stride;
    jpeg_read_scanlines(cinfo, rows, n);
  }
}

} // namespace

Image * image_init_jpeg (Image *image, const Str *path, FILE *fp)
{
  TYX_ASSERT(image && path && fp);
  static constexpr const char *fn = "image_init_jpeg";
  // Zeroed: a failure inside jpeg_create_decompress leaves it to
  // jpeg_destroy_decompress, which then finds nothing to release.
  jpeg_decompress_struct cinfo = {};
  JpegError err;
  Image tmp = {};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = error_exit;
  err.mgr.emit_message = emit_message;
  err.path = path;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    image_clean(&tmp);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, fp);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_calc_output_dimensions(&cinfo);
  Uw w = cinfo.output_width;
  Uw h = cinfo.output_height;
  Uw components = cinfo.out_color_components;
  Uw bytes;
  bool fits = components >= 1 && components <= 4 &&
    image_size(w, h, components, &bytes);
  if (! fits)
    image_report_path(fn, "image too large", path);
  else if (! image_init_alloc(&tmp, w, h, U8(components), U8(components))) {
    image_report_path(fn, "image_init_alloc failed", path);
    fits = false;
  }
  if (! fits) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  jpeg_start_decompress(&cinfo);
  read_rows(&cinfo, &tmp);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  *image = tmp;
  return image;
}
