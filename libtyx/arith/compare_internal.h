/* tyx: the orders of the fact indexes, inline so that an index search
 * compares without a call on its most frequent pairs. Internal C++
 * header, not exported. */
#ifndef TYX_COMPARE_INTERNAL_H
#define TYX_COMPARE_INTERNAL_H

#include <cstring>
#include "libtyx/arith/compare.h"

namespace fact_order {

template <typename T>
inline S8 order (T a, T b)
{
  return a < b ? -1 : a > b ? 1 : 0;
}

// Two integers of one type, the most frequent pair in the facts
// indexes: the rule of mixed numbers gives the same order. False for
// any other pair.
[[gnu::always_inline]] inline bool same_fixed (const Tag *a, const Tag *b, S8 *r)
{
  if (a->type != b->type)
    return false;
  switch (a->type) {
  case TAG_S8:  *r = order(a->data.s8, b->data.s8);   return true;
  case TAG_S16: *r = order(a->data.s16, b->data.s16); return true;
  case TAG_S32: *r = order(a->data.s32, b->data.s32); return true;
  case TAG_S64: *r = order(a->data.s64, b->data.s64); return true;
  case TAG_SW:  *r = order(a->data.sw, b->data.sw);   return true;
  case TAG_U8:  *r = order(a->data.u8, b->data.u8);   return true;
  case TAG_U16: *r = order(a->data.u16, b->data.u16); return true;
  case TAG_U32: *r = order(a->data.u32, b->data.u32); return true;
  case TAG_U64: *r = order(a->data.u64, b->data.u64); return true;
  case TAG_UW:  *r = order(a->data.uw, b->data.uw);   return true;
  default:      return false;
  }
}

// compare_str, its first eight bytes compared as one number: two
// names mostly differ there. A shorter text (most names) is compared
// byte by byte in place, as memcmp orders bytes, then by length.
[[gnu::always_inline]] inline S8 compare_text (const Str *a, const Str *b)
{
  if (a == b)
    return 0;
  U32 n = a->size < b->size ? a->size : b->size;
  if (n < 8) {
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a->ptr);
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b->ptr);
    for (U32 i = 0; i < n; i++)
      if (x[i] != y[i])
        return x[i] < y[i] ? -1 : 1;
    return order(a->size, b->size);
  }
  U64 x, y;
  memcpy(&x, a->ptr, 8);
  memcpy(&y, b->ptr, 8);
  if (x != y)
    return order(__builtin_bswap64(x), __builtin_bswap64(y));
  return compare_str(a, b);
}

// Two symbols, two strings or two identifiers, the most frequent pairs
// of other places: compare_tag orders them by their text alone (an
// identifier by its module, then its name, as compare_ident), as here.
// False for any other pair.
[[gnu::always_inline]] inline bool same_text (const Tag *a, const Tag *b, S8 *r)
{
  if (a->type != b->type)
    return false;
  switch (a->type) {
  case TAG_PSYM: *r = compare_text(a->data.psym, b->data.psym); return true;
  case TAG_STR:  *r = compare_text(&a->data.str, &b->data.str); return true;
  case TAG_IDENT: {
    const Ident *x = &a->data.ident, *y = &b->data.ident;
    // Symbols are interned: one pointer is one text.
    *r = x->module == y->module ? 0 : x->module && y->module ?
      compare_text(x->module, y->module) : compare_sym(x->module, y->module);
    if (! *r)
      *r = x->sym == y->sym ? 0 : x->sym && y->sym ?
        compare_text(x->sym, y->sym) : compare_sym(x->sym, y->sym);
    return true;
  }
  default:       return false;
  }
}

// Types that compare_tag reads neither as numbers nor through a
// variable: two of them of different types are ordered by their type
// codes, two calls or two callables by their addresses.
[[gnu::always_inline]] inline bool plain_type (TagType t)
{
  return t == TAG_PSYM || t == TAG_STR || t == TAG_IDENT ||
    t == TAG_PCALLABLE || t == TAG_PCALL;
}

[[gnu::always_inline]] inline bool plain_pair (const Tag *a, const Tag *b,
                                               S8 *r)
{
  if (! plain_type(a->type) || ! plain_type(b->type))
    return false;
  if (a->type != b->type)
    *r = order(a->type, b->type);
  else if (a->type == TAG_PCALLABLE || a->type == TAG_PCALL)
    *r = order(reinterpret_cast<uintptr_t>(a->data.ptr),
               reinterpret_cast<uintptr_t>(b->data.ptr));
  else
    return false;
  return true;
}

// A place of a fact: its subject, predicate or object.
using Place = Tag * Fact::*;

// Stored facts share their interned values: one place of two facts is
// most often the same value, found equal without reading it, or two
// integers, symbols or strings of one type, ordered without the
// general route's checks (the open ends are void cells and a variable
// is none of these, so neither takes this path).
[[gnu::always_inline]] inline S8 compare_place (const Tag *a, const Tag *b)
{
  if (a == b)
    return 0;
  S8 r;
  if (a && b && (same_fixed(a, b, &r) || same_text(a, b, &r) ||
                 plain_pair(a, b, &r)))
    return r;
  return compare_tag_deref(a, b);
}

// The facts by three places in turn; a missing fact sorts first.
[[gnu::always_inline]] inline S8 compare_places (const Fact *a, const Fact *b, Place p0, Place p1,
                          Place p2)
{
  if (a == b)
    return 0;
  if (! a || ! b)
    return a ? 1 : -1;
  S8 r;
  if ((r = compare_place(a->*p0, b->*p0)) ||
      (r = compare_place(a->*p1, b->*p1)))
    return r;
  return compare_place(a->*p2, b->*p2);
}

} // namespace fact_order

#endif
