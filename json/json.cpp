// JSON text to and from values. Numbers, booleans and strings go
// through the runtime's own literal readers and printers, so their
// lexical forms are those of the language; strings are read with the
// plain literal reader, so that "#{" in a JSON string stays text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include "json/json.h"

namespace {

// Nested objects deeper than this are refused, so that hostile text
// cannot run the reader out of stack.
constexpr Uw max_depth = 512;

// The writing path of a writer and its size twin: it writes into a
// Buf (moving its Pretty) or only moves a Pretty and counts, so that a
// twin cannot drift from its writer.
struct Out {
  Buf *buf;          // NULL when only counting
  Pretty *pretty;

  explicit Out (Buf *b) : buf(b), pretty(&b->pretty) {}
  explicit Out (Pretty *p) : buf(nullptr), pretty(p) {}

  Sw text (const char *t)
  {
    return buf ? buf_write_1(buf, t) : buf_write_1_size(pretty, t);
  }
  Sw str (const Str *s)
  {
    return buf ? buf_inspect_str(buf, s) : buf_inspect_str_size(pretty, s);
  }
  Sw boolean (Bool b)
  {
    return buf ? buf_inspect_bool(buf, b) : buf_inspect_bool_size(pretty, b);
  }
  Sw integer (const Integer *i)
  {
    return buf ? buf_inspect_integer_decimal(buf, i)
               : buf_inspect_integer_decimal_size(pretty, i);
  }
};

bool is_number (TagType type)
{
  switch (type) {
  case TAG_F32: case TAG_F64: case TAG_INTEGER:
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
    return true;
  default:
    return false;
  }
}

Sw inspect (Out &o, const Tag *tag);

// A float as a JSON number: the shortest digits that read back as the
// same value of its type, with a "." in the mantissa so that it reads
// back as a float here too (2.5, 100.0, 1.0e+20).
template <class T>
Sw inspect_float (Out &o, T x)
{
  char text[64];
  char *end = std::to_chars(text, text + sizeof(text) - 3, x).ptr;
  char *e = std::find(text, end, 'e');
  if (std::find(text, e, '.') == e) {
    memmove(e + 2, e, static_cast<Uw>(end - e));
    memcpy(e, ".0", 2);
    end += 2;
  }
  *end = 0;
  return o.text(text);
}

Sw inspect_number (Out &o, const Tag *tag)
{
  if (tag->type == TAG_F32 && std::isfinite(tag->data.f32))
    return inspect_float(o, tag->data.f32);
  if (tag->type == TAG_F64 && std::isfinite(tag->data.f64))
    return inspect_float(o, tag->data.f64);
  Integer i;
  const Sym *type = &g_sym_Integer;
  // A float that is no number (what is left of the floats) has no
  // integer: refused here, before a cast that the debug build takes
  // for a fault.
  bool finite = tag->type == TAG_F32 ? std::isfinite(tag->data.f32)
    : tag->type == TAG_F64 ? std::isfinite(tag->data.f64) : true;
  if (! finite || ! integer_init_cast(&i, &type, tag)) {
    err_write_1("json_buf_inspect_tag_number: cannot cast to Integer: ");
    err_inspect_tag(tag);
    err_write_1("\n");
    return -1;
  }
  Sw r = o.integer(&i);
  integer_clean(&i);
  return r;
}

Sw inspect_key (Out &o, const Tag *key)
{
  if (key->type == TAG_STR)
    return o.str(&key->data.str);
  if (key->type == TAG_PSYM)
    return o.str(key->data.psym);
  Str text;
  const Sym *type = &g_sym_Str;
  if (! str_init_cast(&text, &type, key)) {
    err_puts("json_buf_inspect_map: cannot cast key to Str");
    return -1;
  }
  Sw r = o.str(&text);
  str_clean(&text);
  return r;
}

// Adds a write's result to the total; false, with the result kept as
// the failure, when it wrote nothing.
bool add (Sw *total, Sw r, Sw *failure)
{
  if (r <= 0) {
    *failure = r;
    return false;
  }
  *total += r;
  return true;
}

// Members after the first start on a new line under the first key.
Sw inspect_map (Out &o, const Map *map)
{
  Sw total = o.text("{");
  if (total <= 0)
    return total;
  PrettySave save;
  pretty_save_init(&save, o.pretty);
  pretty_indent_from_column(o.pretty, 0);
  Sw failure = 1;
  for (Uw i = 0; i < map->count; i++)
    if ((i && ! add(&total, o.text(",\n"), &failure)) ||
        ! add(&total, inspect_key(o, map->key + i), &failure) ||
        ! add(&total, o.text(": "), &failure) ||
        ! add(&total, inspect(o, map->value + i), &failure))
      break;
  pretty_save_clean(&save, o.pretty);
  if (failure <= 0 || ! add(&total, o.text("}"), &failure))
    return failure;
  return total;
}

Sw inspect (Out &o, const Tag *tag)
{
  if (is_number(tag->type))
    return inspect_number(o, tag);
  switch (tag->type) {
  case TAG_VOID:
    return o.text("null");
  case TAG_BOOL:
    return o.boolean(tag->data.bool_);
  case TAG_MAP:
    return inspect_map(o, &tag->data.map);
  case TAG_STR:
    return o.str(&tag->data.str);
  default:
    err_write_1("json_buf_inspect: unknown tag type: ");
    err_write_1(tag_type_to_string(tag->type));
    err_write_1("\n");
    return -1;
  }
}

// A reader's result as the public readers give it, the position put
// back on failure.
Tag * parsed (Buf *buf, BufSave *save, Sw r, Tag *tmp, Tag *dest)
{
  if (r <= 0) {
    buf_save_restore_rpos(buf, save);
    buf_save_clean(buf, save);
    return nullptr;
  }
  buf_save_clean(buf, save);
  *dest = *tmp;
  return dest;
}

Tag * parse (Buf *buf, Tag *dest, Uw depth);

Tag * parse_str (Buf *buf, Tag *dest)
{
  BufSave save;
  buf_save_init(buf, &save);
  Tag tmp = {};
  Sw r = buf_parse_str(buf, &tmp.data.str);
  if (r > 0)
    tmp.type = TAG_STR;
  return parsed(buf, &save, r, &tmp, dest);
}

// Skips blanks; false on a read error.
bool blanks (Buf *buf)
{
  return buf_ignore_spaces(buf) >= 0;
}

// One member into the ends of the key and value lists.
bool parse_member (Buf *buf, List ***keys, List ***values, Uw depth)
{
  List *key = list_new(nullptr);
  List *value = list_new(nullptr);
  bool ok = key && value && parse_str(buf, &key->tag) && blanks(buf) &&
    buf_read_1(buf, ":") > 0 && blanks(buf) &&
    parse(buf, &value->tag, depth);
  if (key) {
    **keys = key;
    *keys = &key->next.data.plist;
    key->next.type = TAG_PLIST;
  }
  if (value) {
    **values = value;
    *values = &value->next.data.plist;
    value->next.type = TAG_PLIST;
  }
  return ok;
}

Tag * parse_map (Buf *buf, Tag *dest, Uw depth)
{
  if (depth >= max_depth)
    return nullptr;
  BufSave save;
  buf_save_init(buf, &save);
  List *keys = nullptr;
  List *values = nullptr;
  List **key_end = &keys;
  List **value_end = &values;
  bool ok = buf_read_1(buf, "{") > 0 && blanks(buf);
  Sw r = ok ? buf_read_1(buf, "}") : 0;
  while (ok && r == 0) {
    ok = parse_member(buf, &key_end, &value_end, depth + 1) && blanks(buf);
    if (ok && (r = buf_read_1(buf, "}")) == 0)
      ok = buf_read_1(buf, ",") > 0 && blanks(buf);
  }
  Tag tmp = {};
  ok = ok && r > 0 && tag_init_map_from_lists(&tmp, keys, values);
  list_delete_all(keys);
  list_delete_all(values);
  return parsed(buf, &save, ok ? 1 : 0, &tmp, dest);
}

Tag * parse_null (Buf *buf, Tag *dest)
{
  BufSave save;
  buf_save_init(buf, &save);
  Sw r = buf_read_1(buf, "null");
  Character c;
  // "nullx" is no null.
  if (r > 0 && buf_peek_character_utf8(buf, &c) > 0 &&
      ! ident_character_is_reserved(c))
    r = 0;
  Tag tmp = {};
  return parsed(buf, &save, r, &tmp, dest);
}

Tag * parse_with (Buf *buf, Tag *dest, Sw (*reader) (Buf *, Tag *))
{
  BufSave save;
  buf_save_init(buf, &save);
  Tag tmp = {};
  Sw r = reader(buf, &tmp);
  return parsed(buf, &save, r, &tmp, dest);
}

Tag * parse (Buf *buf, Tag *dest, Uw depth)
{
  Character c;
  if (! buf || ! dest || buf_peek_character_utf8(buf, &c) <= 0)
    return nullptr;
  if (c == '"')
    return parse_str(buf, dest);
  if (c == '-' || (c >= '0' && c <= '9'))
    return parse_with(buf, dest, buf_parse_tag_number);
  if (c == 't' || c == 'f')
    return parse_with(buf, dest, buf_parse_tag_bool);
  if (c == 'n')
    return parse_null(buf, dest);
  if (c == '{')
    return parse_map(buf, dest, depth);
  return nullptr;
}

} // namespace

// Each writer and its size twin from one body over the Out `o`.
#define JSON_TWINS(name, call, ...)                                     \
  Sw name (Buf *buf, __VA_ARGS__) { Out o(buf); return call; }          \
  Sw name ## _size (Pretty *pretty, __VA_ARGS__)                        \
  { Out o(pretty); return call; }

JSON_TWINS(json_buf_inspect, inspect(o, tag), const Tag *tag)
JSON_TWINS(json_buf_inspect_map, inspect_map(o, map), const Map *map)
JSON_TWINS(json_buf_inspect_tag_number, inspect_number(o, tag),
           const Tag *tag)
#undef JSON_TWINS

Sw json_buf_inspect_void (Buf *buf)
{
  return buf_write_1(buf, "null");
}

Sw json_buf_inspect_void_size (Pretty *pretty)
{
  return buf_write_1_size(pretty, "null");
}

Tag * json_buf_parse (Buf *buf, Tag *dest)
{
  return parse(buf, dest, 0);
}

Tag * json_buf_parse_map (Buf *buf, Tag *dest)
{
  return parse_map(buf, dest, 0);
}

Tag * json_buf_parse_str (Buf *buf, Tag *dest)
{
  return parse_str(buf, dest);
}

Tag * json_buf_parse_number (Buf *buf, Tag *dest)
{
  return parse_with(buf, dest, buf_parse_tag_number);
}

Tag * json_buf_parse_bool (Buf *buf, Tag *dest)
{
  return parse_with(buf, dest, buf_parse_tag_bool);
}

Tag * json_buf_parse_null (Buf *buf, Tag *dest)
{
  return parse_null(buf, dest);
}

Tag * json_from_str (const Str *text, Tag *dest)
{
  Buf buf;
  if (! text || ! dest || ! buf_init_str_const(&buf, text))
    return nullptr;
  Tag *r = json_buf_parse(&buf, dest);
  buf_clean(&buf);
  return r;
}

Str * json_to_str (const Tag *tag, Str *dest)
{
  Pretty pretty = {};
  Sw size = json_buf_inspect_size(&pretty, tag);
  if (size < 0) {
    err_puts("json_to_str: buf_inspect_array_size error");
    return nullptr;
  }
  Str text;
  if (! str_init_alloc(&text, static_cast<Uw>(size))) {
    err_puts("json_to_str: buf_init alloc");
    return nullptr;
  }
  Buf buf;
  buf_init(&buf, false, static_cast<Uw>(size),
           reinterpret_cast<U8 *>(const_cast<char *>(text.ptr)));
  Sw r = json_buf_inspect(&buf, tag);
  Uw written = buf.wpos;
  buf_clean(&buf);
  if (r < 0 || written != static_cast<Uw>(size)) {
    err_puts("json_to_str: tmp.wpos != tmp.size");
    str_clean(&text);
    return nullptr;
  }
  *dest = text;
  return dest;
}
