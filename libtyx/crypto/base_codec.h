/* tyx: the one codec behind Base32 and Base64: groups of bytes cut
 * into digits of 5 or 6 bits, most significant first, written as the
 * characters of an alphabet; not exported. C++. */
#ifndef TYX_BASE_CODEC_H
#define TYX_BASE_CODEC_H

#include "libtyx/base/types.h"

/* The text of src's bytes, the last group padded with "=". */
Str * base_codec_encode (const Str *alphabet, unsigned bits,
                         const Str *src, Str *dest);

/* The bytes of the text src. A byte outside the alphabet is skipped,
 * keeps its place in its group and counts 0 there; a group of c
 * digits gives c x bits / 8 bytes. */
Str * base_codec_decode (const Str *alphabet, unsigned bits,
                         const Str *src, Str *dest);

#endif
