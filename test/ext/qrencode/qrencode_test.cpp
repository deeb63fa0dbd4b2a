// QR codes as PNG: the picture's size and samples, every text read
// back whole by zbarimg (zero bytes and strings without a terminator
// included), and the refusals.
#include "image_fixture.h"
#include "qrencode/qrcode.h"

namespace {

class QRCodes : public ImageTest {
protected:
  // The PNG of a text at a size given as program text, written to
  // name; false when refused.
  bool encode (const Str &text, const char *size, const std::string &name)
  {
    Tag t;
    EXPECT_TRUE(tag_init_1(&t, size)) << size;
    Str png;
    bool ok = qrencode_encode_png(&text, &t, &png) != nullptr;
    tag_clean(&t);
    if (ok) {
      write_file(name, bytes_of(png));
      str_clean(&png);
    }
    return ok;
  }

  bool encode (const std::string &text, const char *size,
               const std::string &name)
  {
    return encode(str(text), size, name);
  }
};

TEST_F(QRCodes, PictureSizeAndSamples)
{
  struct Case { const char *size; Uw side; };
  // Version 1 has 21 modules: size 0 gives two pixels a module.
  const Case cases[] = {{"0", 42}, {"(F64) 30.0", 42}, {"100", 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(encode("tyx", c.size, "qr.png")) << err();
    EXPECT_TRUE(pngcheck("qr.png"));
    Image image;
    ASSERT_TRUE(load("qr.png", &image)) << err();
    EXPECT_EQ(image.w, c.side);
    EXPECT_EQ(image.h, c.side);
    EXPECT_EQ(image.components, 1);
    EXPECT_EQ(image.pixel_size, 1);
    for (Uw i = 0; i < c.side * c.side; i++)
      ASSERT_TRUE(image.data[i] == 0 || image.data[i] == 255) << i;
    // The finder pattern's dark corner, and whole modules when the
    // side is twice the width.
    EXPECT_EQ(image.data[0], 0);
    if (c.side == 42)
      for (Uw y = 0; y < 42; y++)
        for (Uw x = 0; x < 42; x++)
          ASSERT_EQ(image.data[y * 42 + x],
                    image.data[(y & ~Uw(1)) * 42 + (x & ~Uw(1))]);
    image_clean(&image);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(QRCodes, ZbarimgReadsTheWholeText)
{
  std::string long_text;
  for (int i = 0; i < 1000; i++)
    long_text += char('a' + i % 26);
  struct Case { std::string text; const char *size; };
  const Case cases[] = {
    {"https://example.org/tyx?q=1&r=2", "0"},
    {"h\xC3\xA9llo w\xC3\xB6rld \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC", "0"},
    {long_text, "1200"},
    {std::string("before\0after", 12), "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    ASSERT_TRUE(encode(c.text, c.size, "qr.png")) << err();
    EXPECT_EQ(zbarimg("qr.png"), c.text);
  }
  // A string over part of a block, with no terminator after it.
  const char block[] = "helloWORLD";
  Str hello;
  str_init(&hello, nullptr, 5, block);
  ASSERT_TRUE(encode(hello, "0", "qr.png")) << err();
  EXPECT_EQ(zbarimg("qr.png"), "hello");
}

TEST_F(QRCodes, Refusals)
{
  static constexpr const char *fn = "qrencode_encode_png";
  EXPECT_FALSE(encode("", "0", "qr.png"));
  EXPECT_EQ(err(), std::string(fn) + ": QRcode_encodeData\n");
  EXPECT_FALSE(encode(std::string(3000, 'x'), "0", "qr.png"));
  EXPECT_EQ(err(), std::string(fn) + ": QRcode_encodeData\n");
  EXPECT_FALSE(encode("tyx", "(S8) -1", "qr.png"));
  EXPECT_EQ(err(), std::string(fn) + ": invalid size: -1\n");
  EXPECT_FALSE(encode("tyx", "5000", "qr.png"));
  EXPECT_EQ(err(), std::string(fn) + ": size too large: 5000\n");
}

} // namespace
