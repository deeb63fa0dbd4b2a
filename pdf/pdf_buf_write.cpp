// The PDF object writer: values as PDF syntax. Names are escaped, so
// that a name read from another file or a font cannot change the
// structure of the document written.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "pdf/pdf_write.h"

namespace {

// Sums the counts of a run of writes; the first failure sticks.
class Out {
public:
  explicit Out (Buf *buf) : buf_(buf) {}
  // The write has already taken place when its count arrives here, so a failure does not stop
  // later writes by itself. Loops test the result to leave early. Bytes written before a failure
  // stay in the Buf; the writers undo nothing.
  bool add (Sw r)
  {
    if (failure_)
      return false;
    if (r < 0) {
      failure_ = r;
      return false;
    }
    total_ += r;
    return true;
  }
  bool text (const char *t) { return add(buf_write_1(buf_, t)); }
  Sw result () const { return failure_ ? failure_ : total_; }
  Buf *buf () const { return buf_; }

private:
  Buf *buf_;
  Sw total_ = 0;
  Sw failure_ = 0;
};

Sw write_u64 (Buf *buf, U64 x)
{
  // The longest value has 20 characters, for the largest unsigned as well as the smallest signed
  // number, so 24 bytes hold it with its terminator.
  char digits[24];
  snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(x));
  return buf_write_1(buf, digits);
}

Sw write_s64 (Buf *buf, S64 x)
{
  char digits[24];
  snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(x));
  return buf_write_1(buf, digits);
}

// A regular character of a name: printable ASCII that is neither a
// delimiter nor the escape "#".
bool name_regular (U8 c)
{
  // This test must come first: strchr also finds the terminating zero of its string, so a zero
  // byte would otherwise depend on that detail.
  if (c < 0x21 || c > 0x7e)
    return false;
  return ! strchr("#%()/<>[]{}", c);
}

bool is_reference (const Tuple *t)
{
  // The four-element tuple of a whole object does not match, as an object cannot be written inside
  // another value.
  return t->count == 3 && t->tag[0].type == TAG_PSYM &&
    t->tag[0].data.psym == sym_1("indirect_object");
}

} // namespace

// Picks the syntax by the tag's type and returns the bytes written or a negative value. Arrays and
// dictionaries come back here for their elements, so the recursion is as deep as the value is
// nested.
Sw pdf_buf_write_tag (Buf *buf, const Tag *tag)
{
  switch (tag->type) {
  case TAG_F32:
    return pdf_buf_write_float(buf, tag->data.f32);
  case TAG_F64:
    // Doubles are narrowed to single precision: 16777217.0 is written as 16777216.
    return pdf_buf_write_float(buf, static_cast<F32>(tag->data.f64));
  case TAG_INTEGER:
    return buf_inspect_integer_decimal(buf, &tag->data.integer);
  // Integers are written whole: offsets and lengths beyond 32 bits
  // stay right.
  case TAG_S8:  return write_s64(buf, tag->data.s8);
  case TAG_S16: return write_s64(buf, tag->data.s16);
  case TAG_S32: return write_s64(buf, tag->data.s32);
  case TAG_S64: return write_s64(buf, tag->data.s64);
  case TAG_SW:  return write_s64(buf, tag->data.sw);
  case TAG_U8:  return write_u64(buf, tag->data.u8);
  case TAG_U16: return write_u64(buf, tag->data.u16);
  case TAG_U32: return write_u64(buf, tag->data.u32);
  case TAG_U64: return write_u64(buf, tag->data.u64);
  case TAG_UW:  return write_u64(buf, tag->data.uw);
  case TAG_PSYM:
    return pdf_buf_write_name(buf, tag->data.psym);
  case TAG_STR:
    // Strings go out in hex, so no byte in them needs an escape.
    return pdf_buf_write_string_hex(buf, &tag->data.str);
  case TAG_PLIST:
    return pdf_buf_write_array(buf, tag->data.plist);
  case TAG_MAP:
    return pdf_buf_write_dictionnary(buf, &tag->data.map);
  case TAG_PSTRUCT: {
    const Struct *s = tag->data.pstruct;
    const Sym *type = s && s->pstruct_type ? s->pstruct_type->module
                                           : nullptr;
    // The type is compared first; it is null when the struct is, so s->data is reached only for a
    // real struct. The size test makes sure that four floats can be read from the data.
    if (type != sym_1("PDF.Rect") || ! s->data ||
        s->pstruct_type->size < 4 * sizeof(F32)) {
      err_write_1("pdf_buf_write_tag: unsupported struct type: ");
      if (type)
        err_write_str(type);
      err_write_1("\n");
      return -1;
    }
    return pdf_buf_write_rect(buf, static_cast<const F32 *>(s->data));
  }
  case TAG_TUPLE:
    if (is_reference(&tag->data.tuple))
      return pdf_buf_write_indirect_ref(buf, &tag->data.tuple);
    break;
  default:
    break;
  }
  err_write_1("pdf_buf_write_tag: invalid PDF tag type: ");
  err_write_1(tag_type_to_string(tag->type));
  err_write_1("\n");
  return -1;
}

Sw pdf_buf_write_array (Buf *buf, const List *list)
{
  Out o(buf);
  o.text("[");
  // A null list writes "[]", and the elements are separated by single spaces.
  for (const List *l = list; l; l = list_next(l)) {
    if (l != list)
      o.text(" ");
    Sw r = pdf_buf_write_tag(buf, &l->tag);
    // Every enclosing array or dictionary adds its own message, so the error output shows the path
    // to the value that could not be written.
    if (r < 0) {
      err_write_1("pdf_buf_write_array: pdf_buf_write_tag: ");
      err_inspect_tag(&l->tag);
      err_write_1("\n");
    }
    if (! o.add(r))
      return o.result();
  }
  o.text("]");
  return o.result();
}

Sw pdf_buf_write_dictionnary (Buf *buf, const Map *map)
{
  Out o(buf);
  o.text("<<");
  for (Uw i = 0; i < map->count; i++) {
    const Tag *key = map->key + i;
    // PDF allows nothing but names as keys. The "<<" is already in the Buf by now, so a caller
    // that gets -1 has to discard the output.
    if (key->type != TAG_PSYM) {
      err_puts("pdf_buf_write_dictionary: key is not a Sym");
      return -1;
    }
    if (i)
      o.text("\n");
    // The result needs no test here: a failure is kept in o and ends the loop at the check after
    // the value.
    o.add(pdf_buf_write_name(buf, key->data.psym));
    o.text(" ");
    Sw r = pdf_buf_write_tag(buf, map->value + i);
    if (r < 0) {
      err_write_1("pdf_buf_write_dictionnary: pdf_buf_write_tag: key ");
      err_inspect_tag(key);
      err_write_1(", value ");
      err_inspect_tag(map->value + i);
      err_write_1("\n");
    }
    if (! o.add(r))
      return o.result();
  }
  o.text(">>");
  return o.result();
}

Sw pdf_buf_write_name (Buf *buf, const Sym *name)
{
  Out o(buf);
  o.text("/");
  static const char hex[] = "0123456789ABCDEF";
  for (U32 i = 0; i < name->size; i++) {
    // Without the cast a byte above 127 could be negative, and its shifted value would index
    // outside the digit table.
    U8 c = static_cast<U8>(name->ptr[i]);
    if (name_regular(c))
      o.add(buf_write_u8(buf, c));
    else {
      // The high half comes first: a space, 0x20, becomes "#20", so "A B" is written "/A#20B",
      // which the name reader turns back into the same bytes.
      char escape[4] = {'#', hex[c >> 4], hex[c & 15], 0};
      o.text(escape);
    }
  }
  return o.result();
}

Sw pdf_buf_write_string_hex (Buf *buf, const Str *str)
{
  Out o(buf);
  o.text("<");
  static const char hex[] = "0123456789abcdef";
  for (U32 i = 0; i < str->size; i++) {
    U8 c = static_cast<U8>(str->ptr[i]);
    char pair[3] = {hex[c >> 4], hex[c & 15], 0};
    // Strings can be long, so the loop stops at the first failed write.
    if (! o.text(pair))
      return o.result();
  }
  o.text(">");
  return o.result();
}

// Writes plain decimal digits, as PDF has no exponent form. For -12.25 the sign is written and
// dropped, 12 gives its digits in reverse as 2 and 1, and 0.25 gives 2 and then 5. The early
// return covers negative zero as well as values that PDF cannot express.
Sw pdf_buf_write_float (Buf *buf, F32 x)
{
  // Every step in single precision, so that the digits are those of
  // the F32 value; digits are cut, not rounded.
  if (x == 0 || std::isnan(x) || std::isinf(x))
    return buf_write_1(buf, "0");
  // The largest F32 has 39 integer digits; with sign, point, six decimals and terminator that
  // makes 48 bytes.
  char text[80];
  Uw n = 0;
  if (x < 0) {
    text[n++] = '-';
    x = -x;
  }
  F32 integer = floorf(x);
  F32 fraction = x - integer;
  if (integer >= 1) {
    char digits[64];
    Uw count = 0;
    while (integer >= 1 && count < 64) {
      F32 quotient = floorf(integer / 10);
      int digit = static_cast<int>(fmodf(integer, 10));
      digits[count++] = static_cast<char>('0' + digit);
      integer = quotient;
    }
    // The digits were produced from the units upward, so they are copied out backwards.
    while (count)
      text[n++] = digits[--count];
  }
  else
    text[n++] = '0';
  if (fraction > 0) {
    text[n++] = '.';
    // At most six decimals are written, and fewer once the fraction is used up, so 0.5 gives "0.5"
    // without trailing zeros.
    for (int i = 0; i < 6 && fraction > 0; i++) {
      fraction *= 10;
      F32 digit = floorf(fraction);
      text[n++] = static_cast<char>('0' + static_cast<int>(digit));
      fraction -= digit;
    }
  }
  text[n] = 0;
  return buf_write_1(buf, text);
}

Sw pdf_buf_write_integer (Buf *buf, S32 x)
{
  return write_s64(buf, x);
}

Sw pdf_buf_write_bool (Buf *buf, bool b)
{
  return buf_write_1(buf, b ? "true" : "false");
}

Sw pdf_buf_write_null (Buf *buf)
{
  return buf_write_1(buf, "null");
}

Sw pdf_buf_write_rect (Buf *buf, const F32 *rect)
{
  // Four floats are read without a check, so the caller must supply that many. The result looks
  // like "[0 0 595 842]".
  Out o(buf);
  o.text("[");
  for (int i = 0; i < 4; i++) {
    if (i)
      o.text(" ");
    o.add(pdf_buf_write_float(buf, rect[i]));
  }
  o.text("]");
  return o.result();
}

Sw pdf_buf_write_vec2 (Buf *buf, const F32 *vec2)
{
  // The two numbers stand without brackets, as operands.
  Out o(buf);
  o.add(pdf_buf_write_float(buf, vec2[0]));
  o.text(" ");
  o.add(pdf_buf_write_float(buf, vec2[1]));
  return o.result();
}

Sw pdf_buf_write_flat_array (Buf *buf, const Array *array)
{
  // A single index is passed to array_data below, which suits one dimension only. The elements are
  // read as F32, so the array must hold that type.
  if (array->dimension_count != 1) {
    err_puts("pdf_buf_write_flat_array: array dimension count != 1");
    return -1;
  }
  Out o(buf);
  for (Uw i = 0; i < array->count; i++) {
    const F32 *x = static_cast<const F32 *>(array_data(array, &i));
    if (! x)
      return -1;
    if (i)
      o.text(" ");
    if (! o.add(pdf_buf_write_float(buf, *x)))
      break;
  }
  return o.result();
}

Sw pdf_buf_write_indirect_ref (Buf *buf, const Tuple *ref)
{
  if (! is_reference(ref)) {
    err_puts("pdf_buf_write_indirect_object: invalid Tuple");
    return -1;
  }
  Out o(buf);
  // Element 0 is the marker symbol; the number and generation follow, giving "12 0 R".
  o.add(pdf_buf_write_tag(buf, ref->tag + 1));
  o.text(" ");
  o.add(pdf_buf_write_tag(buf, ref->tag + 2));
  o.text(" R");
  return o.result();
}

Sw pdf_buf_write_indirect_start (Buf *buf, const Tuple *key)
{
  // This key is the bare pair of number and generation, without the marker symbol that a reference
  // carries, so the elements start at 0.
  if (key->count != 2) {
    err_puts("pdf_buf_write_indirect_object: invalid tuple size");
    return -1;
  }
  Out o(buf);
  o.add(pdf_buf_write_tag(buf, key->tag));
  o.text(" ");
  o.add(pdf_buf_write_tag(buf, key->tag + 1));
  o.text(" obj\n");
  return o.result();
}

Sw pdf_buf_write_indirect_end (Buf *buf)
{
  // The leading line feed keeps the keyword apart from a value that ends in a regular character,
  // such as a number.
  return buf_write_1(buf, "\nendobj\n");
}

Sw pdf_buf_write_separator (Buf *buf, bool newline)
{
  return buf_write_1(buf, newline ? "\n" : " ");
}

Sw pdf_buf_write_token (Buf *buf, const char *token)
{
  // The token is written as it stands, without escapes or separators; the caller must see to both.
  return buf_write_1(buf, token);
}

Sw pdf_buf_write_token_with_separator (Buf *buf, const char *token,
                                       bool newline)
{
  Out o(buf);
  o.text(token);
  o.add(pdf_buf_write_separator(buf, newline));
  return o.result();
}

Sw pdf_buf_write_header (Buf *buf)
{
  static const U8 header[] = {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\r',
                              '%', 0xE2, 0xE3, 0xCF, 0xD3, '\n'};
  // The array has no terminating zero, so its length is given by sizeof.
  return buf_write(buf, header, sizeof(header));
}

Sw pdf_buf_write_jpeg_xobject (Buf *buf, U32 number, U32 width, U32 height,
                               S32 components, FILE *fp, Uw length)
{
  // One component is gray and four are CMYK; any other count is written as RGB.
  const char *space = components == 1 ? "/DeviceGray" :
    components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
  Out o(buf);
  o.add(write_u64(buf, number));
  o.text(" 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width ");
  o.add(write_u64(buf, width));
  o.text("\n/Height ");
  o.add(write_u64(buf, height));
  o.text("\n/ColorSpace ");
  o.text(space);
  // The filter lets the JPEG data be copied as it is, without decoding. The length is written
  // ahead of the data, so it must be the exact number of bytes to be taken from fp.
  o.text("\n/BitsPerComponent 8\n/Filter /DCTDecode\n/Length ");
  o.add(write_u64(buf, length));
  o.text("\n>>\nstream\n");
  if (o.result() < 0)
    return o.result();
  constexpr Uw chunk = 65536;
  U8 *block = static_cast<U8 *>(malloc(chunk));
  if (! block) {
    err_puts("tyx_pdf_write_jpeg_xobject: malloc");
    return -1;
  }
  for (Uw done = 0; done < length; ) {
    // A length of 150000 is copied in blocks of 65536, 65536 and 18928 bytes. Reading starts at
    // the current position of fp, which is not closed here.
    Uw n = length - done < chunk ? length - done : chunk;
    // A file shorter than announced is an error, because the length already written would no
    // longer match the data.
    if (fread(block, 1, n, fp) != n) {
      err_puts("tyx_pdf_write_jpeg_xobject: fread");
      free(block);
      return -1;
    }
    // Whatever the Buf holds goes out before the next block is added; on the first turn that
    // includes the dictionary.
    if (buf_flush(buf) < 0) {
      err_puts("tyx_pdf_write_jpeg_xobject: buf_flush");
      free(block);
      return -1;
    }
    if (buf_write(buf, block, n) != static_cast<Sw>(n)) {
      err_puts("tyx_pdf_write_jpeg_xobject: buf_write");
      free(block);
      return -1;
    }
    o.add(static_cast<Sw>(n));
    done += n;
  }
  free(block);
  // The line feed before "endstream" is not part of the data and is not counted in the length.
  o.text("\nendstream\nendobj\n");
  return o.result();
}
