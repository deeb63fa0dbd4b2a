// Whether the printer writes a fixed-width number's type before it.
#include "libtyx/value/cast_needed.h"

// Decides from the value whether its type must be written: a U16 of 200 fits a U8 and gives true,
// 300 gives false. The S16 to S64 tests check only a lower bound, so an S16 of 300 gives true.
bool cast_needed_s8 (S8 value)   { return value >= 0; }
bool cast_needed_s16 (S16 value) { return value >= S8_MIN; }
bool cast_needed_s32 (S32 value) { return value >= S16_MIN; }
bool cast_needed_s64 (S64 value) { return value >= S32_MIN; }
bool cast_needed_sw (Sw value)   { (void) value; return true; }
bool cast_needed_u8 (U8 value)   { (void) value; return false; }
bool cast_needed_u16 (U16 value) { return value <= U8_MAX; }
bool cast_needed_u32 (U32 value) { return value <= U16_MAX; }
bool cast_needed_u64 (U64 value) { return value <= U32_MAX; }
bool cast_needed_uw (Uw value)   { (void) value; return true; }
