// Test helper: a temporary folder with PNG and JPEG files written by
// libpng and libjpeg themselves, images loaded back, and the checks of
// outside tools (pngcheck, zbarimg).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <jpeglib.h>
#include <png.h>
#include "image/image.h"
#include "temp_tree.h"

class ImageTest : public TempTree {
protected:
  std::string path (const std::string &name) const
  {
    return dir_ + "/" + name;
  }

  // A Str over the text, which must outlive it.
  static Str str (const std::string &text)
  {
    Str s;
    str_init(&s, nullptr, text.size(), text.data());
    return s;
  }

  static std::string bytes_of (const Str &s)
  {
    return std::string(s.ptr, s.size);
  }

  std::string read_file (const std::string &name) const
  {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  void write_file (const std::string &name, const std::string &bytes) const
  {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  // Samples 8 or 16 bits deep, 16-bit ones high byte first.
  void write_png (const std::string &name, png_uint_32 w, png_uint_32 h,
                  int color_type, int depth, const std::vector<U8> &data)
  {
    FILE *fp = fopen(path(name).c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING,
                                              nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    png_set_IHDR(png, info, w, h, depth, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
      png_color palette[2] = {{0, 0, 0}, {255, 0, 0}};
      png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    size_t stride = png_get_rowbytes(png, info);
    ASSERT_GE(data.size(), stride * h);
    for (png_uint_32 i = 0; i < h; i++)
      png_write_row(png, data.data() + i * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(fp);
  }

  // A baseline JPEG of 8-bit samples: 1 grey or 3 RGB.
  void write_jpeg (const std::string &name, JDIMENSION w, JDIMENSION h,
                   int components, const std::vector<U8> &data,
                   int quality = 95)
  {
    FILE *fp = fopen(path(name).c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, fp);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < h) {
      JSAMPROW row = const_cast<U8 *>(data.data()) +
        size_t(c.next_scanline) * w * components;
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(fp);
  }

  // w x h pixels of `components` samples: the left columns (below
  // split) or the top rows of one colour, the rest of another.
  static std::vector<U8> split (Uw w, Uw h, int components, Uw at,
                                bool columns, const std::vector<U8> &a,
                                const std::vector<U8> &b)
  {
    std::vector<U8> data;
    for (Uw y = 0; y < h; y++)
      for (Uw x = 0; x < w; x++) {
        const std::vector<U8> &c = (columns ? x : y) < at ? a : b;
        data.insert(data.end(), c.begin(), c.begin() + components);
      }
    return data;
  }

  // Loads a file; false with the record left zeroed when refused.
  bool load (const std::string &name, Image *image)
  {
    std::string p = path(name);
    Str s = str(p);
    image_init(image);
    return image_init_file(image, &s) != nullptr;
  }

  bool pngcheck (const std::string &name) const
  {
    std::string command = "/usr/bin/pngcheck -q '" + path(name) + "'";
    return system(command.c_str()) == 0;
  }

  // What zbarimg reads from a picture, as raw bytes.
  std::string zbarimg (const std::string &name) const
  {
    std::string command = "/usr/bin/zbarimg --nodbus -q --raw -Sbinary '" +
      path(name) + "' 2>/dev/null";
    FILE *p = popen(command.c_str(), "r");
    std::string text;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof(block), p)) > 0)
      text.append(block, n);
    pclose(p);
    return text;
  }
};
