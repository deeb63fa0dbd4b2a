/* tyx: invariant checks. The debug build reports and aborts; the
 * release build compiles them out and takes the failure path. */
#ifndef TYX_ASSERT_H
#define TYX_ASSERT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Writes "<program>: assertion failed: <file>:<line>: <function>:
 * <expression>" to the error Buf and aborts. */
TYX_API void tyx_assert_report (const char *file, Sw line,
                                const char *function,
                                const char *expression)
  __attribute__((noreturn));

TYX_EXTERN_C_END

#ifdef TYX_DEBUG
# define TYX_ASSERT(expr)                                             \
  ((expr) ? (void) 0                                                  \
          : tyx_assert_report(__FILE__, __LINE__, __func__, #expr))
#else
# define TYX_ASSERT(expr) ((void) 0)
#endif

#endif
