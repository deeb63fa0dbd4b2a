// Readers of lists, maps, tuples, structs and arrays.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/compound/array.h"
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_compound.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/text/character.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/text/str.h"
#include "libtyx/compound/struct.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/compound/tuple.h"

namespace {

// A list built node by node at its end; what it holds is deleted
// unless it is taken.
struct ListBuilder {
  List *head = nullptr;
  List *last = nullptr;
  ~ListBuilder () { list_delete_all(head); }
  List * append ()
  {
    List *node = list_new(nullptr);
    if (! node)
      return nullptr;
    if (last)
      last->next.data.plist = node;
    else
      head = node;
    last = node;
    return node;
  }
  List * take ()
  {
    List *l = head;
    head = last = nullptr;
    return l;
  }
  Tag * push ()
  {
    List *node = append();
    return node ? &node->tag : nullptr;
  }
};

// Tags read one by one into a block that doubles as it fills, for
// what becomes an array of tags (a map, a tuple); what it holds is
// cleaned unless moved out.
struct TagRun {
  Tag *tags = nullptr;
  Uw count = 0;
  Uw room = 0;
  TagRun () = default;
  TagRun (const TagRun &) = delete;
  TagRun & operator= (const TagRun &) = delete;
  ~TagRun ()
  {
    for (Uw i = 0; i < count; i++)
      tag_clean(tags + i);
    free(tags);
  }
  Tag * push ()
  {
    if (count == room) {
      Uw n = room ? 2 * room : 8;
      Tag *t = static_cast<Tag *>(alloc(n * sizeof(Tag)));
      if (! t)
        return nullptr;
      if (count)
        memcpy(t, tags, count * sizeof(Tag));
      free(tags);
      tags = t;
      room = n;
    }
    tags[count] = Tag{};
    return tags + count++;
  }
  // The block, cut to count tags (a value keeps its block for its
  // lifetime, and most hold few); the run is left empty.
  Tag * take ()
  {
    if (count && count < room) {
      Tag *cut = static_cast<Tag *>(realloc(tags, count * sizeof(Tag)));
      if (cut)
        tags = cut;
    }
    Tag *t = tags;
    tags = nullptr;
    count = room = 0;
    return t;
  }
};

} // namespace

Sw parse_gaps (Buf *buf, const char *who, int place)
{
  Sw total = parse_gap_fast(buf);
  if (total >= 0)
    return total;
  total = 0;
  for (;;) {
    Sw c = parse_comments(buf);
    if (c < 0) {
      if (who)
        err_printf_place(who, "buf_parse_comments", place);
      return c;
    }
    Sw s = parse_spaces(buf);
    if (s < 0) {
      if (who)
        err_printf_place(who, "buf_ignore_spaces", place);
      return s;
    }
    if (! c && ! s)
      return total;
    total += c + s;
  }
}

void err_printf_place (const char *who, const char *step, int place)
{
  char digit[2] = {static_cast<char>('0' + place), 0};
  err_write_1(who);
  err_write_1(": ");
  err_write_1(step);
  err_write_1(" ");
  err_puts(digit);
}

namespace {

Sw gaps (Buf *buf)
{
  return parse_gaps(buf, nullptr, 0);
}

Sw list_gaps (Buf *buf, int place)
{
  return parse_gaps(buf, "buf_parse_list", place);
}

void err_excerpt (Buf *buf)
{
  parse_report_excerpt(buf);
}

constexpr Uw key_name_max = 1024;

// Fast path of the key readers: the end of an ASCII bare name at the
// read position that ends in the block at an ASCII byte (the byte
// there is no name's); false where the general reader must go.
// Bytes that go on a bare name: ASCII, and not reserved in a symbol.
struct NameBytes {
  bool name[256];
};

NameBytes make_name_bytes ()
{
  NameBytes t = {};
  for (Character c = 0; c < 128; c++)
    t.name[c] = ! sym_character_is_reserved(c);
  return t;
}

// Made before any reading: the character tests read constant tables.
const NameBytes g_name_bytes = make_name_bytes();

bool key_name_end (const Buf *buf, Uw *end)
{
  const bool *name = g_name_bytes.name;
  const U8 *p = buf->ptr;
  Uw e = buf->rpos;
  while (e < buf->wpos && name[p[e]])
    e++;
  if (e >= buf->wpos || e - buf->rpos > key_name_max || p[e] >= 0x80)
    return false;
  *end = e;
  return true;
}

// Whether a bare name and ":" (a key of a map or a list) are at the
// read position, read in place: 1 when they are, 0 when not, or the
// name reader's failing count; the read position is kept. Only then
// is the name read again into a string and interned.
__attribute__((noinline))
Sw key_name_ahead (Buf *buf)
{
  Uw end;
  if (key_name_end(buf, &end))
    return end > buf->rpos && buf->ptr[end] == ':';
  ParseSave save(buf);
  U8 bytes[key_name_max];
  Buf name;
  buf_init(&name, false, sizeof(bytes), bytes);
  Sw r = parse_name_into(buf, &name, false, false);
  if (r > 0)
    r = buf_peek_1(buf, ":") > 0;
  save.restore();
  return r;
}

// A bare name and ":", the name read in place and interned: answers
// the bytes of both, 0 with nothing read when the name is empty, or
// the failing count of the name or of the ":".
__attribute__((noinline))
Sw key_name_sym (Buf *buf, const Sym **dest)
{
  // Fast path: an ASCII name is interned from the block itself.
  Uw end;
  if (key_name_end(buf, &end)) {
    Uw length = end - buf->rpos;
    if (! length || buf->ptr[end] != ':')
      return 0;
    Str text;
    str_init(&text, nullptr, static_cast<U32>(length),
             reinterpret_cast<const char *>(buf->ptr + buf->rpos));
    const Sym *sym = str_to_sym(&text);
    if (! sym)
      return -1;
    while (buf->rpos <= end)
      parse_skip_ascii(buf, buf->ptr[buf->rpos]);
    *dest = sym;
    return static_cast<Sw>(length + 1);
  }
  ParseSave save(buf);
  U8 bytes[key_name_max];
  Buf name;
  buf_init(&name, false, sizeof(bytes), bytes);
  Sw r = parse_name_into(buf, &name, false, false);
  if (r <= 0)
    return save.fail(r);
  Sw colon = parse_read_1(buf, ":");
  if (colon <= 0)
    return save.fail(colon);
  Str text;
  str_init(&text, nullptr, static_cast<U32>(name.wpos),
           reinterpret_cast<const char *>(bytes));
  const Sym *sym = str_to_sym(&text);
  if (! sym)
    return save.fail(-1);
  *dest = sym;
  return r + colon;
}

// The shorthand "name: value" of a list element once its name (r
// bytes) is read: the tuple {name's symbol, value} in dest. The name
// is released; 0 with the text rolled back to `save` when no colon and
// value follow.
Sw name_pair (Buf *buf, ParseSave &save, Str *name, Sw r, Tag *dest)
{
  Sw total = r;
  Sw colon = buf_read_1(buf, ":");
  if (colon > 0) {
    total += colon;
    Sw g = gaps(buf);
    Tag value = {};
    Sw v = g >= 0 ? buf_parse_tag(buf, &value) : -1;
    if (v > 0) {
      const Sym *sym = str_to_sym(name);
      str_clean(name);
      Tuple tuple;
      if (! sym || ! tuple_init(&tuple, 2)) {
        tag_clean(&value);
        return save.fail(-2);
      }
      tuple.tag[0].type = TAG_PSYM;
      tuple.tag[0].data.psym = sym;
      tuple.tag[1] = value;
      dest->type = TAG_TUPLE;
      dest->data.tuple = tuple;
      return total + g + v;
    }
  }
  str_clean(name);
  save.restore();
  return 0;
}

} // namespace

Sw buf_parse_list_tag (Buf *buf, Tag *dest)
{
  ParseSave save(buf);
  Str name = {};
  Sw r = key_name_ahead(buf);
  if (r)
    r = buf_parse_sym_str(buf, &name);
  if (r < 0) {
    err_puts("buf_parse_list_tag: buf_parse_sym_str");
    return save.fail(r);
  }
  if (r > 0 && (r = name_pair(buf, save, &name, r, dest)) != 0)
    return r;
  // A quoted name and a colon stand for the same shorthand, so that
  // every pair the printer writes reads back.
  Str quoted = {};
  if ((r = buf_parse_str(buf, &quoted)) > 0) {
    // Fast path: a string without interpolation that ends the element
    // at once is the whole form that buf_parse_tag would read again
    // from its start.
    if (buf->rpos < buf->wpos &&
        (buf->ptr[buf->rpos] == ']' ||
         (buf->ptr[buf->rpos] == ',' && parse_no_operator_here(buf))) &&
        (quoted.size < 2 || ! memmem(quoted.ptr, quoted.size, "#{", 2))) {
      dest->type = TAG_STR;
      dest->data.str = quoted;
      return r;
    }
    if ((r = name_pair(buf, save, &quoted, r, dest)) != 0)
      return r;
  }
  Tag form = {};
  r = buf_parse_tag(buf, &form);
  if (r <= 0) {
    err_puts("buf_parse_list_tag: buf_parse_tag");
    err_excerpt(buf);
    err_puts("");
    return save.fail(r ? r : -1);
  }
  *dest = form;
  return r;
}

Sw buf_parse_plist (Buf *buf, List **dest)
{
  ParseSave save(buf);
  Sw r = buf_read_1(buf, "[");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = list_gaps(buf, 1)) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_1(buf, "]")) < 0) {
    err_puts("buf_parse_list: buf_read_1 \"]\" 1");
    return save.fail(r);
  }
  if (r > 0) {
    *dest = nullptr;
    return total + r;
  }
  ListBuilder list;
  for (;;) {
    List *node = list.append();
    if (! node)
      return save.fail(-2);
    if ((r = buf_parse_list_tag(buf, &node->tag)) <= 0) {
      if (r < 0) {
        err_puts("buf_parse_list: buf_parse_list_tag < 0");
        return save.fail(r);
      }
      err_puts("buf_parse_list: buf_parse_list_tag = 0");
      return save.fail(-1);
    }
    total += r;
    if ((r = list_gaps(buf, 2)) < 0)
      return save.fail(r);
    total += r;
    if ((r = parse_read_1(buf, "]")) < 0) {
      err_puts("buf_parse_list: buf_read_1 \"]\" 2");
      return save.fail(r);
    }
    if (r > 0) {
      *dest = list.take();
      return total + r;
    }
    if ((r = parse_read_1(buf, ",")) < 0) {
      err_puts("buf_parse_list: buf_read_1 \",\"");
      return save.fail(r);
    }
    if (r > 0) {
      total += r;
      if ((r = list_gaps(buf, 3)) < 0)
        return save.fail(r);
      total += r;
      continue;
    }
    if ((r = buf_read_1(buf, "|")) < 0) {
      err_puts("buf_parse_list: buf_read_1 \"|\"");
      return save.fail(r);
    }
    if (r > 0) {
      total += r;
      if ((r = list_gaps(buf, 4)) < 0)
        return save.fail(r);
      total += r;
      Tag tail = {};
      if ((r = buf_parse_tag(buf, &tail)) <= 0) {
        if (r < 0) {
          err_puts("buf_parse_list: buf_parse_tag < 0");
          return save.fail(r);
        }
        err_puts("buf_parse_list: buf_parse_tag = 0");
        return save.fail(-1);
      }
      node->next = tail;
      total += r;
      if ((r = list_gaps(buf, 5)) < 0)
        return save.fail(r);
      total += r;
      if ((r = parse_read_1(buf, "]")) <= 0) {
        if (r < 0) {
          err_puts("buf_parse_list: buf_read_1 \"]\" < 0");
          return save.fail(r);
        }
        err_puts("buf_parse_list: buf_read_1 \"]\" = 0");
        return save.fail(-1);
      }
      *dest = list.take();
      return total + r;
    }
    err_puts("buf_parse_list: invalid list:");
    err_excerpt(buf);
    return save.fail(-1);
  }
}

Sw buf_parse_plist_paren (Buf *buf, List **dest)
{
  ParseSave save(buf);
  Sw r = buf_read_1(buf, "(");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = gaps(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = buf_read_1(buf, ")")) < 0)
    return save.fail(r);
  if (r > 0) {
    *dest = nullptr;
    return total + r;
  }
  ListBuilder list;
  for (;;) {
    List *node = list.append();
    if (! node)
      return save.fail(-2);
    if ((r = buf_parse_tag(buf, &node->tag)) <= 0)
      return save.fail(r);
    total += r;
    if ((r = gaps(buf)) < 0)
      return save.fail(r);
    total += r;
    if ((r = buf_read_1(buf, ")")) < 0)
      return save.fail(r);
    if (r > 0) {
      *dest = list.take();
      return total + r;
    }
    if ((r = buf_read_1(buf, ",")) < 0)
      return save.fail(r);
    if (r > 0) {
      total += r;
      if ((r = gaps(buf)) < 0)
        return save.fail(r);
      total += r;
      continue;
    }
    if ((r = buf_read_1(buf, "|")) <= 0)
      return save.fail(r);
    total += r;
    if ((r = gaps(buf)) < 0)
      return save.fail(r);
    total += r;
    Tag tail = {};
    if ((r = buf_parse_tag(buf, &tail)) <= 0)
      return save.fail(r);
    node->next = tail;
    total += r;
    if ((r = gaps(buf)) < 0)
      return save.fail(r);
    total += r;
    if ((r = buf_read_1(buf, ")")) <= 0)
      return save.fail(r);
    *dest = list.take();
    return total + r;
  }
}

Sw buf_parse_map_key_str (Buf *buf, Tag *dest)
{
  ParseSave save(buf);
  Str str = {};
  Sw r = buf_parse_str(buf, &str);
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = buf_read_1(buf, ":")) > 0) {
    const Sym *sym = str_to_sym(&str);
    str_clean(&str);
    if (! sym)
      return save.fail(-1);
    dest->type = TAG_PSYM;
    dest->data.psym = sym;
    return total + r;
  }
  Sw c = buf_parse_comments(buf);
  Sw s = c >= 0 ? buf_ignore_spaces(buf) : -1;
  if (s > 0 && (r = buf_read_1(buf, "=>")) > 0) {
    dest->type = TAG_STR;
    dest->data.str = str;
    return total + (c > 0 ? c : 0) + s + r;
  }
  str_clean(&str);
  return save.fail(0);
}

Sw buf_parse_map_key_sym (Buf *buf, Tag *dest)
{
  const Sym *sym;
  Sw r = key_name_sym(buf, &sym);
  if (r > 0) {
    dest->type = TAG_PSYM;
    dest->data.psym = sym;
  }
  return r;
}

Sw buf_parse_map_key_tag (Buf *buf, Tag *dest)
{
  ParseSave save(buf);
  Tag key = {};
  Sw r = buf_parse_tag(buf, &key);
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = gaps(buf)) < 0) {
    tag_clean(&key);
    return save.fail(r);
  }
  total += r;
  if ((r = buf_read_1(buf, "=>")) <= 0) {
    tag_clean(&key);
    return save.fail(r);
  }
  *dest = key;
  return total + r;
}

Sw buf_parse_map_key (Buf *buf, Tag *dest)
{
  Sw r = buf_parse_map_key_str(buf, dest);
  if (! r)
    r = buf_parse_map_key_sym(buf, dest);
  if (! r)
    r = buf_parse_map_key_tag(buf, dest);
  return r;
}

namespace {

// The members of a map or struct literal after its opening brace, up
// to and with the closing "}".
template <typename Builder>
Sw parse_pairs (Buf *buf, Builder &keys, Builder &values)
{
  Sw total = 0;
  for (;;) {
    Tag *k = keys.push();
    Tag *v = values.push();
    if (! k || ! v)
      return -2;
    Sw r = buf_parse_map_key(buf, k);
    if (r <= 0)
      return r;
    total += r;
    if ((r = gaps(buf)) < 0)
      return r;
    total += r;
    if ((r = buf_parse_tag(buf, v)) <= 0)
      return r;
    total += r;
    if ((r = gaps(buf)) < 0)
      return r;
    total += r;
    if ((r = parse_read_1(buf, "}")) < 0)
      return r;
    if (r > 0)
      return total + r;
    if ((r = parse_read_1(buf, ",")) <= 0)
      return r;
    total += r;
    if ((r = gaps(buf)) < 0)
      return r;
    total += r;
  }
}

} // namespace

Sw buf_parse_map (Buf *buf, Map *dest)
{
  ParseSave save(buf);
  Sw r = buf_read_1(buf, "%{");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = gaps(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = buf_read_1(buf, "}")) < 0)
    return save.fail(r);
  if (r > 0) {
    if (! map_init(dest, 0))
      return save.fail(0);
    return total + r;
  }
  TagRun keys, values;
  if ((r = parse_pairs(buf, keys, values)) <= 0)
    return save.fail(r);
  total += r;
  // The blocks of pairs become the map's, sorted as
  // map_init_from_lists sorts its copies.
  Map map = {keys.count, keys.take(), values.take()};
  map_sort(&map);
  *dest = map;
  return total;
}

Sw buf_parse_tuple (Buf *buf, Tuple *dest)
{
  ParseSave save(buf);
  Sw r = buf_read_1(buf, "{");
  if (r <= 0)
    return r;
  Sw total = r;
  TagRun elements;
  // Text that is no tuple gives its first form back, or the failure
  // to read one: a block reader tried next begins with the same form.
  FormMark first(buf);
  auto fail = [&] (Sw v) {
    if (! v && elements.count)
      first.give_back(elements.tags);
    return save.fail(v);
  };
  for (;;) {
    if ((r = gaps(buf)) < 0)
      return fail(r);
    total += r;
    bool at_first = ! elements.count;
    Tag *element = elements.push();
    if (! element)
      return fail(-2);
    if (at_first)
      first = FormMark(buf);
    r = buf_parse_tag(buf, element);
    if (at_first)
      first.end(r);
    if (r <= 0)
      return fail(r);
    total += r;
    if ((r = gaps(buf)) < 0)
      return fail(r);
    total += r;
    if ((r = parse_read_1(buf, "}")) < 0)
      return fail(r);
    if (r > 0) {
      total += r;
      break;
    }
    if ((r = parse_read_1(buf, ",")) <= 0)
      return fail(r);
    total += r;
  }
  if (elements.count < 2)
    return fail(0);
  // The block of elements becomes the tuple's.
  Uw count = elements.count;
  Tuple tuple = {count, elements.take()};
  *dest = tuple;
  return total;
}

// A capitalised, possibly dotted name: the reader of module names.
// A "." that no capitalised word follows is left unread.
Sw parse_module_name_sym (Buf *buf, const Sym **dest)
{
  ParseSave save(buf);
  char text[1024];
  Uw length = 0;
  Sw total = 0;
  for (;;) {
    Character c;
    Sw r = buf_peek_character_utf8(buf, &c);
    if (r < 0)
      return save.fail(r);
    if (! r || ! character_is_uppercase(c)) {
      if (! length)
        return save.fail(0);
      break;
    }
    while (r > 0 && (character_is_alphabetic(c) || character_is_digit(c))) {
      if (length + r >= sizeof(text))
        return save.fail(0);
      if ((r = buf_read_character_utf8(buf, &c)) < 0)
        return save.fail(r);
      Buf out;
      buf_init(&out, false, sizeof(text) - length,
               reinterpret_cast<U8 *>(text + length));
      buf_write_character_utf8(&out, c);
      buf_clean(&out);
      length += r;
      total += r;
      if ((r = buf_peek_character_utf8(buf, &c)) < 0)
        return save.fail(r);
    }
    ParseSave dot(buf);
    if ((r = buf_read_1(buf, ".")) <= 0)
      break;
    if (buf_peek_character_utf8(buf, &c) <= 0 || ! character_is_uppercase(c)) {
      dot.restore();
      break;
    }
    text[length++] = '.';
    total += r;
  }
  Str name = {nullptr, static_cast<U32>(length), text};
  const Sym *sym = str_to_sym(&name);
  if (! sym)
    return save.fail(-1);
  *dest = sym;
  return total;
}

Sw buf_parse_struct (Buf *buf, Struct *dest)
{
  ParseSave save(buf);
  Sw r = buf_read_1(buf, "%");
  if (r <= 0)
    return r;
  Sw total = r;
  const Sym *module;
  if ((r = parse_module_name_sym(buf, &module)) <= 0)
    return save.fail(r);
  total += r;
  if ((r = buf_read_1(buf, "{")) <= 0)
    return save.fail(r);
  total += r;
  if ((r = gaps(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = buf_read_1(buf, "}")) < 0)
    return save.fail(r);
  Struct st;
  if (r > 0) {
    total += r;
    if (! struct_init(&st, module)) {
      err_write_1("buf_parse_struct: struct_init(");
      err_inspect_sym(module);
      err_puts(")");
      return save.fail(-2);
    }
    *dest = st;
    return total;
  }
  ListBuilder keys, values;
  if ((r = parse_pairs(buf, keys, values)) <= 0)
    return save.fail(r);
  total += r;
  if (! struct_init_from_lists(&st, module, keys.head, values.head)) {
    err_write_1("buf_parse_struct: struct_init_from_lists ");
    err_inspect_sym(module);
    err_puts(".");
    return save.fail(-2);
  }
  *dest = st;
  return total;
}

Sw buf_parse_pstruct (Buf *buf, Struct **dest)
{
  return parse_new(buf, dest, buf_parse_struct, struct_clean);
}

// "(", a type name, optional "[size]" groups, ")": the name of a type
// in parentheses with its dimensions.
Sw parse_paren_type_name (Buf *buf, const Sym **dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r = buf_read_1(buf, "(");
  if (r <= 0)
    return r;
  total += r;
  if ((r = buf_ignore_spaces(buf)) < 0)
    return save.fail(0);
  total += r;
  const Sym *sym;
  if ((r = buf_parse_sym(buf, &sym)) <= 0)
    return save.fail(0);
  total += r;
  if ((r = buf_ignore_spaces(buf)) < 0)
    return save.fail(0);
  total += r;
  char name[64];
  if (sym->size >= sizeof(name))
    return save.fail(0);
  memcpy(name, sym->ptr, sym->size);
  Uw length = sym->size;
  bool groups = false;
  while ((r = buf_read_1(buf, "[")) > 0) {
    total += r;
    Uw n;
    if ((r = buf_parse_uw(buf, &n)) <= 0)
      return save.fail(0);
    total += r;
    if ((r = buf_read_1(buf, "]")) <= 0)
      return save.fail(0);
    total += r;
    int w = snprintf(name + length, sizeof(name) - length, "[%llu]",
                     static_cast<unsigned long long>(n));
    if (w < 0 || length + w >= sizeof(name))
      return save.fail(0);
    length += w;
    groups = true;
  }
  if ((r = buf_read_1(buf, ")")) <= 0)
    return save.fail(0);
  total += r;
  if (groups) {
    Str text = {nullptr, static_cast<U32>(length), name};
    if (! (sym = str_to_sym(&text)))
      return save.fail(0);
  }
  *dest = sym;
  return total;
}

// Arrays: the data is read twice, once to count and measure the
// dimensions, once to keep the elements.

Sw buf_parse_array_dimension_count (Buf *buf, Array *dest)
{
  ParseSave save(buf);
  Sw r = buf_read_1(buf, "{");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = buf_ignore_spaces(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = buf_read_1(buf, "}")) < 0)
    return save.fail(r);
  Uw count = 0;
  if (r > 0)
    total += r;
  else {
    count = 1;
    while ((r = buf_read_1(buf, "{")) > 0) {
      total += r;
      count++;
      if ((r = buf_ignore_spaces(buf)) < 0)
        return save.fail(r);
      total += r;
    }
    if (r < 0)
      return save.fail(r);
  }
  ArrayDimension *dims = nullptr;
  if (count &&
      ! (dims = static_cast<ArrayDimension *>
         (alloc(count * sizeof(ArrayDimension)))))
    return save.fail(-1);
  free(dest->dimensions);
  dest->dimensions = dims;
  dest->dimension_count = count;
  return total;
}

Sw buf_peek_array_dimension_count (Buf *buf, Array *dest)
{
  ParseSave save(buf);
  Sw r = buf_parse_array_dimension_count(buf, dest);
  if (r > 0)
    save.restore();
  return r;
}

namespace {

// One level of array text being read by a pass: its saved position,
// what the pass held before it, and the reports under the pass's name.
template <typename Pass>
struct ArrayLevel {
  Pass &pass;
  ParseSave save;
  typename Pass::Mark mark;
  ArrayLevel (Buf *buf, Pass &p) : pass(p), save(buf), mark(p.mark()) {}
  void say (const char *place)
  {
    err_write_1(Pass::name);
    err_write_1(": ");
    err_puts(place);
  }
  // Releases what the level read and rolls the text back; answers r.
  Sw drop (Sw r)
  {
    pass.release(mark);
    return save.fail(r);
  }
  Sw fail (Sw r)
  {
    say("restore");
    return drop(r);
  }
};

// The walk both passes over array text share: "{", the elements (at
// the innermost level) or the levels below, separated by commas, "}".
// The pass reads each element; a level of another length than its
// dimension fails, and the measuring pass sets a dimension not known.
template <typename Pass>
Sw parse_array_level (Buf *buf, Array *dest, Uw *counters, Uw level,
                      Pass &pass)
{
  ParseDepth depth;
  if (depth.refused(Pass::name))
    return -1;
  ArrayLevel<Pass> lv(buf, pass);
  auto step = [&] (const char *place, Sw v) {
    if (v < 0)
      lv.say(place);
    return v;
  };
  Sw total = 0;
  Sw r = buf_read_1(buf, "{");
  if (r <= 0) {
    lv.say("{");
    return r;
  }
  total += r;
  if ((r = step("1", buf_ignore_spaces(buf))) < 0)
    return lv.fail(r);
  total += r;
  counters[level] = 0;
  bool inner = level + 1 == dest->dimension_count;
  for (;;) {
    if (inner) {
      if ((r = pass.element(lv, buf, dest)) <= 0)
        return r;
    }
    else if ((r = parse_array_level(buf, dest, counters, level + 1,
                                    pass)) <= 0) {
      lv.say(Pass::name);
      return lv.fail(r);
    }
    total += r;
    counters[level]++;
    if ((r = step("2", buf_ignore_spaces(buf))) < 0)
      return lv.fail(r);
    total += r;
    if ((r = step("3", buf_read_1(buf, ","))) < 0)
      return lv.fail(r);
    if (r > 0) {
      total += r;
      if ((r = step("4", buf_ignore_spaces(buf))) < 0)
        return lv.fail(r);
      total += r;
      continue;
    }
    if ((r = buf_read_1(buf, "}")) <= 0) {
      lv.say("}");
      return lv.fail(r ? r : -1);
    }
    total += r;
    break;
  }
  ArrayDimension *dim = dest->dimensions + level;
  if (Pass::measures && ! dim->count) {
    dim->count = counters[level];
    if (! inner)
      dim->item_size = dim[1].count * dim[1].item_size;
  }
  else if (dim->count != counters[level]) {
    // Both passes report a mismatch under the measuring pass's name.
    err_write_1("buf_parse_array_dimensions_rec: dimension mismatch: ");
    err_inspect_uw(level);
    err_puts("");
    return lv.fail(-1);
  }
  return total;
}

// The measuring pass: reads the elements to count them, and measures
// the dimensions; the elements are kept in order when `kept` is given,
// so that the text need not be read a second time.
struct Measure {
  static constexpr const char *name = "buf_parse_array_dimensions_rec";
  static constexpr bool measures = true;
  TagRun *kept = nullptr;
  struct Mark {};
  Mark mark () { return {}; }
  void release (Mark) {}
  Sw element (ArrayLevel<Measure> &lv, Buf *buf, Array *)
  {
    Tag element = {};
    Sw r = buf_parse_tag(buf, &element);
    if (r <= 0) {
      lv.say("buf_parse_tag");
      return lv.fail(r);
    }
    Tag *slot = kept ? kept->push() : nullptr;
    if (slot)
      *slot = element;
    else {
      tag_clean(&element);
      if (kept)
        return lv.fail(-1);
    }
    return r;
  }
};

// The second pass: keeps the elements at the cursor, in dest->tag; a
// failed level releases the elements it kept.
struct Fill {
  static constexpr const char *name = "buf_parse_array_data_rec";
  static constexpr bool measures = false;
  Tag **cursor;
  using Mark = Tag *;
  Mark mark () { return *cursor; }
  void release (Mark start)
  {
    for (Tag *t = start; t < *cursor; t++)
      tag_clean(t);
    *cursor = start;
  }
  Sw element (ArrayLevel<Fill> &lv, Buf *buf, Array *dest)
  {
    Tag element = {};
    Sw r = buf_parse_tag(buf, &element);
    if (r < 0) {
      lv.say("parse");
      return lv.drop(r);
    }
    if (! r)
      return lv.fail(r);
    if (*cursor >= dest->tag + dest->count) {
      tag_clean(&element);
      return lv.fail(-1);
    }
    *(*cursor)++ = element;
    return r;
  }
};

} // namespace

Sw buf_parse_array_dimensions_rec (Buf *buf, Array *dest, Uw *counters,
                                   Uw level)
{
  Measure pass;
  return parse_array_level(buf, dest, counters, level, pass);
}

namespace {

// The dimensions and, when kept is given, the elements of array text,
// in one reading; answers as buf_parse_array_dimensions.
Sw parse_array_measure (Buf *buf, Array *dest, TagRun *kept)
{
  Uw size;
  if (! sym_type_size(dest->element_type, &size))
    return -1;
  if (! size) {
    err_puts("buf_parse_array_dimensions: zero item size");
    return -1;
  }
  ArrayDimension *dims = static_cast<ArrayDimension *>
    (alloc(dest->dimension_count * sizeof(ArrayDimension)));
  Uw *counters = static_cast<Uw *>(alloc(dest->dimension_count * sizeof(Uw)));
  if (! dims || ! counters) {
    free(dims);
    free(counters);
    return -1;
  }
  Array measured = *dest;
  measured.dimensions = dims;
  dims[dest->dimension_count - 1].item_size = size;
  Measure pass;
  pass.kept = kept;
  Sw r = parse_array_level(buf, &measured, counters, 0, pass);
  free(counters);
  if (r < 0) {
    err_write_1("buf_parse_array_dimensions: buf_parse_array_dimensions_rec: ");
    err_inspect_sw_decimal(r);
    err_puts("");
  }
  if (r > 0) {
    free(dest->dimensions);
    dest->dimensions = dims;
  }
  else
    free(dims);
  return r;
}

// Dimensions and elements read in one pass: the elements kept by the
// measuring pass are those the filling pass would read again.
Sw parse_array_once (Buf *buf, Array *dest)
{
  TagRun kept;
  Sw r = parse_array_measure(buf, dest, &kept);
  if (r <= 0)
    return r;
  dest->count = kept.count;
  dest->tag = kept.count ? kept.take() : nullptr;
  dest->size = dest->dimensions[0].count * dest->dimensions[0].item_size;
  return r;
}

} // namespace

Sw buf_parse_array_dimensions (Buf *buf, Array *dest)
{
  return parse_array_measure(buf, dest, nullptr);
}

Sw buf_peek_array_dimensions (Buf *buf, Array *dest)
{
  ParseSave save(buf);
  Sw r = buf_parse_array_dimensions(buf, dest);
  if (r > 0)
    save.restore();
  return r;
}

Sw buf_parse_array_data_rec (Buf *buf, Array *dest, Uw *counters,
                             Tag **cursor, Uw level)
{
  Fill pass{cursor};
  return parse_array_level(buf, dest, counters, level, pass);
}

Sw buf_parse_array_data (Buf *buf, Array *dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  if (! dest->dimension_count) {
    if ((r = buf_read_1(buf, "{")) <= 0)
      return save.fail(r);
    total += r;
    if ((r = buf_ignore_spaces(buf)) < 0)
      return save.fail(r);
    total += r;
    if ((r = buf_read_1(buf, "}")) <= 0)
      return save.fail(r);
    return total + r;
  }
  Uw count = 1;
  for (Uw i = 0; i < dest->dimension_count; i++)
    count *= dest->dimensions[i].count;
  Tag *tags = count ? static_cast<Tag *>(alloc(count * sizeof(Tag)))
    : nullptr;
  Uw *counters = static_cast<Uw *>(alloc(dest->dimension_count * sizeof(Uw)));
  if ((count && ! tags) || ! counters) {
    free(tags);
    free(counters);
    return save.fail(-1);
  }
  Array filled = *dest;
  filled.tag = tags;
  filled.count = count;
  Tag *cursor = tags;
  r = buf_parse_array_data_rec(buf, &filled, counters, &cursor, 0);
  free(counters);
  if (r <= 0) {
    err_write_1("buf_parse_array_data: buf_parse_array_data_rec: ");
    err_inspect_sw_decimal(r);
    err_puts("");
    free(tags);
    return save.fail(r);
  }
  dest->count = count;
  dest->tag = tags;
  dest->size = dest->dimensions[0].count * dest->dimensions[0].item_size;
  return r;
}

Sw buf_parse_array (Buf *buf, Array *dest)
{
  ParseSave save(buf);
  const Sym *type;
  Sw r = parse_paren_type_name(buf, &type);
  if (r <= 0)
    return r;
  Sw total = r;
  if (! sym_is_array_type(type))
    return save.fail(0);
  Array array;
  memset(&array, 0, sizeof(array));
  array.array_type = type;
  if (! (array.element_type = sym_array_type(type)))
    return save.fail(0);
  if ((r = buf_ignore_spaces(buf)) < 0)
    return save.fail(parse_no_match_at_end(buf, r));
  total += r;
  if ((r = buf_peek_array_dimension_count(buf, &array)) <= 0 ||
      (r = array.dimension_count ? parse_array_once(buf, &array)
       : buf_parse_array_data(buf, &array)) <= 0) {
    array_clean(&array);
    return save.fail(r);
  }
  *dest = array;
  return total + r;
}

TYX_PARSE_TAG(plist, buf_parse_plist, plist, TAG_PLIST)
TYX_PARSE_TAG(map, buf_parse_map, map, TAG_MAP)
TYX_PARSE_TAG(tuple, buf_parse_tuple, tuple, TAG_TUPLE)
TYX_PARSE_TAG(pstruct, buf_parse_pstruct, pstruct, TAG_PSTRUCT)
TYX_PARSE_TAG(array, buf_parse_array, array, TAG_ARRAY)

namespace {

// The direct reader of literal values: numbers, strings, symbols,
// lists, tuples and maps of them, read straight from the block when
// nothing but a literal can be there, without the operator-precedence
// reader and its levels of alternatives. Each step answers true when
// the text is one it reads exactly as buf_parse_tag would, else false,
// leaving the caller to roll back and read the text the general way.
// It reads only what is in the block (the end of a block that refills
// is not the end of the text), and never past a byte it is unsure of:
// a comment, a non-ASCII byte, an operator, a name.

// How deep the direct reader nests: deeper text goes the general way,
// which counts and bounds the nesting; a text that fails deep down is
// read again by at most this many levels.
constexpr Uw direct_depth_max = 32;

// Tags gathered for a tuple or a map before their count is known:
// a few on the stack, more on the heap; what it holds is cleaned
// unless moved out.
struct DirectTags {
  Tag local[8];
  Tag *tags = local;
  Uw count = 0;
  Uw room = 8;
  DirectTags () = default;
  DirectTags (const DirectTags &) = delete;
  DirectTags & operator= (const DirectTags &) = delete;
  ~DirectTags ()
  {
    for (Uw i = 0; i < count; i++)
      tag_clean(tags + i);
    if (tags != local)
      free(tags);
  }
  Tag * push ()
  {
    if (count == room) {
      Tag *t = static_cast<Tag *>(alloc(2 * room * sizeof(Tag)));
      if (! t)
        return nullptr;
      memcpy(t, tags, count * sizeof(Tag));
      if (tags != local)
        free(tags);
      tags = t;
      room *= 2;
    }
    tags[count] = Tag{};
    return tags + count++;
  }
  // The tags moved into a block of their own count; the run is left
  // empty.
  Tag * take ()
  {
    // Filled whole by the copy.
    Tag *t = static_cast<Tag *>(alloc_uninit(count * sizeof(Tag)));
    if (! t)
      return nullptr;
    memcpy(t, tags, count * sizeof(Tag));
    count = 0;
    return t;
  }
};

// What one direct reading keeps: the Buf, and whether each byte that
// may end a form there begins no operator's name, asked once (the
// operator table cannot change while a value is read).
struct Direct {
  Buf *buf;
  S8 no_operator[5] = {-1, -1, -1, -1, -1};
};

// Steps over `count` ASCII bytes at the read position, counting lines
// and columns as stepping over each would.
void direct_skip (Buf *buf, Uw count)
{
  Uw start = buf->rpos;
  buf->rpos += count;
  if (buf->line < 0)
    return;
  const U8 *p = buf->ptr;
  Uw last = start;
  Sw lines = 0;
  for (Uw i = start; i < buf->rpos; i++)
    if (p[i] == '\n') {
      lines++;
      last = i + 1;
    }
  if (lines) {
    buf->line += lines;
    buf->pretty.column = static_cast<Sw>(buf->rpos - last);
  }
  else
    buf->pretty.column += static_cast<Sw>(count);
}

// White space of any kind, newlines included, up to an ASCII byte in
// the block that starts no comment: the whole gap the gap readers
// would skip there.
bool direct_gap (Buf *buf)
{
  const ParseAscii &ascii = g_parse_ascii;
  const U8 *p = buf->ptr;
  Uw i = buf->rpos;
  // Most gaps are empty or one space before an ASCII byte.
  if (i < buf->wpos && p[i] == ' ')
    i++;
  if (i < buf->wpos && p[i] > ' ' && p[i] < 0x80 && p[i] != '#') {
    if (buf->line >= 0)
      buf->pretty.column += static_cast<Sw>(i - buf->rpos);
    buf->rpos = i;
    return true;
  }
  bool newline = false;
  while (i < buf->wpos && p[i] < 0x80 && ascii.space[p[i]]) {
    newline |= p[i] == '\n';
    i++;
  }
  if (i >= buf->wpos || p[i] >= 0x80 || p[i] == '#')
    return false;
  if (newline)
    direct_skip(buf, i - buf->rpos);
  else {
    if (buf->line >= 0)
      buf->pretty.column += static_cast<Sw>(i - buf->rpos);
    buf->rpos = i;
  }
  return true;
}

// Whether a form read up to the read position ends there: white space
// other than a newline, then a newline, a closing bracket or a comma
// where no operator's name begins, or the end of a text that does not
// refill, when at_end allows it. The read position stays.
bool direct_form_ends (Direct &d, bool at_end)
{
  Buf *buf = d.buf;
  const ParseAscii &ascii = g_parse_ascii;
  const U8 *p = buf->ptr;
  Uw rpos = buf->rpos;
  Uw i = rpos;
  while (i < buf->wpos && p[i] < 0x80 && p[i] != '\n' && ascii.space[p[i]])
    i++;
  if (i >= buf->wpos)
    return at_end && ! buf->refill;
  int slot;
  switch (p[i]) {
  case '\n': slot = 0; break;
  case ',': slot = 1; break;
  case ']': slot = 2; break;
  case '}': slot = 3; break;
  case ')': slot = 4; break;
  default: return false;
  }
  if (d.no_operator[slot] < 0) {
    buf->rpos = i;
    d.no_operator[slot] = parse_no_operator_here(buf);
    buf->rpos = rpos;
  }
  return d.no_operator[slot];
}

bool direct_value (Direct &d, Tag *dest, Uw depth);

// An element of a list, a tuple or a map: a value that ends as a
// form, then the gap after it, up to the byte that follows: answers
// that byte (",", "]", "}" or ")", not yet read), or 0.
U8 direct_element (Direct &d, Tag *dest, Uw depth)
{
  if (! direct_value(d, dest, depth))
    return 0;
  Buf *buf = d.buf;
  const U8 *p = buf->ptr;
  U8 byte = buf->rpos < buf->wpos ? p[buf->rpos] : 0;
  // Most elements end right at a comma or a closing bracket, where
  // the answer on operators is known after the first.
  int slot = byte == ',' ? 1 : byte == ']' ? 2 : byte == '}' ? 3 :
    byte == ')' ? 4 : 0;
  if (slot && (d.no_operator[slot] > 0 ||
               (d.no_operator[slot] < 0 && direct_form_ends(d, false))))
    return byte;
  if (direct_form_ends(d, false) && direct_gap(buf)) {
    byte = p[buf->rpos];
    if (byte == ',' || byte == ']' || byte == '}' || byte == ')')
      return byte;
  }
  tag_clean(dest);
  *dest = Tag{};
  return 0;
}

// Steps over one ASCII byte other than a newline when it is at the
// read position.
bool direct_byte (Buf *buf, U8 byte)
{
  if (buf->rpos >= buf->wpos || buf->ptr[buf->rpos] != byte)
    return false;
  buf->rpos++;
  if (buf->line >= 0)
    buf->pretty.column++;
  return true;
}

// A string without escapes, interpolations or newlines, in ASCII.
bool direct_str (Buf *buf, Tag *dest)
{
  const U8 *p = buf->ptr;
  Uw start = buf->rpos + 1;
  Uw i = start;
  while (i < buf->wpos) {
    U8 byte = p[i];
    if (byte == '"')
      break;
    if (byte >= 0x80 || byte == '\\' || byte == '\n' ||
        (byte == '#' && i + 1 < buf->wpos && p[i + 1] == '{'))
      return false;
    i++;
  }
  // Unclosed in the block, longer than the reader's first buffer, or
  // "" followed by a quote (a long string's opening): the general way.
  if (i >= buf->wpos || i - start >= 4096 ||
      (i == start && (i + 1 >= buf->wpos || p[i + 1] == '"')))
    return false;
  Str str;
  if (i == start)
    str_init_empty(&str);
  else if (! str_init_alloc_copy(&str, i - start, p + start))
    return false;
  Uw n = i + 1 - buf->rpos;
  buf->rpos += n;
  if (buf->line >= 0)
    buf->pretty.column += static_cast<Sw>(n);
  dest->type = TAG_STR;
  dest->data.str = str;
  return true;
}

// A symbol: ":" and a bare name, as the symbol reader reads it. A name
// without "[" or "." that a form's end follows is interned from the
// block, as the symbol reader's own fast path does.
bool direct_sym (Buf *buf, Tag *dest)
{
  const ParseAscii &ascii = g_parse_ascii;
  const U8 *p = buf->ptr;
  Uw i = buf->rpos + 1;
  bool plain = true;
  while (i < buf->wpos && p[i] < 0x80 && ! ascii.sym_reserved[p[i]]) {
    plain &= p[i] != '[' && p[i] != '.';
    i++;
  }
  if (i >= buf->wpos || p[i] >= 0x80 || i == buf->rpos + 1)
    return false;
  Sw length = static_cast<Sw>(i - buf->rpos);
  if (plain && length <= 1024 &&
      (p[i] == ',' || p[i] == ']' || p[i] == '}' || p[i] == ')' ||
       p[i] == ' ' || p[i] == '\n')) {
    Str text;
    str_init(&text, nullptr, static_cast<U32>(length - 1),
             reinterpret_cast<const char *>(p + buf->rpos + 1));
    const Sym *sym = str_to_sym(&text);
    if (! sym)
      return false;
    buf->rpos = i;
    if (buf->line >= 0)
      buf->pretty.column += length;
    dest->type = TAG_PSYM;
    dest->data.psym = sym;
    return true;
  }
  Tag tmp = {};
  Sw r = buf_parse_tag_sym(buf, &tmp);
  if (r == length) {
    *dest = tmp;
    return true;
  }
  if (r > 0)
    tag_clean(&tmp);
  return false;
}

// Powers of ten that a double holds exactly.
constexpr F64 direct_pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether a number may end before this byte: one that ends a form or
// goes on to the next element.
inline bool direct_number_end (U8 byte)
{
  return byte == ',' || byte == ']' || byte == '}' || byte == ')' ||
    byte == ' ' || byte == '\n';
}

// Steps over n bytes of one line.
inline void direct_advance (Buf *buf, Uw n)
{
  buf->rpos += n;
  if (buf->line >= 0)
    buf->pretty.column += static_cast<Sw>(n);
}

// Whether the "-" at the read position is a number's sign: "-" and
// what follows, up to the end of an identifier, name no symbol (which
// would make them an operator or a name).
__attribute__((noinline)) bool direct_minus_is_sign (const Buf *buf)
{
  const ParseAscii &ascii = g_parse_ascii;
  const U8 *p = buf->ptr;
  Uw i = buf->rpos;
  Uw e = i + 1;
  while (e < buf->wpos && p[e] < 0x80 && ! ascii.ident_reserved[p[e]])
    e++;
  if (e >= buf->wpos || p[e] >= 0x80 || p[e] == '[' || p[e] == '.' ||
      e - i > 64)
    return false;
  Str name;
  str_init(&name, nullptr, static_cast<U32>(e - i),
           reinterpret_cast<const char *>(p + i));
  return ! sym_find(&name);
}

// A number: digits, or "-" and digits where "-" and what follows name
// no symbol (which would make them an operator or a name), as the
// identifier reader would find them. Digits that fit 64 bits, and a
// float of few digits ("12.25": digits, ".", digits), are read here;
// other numbers by the number reader.
bool direct_number (Buf *buf, Tag *dest)
{
  const U8 *p = buf->ptr;
  Uw i = buf->rpos;
  bool negative = p[i] == '-';
  if (negative) {
    if (! direct_minus_is_sign(buf))
      return false;
    i++;
  }
  Uw first = i;
  U64 v = 0;
  while (i < buf->wpos) {
    unsigned d = p[i] - static_cast<unsigned>('0');
    if (d > 9)
      break;
    v = v * 10 + d;
    i++;
  }
  Uw digits = i - first;
  if (i < buf->wpos && digits) {
    U8 next = p[i];
    if (digits <= 18 && direct_number_end(next)) {
      parse_s64_tag(negative ? - static_cast<S64>(v) : static_cast<S64>(v),
                    dest);
      direct_advance(buf, i - buf->rpos);
      return true;
    }
    // With at most 15 digits the digits and the power of ten are exact
    // doubles, and their quotient, rounded once, is the double nearest
    // the text: the value the float reader finds.
    if (next == '.' && ! negative) {
      Uw point = ++i;
      while (i < buf->wpos) {
        unsigned d = p[i] - static_cast<unsigned>('0');
        if (d > 9)
          break;
        v = v * 10 + d;
        i++;
      }
      Uw fraction = i - point;
      if (digits + fraction <= 15 && i < buf->wpos &&
          direct_number_end(p[i])) {
        dest->type = TAG_F64;
        dest->data.f64 = static_cast<F64>(v) / direct_pow10[fraction];
        direct_advance(buf, i - buf->rpos);
        return true;
      }
    }
  }
  Tag tmp = {};
  Sw r = buf_parse_tag_number(buf, &tmp);
  if (r > 0) {
    *dest = tmp;
    return true;
  }
  return false;
}

// "[" elements "]", without a tail.
bool direct_list (Direct &d, Tag *dest, Uw depth)
{
  Buf *buf = d.buf;
  direct_byte(buf, '[');
  if (! direct_gap(buf))
    return false;
  ListBuilder list;
  if (! direct_byte(buf, ']')) {
    for (;;) {
      // The node is made once its element is read: a text that is no
      // literal costs no allocation.
      Tag element = {};
      U8 next = direct_element(d, &element, depth);
      if (! next)
        return false;
      List *node = list.append();
      if (! node) {
        tag_clean(&element);
        return false;
      }
      node->tag = element;
      direct_byte(buf, next);
      if (next == ']')
        break;
      if (next != ',' || ! direct_gap(buf))
        return false;
    }
  }
  dest->type = TAG_PLIST;
  dest->data.plist = list.take();
  return true;
}

// "{" two elements or more "}".
bool direct_tuple (Direct &d, Tag *dest, Uw depth)
{
  Buf *buf = d.buf;
  direct_byte(buf, '{');
  DirectTags elements;
  for (;;) {
    Tag *element = elements.push();
    U8 next = element && direct_gap(buf) ?
      direct_element(d, element, depth) : 0;
    direct_byte(buf, next);
    if (next == '}')
      break;
    if (next != ',')
      return false;
  }
  Uw count = elements.count;
  Tag *tags;
  if (count < 2 || ! (tags = elements.take()))
    return false;
  dest->type = TAG_TUPLE;
  dest->data.tuple = Tuple{count, tags};
  return true;
}

// Whether symbol a orders strictly before symbol b, as compare_tag
// orders them.
bool sym_before (const Sym *a, const Sym *b)
{
  if (a == b)
    return false;
  U32 n = a->size < b->size ? a->size : b->size;
  // Most keys differ at their first byte.
  if (n && a->ptr[0] != b->ptr[0])
    return static_cast<U8>(a->ptr[0]) < static_cast<U8>(b->ptr[0]);
  int c = n ? memcmp(a->ptr, b->ptr, n) : 0;
  return c ? c < 0 : a->size < b->size;
}

// The pairs of a map whose keys are all symbols, sorted as map_sort
// sorts them (both are stable): by insertion while they are few.
void direct_sort (Map *map)
{
  if (map->count > 16) {
    map_sort(map);
    return;
  }
  for (Uw i = 1; i < map->count; i++) {
    const Sym *sym = map->key[i].data.psym;
    Uw j = i;
    while (j > 0 && sym_before(sym, map->key[j - 1].data.psym))
      j--;
    if (j == i)
      continue;
    Tag k = map->key[i];
    Tag v = map->value[i];
    for (Uw m = i; m > j; m--) {
      map->key[m] = map->key[m - 1];
      map->value[m] = map->value[m - 1];
    }
    map->key[j] = k;
    map->value[j] = v;
  }
}

// "%{" pairs of a bare name and ":" then a value "}", sorted as the map
// reader sorts them.
bool direct_map (Direct &d, Tag *dest, Uw depth)
{
  Buf *buf = d.buf;
  if (buf->rpos + 1 >= buf->wpos || buf->ptr[buf->rpos + 1] != '{')
    return false;
  direct_skip(buf, 2);
  if (! direct_gap(buf))
    return false;
  Map map = {};
  if (direct_byte(buf, '}')) {
    if (! map_init(&map, 0))
      return false;
  }
  else {
    DirectTags keys, values;
    for (;;) {
      Uw end;
      if (! key_name_end(buf, &end) || end == buf->rpos ||
          buf->ptr[end] != ':')
        return false;
      Str text;
      str_init(&text, nullptr, static_cast<U32>(end - buf->rpos),
               reinterpret_cast<const char *>(buf->ptr + buf->rpos));
      const Sym *sym = str_to_sym(&text);
      Tag *key = keys.push();
      Tag *value = values.push();
      if (! sym || ! key || ! value)
        return false;
      key->type = TAG_PSYM;
      key->data.psym = sym;
      Uw n = end + 1 - buf->rpos;
      buf->rpos += n;
      if (buf->line >= 0)
        buf->pretty.column += static_cast<Sw>(n);
      U8 next = direct_gap(buf) ? direct_element(d, value, depth) : 0;
      direct_byte(buf, next);
      if (next == '}')
        break;
      if (next != ',' || ! direct_gap(buf))
        return false;
    }
    Uw count = keys.count;
    Tag *k = keys.take();
    Tag *v = k ? values.take() : nullptr;
    if (! v) {
      if (k) {
        for (Uw i = 0; i < count; i++)
          tag_clean(k + i);
        free(k);
      }
      return false;
    }
    map = Map{count, k, v};
    direct_sort(&map);
  }
  dest->type = TAG_MAP;
  dest->data.map = map;
  return true;
}

bool direct_value (Direct &d, Tag *dest, Uw depth)
{
  Buf *buf = d.buf;
  if (buf->rpos >= buf->wpos || ! depth)
    return false;
  U8 byte = buf->ptr[buf->rpos];
  switch (byte) {
  case '"':
    return direct_str(buf, dest);
  case ':':
    return direct_sym(buf, dest);
  case '[':
    return direct_list(d, dest, depth - 1);
  case '{':
    return direct_tuple(d, dest, depth - 1);
  case '%':
    return direct_map(d, dest, depth - 1);
  case '-':
    if (buf->rpos + 1 >= buf->wpos || buf->ptr[buf->rpos + 1] < '0' ||
        buf->ptr[buf->rpos + 1] > '9')
      return false;
    return direct_number(buf, dest);
  default:
    if (byte >= '0' && byte <= '9')
      return direct_number(buf, dest);
    return false;
  }
}

} // namespace

Sw parse_literal_direct (Buf *buf, Tag *dest)
{
  // Deep in the nesting or near the end of the stack, the general
  // reader counts the levels and refuses the one too many.
  uintptr_t floor = g_parse_stack_floor;
  if (buf->rpos >= buf->wpos || buf->wpos > buf->size ||
      parse_depth_refusing() ||
      g_parse_depth + 4 * direct_depth_max >= parse_depth_max ||
      floor == UINTPTR_MAX ||
      reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) <
      floor + 64 * 1024)
    return 0;
  ParseSave save(buf);
  Tag form = {};
  Direct d{buf};
  if (! direct_value(d, &form, direct_depth_max))
    return save.fail(0);
  if (! direct_form_ends(d, true)) {
    tag_clean(&form);
    return save.fail(0);
  }
  *dest = form;
  return static_cast<Sw>(buf->rpos - save.save.rpos);
}
