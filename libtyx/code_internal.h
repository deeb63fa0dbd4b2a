/* tyx: services of the native functions and of the code parser that
 * the function values call when the library has them; weak, so that
 * each is NULL until it is built. Not exported. */
#ifndef TYX_CODE_INTERNAL_H
#define TYX_CODE_INTERNAL_H

#include "types.h"

extern "C" {
Cfn *  cfn_init_copy (Cfn *dest, const Cfn *src) __attribute__((weak));
void   cfn_clean (Cfn *cfn) __attribute__((weak));
Cfn *  cfn_set_name (Cfn *cfn, const Ident *name) __attribute__((weak));
Cfn *  cfn_set_name_if_null (Cfn *cfn, const Ident *name)
  __attribute__((weak));
bool   cfn_eval (Cfn *cfn) __attribute__((weak));
S8     cfn_arity (const Cfn *cfn) __attribute__((weak));
Sw     buf_parse_fn (Buf *buf, Fn *dest) __attribute__((weak));
Sw     buf_parse_do_block (Buf *buf, Block *dest) __attribute__((weak));
}

#endif
