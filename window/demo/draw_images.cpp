// draw_images DIR: draws the OpenGL ES demo's own pictures into DIR as
// PNG files: earth.png (a globe's map, land and sea by latitude and
// longitude, ice at the poles) and matrix_shade.png (black, opaque at
// the top and clear at the bottom, laid over the falling glyphs).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <png.h>

namespace {

// Computes two RGBA pictures pixel by pixel and writes them with libpng. main makes each buffer w
// * h * 4 bytes, a painter fills it from the top row down, and write_png reads the rows in that
// same layout, so all three must be given the same size. The exit status is 0 only when both files
// were written and closed.
bool write_png (const std::string &path, int w, int h,
                const std::vector<unsigned char> &rgba)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (! f)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                            nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back here, so a failure in a later png call ends in this
  // branch too.
  if (! info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; y++)
    png_write_row(png, rgba.data() + size_t(y) * w * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show only here.
  return fclose(f) == 0;
}

void earth (std::vector<unsigned char> &p, int w, int h)
{
  const double pi = 3.141592653589793;
  for (int y = 0; y < h; y++) {
    double lat = (0.5 - (y + 0.5) / h) * pi;
    for (int x = 0; x < w; x++) {
      double lon = ((x + 0.5) / w) * 2 * pi;
      // Whole multiples of lon repeat after 2 * pi, so the left and right edges of the map meet
      // without a seam.
      double land = std::sin(2 * lon) * std::cos(3 * lat) +
        0.6 * std::sin(5 * lon + 1) * std::sin(4 * lat + 0.5) +
        0.3 * std::cos(9 * lon) * std::cos(7 * lat);
      unsigned char *q = p.data() + (size_t(y) * w + x) * 4;
      // About 72 degrees; tested first, so ice covers land and sea alike.
      if (std::fabs(lat) > 1.25) {
        q[0] = 240, q[1] = 245, q[2] = 250;
      }
      else if (land > 0.35) {
        double dry = std::fabs(lat) < 0.5 ? 1 : 0.4;
        q[0] = (unsigned char)(60 + 110 * dry);
        q[1] = (unsigned char)(130 + 20 * dry);
        q[2] = 50;
      }
      else {
        q[0] = 20, q[1] = 60;
        // land lies between -1.9 and 0.35 here, which keeps blue within about 123 to 190.
        q[2] = (unsigned char)(150 + 60 * (land + 1) / 2);
      }
      q[3] = 255;
    }
  }
}

void shade (std::vector<unsigned char> &p, int w, int h)
{
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned char *q = p.data() + (size_t(y) * w + x) * 4;
      q[0] = q[1] = q[2] = 0;
      // Dividing by h - 1 makes the last row fully clear: of 256 rows, row 0 gets 230, row 51 gets
      // 184 and row 255 gets 0. h must be above 1.
      q[3] = (unsigned char)(230 * (1 - double(y) / (h - 1)));
    }
}

} // namespace

int main (int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: draw_images DIR\n");
    return 1;
  }
  std::string dir = argv[1];
  std::vector<unsigned char> map(512 * 256 * 4);
  earth(map, 512, 256);
  std::vector<unsigned char> fade(16 * 256 * 4);
  shade(fade, 16, 256);
  if (! write_png(dir + "/earth.png", 512, 256, map) ||
      ! write_png(dir + "/matrix_shade.png", 16, 256, fade)) {
    fprintf(stderr, "draw_images: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
