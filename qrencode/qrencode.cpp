// QR codes: the symbol from libqrencode, drawn into an image of the
// image library, which encodes it as PNG.
#include <climits>
#include <qrencode.h>
#include "image/image.h"
#include "qrencode/qrcode.h"

namespace {

constexpr const char *g_fn = "qrencode_encode_png";

// Nearest-neighbour sampling of the symbol: dark modules black, light
// ones white.
void draw (const QRcode *qr, Image *image)
{
  Uw side = image->w;
  Uw width = Uw(qr->width);
  for (Uw i = 0; i < side; i++) {
    Uw row = Uw(F64(i) / F64(side) * F64(width));
    for (Uw j = 0; j < side; j++) {
      Uw column = Uw(F64(j) / F64(side) * F64(width));
      bool dark = qr->data[row * width + column] & 1;
      image->data[i * side + j] = dark ? 0 : 255;
    }
  }
}

} // namespace

Str * qrencode_encode_png (const Str *text, const Tag *size, Str *dest)
{
  TYX_ASSERT(text && size && dest);
  Uw side;
  if (! image_side_init_cast(&side, size, QRENCODE_SIDE_MAX, g_fn))
    return nullptr;
  // The text's own bytes and count: a zero byte is data, and the
  // string needs no terminator.
  QRcode *qr = text->size > INT_MAX ? nullptr :
    QRcode_encodeData(int(text->size),
                      reinterpret_cast<const unsigned char *>(text->ptr), 0,
                      QR_ECLEVEL_H);
  if (! qr) {
    err_write_1(g_fn);
    err_puts(": QRcode_encodeData");
    return nullptr;
  }
  Uw twice = 2 * Uw(qr->width);
  if (side < twice)
    side = twice;
  Image image;
  if (! image_init_alloc(image_init(&image), side, side, 1, 1)) {
    QRcode_free(qr);
    return nullptr;
  }
  draw(qr, &image);
  QRcode_free(qr);
  Str png;
  bool ok = image_to_png_str(&image, &png);
  image_clean(&image);
  if (! ok) {
    err_write_1(g_fn);
    err_puts(": image_to_png_str");
    return nullptr;
  }
  *dest = png;
  return dest;
}
