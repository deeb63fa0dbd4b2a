// Builtins that print and convert values for programs.
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/builtins/tyx_value.h"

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
