// Fuzz target: the literal readers one by one, the first byte choosing
// the reader. A reader answers exactly the bytes it consumed (nothing
// on 0 or an error), and the value it reads prints and reads back as
// itself.
#include <cstring>
#include <iterator>
#include "fuzz.h"

namespace {

typedef Sw (*Reader) (Buf *buf, Tag *dest);

// A reader of a scalar, its value put in a cell.
template <class T, Sw (*f) (Buf *, T *), Tag * (*init) (Tag *, T)>
Sw scalar (Buf *buf, Tag *dest)
{
  T v;
  Sw r = f(buf, &v);
  if (r > 0)
    init(dest, v);
  return r;
}

// A reader of text, the Str it reads moved into a cell.
template <Sw (*f) (Buf *, Str *)>
Sw text (Buf *buf, Tag *dest)
{
  Str s;
  Sw r = f(buf, &s);
  if (r > 0) {
    *dest = {};
    dest->type = TAG_STR;
    dest->data.str = s;
  }
  return r;
}

template <Sw (*f) (Buf *, Character *)>
Sw character (Buf *buf, Tag *dest)
{
  return scalar<Character, f, tag_init_character>(buf, dest);
}

template <Sw (*f) (Buf *, U8 *)>
Sw digit (Buf *buf, Tag *dest)
{
  return scalar<U8, f, tag_init_u8>(buf, dest);
}

template <Sw (*f) (Buf *, U64 *)>
Sw u64 (Buf *buf, Tag *dest)
{
  return scalar<U64, f, tag_init_u64>(buf, dest);
}

// The fixed-width readers answer the cell or NULL: the bytes consumed
// are measured here.
template <Tag * (*f) (Buf *, Tag *)>
Sw fixed (Buf *buf, Tag *dest)
{
  Uw before = buf->rpos;
  if (! f(buf, dest))
    return buf->rpos == before ? 0 : -1;
  return static_cast<Sw>(buf->rpos - before);
}

const Reader g_readers[] = {
  buf_parse_tag_str, buf_parse_str_eval, text<buf_parse_str>,
  text<buf_parse_sym_str>,
  buf_parse_tag_character, character<buf_parse_str_character>,
  character<buf_parse_str_character_unicode>, buf_parse_tag_sym,
  buf_parse_tag_bool, buf_parse_tag_void, buf_parse_tag_number,
  buf_parse_tag_f64, buf_parse_tag_f32, buf_parse_tag_ratio,
  buf_parse_tag_integer, buf_parse_tag_complex,
  digit<buf_parse_digit_bin>, digit<buf_parse_digit_oct>,
  digit<buf_parse_digit_dec>, digit<buf_parse_digit_hex>,
  digit<buf_parse_str_u8>, u64<buf_parse_u64_hex>, u64<buf_parse_u64_dec>,
  fixed<buf_parse_tag_u8>, fixed<buf_parse_tag_u16>,
  fixed<buf_parse_tag_u32>, fixed<buf_parse_tag_u64>,
  fixed<buf_parse_tag_uw>, fixed<buf_parse_tag_s8>,
  fixed<buf_parse_tag_s16>, fixed<buf_parse_tag_s32>,
  fixed<buf_parse_tag_s64>, fixed<buf_parse_tag_sw>,
  buf_parse_tag_ident,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  fuzz::begin();
  if (! fuzz::at_level_1(data, size) || ! size)
    return 0;
  Reader read = g_readers[data[0] % std::size(g_readers)];
  Buf buf;
  buf_init_const(&buf, size - 1, data + 1);
  Tag tag = {};
  Sw r = read(&buf, &tag);
  if (r > 0 ? buf.rpos != static_cast<Uw>(r) : buf.rpos != 0)
    fuzz::fail(r > 0 ? "a reader answers another count than it consumed"
               : "a reader that reads nothing moves the position",
               r > 0 ? &tag : nullptr);
  if (r > 0) {
    fuzz::check_printed(&tag);
    tag_clean(&tag);
  }
  buf_clean(&buf);
  return 0;
}
