// Values read from a C string of program text: the whole text must be
// one literal of the value's kind.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse_compound.h"
#include "libtyx/cell/cow.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/read/value_text.h"
#include "libtyx/read/buf_parse_fn.h"
#include "libtyx/code/do_block.h"
#include "libtyx/code/fn.h"

namespace {

// Reads one construct over the whole text; answers the parser's result
// and whether every byte was read.
template <typename T>
Sw read_text (const char *text, Sw (*parse) (Buf *, T *), T *dest,
              bool *whole)
{
  Buf buf;
  Uw size = strlen(text);
  buf_init_const(&buf, size, reinterpret_cast<const U8 *>(text));
  Sw r = parse(&buf, dest);
  buf_clean(&buf);
  *whole = r > 0 && static_cast<Uw>(r) == size;
  return r;
}

void report_lengths (const char *text, Sw r, bool length_first,
                     const char *between)
{
  err_write_1("\"");
  err_write_1(text);
  err_write_1("\"");
  err_write_1(between);
  if (length_first) {
    err_inspect_uw_decimal(strlen(text));
    err_write_1(" != ");
    err_inspect_sw_decimal(r);
  }
  else {
    err_inspect_sw_decimal(r);
    err_write_1(" != ");
    err_inspect_uw_decimal(strlen(text));
  }
}

} // namespace

List * list_new_1 (const char *text)
{
  if (! *text)
    return nullptr;
  List *list = nullptr;
  bool whole;
  Sw r = read_text<List *>(text, buf_parse_plist, &list, &whole);
  if (! whole) {
    if (r > 0)
      list_delete_all(list);
    err_puts("list_new_1: invalid list");
    return nullptr;
  }
  return list;
}

List ** plist_init_1 (List **dest, const char *text)
{
  List *list = nullptr;
  if (*text) {
    bool whole;
    Sw r = read_text<List *>(text, buf_parse_plist, &list, &whole);
    if (! whole) {
      if (r > 0)
        list_delete_all(list);
      err_puts("plist_init_1: invalid list");
      return nullptr;
    }
  }
  *dest = list;
  return dest;
}

Tuple * tuple_init_1 (Tuple *tuple, const char *text)
{
  Tuple tmp;
  bool whole;
  Sw r = read_text<Tuple>(text, buf_parse_tuple, &tmp, &whole);
  if (! whole) {
    if (r > 0)
      tuple_clean(&tmp);
    err_write_1("tuple_init_1: invalid tuple: ");
    report_lengths(text, r, true, ", ");
    err_puts("");
    return nullptr;
  }
  *tuple = tmp;
  return tuple;
}

Tuple * tuple_new_1 (const char *text)
{
  Tuple *tuple = static_cast<Tuple *>(alloc(sizeof(Tuple)));
  if (tuple && ! tuple_init_1(tuple, text)) {
    free(tuple);
    return nullptr;
  }
  return tuple;
}

Map * map_init_1 (Map *map, const char *text)
{
  Map tmp;
  bool whole;
  Sw r = read_text<Map>(text, buf_parse_map, &tmp, &whole);
  if (! whole) {
    if (r > 0)
      map_clean(&tmp);
    err_write_1("map_init_1: invalid map: ");
    report_lengths(text, r, false, " => ");
    err_puts("");
    return nullptr;
  }
  *map = tmp;
  return map;
}

Map * map_new_1 (const char *text)
{
  Map *map = static_cast<Map *>(alloc(sizeof(Map)));
  if (map && ! map_init_1(map, text)) {
    free(map);
    return nullptr;
  }
  return map;
}

Var ** pvar_init_1 (Var **dest, const char *text)
{
  Var *var = nullptr;
  bool whole;
  Sw r = read_text<Var *>(text, buf_parse_pvar, &var, &whole);
  if (! whole) {
    if (r > 0)
      pvar_clean(&var);
    err_puts("pvar_init_1: invalid var");
    return nullptr;
  }
  *dest = var;
  return dest;
}

Cow * cow_init_1 (Cow *cow, const char *text)
{
  Cow tmp;
  bool whole;
  Sw r = read_text<Cow>(text, buf_parse_cow, &tmp, &whole);
  if (! whole) {
    if (r > 0)
      cow_clean(&tmp);
    err_write_1("invalid cow: ");
    report_lengths(text, r, true, ", ");
    return nullptr;
  }
  *cow = tmp;
  return cow;
}

Cow * cow_new_1 (const char *text)
{
  Cow *cow = static_cast<Cow *>(alloc(sizeof(Cow)));
  if (cow && ! cow_init_1(cow, text)) {
    free(cow);
    return nullptr;
  }
  return cow;
}

Fn * fn_init_1 (Fn *fn, const char *text)
{
  Uw len = strlen(text);
  Buf buf;
  buf_init_1_const(&buf, text);
  Fn tmp;
  fn_init(&tmp, nullptr);
  Sw r = buf_parse_fn(&buf, &tmp);
  if (r < 0 || static_cast<Uw>(r) != len) {
    if (r > 0)
      fn_clean(&tmp);
    err_write_1("fn_init_1: invalid function: \"");
    err_write_1(text);
    err_write_1("\": ");
    err_inspect_sw_decimal(r);
    err_write_1(" != ");
    err_inspect_uw_decimal(len);
    err_flush();
    return nullptr;
  }
  *fn = tmp;
  return fn;
}

Block * do_block_init_1 (Block *block, const char *text)
{
  Uw len = strlen(text);
  Buf buf;
  buf_init_1_const(&buf, text);
  Block tmp = {};
  Sw r = buf_parse_do_block(&buf, &tmp);
  if (r < 0 || static_cast<Uw>(r) != len) {
    if (r > 0)
      do_block_clean(&tmp);
    err_write_1("do_block_init_1: invalid do_block: \"");
    err_write_1(text);
    err_write_1("\", ");
    err_inspect_uw_decimal(len);
    err_write_1(" != ");
    err_inspect_sw_decimal(r);
    err_puts("");
    return nullptr;
  }
  *block = tmp;
  return block;
}

Block * do_block_new_1 (const char *text)
{
  Block *block = static_cast<Block *>(alloc(sizeof(Block)));
  if (! block)
    return nullptr;
  if (! do_block_init_1(block, text)) {
    free(block);
    return nullptr;
  }
  return block;
}
