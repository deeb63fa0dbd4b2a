// Structs and arrays from program text: read whole, then evaluated,
// which fills their data from the values read.
#include "libtyx/buf/io.h"
#include "libtyx/compound/array.h"
#include "libtyx/compound/struct.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/eval_text.h"
#include "libtyx/read/buf_parse_compound.h"
#include "libtyx/read/buf_parse_internal.h"

// The struct exists twice in turn: `read` as parsed, then `s` as eval_struct builds it. `*dest` is
// assigned last, after both steps have succeeded.
Struct ** pstruct_init_1 (Struct **dest, const char *text)
{
  Struct *read;
  if (! read_whole(&read, text, buf_parse_pstruct, pstruct_clean, [] (Sw) {
        err_puts("struct_init_1: invalid struct");
      }))
    return nullptr;
  Struct *s;
  bool ok = eval_struct(read, &s);
  // Released before `ok` is tested, so success and failure share one clean; `s` is handed out
  // afterwards and must not lean on `read`.
  pstruct_clean(&read);
  if (! ok) {
    err_puts("struct_init_1: env_eval_struct");
    return nullptr;
  }
  *dest = s;
  return dest;
}

Array * array_init_1 (Array *array, const char *text)
{
  Array read;
  if (! read_whole(&read, text, buf_parse_array, array_clean, [] (Sw) {
        err_puts("array_init_1: invalid array");
      }))
    return nullptr;
  // The plain assignment below hands the contents of `a` to the caller, so `a` is not cleaned
  // here.
  Array a;
  bool ok = eval_array(&read, &a);
  array_clean(&read);
  if (! ok) {
    err_puts("array_init_1: env_eval_array");
    return nullptr;
  }
  *array = a;
  return array;
}
