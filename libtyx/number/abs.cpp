// Absolute value in each fixed width.
#include "libtyx/number/abs.h"
#include "libtyx/number/abs_internal.h"

// Signed widths pass through abs_of, whose cast back to the signed type turns the magnitude 128 of
// an S8 -128 into -128 again.
S8  abs_s8 (S8 x)   { return abs_of(x); }
S16 abs_s16 (S16 x) { return abs_of(x); }
S32 abs_s32 (S32 x) { return abs_of(x); }
S64 abs_s64 (S64 x) { return abs_of(x); }
Sw  abs_sw (Sw x)   { return abs_of(x); }
U8  abs_u8 (U8 x)   { return x; }
U16 abs_u16 (U16 x) { return x; }
U32 abs_u32 (U32 x) { return x; }
U64 abs_u64 (U64 x) { return x; }
Uw  abs_uw (Uw x)   { return x; }
