// Error handlers: a raised value lands in the innermost one, or is
// written to the error output.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_file.h"
#include "libtyx/env/env.h"
#include "libtyx/env/error_handler.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/text/str.h"
#include "libtyx/value/tag.h"
#include "libtyx/env/unwind_protect_internal.h"

namespace {

// The error Buf is open when its stream is set and shows neither an
// error nor the end of file.
bool err_is_open (Env *env)
{
  // The stream is tested before each report because output may have been closed or have failed
  // since the last one. A null stream counts as closed.
  if (! env->err)
    return false;
  FILE *fp = buf_file_fp(env->err);
  return fp && ! ferror(fp) && ! feof(fp);
}

// With a handler, `value` moves into it and the jump does not return;
// without one the caller keeps `value`.
void raise_owned (Env *env, Tag *value)
{
  ErrorHandler *handler = env->error_handler;
  if (! handler)
    return;
  // The tag is moved by plain assignment and the source voided, so the handler is its one owner:
  // the jump abandons the caller, whose own clean-up never runs.
  handler->value = *value;
  tag_init_void(value);
  // Copied before the jump, while the trace is still the one of the raise.
  handler->stacktrace = list_new_copy_all(env->stacktrace);
  // Only records pushed since the handler are visited. With record A pushed before the handler and
  // B, then C, after it, the jump runs through C and B, leaves A alone and lands in the handler.
  env_longjmp_above(env, &handler->jump_buf, handler->unwind_protect);
}

void report (Env *env, const Tag *value)
{
  // With the error output closed the message is dropped and the caller carries on.
  if (! err_is_open(env))
    return;
  buf_write_1(env->err, "error: ");
  buf_inspect_tag(env->err, value);
  buf_write_1(env->err, "\n");
}

} // namespace

void error_print (Buf *buf, const ErrorHandler *handler)
{
  buf_write_1(buf, "error: ");
  buf_inspect_tag(buf, &handler->value);
  buf_write_1(buf, "\nStacktrace:\n");
  error_print_stacktrace(buf, handler->stacktrace);
}

void error_print_stacktrace (Buf *buf, const List *stacktrace)
{
  for (; stacktrace; stacktrace = list_next(stacktrace)) {
    buf_inspect_tag(buf, &stacktrace->tag);
    buf_write_1(buf, "\n");
  }
}

ErrorHandler * error_handler_init (ErrorHandler *handler,
                                   ErrorHandler *next)
{
  // Only the link is set here: the push sets `value` and `unwind_protect`, and a raise fills
  // `stacktrace`.
  handler->next = next;
  return handler;
}

ErrorHandler * error_handler_new (ErrorHandler *next)
{
  ErrorHandler *handler =
    static_cast<ErrorHandler *>(alloc(sizeof(ErrorHandler)));
  if (! handler)
    return nullptr;
  return error_handler_init(handler, next);
}

void error_handler_clean (ErrorHandler *handler)
{
  (void) handler;
}

ErrorHandler * error_handler_delete (ErrorHandler *handler)
{
  // Read before the free, so that callers can walk or relink the chain with the result.
  ErrorHandler *next = handler->next;
  error_handler_clean(handler);
  free(handler);
  return next;
}

void error_handler_delete_all (ErrorHandler *handler)
{
  while (handler)
    handler = error_handler_delete(handler);
}

void env_error_handler_push (Env *env, ErrorHandler *handler)
{
  // Leaves a readable void value in the handler until something is raised.
  tag_init_void(&handler->value);
  handler->unwind_protect = env->unwind_protect;
  handler->next = env->error_handler;
  env->error_handler = handler;
}

void env_error_handler_pop (Env *env, ErrorHandler *handler)
{
  if (env->error_handler != handler) {
    err_puts("env_error_handler_pop: mismatch");
    abort();
  }
  // The pop also frees the handler, so it must come from the heap and its caught value must be
  // read before this call.
  env->error_handler = error_handler_delete(handler);
}

void env_error_tag (Env *env, const Tag *value)
{
  if (env->error_handler) {
    Tag copy;
    // The handler needs a value that outlives the caller's. If the copy succeeds this does not
    // return; if it fails, the original is reported below.
    if (tag_init_copy(&copy, value))
      raise_owned(env, &copy);
  }
  report(env, value);
}

void env_error_f (Env *env, const char *format, ...)
{
  Tag value;
  tag_init_void(&value);
  va_list ap;
  va_start(ap, format);
  // The string is built inside the tag, whose type stays void until formatting has succeeded.
  Str *str = str_init_vf(&value.data.str, format, ap);
  va_end(ap);
  if (! str)
    return;
  value.type = TAG_STR;
  // Comes back only when there is no handler; the string is then still owned here, to be reported
  // and cleaned.
  raise_owned(env, &value);
  report(env, &value);
  tag_clean(&value);
}
