// URL escaping and decoding, and form bodies read into name/value
// pairs. Each text is built in two passes over one writer: a pass
// without a block counts the bytes, then one block of exactly that
// size is filled, so the two passes cannot disagree.
#include <cstdlib>
#include <cstring>
#include "libtyx/tyx.h"
#include "http/url.h"

namespace {

// Counts when `ptr` is NULL, writes otherwise.
struct Out {
  char *ptr;
  Uw size;

  void put (U8 byte)
  {
    if (ptr)
      ptr[size] = static_cast<char>(byte);
    size++;
  }

  void put_hex (U8 byte)
  {
    static const char digits[] = "0123456789ABCDEF";
    put('%');
    put(static_cast<U8>(digits[byte >> 4]));
    put(static_cast<U8>(digits[byte & 15]));
  }
};

// A text of `size` bytes written by `write`, one zero byte after them
// as every text the runtime allocates; the empty text for size 0.
template <typename Write>
Str * build (Str *dest, Uw size, Write write)
{
  if (! size)
    return str_init_empty(dest);
  if (size > U32_MAX)
    return nullptr;
  char *block = static_cast<char *>(alloc(size + 1));
  if (! block)
    return nullptr;
  Out out = {block, 0};
  write(out);
  return str_init(dest, block, size, block);
}

// URL.escapes, read at every use: the application may change it.
bool escapes (const char *name, Tag *dest)
{
  Ident ident = {sym_1("URL"), sym_1("escapes")};
  const char *what = nullptr;
  if (! ident_get(&ident, dest))
    what = ": missing URL.escapes";
  else if (dest->type != TAG_STR) {
    tag_clean(dest);
    what = ": URL.escapes is not a Str";
  }
  if (what) {
    err_write_1(name);
    err_puts(what);
    return false;
  }
  return true;
}

void escape (const Str *src, const Str *listed, Out &out)
{
  Str cursor = *src;
  while (cursor.size) {
    const U8 *bytes = reinterpret_cast<const U8 *>(cursor.ptr);
    Character c;
    Sw n = str_peek_character_utf8(&cursor, &c);
    bool valid = n > 0;
    if (! valid)
      n = 1;
    bool percent = ! valid || str_character_position(listed, c) >= 0;
    for (Sw i = 0; i < n; i++) {
      if (percent)
        out.put_hex(bytes[i]);
      else
        out.put(bytes[i]);
    }
    cursor.ptr += n;
    cursor.size -= static_cast<U32>(n);
  }
}

bool hex_digit (U8 byte, U8 *value)
{
  if (byte >= '0' && byte <= '9')
    *value = static_cast<U8>(byte - '0');
  else if (byte >= 'a' && byte <= 'f')
    *value = static_cast<U8>(byte - 'a' + 10);
  else if (byte >= 'A' && byte <= 'F')
    *value = static_cast<U8>(byte - 'A' + 10);
  else
    return false;
  return true;
}

// Byte-wise: a malformed escape is kept as text (a lone digit from the
// lower-case table), an escape cut by the end of the text ends it, and
// every other byte, valid UTF-8 or not, is copied.
void unescape (const U8 *p, Uw size, Out &out)
{
  static const char lower[] = "0123456789abcdef";
  Uw i = 0;
  while (i < size) {
    U8 byte = p[i++];
    if (byte == '+') {
      out.put(' ');
      continue;
    }
    if (byte != '%') {
      out.put(byte);
      continue;
    }
    U8 high, low;
    if (i == size)
      return;
    if (! hex_digit(p[i], &high)) {
      out.put('%');
      continue;
    }
    if (i + 1 == size)
      return;
    if (! hex_digit(p[i + 1], &low)) {
      out.put('%');
      out.put(static_cast<U8>(lower[high]));
      i++;
      continue;
    }
    out.put(static_cast<U8>(high << 4 | low));
    i += 2;
  }
}

const U8 * bytes (const Str *str)
{
  return reinterpret_cast<const U8 *>(str->ptr);
}

Str * unescape_bytes (const U8 *p, Uw size, Str *dest)
{
  Out count = {nullptr, 0};
  unescape(p, size, count);
  return build(dest, count.size,
               [=] (Out &out) { unescape(p, size, out); });
}

// A 2-element Tuple tag of two decoded texts.
bool pair (const U8 *name, Uw name_size, const U8 *value, Uw value_size,
           Tag *dest)
{
  Tuple tuple;
  if (! tuple_init(&tuple, 2))
    return false;
  Str n, v;
  if (! unescape_bytes(name, name_size, &n)) {
    tuple_clean(&tuple);
    return false;
  }
  if (! unescape_bytes(value, value_size, &v)) {
    str_clean(&n);
    tuple_clean(&tuple);
    return false;
  }
  // Form values reach pages and stores as text: a name or value that
  // decodes to bytes which are no UTF-8 text refuses the whole form.
  if (! str_is_utf8(&n) || ! str_is_utf8(&v)) {
    err_puts("url_www_form_decode: invalid UTF-8");
    str_clean(&n);
    str_clean(&v);
    tuple_clean(&tuple);
    return false;
  }
  tuple.tag[0].type = TAG_STR;
  tuple.tag[0].data.str = n;
  tuple.tag[1].type = TAG_STR;
  tuple.tag[1].data.str = v;
  dest->type = TAG_TUPLE;
  dest->data.tuple = tuple;
  return true;
}

} // namespace

Sw url_escape_size (const Str *src)
{
  Tag listed;
  if (! escapes("url_escape_size", &listed))
    return -1;
  Out count = {nullptr, 0};
  escape(src, &listed.data.str, count);
  tag_clean(&listed);
  return static_cast<Sw>(count.size);
}

Str * url_escape (const Str *src, Str *dest)
{
  Tag listed;
  if (! escapes("url_escape", &listed))
    return nullptr;
  const Str *set = &listed.data.str;
  Out count = {nullptr, 0};
  escape(src, set, count);
  Str *r = build(dest, count.size,
                 [=] (Out &out) { escape(src, set, out); });
  tag_clean(&listed);
  return r;
}

Sw url_unescape_size (const Str *src)
{
  Out count = {nullptr, 0};
  unescape(bytes(src), src->size, count);
  return static_cast<Sw>(count.size);
}

Str * url_unescape (const Str *src, Str *dest)
{
  return unescape_bytes(bytes(src), src->size, dest);
}

Tag * url_www_form_decode (const Str *src, Tag *dest)
{
  const U8 *p = bytes(src);
  const U8 *end = p + src->size;
  List *head = nullptr;
  List **tail = &head;
  while (p < end) {
    const U8 *eq = static_cast<const U8 *>(memchr(p, '=', end - p));
    if (! eq)
      break;
    const U8 *value = eq + 1;
    const U8 *amp = static_cast<const U8 *>(memchr(value, '&', end - value));
    const U8 *value_end = amp ? amp : end;
    if (eq > p && value_end > value) {
      List *node = list_new(nullptr);
      if (! node || ! pair(p, eq - p, value, value_end - value, &node->tag)) {
        free(node);
        list_delete_all(head);
        return nullptr;
      }
      *tail = node;
      tail = &node->next.data.plist;
    }
    if (! amp)
      break;
    p = amp + 1;
  }
  dest->type = TAG_PLIST;
  dest->data.plist = head;
  return dest;
}
