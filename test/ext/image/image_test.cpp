// The image library: every PNG kind and JPEG loaded, damaged and
// oversized files refused without harm, resize to fill (sizes, crop,
// colours), PNG written to files and strings and checked by pngcheck,
// and the functions programs bind.
#include <cstring>
#include <zlib.h>
#include "image_fixture.h"

namespace {

// Bytes that differ from sample to sample.
std::vector<U8> pattern (size_t n, unsigned seed = 13)
{
  std::vector<U8> data(n);
  unsigned x = seed;
  for (size_t i = 0; i < n; i++) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on each run and a given
    // seed always yields the same bytes.
    x = x * 1103515245 + 12345;
    // The low bits of such a generator repeat after a few steps, so the byte is taken from bits 16
    // to 23.
    data[i] = U8(x >> 16);
  }
  return data;
}

// A chunk with its length and checksum.
std::string chunk (const char *type, const std::string &body)
{
  std::string c;
  U32 n = body.size();
  // PNG stores integers with the most significant byte first: a body of 13 bytes gives 00 00 00
  // 0D.
  for (int s = 24; s >= 0; s -= 8)
    c += char(n >> s);
  std::string typed = std::string(type, 4) + body;
  c += typed;
  // The checksum covers the type and the body but not the length, which is why those two are
  // joined first.
  U32 crc = crc32(0, reinterpret_cast<const Bytef *>(typed.data()),
                  typed.size());
  for (int s = 24; s >= 0; s -= 8)
    c += char(crc >> s);
  return c;
}

// A PNG that declares its size and colour type and holds no pixels.
std::string png_header_only (U32 w, U32 h, U8 color_type)
{
  std::string ihdr;
  for (U32 v : {w, h})
    for (int s = 24; s >= 0; s -= 8)
      ihdr += char(v >> s);
  ihdr += char(8);
  ihdr += char(color_type);
  // Compression, filter and interlace methods, all zero, complete the 13 bytes of IHDR: 4 + 4 + 1
  // + 1 + 3.
  ihdr += std::string(3, '\0');
  // The checksums are right, so a reader cannot refuse the file for them. The IDAT body "x" is no
  // zlib stream, so a test using this file expects the refusal to come from the header, before any
  // pixel is decoded.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
    chunk("IDAT", "x") + chunk("IEND", "");
}

class Images : public ImageTest {};

// Each of the four colour types is stored at 8 and 16 bits per sample, and the loaded buffer must
// equal the written one byte for byte, with no conversion of samples or order of channels.
TEST_F(Images, EveryPngKindLoadsAsStored)
{
  struct Case { int color_type; U8 components; };
  const Case cases[] = {
    {PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_GRAY_ALPHA, 2},
    {PNG_COLOR_TYPE_RGB, 3}, {PNG_COLOR_TYPE_RGB_ALPHA, 4},
  };
  for (const Case &c : cases)
    for (int depth : {8, 16}) {
      SCOPED_TRACE(std::to_string(c.color_type) + "/" +
                   std::to_string(depth));
      // Bytes per pixel, not bits: RGB at 16 bits gives 3 * 16 / 8 = 6.
      U8 pixel_size = U8(c.components * depth / 8);
      std::vector<U8> data = pattern(5 * 3 * pixel_size, depth);
      write_png("a.png", 5, 3, c.color_type, depth, data);
      Image image;
      ASSERT_TRUE(load("a.png", &image)) << err();
      EXPECT_EQ(image.w, 5u);
      EXPECT_EQ(image.h, 3u);
      EXPECT_EQ(image.components, c.components);
      EXPECT_EQ(image.pixel_size, pixel_size);
      EXPECT_EQ(memcmp(image.data, data.data(), data.size()), 0);
      image_clean(&image);
    }
  EXPECT_EQ(err(), "");
}

// The two files fail for different reasons: the first for its colour type, the second for its
// depth, since grey itself is accepted but a 1-bit pixel fills no whole byte.
TEST_F(Images, PaletteAndSubBytePngsAreRefused)
{
  write_png("palette.png", 4, 4, PNG_COLOR_TYPE_PALETTE, 8,
            std::vector<U8>(16, 1));
  // Eight 1-bit pixels pack into one byte, so two rows need two bytes.
  write_png("bits.png", 8, 2, PNG_COLOR_TYPE_GRAY, 1, {0x0F, 0xF0});
  Image image;
  EXPECT_FALSE(load("palette.png", &image));
  EXPECT_EQ(image.data, nullptr);
  EXPECT_EQ(err(), "image_init_png: unknown PNG color type 3: \"" +
            path("palette.png") + "\"\n");
  EXPECT_FALSE(load("bits.png", &image));
  // The exact match holds only because err() hands over the messages gathered since its previous
  // call; leaving out a check above would make its text show up here.
  EXPECT_EQ(err(), "image_init_png: unknown png pixel size: \"" +
            path("bits.png") + "\"\n");
}

TEST_F(Images, JpegsLoad)
{
  struct Case { int components; std::vector<U8> colour; };
  const Case cases[] = {{3, {200, 100, 50}}, {1, {77}}};
  for (const Case &c : cases) {
    // Both sides of the split get the same colour, so the picture is uniform and JPEG compression
    // has no edge to blur.
    write_jpeg("a.jpg", 64, 48, c.components,
               split(64, 48, c.components, 64, true, c.colour, c.colour));
    Image image;
    ASSERT_TRUE(load("a.jpg", &image)) << err();
    EXPECT_EQ(image.w, 64u);
    EXPECT_EQ(image.h, 48u);
    EXPECT_EQ(image.components, c.components);
    EXPECT_EQ(image.pixel_size, c.components);
    // One pixel, column 30 of row 20, stands for the whole picture. JPEG is lossy, hence a
    // tolerance of 3 instead of equality.
    for (int i = 0; i < c.components; i++)
      EXPECT_NEAR(image.data[(20 * 64 + 30) * c.components + i],
                  c.colour[i], 3);
    image_clean(&image);
  }
}

// Damaged files give nothing and a message, and the process goes on.
TEST_F(Images, DamagedFilesAreRefused)
{
  write_jpeg("good.jpg", 64, 48, 3, pattern(64 * 48 * 3));
  write_png("good.png", 16, 16, PNG_COLOR_TYPE_RGB, 8, pattern(16 * 16 * 3));
  std::string jpeg = read_file("good.jpg");
  std::string png = read_file("good.png");
  std::string png_flipped = png;
  // Four bytes of type precede the data, so this changes the data's seventh byte and leaves the
  // stored checksum stale. XOR with a nonzero value is certain to change the byte.
  png_flipped[png.find("IDAT") + 10] ^= 0x55;
  struct Case { const char *name; std::string bytes; const char *message; };
  // The cases fail at successive stages: nothing to read, no known signature, a JPEG start with
  // garbage behind it, files cut in half, and a whole file with a wrong checksum. The length 13 is
  // spelled out because the JPEG bytes contain a zero, which would end a plain literal.
  const Case cases[] = {
    {"empty", "", "image_init_file: fread: "},
    {"text", "just some text, no image", "image_init_file: unsupported"},
    {"jpeg_head", std::string("\xFF\xD8\xFF\xE0\x00\x02garbage", 13),
     "image_init_jpeg: "},
    {"jpeg_cut", jpeg.substr(0, jpeg.size() / 2), "image_init_jpeg: "},
    {"png_cut", png.substr(0, png.size() / 2), "image_init_png: "},
    {"png_crc", png_flipped, "image_init_png: "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.name, c.bytes);
    Image image;
    EXPECT_FALSE(load(c.name, &image));
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.w, 0u);
    std::string message = err();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
    // the rest of the message is left open.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
  Image image;
  EXPECT_FALSE(load("missing.png", &image));
  EXPECT_EQ(err(), "image_init_file: fopen: \"" + path("missing.png") +
            "\"\n");
}

// Sizes read from a file or asked for are checked before anything is
// allocated.
TEST_F(Images, OversizedImagesAreRefused)
{
  // One row of 70000 grey pixels needs only 70000 bytes, so the side length has to be checked
  // apart from the total. The second file has shorter sides but would need 60000 * 60000 * 4 =
  // 14.4 billion bytes, more than 32 bits can count.
  write_file("wide.png", png_header_only(70000, 1, PNG_COLOR_TYPE_GRAY));
  write_file("huge.png", png_header_only(60000, 60000, PNG_COLOR_TYPE_RGBA));
  Image image;
  for (const char *name : {"wide.png", "huge.png"}) {
    EXPECT_FALSE(load(name, &image));
    EXPECT_EQ(err(), "image_init_png: image_data buffer would be too "
              "large: \"" + path(name) + "\"\n");
  }
  // The frame header of a small JPEG made to claim 60000 x 60000.
  write_jpeg("small.jpg", 16, 16, 3, pattern(16 * 16 * 3));
  std::string jpeg = read_file("small.jpg");
  // FF C0 marks the baseline frame header. Two marker bytes, two of length and one of precision
  // come before the height and width, hence offset 5; EA 60 is 60000 in two bytes, high byte
  // first.
  size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpeg.replace(sof + 5, 4, "\xEA\x60\xEA\x60");
  write_file("huge.jpg", jpeg);
  EXPECT_FALSE(load("huge.jpg", &image));
  EXPECT_EQ(err(), "image_init_jpeg: image too large: \"" +
            path("huge.jpg") + "\"\n");

  // The product of the sides is 2 to the power 80, which wraps to 0 in 64 bits, so a limit tested
  // on the multiplied value alone would let this through.
  EXPECT_EQ(image_init_alloc(&image, Uw(1) << 40, Uw(1) << 40, 4, 4),
            nullptr);
  EXPECT_EQ(err(), "image_init_alloc: image too large: 1099511627776 x "
            "1099511627776\n");
  // 1.6 billion bytes would still fit in 32 bits; the refusal shows that the limit lies below what
  // the integer type can hold.
  EXPECT_EQ(image_init_alloc(&image, 40000, 40000, 1, 1), nullptr);
  EXPECT_EQ(err(), "image_init_alloc: image too large: 40000 x 40000\n");
  // A zero side is not caught as a bad size: the message comes from the allocator, which refuses
  // an empty request.
  EXPECT_EQ(image_init_alloc(&image, 0, 5, 3, 3), nullptr);
  EXPECT_EQ(err(), "alloc: zero size\n");
  EXPECT_EQ(image_init_alloc(&image, 2, 2, 5, 5), nullptr);
  EXPECT_EQ(err(), "image_init_alloc: invalid components: 5\n");
  EXPECT_EQ(image.data, nullptr);
}

// How much of a line is red: the red samples summed, in pixels.
double red_extent (const Image &image, bool columns)
{
  double red = 0;
  Uw n = columns ? image.w : image.h;
  for (Uw i = 0; i < n; i++) {
    // With columns set the walk goes along the middle row, otherwise down the middle column.
    Uw x = columns ? i : image.w / 2;
    Uw y = columns ? image.h / 2 : i;
    // Only the first byte of each pixel is read, so the image must have 8-bit samples with red
    // first. A blended pixel at the edge adds its fraction, which places the split more finely
    // than a whole pixel.
    red += image.data[(y * image.w + x) * image.pixel_size] / 255.0;
  }
  return red;
}

// The crop is centred in the scaled image: a source split red | blue
// keeps its split where the scaled and cut line puts it.
TEST_F(Images, ResizeToFillScalesAndCutsTheCentre)
{
  const std::vector<U8> red = {255, 0, 0}, blue = {0, 0, 255};
  struct Case { Uw w, h, at; bool columns; Uw dw, dh; double extent; };
  // The expected extent is the split's position after scaling, less the part cut off. 400 * 100 /
  // 300 gives 133, the surplus 133 - 100 is halved to 16, and a split at 200 lands at 200 * 133 /
  // 400 - 16 = 50.5. Without a cut, 60 of 200 columns become 30 of 100.
  const Case cases[] = {
    // 400 x 300 scaled to 133 x 100, cut from column 16.
    {400, 300, 200, true, 100, 100, 200 * 133.0 / 400 - 16},
    {400, 300, 100, true, 100, 100, 100 * 133.0 / 400 - 16},
    // 300 x 400 scaled to 100 x 133, cut from row 16.
    {300, 400, 200, false, 100, 100, 200 * 133.0 / 400 - 16},
    {300, 400, 300, false, 100, 100, 300 * 133.0 / 400 - 16},
    // Equal ratios: resampled straight into the destination.
    {200, 100, 60, true, 100, 50, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " +
                 std::to_string(c.at));
    std::vector<U8> data = split(c.w, c.h, 3, c.at, c.columns, red, blue);
    // The source only borrows the vector's memory, so the vector must outlive it and image_clean
    // is called for dest alone.
    Image src = {c.w, c.h, 3, 3, data.data()};
    Image dest;
    ASSERT_TRUE(image_init_alloc(&dest, c.dw, c.dh, 3, 3));
    ASSERT_EQ(image_resize_to_fill(&src, &dest), &dest) << err();
    EXPECT_NEAR(red_extent(dest, c.columns), c.extent, 0.1);
    image_clean(&dest);
  }
}

// A flat colour must stay flat through both scaling and cutting, for one to four channels at both
// sample sizes. 97 x 61 and 40 x 40 differ in ratio, so the cut is exercised too.
TEST_F(Images, ResizeKeepsAUniformColour)
{
  const U8 colour[] = {37, 200, 90, 255};
  for (U8 components = 1; components <= 4; components++)
    for (U8 depth : {1, 2}) {
      SCOPED_TRACE(std::to_string(components) + "/" + std::to_string(depth));
      U8 pixel_size = U8(components * depth);
      std::vector<U8> data;
      // A 16-bit sample is the colour as high byte followed by 0x80, so 37 is stored as 0x2580.
      for (Uw i = 0; i < 97 * 61; i++)
        for (U8 k = 0; k < components; k++)
          for (U8 b = 0; b < depth; b++)
            data.push_back(b ? 0x80 : colour[k]);
      Image src = {97, 61, components, pixel_size, data.data()};
      Image dest;
      ASSERT_TRUE(image_init_alloc(&dest, 40, 40, components, pixel_size));
      ASSERT_EQ(image_resize_to_fill(&src, &dest), &dest) << err();
      int worst = 0;
      for (Uw i = 0; i < 40 * 40 * components; i++) {
        // Samples are joined high byte first. The 16-bit target is the colour widened to the full
        // range, 37 * 257 = 9509, while the source holds 9600; the gap of 91 stays within the
        // tolerance of 257, one 8-bit step.
        int v = depth == 1 ? dest.data[i] :
          dest.data[2 * i] << 8 | dest.data[2 * i + 1];
        int want = depth == 1 ? colour[i % components] :
          colour[i % components] * 257;
        worst = std::max(worst, std::abs(v - want));
      }
      EXPECT_LE(worst, depth == 1 ? 1 : 257);
      image_clean(&dest);
    }
}

TEST_F(Images, ResizeRefusesMismatchedImages)
{
  // Both buffers are sized for the widest pixel used here, 6 bytes, so one buffer can back several
  // image headers.
  std::vector<U8> a(8 * 8 * 6), b(4 * 4 * 6);
  Image rgb = {8, 8, 3, 3, a.data()};
  Image grey = {4, 4, 1, 1, b.data()};
  Image rgb16 = {4, 4, 3, 6, b.data()};
  Image empty = {0, 4, 3, 3, b.data()};
  // These two differ in pixel size as well, so the message also fixes the order of the checks:
  // components come first.
  EXPECT_EQ(image_resize_to_fill(&rgb, &grey), nullptr);
  EXPECT_EQ(err(), "image_resize_to_fill: invalid components\n");
  EXPECT_EQ(image_resize_to_fill(&rgb, &rgb16), nullptr);
  EXPECT_EQ(err(), "image_resize_to_fill: invalid pixel size\n");
  EXPECT_EQ(image_resize_to_fill(&rgb, &empty), nullptr);
  EXPECT_EQ(err(), "image_resize_to_fill: invalid dimensions\n");
  EXPECT_EQ(image_avir_resize_8(&rgb, &grey), nullptr);
  EXPECT_EQ(err(), "image_avir_resize_8: invalid components\n");
}

// Every kind written to a string and to a file passes pngcheck and
// loads back with the same pixels; 16-bit samples keep their high
// byte. A one-pixel image and noise encode larger than their pixels:
// the string's buffer grows.
TEST_F(Images, PngWrittenToStringsAndFilesLoadsBack)
{
  struct Case { Uw w, h; U8 components, pixel_size; };
  const Case cases[] = {
    {7, 5, 1, 1}, {7, 5, 2, 2}, {7, 5, 3, 3}, {7, 5, 4, 4},
    {7, 5, 3, 6}, {1, 1, 1, 1}, {64, 64, 3, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "/" + std::to_string(c.pixel_size));
    std::vector<U8> data = pattern(c.w * c.h * c.pixel_size);
    Image image = {c.w, c.h, c.components, c.pixel_size, data.data()};
    std::string file = path("out.png");
    Str file_path = str(file);
    ASSERT_EQ(image_to_png_file(&image, &file_path), &image) << err();
    Str png;
    ASSERT_EQ(image_to_png_str(&image, &png), &png) << err();
    // Both writers must produce identical bytes, so the checks made on the file below hold for the
    // string as well.
    EXPECT_EQ(bytes_of(png), read_file("out.png"));
    str_clean(&png);
    EXPECT_TRUE(pngcheck("out.png"));
    Image back;
    ASSERT_TRUE(load("out.png", &back)) << err();
    EXPECT_EQ(back.w, c.w);
    EXPECT_EQ(back.h, c.h);
    EXPECT_EQ(back.components, c.components);
    ASSERT_EQ(back.pixel_size, c.components);
    // Distance between samples in the source: 1 for 8 bits, 2 for 16 bits, where data[i * step] is
    // the high byte, the one that survives in the 8-bit file.
    Uw step = c.pixel_size / c.components;
    for (Uw i = 0; i < c.w * c.h * c.components; i++)
      ASSERT_EQ(back.data[i], data[i * step]) << i;
    image_clean(&back);
  }
  EXPECT_EQ(err(), "");
}

// Bad components, an empty image and a path that cannot be opened each give NULL and their own
// message.
TEST_F(Images, PngEncodingRefusals)
{
  std::vector<U8> data(4 * 4 * 5);
  Image five = {4, 4, 5, 5, data.data()};
  Image empty = {0, 4, 3, 3, data.data()};
  Str png;
  EXPECT_EQ(image_to_png_str(&five, &png), nullptr);
  EXPECT_EQ(err(), "image_to_png_str: invalid components\n");
  std::string file = path("x.png");
  Str file_path = str(file);
  EXPECT_EQ(image_to_png_file(&empty, &file_path), nullptr);
  EXPECT_EQ(err(), "image_to_png_file: invalid argument\n");
  Image grey = {4, 4, 1, 1, data.data()};
  std::string nowhere = path("no/such/dir.png");
  Str nowhere_path = str(nowhere);
  EXPECT_EQ(image_to_png_file(&grey, &nowhere_path), nullptr);
  // The path stands without quotes here, unlike in the loader's fopen message.
  EXPECT_EQ(err(), "image_to_png_file: fopen: " + nowhere + "\n");
}

// The functions programs bind: sizes given as values of the language,
// and the image held in a cell.
TEST_F(Images, ProgramsHoldImagesInCells)
{
  write_jpeg("photo.jpg", 400, 300, 3,
             split(400, 300, 3, 200, true, {255, 0, 0}, {0, 0, 255}));
  std::string file = path("photo.jpg");
  Str photo = str(file);
  static constexpr const char *fn = "tyx_image_new_resize_to_fill_file";
  struct Case { const char *w; const char *message; };
  // The third width is 2 to the power 64 plus 5: cut to 64 bits it would pass as 5, so it must be
  // compared at full size. The last shows that a string of digits is not converted to a number.
  const Case refused[] = {
    {"(S8) -1", ": invalid size: -1\n"},
    {"70000", ": size too large: 70000\n"},
    {"18446744073709551621", ": size too large: 18446744073709551621\n"},
    {"\"12\"", ": invalid size: \"12\"\n"},
  };
  Tag h;
  ASSERT_TRUE(tag_init_1(&h, "100"));
  Image *image = nullptr;
  for (const Case &c : refused) {
    Tag w;
    ASSERT_TRUE(tag_init_1(&w, c.w)) << c.w;
    EXPECT_EQ(tyx_image_new_resize_to_fill_file(&image, &w, &h, &photo),
              nullptr);
    EXPECT_EQ(err(), std::string(fn) + c.message);
    // A refused call must leave the cell empty, so that nothing needs deleting.
    EXPECT_EQ(image, nullptr);
    tag_clean(&w);
  }
  Tag w;
  // A fractional size is cut, not rounded: 120.7 gives 120.
  ASSERT_TRUE(tag_init_1(&w, "(F64) 120.7"));
  ASSERT_EQ(tyx_image_new_resize_to_fill_file(&image, &w, &h, &photo),
            &image) << err();
  EXPECT_EQ(image->w, 120u);
  EXPECT_EQ(image->h, 100u);
  EXPECT_EQ(image->components, 3);
  // The 400 x 300 photo is scaled to 133 x 100 and loses (133 - 120) / 2 = 6 columns on the left,
  // which moves the split from 66.5 to 60.5. The tolerance is wider than in the resize test
  // because the source is a JPEG.
  EXPECT_NEAR(red_extent(*image, true), 66.5 - 6, 0.3);
  Str png;
  ASSERT_EQ(tyx_image_to_png_str(&image, &png), &png);
  str_clean(&png);
  // Deleting takes the cell's address and empties it, which lets the next call test how an empty
  // cell is refused.
  tyx_image_delete(&image);
  EXPECT_EQ(image, nullptr);
  std::string out = path("out.png");
  Str out_path = str(out);
  EXPECT_EQ(tyx_image_to_png_file(&image, &out_path), nullptr);
  EXPECT_EQ(err(), "tyx_image_to_png_file: NULL image\n");
  tag_clean(&w);
  tag_clean(&h);
}

} // namespace
