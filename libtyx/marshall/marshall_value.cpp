/* tyx: the tag of the marshall format (its marker, type byte and the
 * payload its type chooses) and the scalar encodings: fixed-width
 * numbers, words, floats, booleans, characters, strings, symbols,
 * identifiers, big integers, ratios, complex numbers, times, quotes,
 * raw pointers and variables. */
#include <cstdlib>
#include "libtyx/marshall/marshall_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/quote.h"
#include "libtyx/cell/unquote.h"
#include "libtyx/cell/var.h"
#include "libtyx/number/complex.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/number/integer.h"
#include "libtyx/number/ratio.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"

using namespace marshall_format;

namespace {

// The fixed-width family: a marker, then the value's bytes in the
// machine's order, the marker compared byte for byte.
template <typename T>
Marshall * write_fixed (const char *who, const char *marker, Marshall *m,
                        bool heap, T v)
{
  // Only the null handle is tested here. Whether the bytes fit is left to put, which answers false
  // without a message, so a full section gives a bare null while a missing marshall gives a
  // reported one.
  if (! m)
    return fail(who, "invalid argument");
  // strlen leaves the terminating zero out of the section, and no length is written since the type
  // fixes it. A u8 of 5 takes the 7 letters of its marker and 1 byte, 8 bytes in all; a u64 takes
  // 8 and 8.
  if (! put(m, heap, marker, strlen(marker)) ||
      ! put(m, heap, &v, sizeof(v)))
    return nullptr;
  return m;
}

// Inline: each reader's marker is a literal, its length known.
template <typename T>
[[gnu::always_inline]] inline MarshallRead *
read_fixed (const char *who, const char *marker, const char *read,
            MarshallRead *mr, bool heap, T *dest)
{
  // The marker must match before any value byte is looked at. On a mismatch take_marker consumes
  // nothing, so the read position still stands at the unexpected bytes.
  if (! take_marker(mr, heap, marker))
    return fail(who, "buf_read_1 magic");
  // The value goes through a local, so dest keeps its old content when the section ends too early.
  // The marker has been consumed by then, and the position is not moved back.
  T v;
  if (! take(mr, heap, &v, sizeof(v)))
    return fail(who, read);
  *dest = v;
  return mr;
}

// A word: its own marker, then the 64-bit encoding.
template <typename T, typename W>
Marshall * write_word (const char *who, const char *marker, Marshall *m,
                       bool heap, T v,
                       Marshall * (*word) (Marshall *, bool, W))
{
  if (! m)
    return fail(who, "invalid argument");
  // The word's marker is followed by a whole fixed-width encoding with a marker of its own. A Uw
  // therefore takes 7 bytes for _TYXUW_, 8 for _TYXU64_ and 8 for the number, 23 in all.
  if (! marshall_1(m, heap, marker))
    return nullptr;
  return word(m, heap, static_cast<W>(v));
}

// Counterpart of write_word. The function passed as word reads the inner 64-bit encoding, its
// marker included, and must be the partner of the one the writer was given.
template <typename T, typename W>
MarshallRead * read_word (const char *who, const char *marker,
                          const char *read, MarshallRead *mr, bool heap,
                          T *dest,
                          MarshallRead * (*word) (MarshallRead *, bool,
                                                  W *))
{
  // The marker is first compared in place. Only a null reader or a mismatch goes on to
  // marshall_read_1, which sees the same position because a failed take_marker moves nothing.
  if (! (mr && take_marker(mr, heap, marker)) &&
      ! marshall_read_1(mr, heap, marker))
    return fail(who, "marshall_read_1 magic");
  W v;
  // The inner reader has already reported its own failure, so this adds a second message that
  // names the word being read.
  if (! word(mr, heap, &v))
    return fail(who, read);
  *dest = static_cast<T>(v);
  return mr;
}

// Writes the UTF-8 form of c to out, which must have room for 4 bytes, and answers the number of
// bytes used. 0 means that c lies above U+10FFFF and that out was not touched.
Uw utf8_encode (Character c, U8 *out)
{
  if (c < 0x80) {
    out[0] = static_cast<U8>(c);
    return 1;
  }
  // Two bytes carry 5 and 6 bits. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
  if (c < 0x800) {
    out[0] = static_cast<U8>(0xC0 | c >> 6);
    out[1] = static_cast<U8>(0x80 | (c & 0x3F));
    return 2;
  }
  // Three bytes carry 4, 6 and 6 bits. U+20AC gives 0xE2, 0x82, 0xAC.
  if (c < 0x10000) {
    out[0] = static_cast<U8>(0xE0 | c >> 12);
    out[1] = static_cast<U8>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<U8>(0x80 | (c & 0x3F));
    return 3;
  }
  // Four bytes carry 3, 6, 6 and 6 bits. U+1F600 gives 0xF0, 0x9F, 0x98, 0x80.
  if (c <= 0x10FFFF) {
    out[0] = static_cast<U8>(0xF0 | c >> 18);
    out[1] = static_cast<U8>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<U8>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<U8>(0x80 | (c & 0x3F));
    return 4;
  }
  return 0;
}

// One well-formed UTF-8 sequence (no overlong form, no surrogate, at
// most U+10FFFF); 0 when the bytes are not one.
Uw utf8_decode (const U8 *p, Uw n, Character *dest)
{
  if (! n)
    return 0;
  U8 b = p[0];
  // The high bits of the first byte give the length of the sequence. A continuation byte such as
  // 0x80, or a byte from 0xF8 up, matches no pattern and gives 0.
  Uw len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3
    : (b & 0xF8) == 0xF0 ? 4 : 0;
  // This test comes before the loop so that a sequence cut off by the end of the section is
  // refused without reading past it.
  if (! len || len > n)
    return 0;
  // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. A single byte must skip it, since 0x7F >> 1 would drop a payload bit and turn 0x41
  // into 0x01.
  Character c = len == 1 ? b : b & (0x7F >> len);
  for (Uw i = 1; i < len; i++) {
    if ((p[i] & 0xC0) != 0x80)
      return 0;
    c = c << 6 | (p[i] & 0x3F);
  }
  // Indexed by length, the smallest character that needs that many bytes. The bytes C0 80 decode
  // to 0, below the 0x80 required of two bytes, and are refused, so a character has one accepted
  // encoding. Entry 0 is never reached.
  static const Character least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  *dest = c;
  return len;
}

// Of each 4-byte word the top 4 bits are left unused, which gives the 28-bit groups. Writer and
// reader must use the same two values, and changing either changes the format.
constexpr int integer_nails = 4;
constexpr size_t integer_word = 4;

} // namespace

// Makes the writer and reader of one fixed-width type from a single marker, so that the two cannot
// drift apart. The argument read is only the text reported when the value's bytes are missing.
#define TYX_MARSHALL_FIXED_DEFINE(kind, T, marker, read)                 \
  Marshall * marshall_ ## kind (Marshall *m, bool heap, T v)             \
  {                                                                      \
    return write_fixed("marshall_" #kind, marker, m, heap, v);           \
  }                                                                      \
  MarshallRead * marshall_read_ ## kind (MarshallRead *mr, bool heap,    \
                                         T *dest)                        \
  {                                                                      \
    return read_fixed("marshall_read_" #kind, marker, read, mr, heap,    \
                      dest);                                             \
  }
TYX_MARSHALL_FIXED_DEFINE(u8, U8, "_TYXU8_", "buf_read_u8")
TYX_MARSHALL_FIXED_DEFINE(s8, S8, "_TYXS8_", "buf_read_s8")
TYX_MARSHALL_FIXED_DEFINE(u16, U16, "_TYXU16_", "buf_read_u16")
TYX_MARSHALL_FIXED_DEFINE(s16, S16, "_TYXS16_", "buf_read_s16")
TYX_MARSHALL_FIXED_DEFINE(u32, U32, "_TYXU32_", "buf_read_u32")
TYX_MARSHALL_FIXED_DEFINE(s32, S32, "_TYXS32_", "buf_read_s32")
TYX_MARSHALL_FIXED_DEFINE(u64, U64, "_TYXU64_", "buf_read_u64")
TYX_MARSHALL_FIXED_DEFINE(s64, S64, "_TYXS64_", "buf_read_s64")
TYX_MARSHALL_FIXED_DEFINE(f32, F32, "_TYXF32_", "buf_read_u32")
TYX_MARSHALL_FIXED_DEFINE(f64, F64, "_TYXF64_", "buf_read_u64")
#undef TYX_MARSHALL_FIXED_DEFINE

Marshall * marshall_bool (Marshall *m, bool heap, Bool v)
{
  // The type is forced to U8, so a truth value takes one byte in the data whatever the size of
  // Bool.
  return write_fixed<U8>("marshall_bool", "_TYXBOOL_", m, heap, v ? 1 : 0);
}

// A byte other than 0 and 1 is no truth value.
MarshallRead * marshall_read_bool (MarshallRead *mr, bool heap, Bool *dest)
{
  // Read as a plain byte and tested before it is stored, so that a Bool never receives a value
  // other than 0 or 1.
  U8 byte;
  if (! read_fixed("marshall_read_bool", "_TYXBOOL_", "buf_read_bool", mr,
                   heap, &byte))
    return nullptr;
  if (byte > 1)
    return fail("marshall_read_bool", "not 0 or 1");
  *dest = byte;
  return mr;
}

Marshall * marshall_uw (Marshall *m, bool heap, Uw v)
{
  return write_word("marshall_uw", "_TYXUW_", m, heap, v, marshall_u64);
}

MarshallRead * marshall_read_uw (MarshallRead *mr, bool heap, Uw *dest)
{
  return read_word("marshall_read_uw", "_TYXUW_", "marshall_read_u64", mr,
                   heap, dest, marshall_read_u64);
}

Marshall * marshall_sw (Marshall *m, bool heap, Sw v)
{
  return write_word("marshall_sw", "_TYXSW_", m, heap, v, marshall_s64);
}

MarshallRead * marshall_read_sw (MarshallRead *mr, bool heap, Sw *dest)
{
  return read_word("marshall_read_sw", "_TYXSW_", "marshall_read_s64", mr,
                   heap, dest, marshall_read_s64);
}

// A character has no marker: its first byte already tells how many follow. Under a tag, U+0041
// adds a single byte to the tag's 16. A character that utf8_encode cannot encode gives null
// without a message.
Marshall * marshall_character (Marshall *m, bool heap, Character c)
{
  U8 bytes[4];
  Uw n = utf8_encode(c, bytes);
  if (! m || ! n || ! put(m, heap, bytes, n))
    return nullptr;
  return m;
}

// Bytes that are not one character are refused at once rather than
// left for the next marker to trip on.
MarshallRead * marshall_read_character (MarshallRead *mr, bool heap,
                                        Character *dest)
{
  Buf *buf = section(mr, heap);
  Character c;
  // The decoder is given the unread length and does not move the position itself. The position
  // advances below, and only once the whole sequence is accepted.
  Uw n = utf8_decode(buf->ptr + buf->rpos, left(mr, heap), &c);
  if (! n)
    return fail("marshall_read_character", "invalid UTF-8");
  buf->rpos += n;
  *dest = c;
  return mr;
}

// A string is its marker, its size as a marked u32, then its bytes with no terminator. "abc" takes
// 8 + 12 + 3 = 23 bytes. As the size rules, zero bytes inside the string are kept.
Marshall * marshall_str (Marshall *m, bool heap, const Str *str)
{
  if (! m || ! str)
    return fail("marshall_str", "invalid argument");
  if (! marshall_1(m, heap, "_TYXSTR_"))
    return fail("marshall_str", "marshall_1 magic");
  if (! marshall_u32(m, heap, str->size))
    return fail("marshall_str", "marshall_u32");
  if (str->size && ! put(m, heap, str->ptr, str->size))
    return fail("marshall_str", "buf_write");
  return m;
}

MarshallRead * marshall_read_str (MarshallRead *mr, bool heap, Str *dest)
{
  if (! read_marker(mr, heap, "_TYXSTR_")) {
    fail("marshall_read_str", "marshall_read_1 magic");
    // Besides the messages, the section itself is printed, to show what stood where a string was
    // expected.
    err_inspect_buf(section(mr, heap));
    return nullptr;
  }
  U32 size;
  // The size comes from the data, so it is held to the bytes left before anything is allocated
  // from it. A size of 4000000000 in a short section ends here.
  if (! marshall_read_u32(mr, heap, &size) ||
      ! backed(mr, heap, size, 1, "marshall_read_str"))
    return nullptr;
  if (! size) {
    str_init_empty(dest);
    return mr;
  }
  // The sum is made in Uw: in U32 a size of 4294967295 plus 1 would wrap to 0 and the copy would
  // run far past the block.
  char *block = static_cast<char *>(alloc(Uw(size) + 1));
  if (! block)
    return nullptr;
  // The result needs no test, because backed has already established that this many bytes are
  // left.
  take(mr, heap, block, size);
  // The block is passed twice, as the memory the string owns and as its bytes. marshall_read_sym
  // passes null for the first, since its bytes belong to the section.
  str_init(dest, block, size, block);
  return mr;
}

// A symbol is its marker followed by a complete string encoding. marshall_read_sym parses that
// string itself instead of calling marshall_read_str, so a change to the layout of strings must be
// made there too.
Marshall * marshall_sym (Marshall *m, bool heap, const Sym *sym)
{
  if (! m || ! sym)
    return fail("marshall_sym", "invalid argument");
  if (! marshall_1(m, heap, "_TYXSYM_"))
    return fail("marshall_sym", "marshall_1 magic");
  if (! marshall_str(m, heap, sym))
    return fail("marshall_sym", "marshall_str");
  return m;
}

MarshallRead * marshall_read_sym (MarshallRead *mr, bool heap,
                                  const Sym **dest)
{
  if (! read_marker(mr, heap, "_TYXSYM_"))
    return fail("marshall_read_sym", "marshall_read_1 magic");
  // The name as marshall_read_str reads it, interned from the section's
  // own bytes: copied only when it is a new symbol.
  if (! read_marker(mr, heap, "_TYXSTR_")) {
    // The failure is reported under the name of marshall_read_str, so that a bad name in a symbol
    // reads in the messages like any other bad string.
    fail("marshall_read_str", "marshall_read_1 magic");
    err_inspect_buf(section(mr, heap));
    return nullptr;
  }
  U32 size;
  if (! marshall_read_u32(mr, heap, &size) ||
      ! backed(mr, heap, size, 1, "marshall_read_str"))
    return nullptr;
  Buf *buf = section(mr, heap);
  Str name;
  str_init(&name, nullptr, size, buf->ptr + buf->rpos);
  // The temporary name borrows the section's memory and is valid only during this call. The
  // position moves past the bytes afterwards, so a failed lookup leaves it at the start of the
  // name.
  const Sym *sym = str_to_sym(&name);
  if (! sym)
    return nullptr;
  buf->rpos += size;
  *dest = sym;
  return mr;
}

// Module and symbol are both written with marshall_psym, in this order, which the reader repeats.
Marshall * marshall_ident (Marshall *m, bool heap, const Ident *ident)
{
  if (! m || ! ident)
    return nullptr;
  if (! marshall_1(m, heap, "_TYXIDENT_") ||
      ! marshall_psym(m, heap, &ident->module) ||
      ! marshall_psym(m, heap, &ident->sym))
    return nullptr;
  return m;
}

// A null symbol is let through here, because the name of a variable may lack one.
// marshall_read_tag makes the stricter test when the identifier is itself a value. dest is set
// only once both halves are read.
MarshallRead * marshall_read_ident (MarshallRead *mr, bool heap,
                                    Ident *dest)
{
  if (! read_marker(mr, heap, "_TYXIDENT_"))
    return fail("marshall_read_ident", "marshall_read_1 magic");
  Ident tmp;
  if (! marshall_read_psym(mr, heap, &tmp.module) ||
      ! marshall_read_psym(mr, heap, &tmp.sym))
    return nullptr;
  *dest = tmp;
  return mr;
}

// The magnitude in 28-bit groups, one to a little-endian 32-bit word,
// least significant first, on every machine.
Marshall * marshall_integer (Marshall *m, bool heap, const Integer *i)
{
  if (! m || ! i)
    return nullptr;
  // Zero is written with a count of 0 and no words, so mp_pack is not called for it. Otherwise the
  // count is the number of 28-bit groups: 268435456, which is 2 to the 28th, needs two words, 0
  // then 1.
  size_t count = mp_iszero(i) ? 0
    : mp_pack_count(i, integer_nails, integer_word);
  if (count > U32_MAX)
    return fail("marshall_integer", "count is too large");
  // The sign has its own byte since mp_pack writes the magnitude only. That number is thus 12
  // marker bytes, 1 of sign, 4 of count and 8 of words, 25 in all.
  U8 sign = mp_isneg(i) ? 1 : 0;
  U32 count32 = static_cast<U32>(count);
  if (! marshall_1(m, heap, "_TYXINTEGER_") ||
      ! put(m, heap, &sign, 1) || ! put(m, heap, &count32, 4))
    return nullptr;
  if (! count)
    return m;
  Buf *buf = section(m, heap);
  Uw bytes = count * integer_word;
  // mp_pack writes straight into the section without going through put, so the room is checked
  // here first and both counters are advanced by hand further down.
  if (bytes > buf->size - buf->wpos)
    return fail("marshall_integer", "buffer overflow");
  size_t written = 0;
  if (mp_pack(buf->ptr + buf->wpos, count, &written, MP_LSB_FIRST,
              integer_word, MP_LITTLE_ENDIAN, integer_nails, i) != MP_OKAY)
    return fail("marshall_integer", "mp_pack failed");
  // The reader relies on the count already written in front of the words, so a different number of
  // words would put everything after them out of step.
  if (written != count)
    return fail("marshall_integer", "mp_pack count mismatch");
  buf->wpos += bytes;
  (heap ? m->heap_pos : m->buf_pos) += bytes;
  return m;
}

MarshallRead * marshall_read_integer (MarshallRead *mr, bool heap,
                                      Integer *dest)
{
  if (! take_marker(mr, heap, "_TYXINTEGER_"))
    return fail("marshall_read_integer", "buf_read_1 magic");
  U8 sign;
  if (! take(mr, heap, &sign, 1))
    return fail("marshall_read_integer", "buf_read_u8 sign");
  U32 count;
  if (! take(mr, heap, &count, 4))
    return fail("marshall_read_integer", "buf_read_u32 count");
  // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
  // overflowing. With 7 bytes left only 1 word is backed, and a count of 2 is refused before
  // mp_init.
  if (left(mr, heap) / integer_word < count)
    return fail("marshall_read_integer", "short read");
  Integer tmp;
  if (mp_init(&tmp) != MP_OKAY)
    return nullptr;
  // With a count of 0 the result is the zero mp_init made, and the sign byte has no effect.
  if (count) {
    Buf *buf = section(mr, heap);
    if (mp_unpack(&tmp, count, MP_LSB_FIRST, integer_word,
                  MP_LITTLE_ENDIAN, integer_nails, buf->ptr + buf->rpos)
        != MP_OKAY) {
      // From mp_init on, the temporary owns memory, so each failing path clears it. On success the
      // ownership passes to dest with the plain copy.
      mp_clear(&tmp);
      return fail("marshall_read_integer", "mp_unpack failed");
    }
    if (sign && mp_neg(&tmp, &tmp) != MP_OKAY) {
      mp_clear(&tmp);
      return fail("marshall_read_integer", "mp_neg failed");
    }
    buf->rpos += Uw(count) * integer_word;
  }
  *dest = tmp;
  return mr;
}

Marshall * marshall_ratio (Marshall *m, bool heap, const Ratio *r)
{
  if (! marshall_1(m, heap, "_TYXRATIO_") ||
      ! marshall_integer(m, heap, &r->numerator) ||
      ! marshall_integer(m, heap, &r->denominator))
    return nullptr;
  return m;
}

// A ratio is kept in lowest terms over a positive denominator, which
// arithmetic relies on: the reader refuses any other.
MarshallRead * marshall_read_ratio (MarshallRead *mr, bool heap,
                                    Ratio *dest)
{
  if (! mr || ! dest)
    return fail("marshall_read_ratio", "invalid argument");
  if (! read_marker(mr, heap, "_TYXRATIO_"))
    return fail("marshall_read_ratio", "marshall_read_1 magic");
  Ratio tmp;
  if (! marshall_read_integer(mr, heap, &tmp.numerator))
    return nullptr;
  if (! marshall_read_integer(mr, heap, &tmp.denominator)) {
    // A failed marshall_read_integer leaves its dest unset, so only the numerator exists to be
    // cleared.
    mp_clear(&tmp.numerator);
    return nullptr;
  }
  // The sign belongs to the numerator: -3/4 passes and 3/-4 does not. The denominator is tested
  // first, and the gcd is worked out only when it is above zero.
  bool normal = mp_cmp_d(&tmp.denominator, 0) == MP_GT;
  mp_int gcd;
  if (normal && mp_init(&gcd) == MP_OKAY) {
    // A gcd of 1 means lowest terms. 2/4 has gcd 2 and is refused. The gcd of 0 and d is d, so
    // zero is accepted only as 0/1.
    normal = mp_gcd(&tmp.numerator, &tmp.denominator, &gcd) == MP_OKAY &&
      mp_cmp_d(&gcd, 1) == MP_EQ;
    mp_clear(&gcd);
  }
  else
    normal = false;
  if (! normal) {
    ratio_clean(&tmp);
    return fail("marshall_read_ratio", "not in lowest terms over a "
                "positive denominator");
  }
  *dest = tmp;
  return mr;
}

// The two parts are whole tags, written one after the other with no marker of the complex number's
// own. Each may be of a different type.
Marshall * marshall_complex (Marshall *m, bool heap, const Complex *c)
{
  if (! marshall_tag(m, heap, &c->x) || ! marshall_tag(m, heap, &c->y))
    return nullptr;
  return m;
}

MarshallRead * marshall_read_complex (MarshallRead *mr, bool heap,
                                      Complex *dest)
{
  Complex tmp = {};
  if (! marshall_read_tag(mr, heap, &tmp.x))
    return nullptr;
  if (! marshall_read_tag(mr, heap, &tmp.y)) {
    // The real part was read whole and has no other owner yet, so it is released when the second
    // part fails.
    tag_clean(&tmp.x);
    return nullptr;
  }
  *dest = tmp;
  return mr;
}

// The leading truth value tells which of two forms follows: two tags, when t->tag points to a pair
// of them, or seconds and nanoseconds as words. The second form takes 10 + 23 + 23 = 56 bytes.
Marshall * marshall_time (Marshall *m, bool heap, const Time *t)
{
  if (! marshall_bool(m, heap, t->tag != nullptr))
    return nullptr;
  if (t->tag) {
    if (! marshall_tag(m, heap, t->tag) || ! marshall_tag(m, heap, t->tag + 1))
      return nullptr;
  }
  else if (! marshall_sw(m, heap, t->tv_sec) ||
           ! marshall_sw(m, heap, t->tv_nsec))
    return nullptr;
  return m;
}

MarshallRead * marshall_read_time (MarshallRead *mr, bool heap, Time *dest)
{
  Bool tags;
  if (! marshall_read_bool(mr, heap, &tags))
    return nullptr;
  Time tmp = {};
  if (tags) {
    // The pair is a single allocation, the seconds' cell first and the nanoseconds' cell right
    // behind it, as the writer's t->tag and t->tag + 1 expect.
    tmp.tag = static_cast<Tag *>(alloc(2 * sizeof(Tag)));
    if (! tmp.tag)
      return nullptr;
    if (! marshall_read_tag(mr, heap, tmp.tag) ||
        ! marshall_read_tag(mr, heap, tmp.tag + 1)) {
      // The pair is already held by tmp, so time_clean is what takes it back. The word form holds
      // no memory and needs no such step.
      time_clean(&tmp);
      return nullptr;
    }
  }
  else if (! marshall_read_sw(mr, heap, &tmp.tv_sec) ||
           ! marshall_read_sw(mr, heap, &tmp.tv_nsec))
    return nullptr;
  *dest = tmp;
  return mr;
}

Marshall * marshall_quote (Marshall *m, bool heap, const Quote *q)
{
  // The reader always makes a cell for the quoted value, so a quote without one has no encoding
  // and is refused before its marker is written.
  if (! q->tag)
    return fail("marshall_quote", "invalid argument");
  if (! marshall_1(m, heap, "_TYXQUOTE_"))
    return nullptr;
  return marshall_tag(m, heap, q->tag) ? m : nullptr;
}

namespace {

// The one cell a quote or unquote owns.
Tag * read_owned_tag (MarshallRead *mr, bool heap)
{
  Tag *tag = static_cast<Tag *>(alloc(sizeof(Tag)));
  if (tag && ! marshall_read_tag(mr, heap, tag)) {
    // The cell alone is freed, not cleaned: marshall_read_tag stores into its dest only on
    // success, so there is no value in it to release.
    free(tag);
    return nullptr;
  }
  return tag;
}

} // namespace

MarshallRead * marshall_read_quote (MarshallRead *mr, bool heap,
                                    Quote *dest)
{
  if (! read_marker(mr, heap, "_TYXQUOTE_"))
    return fail("marshall_read_quote", "marshall_read_1 magic");
  Tag *tag = read_owned_tag(mr, heap);
  if (! tag)
    return nullptr;
  dest->tag = tag;
  return mr;
}

// Unlike a quote, an unquote has no marker: its encoding is just that of the tag it holds, and the
// type byte of the enclosing tag tells the two apart.
Marshall * marshall_unquote (Marshall *m, bool heap, const Unquote *u)
{
  if (! u->tag)
    return nullptr;
  return marshall_tag(m, heap, u->tag);
}

MarshallRead * marshall_read_unquote (MarshallRead *mr, bool heap,
                                      Unquote *dest)
{
  Tag *tag = read_owned_tag(mr, heap);
  if (! tag)
    return nullptr;
  dest->tag = tag;
  return mr;
}

namespace {

// An address means nothing outside the process that holds it, so null is the one raw pointer with
// an encoding: the marker and a zero word. Any other pointer is reported.
Marshall * write_null (const char *who, const char *marker, Marshall *m,
                       bool heap, void *p)
{
  if (! marshall_1(m, heap, marker))
    return nullptr;
  if (p)
    return fail(who, "non-null pointer.");
  return marshall_uw(m, heap, 0);
}

MarshallRead * read_null (const char *who, const char *marker,
                          MarshallRead *mr, bool heap, void **dest)
{
  if (! marshall_read_1(mr, heap, marker))
    return fail(who, "marshall_read_1 magic");
  Uw v;
  // A word other than 0 is refused, so a number found in the data never becomes an address.
  if (! marshall_read_uw(mr, heap, &v) || v)
    return nullptr;
  *dest = nullptr;
  return mr;
}

} // namespace

Marshall * marshall_ptr (Marshall *m, bool heap, void *p)
{
  return write_null("marshall_ptr", "_TYXPTR_", m, heap, p);
}

MarshallRead * marshall_read_ptr (MarshallRead *mr, bool heap, void **dest)
{
  return read_null("marshall_read_ptr", "_TYXPTR_", mr, heap, dest);
}

Marshall * marshall_ptr_free (Marshall *m, bool heap, void *p)
{
  return write_null("marshall_ptr_free", "_TYXPTRFREE_", m, heap, p);
}

MarshallRead * marshall_read_ptr_free (MarshallRead *mr, bool heap,
                                       void **dest)
{
  return read_null("marshall_read_ptr_free", "_TYXPTRFREE_", mr, heap,
                   dest);
}

// The value follows only when the bound flag is true. The reference count is not written:
// marshall_read_var gives the record it makes a count of 1.
Marshall * marshall_var (Marshall *m, bool heap, const Var *var)
{
  if (! marshall_1(m, heap, "_TYXVAR_") ||
      ! marshall_ident(m, heap, &var->name) ||
      ! marshall_psym(m, heap, &var->type) ||
      ! marshall_bool(m, heap, var->bound) ||
      (var->bound && ! marshall_tag(m, heap, &var->value)))
    return nullptr;
  return m;
}

MarshallRead * marshall_read_var (MarshallRead *mr, bool heap, Var *dest)
{
  if (! read_marker(mr, heap, "_TYXVAR_"))
    return nullptr;
  Var tmp = {};
  Bool bound;
  // The value comes last, so when any of these reads fails there is no value to release.
  if (! marshall_read_ident(mr, heap, &tmp.name) ||
      ! marshall_read_psym(mr, heap, &tmp.type) ||
      ! marshall_read_bool(mr, heap, &bound) ||
      (bound && ! marshall_read_tag(mr, heap, &tmp.value)))
    return nullptr;
  // A variable must have a type. The test waits until the record is read, so a bound value already
  // exists by then and is released first.
  if (! tmp.type) {
    if (bound)
      tag_clean(&tmp.value);
    return fail("marshall_read_var", "no type");
  }
  tmp.bound = bound;
  tmp.ref_count = 1;
  *dest = tmp;
  return mr;
}

Marshall * marshall_cow (Marshall *m, bool heap, const Cow *cow)
{
  (void) m;
  (void) heap;
  (void) cow;
  return fail("marshall_cow", "not implemented");
}

// No writer makes a cell record, so none is read.
MarshallRead * marshall_read_cow (MarshallRead *mr, bool heap, Cow *dest)
{
  (void) mr;
  (void) heap;
  (void) dest;
  return fail("marshall_read_cow", "not implemented");
}

// Nothing is written, as the type byte of the tag says it all. It stands beside the other writers
// so that void has one too.
Marshall * marshall_void (Marshall *m, bool heap)
{
  (void) heap;
  return m;
}

Marshall * marshall_tag (Marshall *m, bool heap, const Tag *tag)
{
  // The outermost value is met at depth 0, so 1000 levels pass and the next is refused. The test
  // comes before anything is written or counted, so this return leaves depth balanced.
  if (m->depth >= depth_max)
    return fail("marshall_tag", "nesting too deep");
  if (! marshall_1(m, heap, "_TYXTAG_"))
    return fail("marshall_tag", "marshall_1 magic");
  // The type goes out as one byte, so tag types must stay below 256. Marker and type take 8 + 7 +
  // 1 = 16 bytes, the figure tag_size_min holds; a change here must be made there too.
  if (! marshall_u8(m, heap, static_cast<U8>(tag->type)))
    return fail("marshall_tag", "marshall_u8");
  // From here to the matching decrement no path may return. Each case leaves its result in r and
  // breaks, since a skipped decrement would keep depth from coming back to 0 and the table from
  // being emptied.
  m->depth++;
  const union tag_data *d = &tag->data;
  Marshall *r = nullptr;
  // The type byte alone decides how the payload is laid out, so each case must agree with the one
  // for the same type in marshall_read_tag.
  switch (tag->type) {
  case TAG_VOID:         r = m; break;
  case TAG_ARRAY:        r = marshall_array(m, heap, &d->array); break;
  case TAG_DO_BLOCK:     r = marshall_do_block(m, heap, &d->do_block); break;
  case TAG_BOOL:         r = marshall_bool(m, heap, d->bool_); break;
  case TAG_CHARACTER:    r = marshall_character(m, heap, d->character); break;
  case TAG_F32:          r = marshall_f32(m, heap, d->f32); break;
  case TAG_F64:          r = marshall_f64(m, heap, d->f64); break;
  case TAG_INTEGER:      r = marshall_integer(m, heap, &d->integer); break;
  case TAG_RATIO:        r = marshall_ratio(m, heap, &d->ratio); break;
  case TAG_SW:           r = marshall_sw(m, heap, d->sw); break;
  case TAG_S64:          r = marshall_s64(m, heap, d->s64); break;
  case TAG_S32:          r = marshall_s32(m, heap, d->s32); break;
  case TAG_S16:          r = marshall_s16(m, heap, d->s16); break;
  case TAG_S8:           r = marshall_s8(m, heap, d->s8); break;
  case TAG_U8:           r = marshall_u8(m, heap, d->u8); break;
  case TAG_U16:          r = marshall_u16(m, heap, d->u16); break;
  case TAG_U32:          r = marshall_u32(m, heap, d->u32); break;
  case TAG_U64:          r = marshall_u64(m, heap, d->u64); break;
  case TAG_UW:           r = marshall_uw(m, heap, d->uw); break;
  case TAG_PLIST:        r = marshall_plist(m, heap, &d->plist); break;
  case TAG_MAP:          r = marshall_map(m, heap, &d->map); break;
  case TAG_PCALL:        r = marshall_pcall(m, heap, &d->pcall); break;
  case TAG_PCALLABLE:    r = marshall_pcallable(m, heap, &d->pcallable); break;
  case TAG_PCOMPLEX:     r = marshall_pcomplex(m, heap, &d->pcomplex); break;
  case TAG_PCOW:         r = marshall_pcow(m, heap, &d->pcow); break;
  case TAG_POINTER:      r = marshall_pointer(m, heap, &d->pointer); break;
  case TAG_PSTRUCT:      r = marshall_pstruct(m, heap, &d->pstruct); break;
  case TAG_PSTRUCT_TYPE:
    r = marshall_pstruct_type(m, heap, &d->pstruct_type);
    break;
  case TAG_PSYM:         r = marshall_psym(m, heap, &d->psym); break;
  case TAG_PTAG:         r = marshall_ptag(m, heap, &d->ptag); break;
  case TAG_PTR:          r = marshall_ptr(m, heap, d->ptr); break;
  case TAG_PTR_FREE:     r = marshall_ptr_free(m, heap, d->ptr_free); break;
  case TAG_PVAR:         r = marshall_pvar(m, heap, &d->pvar); break;
  case TAG_QUOTE:        r = marshall_quote(m, heap, &d->quote); break;
  case TAG_STR:          r = marshall_str(m, heap, &d->str); break;
  case TAG_TIME:         r = marshall_time(m, heap, &d->time); break;
  case TAG_TUPLE:        r = marshall_tuple(m, heap, &d->tuple); break;
  case TAG_UNQUOTE:      r = marshall_unquote(m, heap, &d->unquote); break;
  case TAG_IDENT:        r = marshall_ident(m, heap, &d->ident); break;
  case TAG_FACT:
  case TAG_PFACTS:
    err_write_1("marshall_tag: facts are written only in a dump: ");
    err_puts(tag_type_to_string(tag->type));
    break;
  default:
    err_write_1("marshall_tag: unknown tag type : ");
    err_inspect_u32_decimal(tag->type);
    err_write_1("\n");
  }
  // Only the outermost value brings depth back to 0. The nested ones leave the table alone, so
  // bodies shared anywhere inside one value can still be found. This is done after a failure as
  // well.
  if (! --m->depth)
    marshall_table_reset(&m->ht);
  return r;
}

MarshallRead * marshall_read_tag (MarshallRead *mr, bool heap, Tag *dest)
{
  if (mr->depth >= depth_max)
    return fail("marshall_read_tag", "nesting too deep");
  if (! read_marker(mr, heap, "_TYXTAG_"))
    return fail("marshall_read_tag", "marshall_read_1 magic");
  U8 type;
  if (! marshall_read_u8(mr, heap, &type))
    return fail("marshall_read_tag", "marshall_read_u8 type");
  mr->depth++;
  // Counts the tags read, nested ones included, whether or not their payload then proves valid.
  mr->made++;
  // The payload is read into a zeroed temporary. Each reader called below must release what it
  // made before it answers null, since a failed tmp is dropped here without being cleaned.
  Tag tmp = {};
  tmp.type = type;
  union tag_data *d = &tmp.data;
  MarshallRead *r = nullptr;
  switch (type) {
  case TAG_VOID:         r = mr; break;
  case TAG_ARRAY:        r = marshall_read_array(mr, heap, &d->array); break;
  case TAG_DO_BLOCK:
    r = marshall_read_do_block(mr, heap, &d->do_block);
    break;
  case TAG_BOOL:         r = marshall_read_bool(mr, heap, &d->bool_); break;
  case TAG_CHARACTER:
    r = marshall_read_character(mr, heap, &d->character);
    break;
  case TAG_F32:          r = marshall_read_f32(mr, heap, &d->f32); break;
  case TAG_F64:          r = marshall_read_f64(mr, heap, &d->f64); break;
  case TAG_INTEGER:
    r = marshall_read_integer(mr, heap, &d->integer);
    break;
  case TAG_RATIO:        r = marshall_read_ratio(mr, heap, &d->ratio); break;
  case TAG_SW:           r = marshall_read_sw(mr, heap, &d->sw); break;
  case TAG_S64:          r = marshall_read_s64(mr, heap, &d->s64); break;
  case TAG_S32:          r = marshall_read_s32(mr, heap, &d->s32); break;
  case TAG_S16:          r = marshall_read_s16(mr, heap, &d->s16); break;
  case TAG_S8:           r = marshall_read_s8(mr, heap, &d->s8); break;
  case TAG_U8:           r = marshall_read_u8(mr, heap, &d->u8); break;
  case TAG_U16:          r = marshall_read_u16(mr, heap, &d->u16); break;
  case TAG_U32:          r = marshall_read_u32(mr, heap, &d->u32); break;
  case TAG_U64:          r = marshall_read_u64(mr, heap, &d->u64); break;
  case TAG_UW:           r = marshall_read_uw(mr, heap, &d->uw); break;
  case TAG_PLIST:        r = marshall_read_plist(mr, heap, &d->plist); break;
  case TAG_MAP:          r = marshall_read_map(mr, heap, &d->map); break;
  case TAG_PCALL:        r = marshall_read_pcall(mr, heap, &d->pcall); break;
  case TAG_PCALLABLE:
    r = marshall_read_pcallable(mr, heap, &d->pcallable);
    break;
  case TAG_PCOMPLEX:
    r = marshall_read_pcomplex(mr, heap, &d->pcomplex);
    break;
  case TAG_POINTER:
    r = marshall_read_pointer(mr, heap, &d->pointer);
    break;
  case TAG_PSTRUCT:
    r = marshall_read_pstruct(mr, heap, &d->pstruct);
    break;
  case TAG_PSTRUCT_TYPE:
    r = marshall_read_pstruct_type(mr, heap, &d->pstruct_type);
    break;
  case TAG_PSYM:         r = marshall_read_psym(mr, heap, &d->psym); break;
  case TAG_PTR:          r = marshall_read_ptr(mr, heap, &d->ptr); break;
  case TAG_PTR_FREE:
    r = marshall_read_ptr_free(mr, heap, &d->ptr_free);
    break;
  case TAG_PVAR:         r = marshall_read_pvar(mr, heap, &d->pvar); break;
  case TAG_QUOTE:        r = marshall_read_quote(mr, heap, &d->quote); break;
  case TAG_STR:          r = marshall_read_str(mr, heap, &d->str); break;
  case TAG_TIME:         r = marshall_read_time(mr, heap, &d->time); break;
  case TAG_TUPLE:        r = marshall_read_tuple(mr, heap, &d->tuple); break;
  case TAG_UNQUOTE:
    r = marshall_read_unquote(mr, heap, &d->unquote);
    break;
  case TAG_IDENT:        r = marshall_read_ident(mr, heap, &d->ident); break;
  // Refused without a message of its own: r stays null and the common end below still runs.
  case TAG_PCOW:
    break;
  // A tag held by pointer read from data would belong to no one, and
  // facts live only in a database.
  case TAG_PTAG:
  case TAG_FACT:
  case TAG_PFACTS:
    err_write_1("marshall_read_tag: not read as a value: ");
    err_puts(tag_type_to_string(type));
    break;
  default:
    err_write_1("marshall_read_tag: unknown tag type: ");
    err_inspect_u8_decimal(type);
    err_write_1("\n");
  }
  // Only a list may be held as a null reference: every other holder
  // of a shared object is printed, compared and called through it.
  if (r && type != TAG_PLIST && type >= TAG_PCALL && type <= TAG_PVAR &&
      type != TAG_POINTER && type != TAG_PTR && type != TAG_PTR_FREE &&
      ! d->ptr) {
    // The test looks at d->ptr for every type from TAG_PCALL to TAG_PVAR, so it depends on the
    // order of the tag types and on those payloads being a pointer. Raw pointers are left out
    // because null is the only value they are read with.
    tag_clean(&tmp);
    r = fail("marshall_read_tag", "null reference");
  }
  // An identifier as a value names something (a variable's name need
  // not).
  if (r && type == TAG_IDENT && ! d->ident.sym)
    r = fail("marshall_read_tag", "identifier without a symbol");
  // The reset comes after the checks above, which may still release a refused value, and it runs
  // on failure too, so the next outermost value starts with an empty table.
  if (! --mr->depth)
    marshall_read_table_reset(mr);
  // dest is written only on success. The holders above count on this when they free a cell or
  // clear just the parts read earlier.
  if (r)
    *dest = tmp;
  return r;
}
