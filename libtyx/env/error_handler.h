/* tyx: error handlers: a raised value lands in the innermost one;
 * with none it is written to the error output and evaluation goes
 * on. */
#ifndef TYX_ERROR_HANDLER_H
#define TYX_ERROR_HANDLER_H

#include <setjmp.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* An error-catching point. `unwind_protect` is the top of the
 * unwind-protect stack when the handler was pushed: a raised error
 * runs the protect records above it. */
struct error_handler {
  List *stacktrace;
  jmp_buf jump_buf;
  ErrorHandler *next;
  Tag value;
  UnwindProtect *unwind_protect;
};

TYX_API ErrorHandler * error_handler_init (ErrorHandler *handler,
                                           ErrorHandler *next);
TYX_API ErrorHandler * error_handler_new (ErrorHandler *next);
TYX_API void           error_handler_clean (ErrorHandler *handler);
TYX_API ErrorHandler * error_handler_delete (ErrorHandler *handler);
TYX_API void           error_handler_delete_all (ErrorHandler *handler);
TYX_API void           env_error_handler_push (Env *env,
                                               ErrorHandler *handler);
TYX_API void           env_error_handler_pop (Env *env,
                                              ErrorHandler *handler);
TYX_API void           env_error_tag (Env *env, const Tag *value);
TYX_API void           env_error_f (Env *env, const char *format, ...)
  __attribute__((format(printf, 2, 3)));

/* A caught error and its stack trace, one element a line, written to
 * buf without flushing; write errors are not reported. */
TYX_API void error_print (Buf *buf, const ErrorHandler *handler);
TYX_API void error_print_stacktrace (Buf *buf, const List *stacktrace);

TYX_EXTERN_C_END

#endif
