// Cells and checks shared by the operator, order and hash tests.
#pragma once

#include <cstring>
#include <string>
#include <libtyx/tyx.h>

using i128 = __int128;

// Copies the bytes of value into the payload with no conversion, so T must be exactly the type
// that goes with the tag. Zeroing first leaves no stray bytes behind a short value: a U8 cell has
// the rest of its payload zero.
template <typename T>
inline Tag cell (TagType type, T value)
{
  Tag t;
  memset(&t, 0, sizeof(Tag));
  t.type = type;
  memcpy(&t.data, &value, sizeof(T));
  return t;
}

inline Tag s8 (S8 v)   { return cell(TAG_S8, v); }
inline Tag s16 (S16 v) { return cell(TAG_S16, v); }
inline Tag s32 (S32 v) { return cell(TAG_S32, v); }
inline Tag s64 (S64 v) { return cell(TAG_S64, v); }
inline Tag sw (Sw v)   { return cell(TAG_SW, v); }
inline Tag u8 (U8 v)   { return cell(TAG_U8, v); }
inline Tag u16 (U16 v) { return cell(TAG_U16, v); }
inline Tag u32 (U32 v) { return cell(TAG_U32, v); }
inline Tag u64 (U64 v) { return cell(TAG_U64, v); }
inline Tag uw (Uw v)   { return cell(TAG_UW, v); }
inline Tag f32 (F32 v) { return cell(TAG_F32, v); }
inline Tag f64 (F64 v) { return cell(TAG_F64, v); }
// Takes a raw byte, so a test can also build a Bool that is neither 0 nor 1.
inline Tag boolean (U8 byte) { return cell(TAG_BOOL, byte); }
inline Tag character (Character c) { return cell(TAG_CHARACTER, c); }
inline Tag void_ () { return cell<U8>(TAG_VOID, 0); }

// An Integer cell from decimal text.
inline Tag integer (const char *text)
{
  Tag t;
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_INTEGER;
  if (mp_init(&t.data.integer) != MP_OKAY ||
      mp_read_radix(&t.data.integer, text, 10) != MP_OKAY)
    abort();
  return t;
}

// A Ratio cell n/d, as written (not reduced).
inline Tag ratio (const char *n, const char *d)
{
  Tag t;
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_RATIO;
  if (mp_init(&t.data.ratio.numerator) != MP_OKAY ||
      mp_init(&t.data.ratio.denominator) != MP_OKAY ||
      mp_read_radix(&t.data.ratio.numerator, n, 10) != MP_OKAY ||
      mp_read_radix(&t.data.ratio.denominator, d, 10) != MP_OKAY)
    abort();
  return t;
}

inline std::string integer_text (const Integer *i)
{
  // A number whose digits, sign and terminator do not fit in 4096 characters shows as "?".
  char text[4096];
  if (mp_to_radix(i, text, sizeof(text), nullptr, 10) != MP_OKAY)
    return "?";
  return text;
}

// The value of an integer cell as decimal text, with its type:
// "U16 300", "Integer 18446744073709551616".
inline std::string show (const Tag &t)
{
  const char *name = tag_type_to_string(t.type);
  std::string s = name ? name : "?";
  char text[64];
  switch (t.type) {
  case TAG_S8:  snprintf(text, sizeof text, "%d", t.data.s8);   break;
  case TAG_S16: snprintf(text, sizeof text, "%d", t.data.s16);  break;
  case TAG_S32: snprintf(text, sizeof text, "%d", t.data.s32);  break;
  // Sw is read through the 64-bit member, as Uw is below, which relies on both being 64 bits wide.
  case TAG_S64: case TAG_SW:
    snprintf(text, sizeof text, "%lld", (long long) t.data.s64); break;
  case TAG_BOOL: case TAG_U8:
    snprintf(text, sizeof text, "%u", t.data.u8);   break;
  case TAG_U16: snprintf(text, sizeof text, "%u", t.data.u16);  break;
  case TAG_CHARACTER: case TAG_U32:
    snprintf(text, sizeof text, "%u", t.data.u32);  break;
  case TAG_U64: case TAG_UW:
    snprintf(text, sizeof text, "%llu", (unsigned long long) t.data.u64);
    break;
  // Nine significant digits tell any two F32 values apart, and seventeen any two F64, so equal
  // text means equal value, NaN payloads aside.
  case TAG_F32: snprintf(text, sizeof text, "%.9g", t.data.f32); break;
  case TAG_F64: snprintf(text, sizeof text, "%.17g", t.data.f64); break;
  case TAG_INTEGER:
    return s + " " + integer_text(&t.data.integer);
  case TAG_RATIO:
    return s + " " + integer_text(&t.data.ratio.numerator) + "/" +
      integer_text(&t.data.ratio.denominator);
  // Each part is shown with its own type, since the two may differ.
  case TAG_PCOMPLEX:
    return s + " (" + show(t.data.pcomplex->x) + ", " +
      show(t.data.pcomplex->y) + ")";
  // Other types show their name alone and return here, because text has not been filled in.
  default:
    return s;
  }
  return s + " " + text;
}

// A Complex cell owning a heap record with parts x and y.
inline Tag cpx (Tag x, Tag y)
{
  Complex *c = complex_new();
  if (! c)
    abort();
  // The parts complex_new made are released before being overwritten. x and y are moved in, so the
  // caller must not release them; dropping the returned cell does.
  tag_clean(&c->x);
  tag_clean(&c->y);
  c->x = x;
  c->y = y;
  return cell(TAG_PCOMPLEX, c);
}

// Releases what a test cell owns.
inline void drop (Tag &t)
{
  switch (t.type) {
  case TAG_INTEGER: mp_clear(&t.data.integer); break;
  case TAG_RATIO:
    mp_clear(&t.data.ratio.numerator);
    mp_clear(&t.data.ratio.denominator);
    break;
  default: tag_clean(&t); break;
  }
  // Zeroing leaves no pointer to the released payload in the caller's cell.
  memset(&t, 0, sizeof(Tag));
}

// A null return means the operation failed; otherwise the result is in dest.
typedef Tag * (*BinaryOp) (const Tag *a, const Tag *b, Tag *dest);

// "Type value" of op(a, b), or "NULL"; a and b are released.
inline std::string run (BinaryOp op, Tag a, Tag b)
{
  // The result starts as U8 170, so an operation that reports success without writing dest shows
  // up as "U8 170".
  Tag r = u8(0xAA);
  std::string s = op(&a, &b, &r) ? show(r) : "NULL";
  // On failure dest is not treated as owning anything, so only a successful result is dropped.
  if (s != "NULL")
    drop(r);
  drop(a);
  drop(b);
  return s;
}

inline Tag str_tag (const char *text)
{
  Tag t;
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_STR;
  str_init_1(&t.data.str, nullptr, text);
  return t;
}

inline std::string str_of (const Tag &t)
{
  // An empty Str may carry a null pointer, which std::string must not be given.
  return std::string(t.data.str.ptr ? t.data.str.ptr : "", t.data.str.size);
}

