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
#include "libtyx/value/sym_internal.h"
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

constexpr NameBytes make_name_bytes ()
{
  NameBytes t = {};
  for (unsigned c = 0; c < 128; c++)
    t.name[c] = ! g_parse_ascii.sym_reserved[c];
  return t;
}

constexpr NameBytes g_name_bytes = make_name_bytes();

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
    parse_skip_ascii_line(buf, end + 1);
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
  Sw colon = parse_read_text(buf, ":");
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
  Sw r = parse_read_text(buf, "[");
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
    if ((r = parse_read_text(buf, "|")) < 0) {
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
  Sw r = parse_read_text(buf, "(");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = gaps(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, ")")) < 0)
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
    if ((r = parse_read_text(buf, ")")) < 0)
      return save.fail(r);
    if (r > 0) {
      *dest = list.take();
      return total + r;
    }
    if ((r = parse_read_text(buf, ",")) < 0)
      return save.fail(r);
    if (r > 0) {
      total += r;
      if ((r = gaps(buf)) < 0)
        return save.fail(r);
      total += r;
      continue;
    }
    if ((r = parse_read_text(buf, "|")) <= 0)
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
    if ((r = parse_read_text(buf, ")")) <= 0)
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
  if ((r = parse_read_text(buf, ":")) > 0) {
    const Sym *sym = str_to_sym(&str);
    str_clean(&str);
    if (! sym)
      return save.fail(-1);
    dest->type = TAG_PSYM;
    dest->data.psym = sym;
    return total + r;
  }
  Sw c = parse_comments(buf);
  Sw s = c >= 0 ? parse_spaces(buf) : -1;
  if (s > 0 && (r = parse_read_text(buf, "=>")) > 0) {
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
  if ((r = parse_read_text(buf, "=>")) <= 0) {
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
  Sw r = parse_read_text(buf, "%{");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = gaps(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, "}")) < 0)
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
  Sw r = parse_read_text(buf, "{");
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
    if ((r = parse_read_text(buf, ".")) <= 0)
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
  Sw r = parse_read_text(buf, "%");
  if (r <= 0)
    return r;
  Sw total = r;
  const Sym *module;
  if ((r = parse_module_name_sym(buf, &module)) <= 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, "{")) <= 0)
    return save.fail(r);
  total += r;
  if ((r = gaps(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, "}")) < 0)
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
  char name[64];
  if (Sw fast = parse_paren_name_fast(buf, dest, sizeof(name)))
    return fast < 0 ? 0 : fast;
  ParseSave save(buf);
  Sw total = 0;
  Sw r = parse_read_text(buf, "(");
  if (r <= 0)
    return r;
  total += r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(0);
  total += r;
  const Sym *sym;
  if ((r = buf_parse_sym(buf, &sym)) <= 0)
    return save.fail(0);
  total += r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(0);
  total += r;
  if (sym->size >= sizeof(name))
    return save.fail(0);
  memcpy(name, sym->ptr, sym->size);
  Uw length = sym->size;
  bool groups = false;
  while ((r = parse_read_text(buf, "[")) > 0) {
    total += r;
    Uw n;
    if ((r = buf_parse_uw(buf, &n)) <= 0)
      return save.fail(0);
    total += r;
    if ((r = parse_read_text(buf, "]")) <= 0)
      return save.fail(0);
    total += r;
    int w = snprintf(name + length, sizeof(name) - length, "[%llu]",
                     static_cast<unsigned long long>(n));
    if (w < 0 || length + w >= sizeof(name))
      return save.fail(0);
    length += w;
    groups = true;
  }
  if ((r = parse_read_text(buf, ")")) <= 0)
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
  Sw r = parse_read_text(buf, "{");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, "}")) < 0)
    return save.fail(r);
  Uw count = 0;
  if (r > 0)
    total += r;
  else {
    count = 1;
    while ((r = parse_read_text(buf, "{")) > 0) {
      total += r;
      count++;
      if ((r = parse_spaces(buf)) < 0)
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
  Sw r = parse_read_text(buf, "{");
  if (r <= 0) {
    lv.say("{");
    return r;
  }
  total += r;
  if ((r = step("1", parse_spaces(buf))) < 0)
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
    if ((r = step("2", parse_spaces(buf))) < 0)
      return lv.fail(r);
    total += r;
    if ((r = step("3", parse_read_text(buf, ","))) < 0)
      return lv.fail(r);
    if (r > 0) {
      total += r;
      if ((r = step("4", parse_spaces(buf))) < 0)
        return lv.fail(r);
      total += r;
      continue;
    }
    if ((r = parse_read_text(buf, "}")) <= 0) {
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
    if ((r = parse_read_text(buf, "{")) <= 0)
      return save.fail(r);
    total += r;
    if ((r = parse_spaces(buf)) < 0)
      return save.fail(r);
    total += r;
    if ((r = parse_read_text(buf, "}")) <= 0)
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
  if ((r = parse_spaces(buf)) < 0)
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
// reader and its levels of alternatives. It reads exactly what
// buf_parse_tag would read, or answers false, leaving the caller to
// roll back and read the text the general way. It reads only what is
// in the block (the end of a block that refills is not the end of the
// text), and never past a byte it is unsure of: a comment, a non-ASCII
// byte, an operator, a name.
//
// One loop reads the whole value, keeping the brackets open around
// the read position on a stack of levels: each value is written where
// it stays, a list's element in its node, a tuple's element and a
// map's key and value in a run of cells shared by every level, from
// which they move once, at their count, into the block of their tuple
// or map when its bracket closes.

// How deep the direct reader nests: deeper text goes the general way,
// which counts and bounds the nesting; a text that fails deep down is
// read again by at most this many levels.
constexpr Uw direct_depth_max = 32;

// No cell of the run: the value goes to a cell that does not move.
constexpr Uw direct_no_slot = ~static_cast<Uw>(0);

// The cells of the tuples and maps being read, those of an inner level
// above those of the levels around it: a few on the stack, more on the
// heap; what it holds is cleaned unless moved out.
struct DirectRun {
  Tag local[48];
  Tag *tags = local;
  Uw count = 0;
  Uw room = sizeof(local) / sizeof(local[0]);
  DirectRun () = default;
  DirectRun (const DirectRun &) = delete;
  DirectRun & operator= (const DirectRun &) = delete;
  ~DirectRun ()
  {
    for (Uw i = 0; i < count; i++)
      tag_clean(tags + i);
    if (tags != local)
      free(tags);
  }
  __attribute__((noinline)) bool grow ()
  {
    Tag *t = static_cast<Tag *>(alloc_uninit(2 * room * sizeof(Tag)));
    if (! t)
      return false;
    memcpy(t, tags, count * sizeof(Tag));
    if (tags != local)
      free(tags);
    tags = t;
    room *= 2;
    return true;
  }
  // A cell on top, or NULL: void for the cleaning, and written whole
  // by the value read into it.
  Tag * push ()
  {
    if (count == room && ! grow())
      return nullptr;
    Tag *t = tags + count++;
    t->type = TAG_VOID;
    return t;
  }
};

// A bracket open around the read position: "[", "{" or "%" (for "%{"),
// where its value goes (a cell that stays, or a cell of the run), and
// its elements (a list's nodes, or the first of its cells in the run).
struct DirectLevel {
  U8 kind;
  Tag *dest;
  Uw slot;
  Uw base;
  List *head;
  List *last;
};

// Cells are written whole, their unused bytes zero, as the general
// reader leaves them.
inline void direct_put_str (Tag *dest, const Str &s)
{
  parse_tag_zero(dest);
  dest->type = TAG_STR;
  dest->data.str = s;
}

inline void direct_put_psym (Tag *dest, const Sym *s)
{
  parse_tag_zero(dest);
  dest->type = TAG_PSYM;
  dest->data.psym = s;
}

inline void direct_put_plist (Tag *dest, List *l)
{
  parse_tag_zero(dest);
  dest->type = TAG_PLIST;
  dest->data.plist = l;
}

// Whether a byte may start a value the direct reader reads.
struct DirectStarts {
  bool value[256];
};

constexpr DirectStarts make_direct_starts ()
{
  DirectStarts t = {};
  for (const char *s = "\":[{%-0123456789"; *s; s++)
    t.value[static_cast<U8>(*s)] = true;
  return t;
}

constexpr DirectStarts g_direct_starts = make_direct_starts();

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

// Whether the "-" at p[i] is a number's sign: "-" and what follows, up
// to the end of an identifier, name no symbol (which would make them
// an operator or a name).
__attribute__((noinline))
bool direct_minus_is_sign (const U8 *p, Uw i, Uw end)
{
  const ParseAscii &ascii = g_parse_ascii;
  Uw e = i + 1;
  while (e < end && p[e] < 0x80 && ! ascii.ident_reserved[p[e]])
    e++;
  if (e >= end || p[e] >= 0x80 || p[e] == '[' || p[e] == '.' || e - i > 64)
    return false;
  Str name;
  str_init(&name, nullptr, static_cast<U32>(e - i),
           reinterpret_cast<const char *>(p + i));
  return ! sym_find(&name);
}

// Whether "-" and the digits after it, n bytes at p, name no symbol.
inline bool direct_minus_digits_are_sign (const U8 *p, Uw n)
{
  if (sym_none_minus_digit())
    return true;
  Str name;
  str_init(&name, nullptr, static_cast<U32>(n),
           reinterpret_cast<const char *>(p));
  return ! sym_find(&name);
}

// Symbols the direct reader interned lately, two for each hash of
// their text: a key or a symbol met again is found without the
// interning table's look-up. Each thread keeps its own, emptied when a symbol was
// interned by anyone else (a newer record of a text is the one found
// after it) or every symbol released.
constexpr Uw direct_syms_bits = 7;
constexpr Uw direct_syms_count = Uw{1} << direct_syms_bits;

struct DirectSyms {
  Uw generation;
  const SymList *head;
  const Sym *sym[direct_syms_count];
};

thread_local DirectSyms g_direct_syms;

// The thread's kept symbols, as valid now.
DirectSyms * direct_syms ()
{
  DirectSyms *syms = &g_direct_syms;
  Uw generation = sym_generation();
  const SymList *head = __atomic_load_n(&g_sym_list, __ATOMIC_ACQUIRE);
  if (syms->generation != generation || syms->head != head) {
    memset(syms->sym, 0, sizeof(syms->sym));
    syms->generation = generation;
    syms->head = head;
  }
  return syms;
}

inline U64 direct_load_8 (const void *p)
{
  U64 v;
  memcpy(&v, p, 8);
  return v;
}

inline U32 direct_load_4 (const void *p)
{
  U32 v;
  memcpy(&v, p, 4);
  return v;
}

// Whether the n bytes (1 or more) at a and b are the same, read in
// words that overlap at the end rather than past it.
inline bool direct_same (const char *a, const U8 *b, Uw n)
{
  if (n >= 8) {
    for (Uw k = 0; k + 8 < n; k += 8)
      if (direct_load_8(a + k) != direct_load_8(b + k))
        return false;
    return direct_load_8(a + n - 8) == direct_load_8(b + n - 8);
  }
  if (n >= 4)
    return direct_load_4(a) == direct_load_4(b) &&
      direct_load_4(a + n - 4) == direct_load_4(b + n - 4);
  return a[0] == static_cast<char>(b[0]) &&
    a[n / 2] == static_cast<char>(b[n / 2]) &&
    a[n - 1] == static_cast<char>(b[n - 1]);
}

// The symbol of the n bytes (1 or more) at p, as str_to_sym finds or
// makes it.
inline const Sym * direct_intern (DirectSyms *syms, const U8 *p, Uw n)
{
  U64 key = (p[0] | static_cast<U64>(p[n / 2]) << 8 |
             static_cast<U64>(p[n - 1]) << 16 | static_cast<U64>(n) << 24) *
    0x9E3779B97F4A7C15ull;
  key = (key ^ key >> 29) * 0xBF58476D1CE4E5B9ull;
  const Sym **set = syms->sym + (key >> (64 - direct_syms_bits) & ~Uw{1});
  for (Uw way = 0; way < 2; way++) {
    const Sym *s = set[way];
    if (s && s->size == n && direct_same(s->ptr, p, n))
      return s;
  }
  Str text;
  str_init(&text, nullptr, static_cast<U32>(n),
           reinterpret_cast<const char *>(p));
  const Sym *s = str_to_sym(&text);
  if (s) {
    set[1] = set[0];
    set[0] = s;
  }
  return s;
}

// Whether symbol a orders strictly before symbol b, as compare_tag
// orders them.
inline bool sym_before (const Sym *a, const Sym *b)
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

// Few keys are sorted by insertion over their places in the run, and
// moved once in order; more are moved, then sorted by map_sort (both
// sorts are stable).
constexpr Uw direct_sort_max = 16;

class Direct {
public:
  explicit Direct (Buf *b)
    : buf(b), p(b->ptr), i(b->rpos), end(b->wpos), track(b->line >= 0),
      origin(static_cast<Sw>(b->rpos) - (b->line >= 0 ? b->pretty.column : 0))
  {}
  Direct (const Direct &) = delete;
  Direct & operator= (const Direct &) = delete;
  ~Direct ()
  {
    for (Uw l = 0; l < levels; l++)
      if (level[l].kind == '[')
        list_delete_all(level[l].head);
  }

  // Reads one value into *out (void on entry), up to where it ends as
  // a form; the Buf's position, line and column are then past it. On
  // false *out is void or holds the value read.
  bool read (Tag *out);

private:
  Buf *buf;
  const U8 *p;
  Uw i;
  Uw end;
  bool track;
  // The column at i is i - origin; lines counts the newlines stepped
  // over since the Buf's line was last set.
  Sw origin;
  Sw lines = 0;
  // Whether each byte that may end a form there begins no operator's
  // name, asked once (the operator table cannot change while a value is
  // read): a newline, ",", "]", "}", ")".
  S8 no_operator[5] = {-1, -1, -1, -1, -1};
  DirectSyms *syms = direct_syms();
  DirectRun run;
  DirectLevel level[direct_depth_max];
  Uw levels = 0;

  // The Buf at the read position, for a reader called on it, and back.
  void sync_out ()
  {
    buf->rpos = i;
    if (track) {
      buf->line += lines;
      lines = 0;
      buf->pretty.column = static_cast<Sw>(i) - origin;
    }
  }
  void sync_in ()
  {
    i = buf->rpos;
    if (track)
      origin = static_cast<Sw>(i) - buf->pretty.column;
  }

  // White space of any kind, newlines included, up to an ASCII byte in
  // the block that starts no comment: the whole gap the gap readers
  // would skip there.
  bool gap ()
  {
    // Most gaps are empty or one space before an ASCII byte.
    Uw j = i;
    if (j < end && p[j] == ' ')
      j++;
    if (j < end && p[j] > ' ' && p[j] < 0x80 && p[j] != '#') {
      i = j;
      return true;
    }
    return long_gap();
  }
  __attribute__((noinline)) bool long_gap ()
  {
    const ParseAscii &ascii = g_parse_ascii;
    Uw j = i;
    while (j < end && p[j] < 0x80 && ascii.space[p[j]]) {
      if (p[j] == '\n') {
        lines++;
        origin = static_cast<Sw>(j + 1);
      }
      j++;
    }
    i = j;
    return j < end && p[j] < 0x80 && p[j] != '#';
  }

  static int end_slot (U8 byte)
  {
    switch (byte) {
    case '\n': return 0;
    case ',': return 1;
    case ']': return 2;
    case '}': return 3;
    case ')': return 4;
    default: return -1;
    }
  }

  // Whether a form read up to the read position ends there: white space
  // other than a newline, then a newline, a closing bracket or a comma
  // where no operator's name begins, or the end of a text that does not
  // refill, when at_end allows it. The read position stays.
  bool form_ends (bool at_end)
  {
    const ParseAscii &ascii = g_parse_ascii;
    Uw j = i;
    while (j < end && p[j] < 0x80 && p[j] != '\n' && ascii.space[p[j]])
      j++;
    if (j >= end)
      return at_end && ! buf->refill;
    int slot = end_slot(p[j]);
    if (slot < 0)
      return false;
    if (no_operator[slot] < 0) {
      Uw rpos = buf->rpos;
      buf->rpos = j;
      no_operator[slot] = parse_no_operator_here(buf);
      buf->rpos = rpos;
    }
    return no_operator[slot];
  }

  // After an element of a list, a tuple or a map: where it ends as a
  // form, then the gap after it, up to the byte that follows: answers
  // that byte (",", "]", "}" or ")", not yet read), or 0.
  U8 element_end ()
  {
    U8 byte = i < end ? p[i] : 0;
    // Most elements end right at a comma or a closing bracket, where
    // the answer on operators is known after the first.
    int slot = end_slot(byte);
    if (slot > 0 && (no_operator[slot] > 0 ||
                     (no_operator[slot] < 0 && form_ends(false))))
      return byte;
    if (form_ends(false) && gap()) {
      byte = p[i];
      if (byte == ',' || byte == ']' || byte == '}' || byte == ')')
        return byte;
    }
    return 0;
  }

  bool str (Tag *dest);
  bool sym (Tag *dest);
  bool number (Tag *dest);
  bool number_general (Tag *dest, bool negative);
  bool map_key ();
  bool close (DirectLevel &lv);
};

// A string without escapes, interpolations or newlines, in ASCII.
inline bool Direct::str (Tag *dest)
{
  Uw start = i + 1;
  Uw j = start;
  while (j < end) {
    U8 byte = p[j];
    if (byte == '"')
      break;
    if (byte >= 0x80 || byte == '\\' || byte == '\n' ||
        (byte == '#' && j + 1 < end && p[j + 1] == '{'))
      return false;
    j++;
  }
  // Unclosed in the block, longer than the reader's first buffer, or
  // "" followed by a quote (a long string's opening): the general way.
  if (j >= end || j - start >= 4096 ||
      (j == start && (j + 1 >= end || p[j + 1] == '"')))
    return false;
  Str s;
  if (j == start)
    str_init_empty(&s);
  else {
    // As str_init_alloc_copy makes it: the bytes and a zero byte in a
    // block of their own.
    Uw size = j - start;
    char *block = static_cast<char *>(alloc_uninit(size + 1));
    if (! block)
      return false;
    memcpy(block, p + start, size);
    block[size] = 0;
    s.free = block;
    s.size = static_cast<U32>(size);
    s.ptr = block;
  }
  i = j + 1;
  direct_put_str(dest, s);
  return true;
}

// A symbol: ":" and a bare name, as the symbol reader reads it. A name
// without "[" or "." that a form's end follows is interned from the
// block, as the symbol reader's own fast path does.
inline bool Direct::sym (Tag *dest)
{
  const ParseAscii &ascii = g_parse_ascii;
  Uw j = i + 1;
  bool plain = true;
  while (j < end && p[j] < 0x80 && ! ascii.sym_reserved[p[j]]) {
    plain &= p[j] != '[' && p[j] != '.';
    j++;
  }
  if (j >= end || p[j] >= 0x80 || j == i + 1)
    return false;
  Sw length = static_cast<Sw>(j - i);
  if (plain && length <= 1024 &&
      (p[j] == ',' || p[j] == ']' || p[j] == '}' || p[j] == ')' ||
       p[j] == ' ' || p[j] == '\n')) {
    const Sym *s = direct_intern(syms, p + i + 1,
                                 static_cast<Uw>(length - 1));
    if (! s)
      return false;
    i = j;
    direct_put_psym(dest, s);
    return true;
  }
  sync_out();
  Tag tmp = {};
  Sw r = buf_parse_tag_sym(buf, &tmp);
  if (r == length) {
    *dest = tmp;
    sync_in();
    return true;
  }
  if (r > 0)
    tag_clean(&tmp);
  return false;
}

// A number: digits, or "-" and digits where "-" and what follows name
// no symbol (which would make them an operator or a name), as the
// identifier reader would find them. Digits that fit 64 bits, and a
// float of few digits ("12.25": digits, ".", digits), are read here;
// other numbers by the number reader.
inline bool Direct::number (Tag *dest)
{
  bool negative = p[i] == '-';
  Uw first = i + negative;
  Uw j = first;
  // Past 18 digits the number reader reads the number.
  Uw stop = end - first > 19 ? first + 19 : end;
  U64 v = 0;
  while (j < stop) {
    unsigned d = p[j] - static_cast<unsigned>('0');
    if (d > 9)
      break;
    v = v * 10 + d;
    j++;
  }
  Uw digits = j - first;
  if (j < end && digits && digits <= 18) {
    U8 next = p[j];
    if (direct_number_end(next)) {
      // The identifier the sign begins ends here, where its digits do,
      // as the bytes that end a number end an identifier.
      if (negative && (g_parse_ascii.ident_reserved[next] ?
                       ! direct_minus_digits_are_sign(p + i, j - i) :
                       ! direct_minus_is_sign(p, i, end)))
        return false;
      parse_s64_tag(negative ? - static_cast<S64>(v) : static_cast<S64>(v),
                    dest);
      i = j;
      return true;
    }
    // With at most 15 digits the digits and the power of ten are exact
    // doubles, and their quotient, rounded once, is the double nearest
    // the text: the value the float reader finds.
    if (next == '.' && ! negative && digits <= 15) {
      Uw point = ++j;
      Uw fraction_stop = end - point > 16 - digits ? point + 16 - digits : end;
      while (j < fraction_stop) {
        unsigned d = p[j] - static_cast<unsigned>('0');
        if (d > 9)
          break;
        v = v * 10 + d;
        j++;
      }
      Uw fraction = j - point;
      if (digits + fraction <= 15 && j < end && direct_number_end(p[j])) {
        parse_tag_zero(dest);
        dest->type = TAG_F64;
        dest->data.f64 = static_cast<F64>(v) / direct_pow10[fraction];
        i = j;
        return true;
      }
    }
  }
  return number_general(dest, negative);
}

// Other numbers, by the number reader.
__attribute__((noinline)) bool Direct::number_general (Tag *dest,
                                                       bool negative)
{
  if (negative && ! direct_minus_is_sign(p, i, end))
    return false;
  sync_out();
  Tag tmp = {};
  Sw r = buf_parse_tag_number(buf, &tmp);
  if (r > 0) {
    *dest = tmp;
    sync_in();
    return true;
  }
  return false;
}

// A map's key, a bare name and ":", and the gap after it: the key's
// symbol in a cell of the run.
inline bool Direct::map_key ()
{
  const bool *name = g_name_bytes.name;
  Uw j = i;
  while (j < end && name[p[j]])
    j++;
  if (j >= end || j - i > key_name_max || p[j] >= 0x80 || j == i ||
      p[j] != ':')
    return false;
  const Sym *s = direct_intern(syms, p + i, j - i);
  Tag *key = run.push();
  if (! s || ! key)
    return false;
  direct_put_psym(key, s);
  i = j + 1;
  return gap();
}

// The value of a level whose closing bracket was read, written where
// it goes; the level's elements move into it.
inline bool Direct::close (DirectLevel &lv)
{
  Tag *dest = lv.slot == direct_no_slot ? lv.dest : run.tags + lv.slot;
  if (lv.kind == '[') {
    direct_put_plist(dest, lv.head);
    lv.head = nullptr;
    return true;
  }
  Tag *cells = run.tags + lv.base;
  Uw count = run.count - lv.base;
  if (lv.kind == '{') {
    Tag *tags;
    if (count < 2 ||
        ! (tags = static_cast<Tag *>(alloc_uninit(count * sizeof(Tag)))))
      return false;
    memcpy(tags, cells, count * sizeof(Tag));
    run.count = lv.base;
    parse_tag_zero(dest);
    dest->type = TAG_TUPLE;
    dest->data.tuple = Tuple{count, tags};
    return true;
  }
  // A map: its keys and values lie in turn in the run.
  count /= 2;
  Tag *k = static_cast<Tag *>(alloc_uninit(count * sizeof(Tag)));
  Tag *v = k ? static_cast<Tag *>(alloc_uninit(count * sizeof(Tag))) : nullptr;
  if (! v) {
    free(k);
    return false;
  }
  if (count <= direct_sort_max) {
    // Insertion by the keys' first bytes, their texts compared only
    // where those are the same.
    U8 order[direct_sort_max];
    const Sym *syms[direct_sort_max];
    U8 firsts[direct_sort_max];
    for (Uw n = 0; n < count; n++) {
      const Sym *s = cells[2 * n].data.psym;
      U8 first = s->size ? static_cast<U8>(s->ptr[0]) : 0;
      Uw m = n;
      while (m > 0) {
        U8 before = firsts[m - 1];
        if (first > before ||
            (first == before && ! sym_before(s, syms[m - 1])))
          break;
        order[m] = order[m - 1];
        syms[m] = syms[m - 1];
        firsts[m] = before;
        m--;
      }
      order[m] = static_cast<U8>(n);
      syms[m] = s;
      firsts[m] = first;
    }
    for (Uw n = 0; n < count; n++) {
      k[n] = cells[2 * order[n]];
      v[n] = cells[2 * order[n] + 1];
    }
  }
  else
    for (Uw n = 0; n < count; n++) {
      k[n] = cells[2 * n];
      v[n] = cells[2 * n + 1];
    }
  run.count = lv.base;
  Map map = {count, k, v};
  if (count > direct_sort_max)
    map_sort(&map);
  parse_tag_zero(dest);
  dest->type = TAG_MAP;
  dest->data.map = map;
  return true;
}

bool Direct::read (Tag *out)
{
  Tag *dest = out;
  Uw slot = direct_no_slot;
  for (;;) {
    // A value at the read position goes to dest (a cell of the run
    // when slot is one).
    if (i >= end || levels == direct_depth_max)
      return false;
    switch (p[i]) {
    case '"':
      if (! str(dest))
        return false;
      break;
    case ':':
      if (! sym(dest))
        return false;
      break;
    case '-':
      if (i + 1 >= end || p[i + 1] < '0' || p[i + 1] > '9')
        return false;
      [[fallthrough]];
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      if (! number(dest))
        return false;
      break;
    case '[':
      i++;
      if (! gap())
        return false;
      if (p[i] == ']') {
        i++;
        direct_put_plist(dest, nullptr);
        break;
      }
      level[levels++] = DirectLevel{'[', dest, slot, 0, nullptr, nullptr};
      goto list_element;
    case '{':
      i++;
      level[levels++] = DirectLevel{'{', dest, slot, run.count, nullptr,
                                    nullptr};
      goto tuple_element;
    case '%':
      if (i + 1 >= end || p[i + 1] != '{')
        return false;
      i += 2;
      if (! gap())
        return false;
      if (p[i] == '}') {
        i++;
        Tag t = {};
        if (! map_init(&t.data.map, 0))
          return false;
        t.type = TAG_MAP;
        *dest = t;
        break;
      }
      level[levels++] = DirectLevel{'%', dest, slot, run.count, nullptr,
                                    nullptr};
      goto map_pair;
    default:
      return false;
    }
    // A value was read: what follows it in the levels open around it.
    for (;;) {
      if (! levels) {
        if (! form_ends(true))
          return false;
        sync_out();
        return true;
      }
      DirectLevel &lv = level[levels - 1];
      U8 next = element_end();
      if (! next)
        return false;
      i++;
      U8 closing = lv.kind == '[' ? ']' : '}';
      if (next == closing) {
        if (! close(lv))
          return false;
        levels--;
        continue;
      }
      if (next != ',')
        return false;
      if (lv.kind == '[') {
        if (! gap())
          return false;
        goto list_element;
      }
      if (lv.kind == '{')
        goto tuple_element;
      if (! gap())
        return false;
      goto map_pair;
    }
  list_element:
    {
      // The node is made once a value can start there: a text that is
      // no literal costs no allocation.
      if (! g_direct_starts.value[p[i]])
        return false;
      List *node = static_cast<List *>(alloc_uninit(sizeof(List)));
      if (! node)
        return false;
      // As list_init fills it, but for the element, written whole by
      // the value read into it.
      node->tag.type = TAG_VOID;
      parse_tag_zero(&node->next);
      node->next.type = TAG_PLIST;
      DirectLevel &lv = level[levels - 1];
      if (lv.last)
        lv.last->next.data.plist = node;
      else
        lv.head = node;
      lv.last = node;
      dest = &node->tag;
      slot = direct_no_slot;
      continue;
    }
  tuple_element:
    if (! gap() || ! (dest = run.push()))
      return false;
    slot = run.count - 1;
    continue;
  map_pair:
    if (! map_key() || ! (dest = run.push()))
      return false;
    slot = run.count - 1;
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
  Sw column = buf->pretty.column;
  Tag form = {};
  bool read;
  {
    Direct d(buf);
    read = d.read(&form);
  }
  if (! read) {
    tag_clean(&form);
    buf->pretty.column = column;
    return save.fail(0);
  }
  *dest = form;
  return static_cast<Sw>(buf->rpos - save.save.rpos);
}
