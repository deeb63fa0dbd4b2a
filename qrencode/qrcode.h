/* tyx_qrencode: a text as a QR code, rendered as a PNG picture held in
 * a string.
 *
 * Ownership: the PNG bytes are a new string owned by the destination,
 * released with str_clean. A failure writes why to the error Buf,
 * returns NULL and leaves the destination as it was. */
#ifndef TYX_QRCODE_H
#define TYX_QRCODE_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

/* Largest picture side a program may ask for. */
#define QRENCODE_SIDE_MAX 4096

/* Every byte of the text, with error correction level H, as a square
 * 8-bit grey PNG (black modules on white, no margin) of side `size`
 * (any number from 0 to QRENCODE_SIDE_MAX), or twice the symbol's
 * width in modules when that is larger. */
TYX_API Str * qrencode_encode_png (const Str *text, const Tag *size,
                                   Str *dest);

TYX_EXTERN_C_END

#endif
