// Sprite sheets made by the tests themselves (PNG through libpng, JPEG
// through libjpeg), cut into frames and drawn with the 2-D renderer;
// damaged and unsupported files refused with a message.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <png.h>
#include <jpeglib.h>
#include "ext_library.h"
#include "gl/ortho.h"
#include "gl/sprite.h"
#include "gles_context.h"

namespace {

// A PNG of the colour type and depth given, every sample of pixel
// (x, y) from f(x, y, sample) (8-bit values, repeated in both bytes at
// depth 16).
template <typename F>
bool write_png (const std::string &path, int w, int h, int color, int depth,
                F f)
{
  // Samples per pixel fix the length of a row. Types not named here count as four, which is right
  // for PNG_COLOR_TYPE_RGB_ALPHA.
  int samples = color == PNG_COLOR_TYPE_GRAY ? 1
    : color == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
    : color == PNG_COLOR_TYPE_RGB ? 3 : 4;
  FILE *fp = fopen(path.c_str(), "wb");
  if (! fp)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                            nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Made before setjmp, so a jump back from libpng does not skip its construction and the vector
  // is freed by the ordinary return. Eight RGBA pixels at depth 16 take 8 * 4 * 16 / 8 = 64 bytes.
  std::vector<png_byte> row(size_t(w) * samples * depth / 8);
  // libpng reports an error by jumping back here with a nonzero value, from any of the calls
  // below. Both structs and the file are released on that path too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, w, h, depth, color, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++)
      for (int s = 0; s < samples; s++) {
        png_byte v = png_byte(f(x, y, s));
        // PNG stores the high byte of a 16-bit sample first; with the same byte twice the order
        // does not matter, and 255 becomes 65535, still full scale.
        if (depth == 16) {
          row[(size_t(x) * samples + s) * 2] = v;
          row[(size_t(x) * samples + s) * 2 + 1] = v;
        } else {
          row[size_t(x) * samples + s] = v;
        }
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
  return fclose(fp) == 0;
}

bool write_jpeg (const std::string &path, int w, int h, const U8 rgb[3])
{
  FILE *fp = fopen(path.c_str(), "wb");
  if (! fp)
    return false;
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  // The error handler has to be in place before jpeg_create_compress, which can already report
  // through it. The standard one exits the process on a fatal error, so false comes only from
  // fopen or fclose.
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, fp);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the quality comes after, as this
  // call would reset it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<U8> row(size_t(w) * 3);
  for (int x = 0; x < w; x++)
    memcpy(&row[size_t(x) * 3], rgb, 3);
  // jpeg_write_scanlines advances next_scanline itself. The picture has one colour, so the same
  // row serves for every line, and jpeg_finish_compress needs all of them written.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return fclose(fp) == 0;
}

// Frame colours of the test sheets, left to right; the bottom half of
// every frame is black, so an upside-down frame shows.
constexpr U8 colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                              {255, 255, 0}};

// Fixture with a 64 x 64 context and a renderer whose box has the same size, so a rectangle of 64
// by 64 units covers the picture. A test makes a file with sheet, cuts it with gl_sprite_init and
// checks each texture by drawing it.
class Sprites : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    install("libtyx_gl",
            {"vec2.tyx", "vec3.tyx", "dvec2.tyx", "dvec3.tyx", "mat4.tyx",
             "gl/vertex.tyx", "gl/triangle.tyx", "gl/object.tyx"},
            {"GL.Object"});
    std::string why;
    // The context opens before the renderer is made and closes after it is deleted: GL objects can
    // be created and released only while a context is current.
    ASSERT_TRUE(gles_.open(64, 64, &why)) << why;
    ASSERT_TRUE(ortho_ = gl_ortho_new());
    gl_ortho_resize(ortho_, 0, 64, 0, 64, -1, 1);
  }

  void TearDown () override
  {
    // googletest runs TearDown even when an ASSERT has ended SetUp early, and ortho_ is then still
    // null.
    if (ortho_)
      gl_ortho_delete(ortho_);
    gles_.close();
    ExtLibrary::TearDown();
  }

  std::string file (const char *name)
  {
    return (dir_ / name).string();
  }

  // A sheet of frames w x h, dim_x across and dim_y down, frame k
  // (left to right, then down) coloured colours[k % 4] on its top half.
  std::string sheet (const char *name, int w, int h, int dim_x, int dim_y,
                     int color = PNG_COLOR_TYPE_RGB_ALPHA, int depth = 8)
  {
    std::string path = file(name);
    // Whole division drops the remainder: 129 pixels in 2 columns give frames of 64, and column
    // 128 is left over.
    int fw = w / dim_x, fh = h / dim_y;
    EXPECT_TRUE(write_png(path, w, h, color, depth,
                          [&] (int x, int y, int s) -> int {
      // With 64 x 64 frames in a 2 x 2 sheet, pixel (70, 70) gives 1 * 2 + 1 = 3, the yellow
      // frame.
      int k = (y / fh) * dim_x + x / fw;
      bool top = y % fh < fh / 2;
      // Alpha is sample 3 of RGBA and sample 1 of grey with alpha, and stays opaque in both
      // halves. Plain grey has sample 0 alone, so it takes the red value of the colour.
      if (s == 3 || (color == PNG_COLOR_TYPE_GRAY_ALPHA && s == 1))
        return 255;
      return top ? colours[k % 4][s % 3] : 0;
    }));
    return path;
  }

  // The frame drawn over the whole context, read back.
  Image draw (U32 texture)
  {
    gles_.clear({0, 0, 0, 255});
    gl_ortho_render(ortho_);
    gl_ortho_bind_texture(ortho_, texture);
    gl_ortho_rect(ortho_, 0, 0, 64, 64);
    gl_ortho_render_end(ortho_);
    return gles_.read();
  }

  // The top half of the drawing in the colour, the bottom half black.
  void expect_frame (U32 texture, const U8 rgb[3], const char *name)
  {
    Image image = draw(texture);
    // Written before the checks, so the picture is there to look at when one of them fails.
    image.write_png(png_path(name));
    Rgba c = {rgb[0], rgb[1], rgb[2], 255};
    // The rows around the middle and at the edges are left out, since texture filtering may blend
    // the colour with the black there.
    EXPECT_GT(image.share(0, 2, 64, 30, c, 3), 0.99) << name;
    EXPECT_GT(image.share(0, 34, 64, 62, {0, 0, 0, 255}, 3), 0.99) << name;
  }

  GlesContext gles_;
  GLOrtho *ortho_ = nullptr;
};

TEST_F(Sprites, ASheetCutIntoFrames)
{
  std::string path = sheet("sheet.png", 256, 64, 4, 1);
  GLSprite s;
  // Success gives back the record passed in, failure null. A count of 0 takes every cell of the
  // grid, here 4 * 1 frames.
  ASSERT_EQ(gl_sprite_init(&s, path.c_str(), 4, 1, 0, 0.5f), &s) << err();
  EXPECT_EQ(s.frame_count, 4u);
  EXPECT_EQ(s.pix_w, 64u);
  EXPECT_EQ(s.pix_h, 64u);
  // The point size is the pixel size times the last argument: 64 * 0.5 = 32.
  EXPECT_EQ(s.pt_w, 32);
  EXPECT_EQ(s.total_w, 256u);
  EXPECT_EQ(std::string(s.path.ptr, s.path.size), path);
  EXPECT_EQ(std::string(s.real_path.ptr, s.real_path.size), path);
  // An index past the end wraps round: 5 with 4 frames is frame 1.
  EXPECT_EQ(gl_sprite_texture(&s, 5), s.texture[1]);
  for (int k = 0; k < 4; k++)
    expect_frame(gl_sprite_texture(&s, k), colours[k],
                 ("sprite_frame_" + std::to_string(k)).c_str());
  // Starts as 0, which is not the expected filter, so a query that writes nothing cannot pass.
  GLint filter = 0;
  glBindTexture(GL_TEXTURE_2D, s.texture[0]);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl_sprite_clean(&s);
  EXPECT_EQ(s.texture, nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(Sprites, GridsAndFormats)
{
  // Three frames of a 2 x 2 sheet: top left, top right, bottom left;
  // the odd column on the right belongs to no frame.
  std::string path = sheet("grid.png", 129, 128, 2, 2);
  GLSprite s;
  ASSERT_EQ(gl_sprite_init(&s, path.c_str(), 2, 2, 3, 1), &s) << err();
  EXPECT_EQ(s.frame_count, 3u);
  EXPECT_EQ(s.pix_w, 64u);
  // Frame 2 is the first of the second row, so this checks the step down the sheet as well as the
  // step across.
  expect_frame(gl_sprite_texture(&s, 2), colours[2], "sprite_grid_2");
  // The record is used again below; cleaning it first releases its textures before the next init
  // overwrites the pointers.
  gl_sprite_clean(&s);
  // Grey, grey with alpha and RGB, whose rows are not a multiple of 4
  // bytes long.
  const struct { int color; const U8 *rgb; } kinds[] = {
    {PNG_COLOR_TYPE_RGB, colours[0]},
    {PNG_COLOR_TYPE_GRAY, colours[3]},      // grey 255
    {PNG_COLOR_TYPE_GRAY_ALPHA, colours[3]},
  };
  static const U8 white[3] = {255, 255, 255};
  for (const auto &k : kinds) {
    // At 63 pixels the rows take 189, 63 and 126 bytes. OpenGL expects rows to start at multiples
    // of 4 unless told otherwise, so a loader that ignores this draws a slanted picture or reads
    // too far.
    path = sheet("kind.png", 63, 64, 1, 1, k.color);
    ASSERT_EQ(gl_sprite_init(&s, path.c_str(), 1, 1, 0, 1), &s) << err();
    // Frame 0 is red, whose first sample is 255; as a luminance that value goes to all three
    // channels and shows white.
    expect_frame(s.texture[0], k.color == PNG_COLOR_TYPE_RGB ? k.rgb : white,
                 "sprite_kind");
    gl_sprite_clean(&s);
  }
  // A JPEG frame: RGB made opaque RGBA.
  path = file("frame.jpg");
  const U8 green[3] = {0, 200, 0};
  ASSERT_TRUE(write_jpeg(path, 32, 16, green));
  ASSERT_EQ(gl_sprite_init(&s, path.c_str(), 2, 1, 0, 1), &s) << err();
  EXPECT_EQ(s.pix_w, 16u);
  Image image = draw(s.texture[1]);
  // JPEG is lossy, hence the wider tolerance of 6. The picture is one plain colour, so the whole
  // area is compared, without halves.
  EXPECT_GT(image.share(0, 0, 64, 64, {0, 200, 0, 255}, 6), 0.99);
  gl_sprite_clean(&s);
  EXPECT_EQ(err(), "");
}

TEST_F(Sprites, RefusedFiles)
{
  GLSprite s, untouched;
  // A pattern other than zero, so that a refused load which clears the record shows up too. The
  // memcmp at the end covers every refusal in this test at once.
  memset(&untouched, 0x5A, sizeof(untouched));
  s = untouched;
  EXPECT_EQ(gl_sprite_init(&s, "img/none.png", 1, 1, 0, 1), nullptr);
  EXPECT_EQ(err(), "gl_sprite_init: file not found: \"img/none.png\"\n");

  auto bytes = [&] (const char *name, const std::string &data) {
    std::string path = file(name);
    std::ofstream(path, std::ios::binary) << data;
    return path;
  };
  // Four bytes are fewer than a PNG signature has, so the refusal is a failed read, not an unknown
  // format.
  std::string path = bytes("short.png", "\x89PNG");
  EXPECT_EQ(gl_sprite_init(&s, path.c_str(), 1, 1, 0, 1), nullptr);
  EXPECT_EQ(err(), "gl_sprite_init: fread: \"" + path + "\"\n");
  // Long enough to be read, but with no known signature: the contents decide the format, not the
  // .png in the name.
  path = bytes("text.png", "not an image at all");
  EXPECT_EQ(gl_sprite_init(&s, path.c_str(), 1, 1, 0, 1), nullptr);
  EXPECT_EQ(err(), "gl_sprite_init: unsupported file format\n");

  // Damaged files end the load, not the process.
  std::string good = sheet("good.png", 64, 64, 1, 1);
  std::ifstream in(good, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration; the empty braces
  // are the end iterator.
  std::string png((std::istreambuf_iterator<char>(in)), {});
  // The first half still has the signature, so the file gets as far as the PNG loader and fails
  // there.
  path = bytes("cut.png", png.substr(0, png.size() / 2));
  EXPECT_EQ(gl_sprite_init(&s, path.c_str(), 1, 1, 0, 1), nullptr);
  // rfind from position 0 matches only a text that starts with the prefix. What follows it is left
  // open.
  EXPECT_EQ(err().rfind("gl_sprite_init_png: ", 0), 0u);
  std::string jpeg = "\xff\xd8\xff\xe0";
  path = bytes("bad.jpg", jpeg + std::string(100, '\x42'));
  EXPECT_EQ(gl_sprite_init(&s, path.c_str(), 1, 1, 0, 1), nullptr);
  // Kept in a variable because two checks need the same report, and err() gives a report only
  // once.
  std::string e = err();
  EXPECT_EQ(e.rfind("gl_sprite_init_jpeg: ", 0), 0u);
  EXPECT_NE(e.find(path), std::string::npos);
  path = file("cut.jpg");
  const U8 grey[3] = {90, 90, 90};
  ASSERT_TRUE(write_jpeg(path, 64, 64, grey));
  std::ifstream jin(path, std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(jin)), {});
  // Replaces the file with its own first half, already held in memory. By default libjpeg only
  // warns when data ends early and fills in the rest, so the loader itself has to turn this into a
  // refusal.
  bytes("cut.jpg", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(gl_sprite_init(&s, path.c_str(), 1, 1, 0, 1), nullptr);
  EXPECT_EQ(err().rfind("gl_sprite_init_jpeg: ", 0), 0u);
  path = bytes("plain.txt", "xxxxxxxxxx");
  // Called directly, without gl_sprite_init to pick the format, each loader has to check the
  // signature itself.
  EXPECT_EQ(gl_sprite_init_jpeg(&s, path.c_str(), 1, 1, 0, 1), nullptr);
  EXPECT_EQ(err(), "gl_sprite_init_jpeg: not a jpeg: " + path + "\n");
  EXPECT_EQ(gl_sprite_init_png(&s, path.c_str(), 1, 1, 0, 1), nullptr);
  EXPECT_EQ(err(), "gl_sprite_init: not a png: " + path + "\n");

  // 16 bits per sample: an unsized format OpenGL ES refuses.
  path = sheet("deep.png", 8, 8, 1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16);
  EXPECT_EQ(gl_sprite_init(&s, path.c_str(), 1, 1, 0, 1), nullptr);
  EXPECT_EQ(err(), "gl_sprite_init: \"" + path +
            "\": glTexImage2D: GL_INVALID_OPERATION\n");
  // A grid without rows.
  EXPECT_EQ(gl_sprite_init(&s, good.c_str(), 1, 0, 0, 1), nullptr);
  EXPECT_EQ(err(), "gl_sprite_init: dim_x and dim_y must be at least 1: " +
            good + "\n");
  // None of the refusals above, early or late, may have written to the record.
  EXPECT_EQ(memcmp(&s, &untouched, sizeof(s)), 0);
}

TEST_F(Sprites, PngInfo)
{
  // The numbers are PNG's colour types: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
  const struct {
    S32 color, depth;
    bool ok;
    U32 format, type;
    U8 components;
  } cases[] = {
    {0, 8, true, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {2, 16, true, GL_RGB, GL_UNSIGNED_SHORT, 3},
    {4, 8, true, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {6, 8, true, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {3, 8, false, 0, GL_UNSIGNED_BYTE, 0},   // palette
    {6, 4, false, 7, 0, 7},                  // only the type is set
  };
  for (const auto &c : cases) {
    // Every output starts as 7, so one left alone can be told from one set to 0: a palette sets
    // format and components to 0, a depth of 4 leaves them at 7.
    U32 format = 7, type = 7;
    S32 internal = 7;
    U8 components = 7;
    EXPECT_EQ(png_info_to_gl_info(c.color, c.depth, &format, &internal,
                                  &type, &components), c.ok);
    EXPECT_EQ(format, c.format) << c.color << "/" << c.depth;
    EXPECT_EQ(type, c.type) << c.color << "/" << c.depth;
    EXPECT_EQ(components, c.components) << c.color << "/" << c.depth;
    // On success the internal format must equal the format, as OpenGL ES requires of unsized
    // formats; after a refusal its value is not laid down.
    if (c.ok)
      EXPECT_EQ(U32(internal), c.format);
  }
}

} // namespace
