// Bitwise or. Results keep the type of their table cell.
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

namespace {

using tag_arith::cell::I;
using tag_arith::cell::SW;
using tag_arith::cell::S64;
using tag_arith::cell::S32;
using tag_arith::cell::S16;
using tag_arith::cell::S8;
using tag_arith::cell::U8_;
using tag_arith::cell::U16;
using tag_arith::cell::U32;
using tag_arith::cell::U64;
using tag_arith::cell::UW;
using tag_arith::cell::via;

// Type of a | b (rows a, columns b); 0 is a refused pair.
constexpr U8 k_bor[11][13] = {
  //   Bool Character Integer Sw S64 S32  S16  S8   U8   U16  U32  U64 Uw
  /* Integer */ {0,   0,   I,   I,   I,   I,   I,   I,   I,   I,   I,   I, I },
  /* Sw  */ {0,   0,   I,        SW,  SW,  SW,  SW,  SW,  SW,  SW,  SW,  I, I },
  /* S64 */ {0,   0,   I,        S64, S64, S64, S64, S64, S64, S64, S64, I, I },
  /* S32 */ {0,   0,   I,        SW,  S64, S32, S32, S32, S32, S32, S64, I, I },
  /* S16 */ {0,   0,   I,        SW,  S64, S32, S16, S16, S16, S32, S64, I, I },
  /* S8  */ {0,   0,   I,        SW,  S64, S32, S16, S8,  S16, S32, S64, I, I },
  /* U8  */ {U8_, U32, I,        SW,  S64, S32, S16, S16, U8_, U16, U32, U64, UW},
  /* U16 */ {U16, U32, I,        SW,  S64, S32, S32, S32, U16, U16, U32, U64, UW},
  /* U32 */ {U32, U32, I,        S64, S64, S64, S64, S64, U32, U32, U32, U64, UW},
  /* U64 */ {U64, U64, I,        I,   I,   I,   I,   I,   I,   I,   I,   I, I },
  /* Uw  */ {UW,  UW,  via(UW),  UW,  UW,  UW,  UW,  UW,  UW,  UW,  UW,  UW, UW},
};

} // namespace

Tag * tag_bor (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  int row = bit_index(a->type);
  int col = bit_or_column(b->type);
  U8 cell = (row < 0 || col < 0) ? 0 : k_bor[row][col];
  if (! cell) {
    refuse("tag_bor", a, " | ", b);
    return nullptr;
  }
  return bitwise(BIT_OR, cell, a, b, dest);
}
