/* tyx: Unicode characters. */
#ifndef TYX_CHARACTER_H
#define TYX_CHARACTER_H

#include "types.h"

/* Declares the UTF-8 encoder and its size function, which share return values. */
TYX_EXTERN_C_BEGIN

TYX_API Sw character_utf8 (Character c, char *dest);
TYX_API Sw character_utf8_size (Character c);

TYX_EXTERN_C_END

#endif
