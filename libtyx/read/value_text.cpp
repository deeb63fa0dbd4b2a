// Values read from a C string of program text: the whole text must be
// one literal of the value's kind.
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_compound.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/cell/cow.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/read/value_text.h"
#include "libtyx/read/buf_parse_fn.h"
#include "libtyx/code/call.h"
#include "libtyx/code/do_block.h"
#include "libtyx/code/fn.h"

namespace {

// Takes the address of the list pointer because that is the destination type the list readers hand
// to read_whole together with this cleaner.
void delete_list (List **list)
{
  list_delete_all(*list);
}

// Prints the quoted text and both lengths without ending the line. For a 5-byte text and a count
// of 3, length_first gives "5 != 3", otherwise "3 != 5".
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
  // Null is also the value of the empty list, so a null result alone does not tell an empty text
  // from a refused one. plist_init_1 keeps the two apart.
  if (! *text)
    return nullptr;
  List *list = nullptr;
  auto report = [] (Sw) { err_puts("list_new_1: invalid list"); };
  if (! read_whole(&list, text, buf_parse_plist, delete_list, report))
    return nullptr;
  return list;
}

List ** plist_init_1 (List **dest, const char *text)
{
  // Success here is a non-null dest with a null list stored in it; a null return is left to mean
  // failure.
  if (! *text) {
    *dest = nullptr;
    return dest;
  }
  return read_whole(dest, text, buf_parse_plist, delete_list, [] (Sw) {
    err_puts("plist_init_1: invalid list");
  });
}

Tuple * tuple_init_1 (Tuple *tuple, const char *text)
{
  return read_whole(tuple, text, buf_parse_tuple, tuple_clean, [=] (Sw r) {
    err_write_1("tuple_init_1: invalid tuple: ");
    report_lengths(text, r, true, ", ");
    err_puts("");
  });
}

Tuple * tuple_new_1 (const char *text)
{
  return parse_new_1(text, tuple_init_1);
}

Map * map_init_1 (Map *map, const char *text)
{
  return read_whole(map, text, buf_parse_map, map_clean, [=] (Sw r) {
    err_write_1("map_init_1: invalid map: ");
    report_lengths(text, r, false, " => ");
    err_puts("");
  });
}

Map * map_new_1 (const char *text)
{
  return parse_new_1(text, map_init_1);
}

Call ** pcall_init_1 (Call **dest, const char *text)
{
  return read_whole(dest, text, buf_parse_pcall, pcall_clean, [=] (Sw r) {
    err_write_1("call_init_1: invalid call: ");
    err_write_1(text);
    err_write_1(": ");
    err_inspect_sw_decimal(r);
    err_write_1(" != ");
    err_inspect_uw_decimal(strlen(text));
    err_puts("");
  });
}

Var ** pvar_init_1 (Var **dest, const char *text)
{
  return read_whole(dest, text, buf_parse_pvar, pvar_clean, [] (Sw) {
    err_puts("pvar_init_1: invalid var");
  });
}

Cow * cow_init_1 (Cow *cow, const char *text)
{
  return read_whole(cow, text, buf_parse_cow, cow_clean, [=] (Sw r) {
    err_write_1("invalid cow: ");
    report_lengths(text, r, true, ", ");
  });
}

Cow * cow_new_1 (const char *text)
{
  return parse_new_1(text, cow_init_1);
}

Fn * fn_init_1 (Fn *fn, const char *text)
{
  Uw len = strlen(text);
  Buf buf;
  buf_init_1_const(&buf, text);
  // The function is parsed into a local, so the caller's fn stays unwritten unless the whole text
  // is accepted.
  Fn tmp;
  fn_init(&tmp, nullptr);
  Sw r = buf_parse_fn(&buf, &tmp);
  if (r < 0 || static_cast<Uw>(r) != len) {
    // A positive count that differs from len means a function was built from only part of the
    // text, for example 7 of 10 bytes, and its contents must be released. With zero or a negative
    // count tmp is not cleaned.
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
  // The plain copy has passed what tmp owns to the caller, so cleaning tmp here would leave fn
  // with released contents.
  return fn;
}

Block * do_block_init_1 (Block *block, const char *text)
{
  Uw len = strlen(text);
  Buf buf;
  buf_init_1_const(&buf, text);
  // Works as in fn_init_1: the block is built in a zeroed local and copied out only when the count
  // equals the text's length.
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
    // do_block_init_1 writes nothing to the block when it fails, so only the memory itself has to
    // be given back.
    free(block);
    return nullptr;
  }
  return block;
}
