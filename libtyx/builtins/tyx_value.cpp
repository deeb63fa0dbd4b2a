// Builtins that print and convert values for programs.
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/builtins/tyx_value.h"
#include "libtyx/print/str_cast.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"

Sw tyx_puts (const Tag *value)
{
  Sw text = value->type == TAG_STR ? io_write_str(&value->data.str)
                                   : io_inspect_tag(value);
  if (text < 0)
    return text;
  Sw newline = io_write_1("\n");
  if (newline < 0)
    return newline;
  Sw flushed = io_flush();
  if (flushed < 0)
    return flushed;
  return text + newline;
}

Str * tyx_str (const Tag *value, Str *dest)
{
  if (value->type == TAG_PLIST)
    return str_init_concatenate_list(dest, value->data.plist);
  if (value->type == TAG_STR)
    return str_init_copy(dest, &value->data.str);
  const Sym *type = &g_sym_Str;
  return str_init_cast(dest, &type, value);
}
