/* tyx: readers and records the code reader uses that other sources
 * provide; weak until they are all in the library, so a missing one
 * makes its construct no match. Not exported. */
#ifndef TYX_BUF_PARSE_FN_PENDING_H
#define TYX_BUF_PARSE_FN_PENDING_H

#include "libtyx/base/types.h"

#define W __attribute__((weak))
extern "C" {
Sw     buf_parse_ident (Buf *buf, Ident *dest) W;
Sw     buf_parse_plist (Buf *buf, List **dest) W;
Sw     buf_parse_plist_paren (Buf *buf, List **dest) W;
}
#undef W

#endif
