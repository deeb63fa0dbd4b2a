// The sign (-1, 0 or 1) in each signed fixed width.
#include "libtyx/number/abs_internal.h"
#include "libtyx/number/sign.h"

S8  sign_s8 (S8 x)   { return sign_of(x); }
S16 sign_s16 (S16 x) { return sign_of(x); }
S32 sign_s32 (S32 x) { return sign_of(x); }
S64 sign_s64 (S64 x) { return sign_of(x); }
Sw  sign_sw (Sw x)   { return sign_of(x); }
