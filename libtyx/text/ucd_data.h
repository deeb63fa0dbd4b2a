/* tyx: the Unicode table as generated at build time (tools/ucd_gen.cpp),
 * constant data read where it lies. Internal C++ header, not exported.
 *
 * A code point's record is found in two steps: its block of 256 code
 * points gives a row of g_ucd_slot (block 0: every slot empty), whose
 * slot gives the record number (record 0: the all-zero entry). Only the
 * pages of the blocks and records looked up are ever read in. */
#ifndef TYX_UCD_DATA_H
#define TYX_UCD_DATA_H

#include "libtyx/text/character.h"

extern const U16      g_ucd_block[TYX_UCD_SIZE / 256];
extern const U16      g_ucd_slot[];
extern const UcdEntry g_ucd_record[];
/* Every name, each ending with a zero byte, after an empty one at
 * offset 0 that no entry names. */
extern const char     g_ucd_names[];

/* The record of a code point: the all-zero record above U+10FFFF and
 * where the data has no row. */
inline const UcdEntry * ucd_record (Character c)
{
  if (c >= TYX_UCD_SIZE)
    return g_ucd_record;
  U32 row = static_cast<U32>(g_ucd_block[c >> 8]) << 8;
  return g_ucd_record + g_ucd_slot[row | (c & 0xFF)];
}

#endif
