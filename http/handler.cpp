// A route's handler called so that its failure, whatever it is, ends
// that request only: what it writes to the error output is held back
// while it runs, and a failure leaves one line there instead of the
// evaluator's report (which would show the request's values, a cookie
// among them).
#include <csetjmp>
#include <cstring>
#include "libtyx/tyx.h"
#include "http/handler.h"
#include "http/request.h"

namespace {

constexpr Uw CAPTURE_SIZE = 4096;
constexpr Uw SHOWN = 200;

// What the log line shows of an outside text: printable ASCII, at
// most SHOWN bytes, anything else as "?".
void write_shown (Buf *buf, const char *text, Uw n)
{
  char line[SHOWN];
  if (n > SHOWN)
    n = SHOWN;
  for (Uw i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    line[i] = c < 0x20 || c >= 0x7f ? '?' : char(c);
  }
  buf_write(buf, line, n);
}

// "http_handler_call: <why>: <method> <path>: <first line written>".
void log_failure (Buf *err, const Tag *request, const Buf *captured,
                  const char *why)
{
  buf_write_1(err, "http_handler_call: ");
  buf_write_1(err, why);
  if (request->type == TAG_PSTRUCT && request->data.pstruct->data) {
    const HTTPRequest *req =
      static_cast<const HTTPRequest *>(request->data.pstruct->data);
    buf_write_1(err, ": ");
    if (req->method.type == TAG_PSYM)
      write_shown(err, req->method.data.psym->ptr,
                  req->method.data.psym->size);
    else if (req->method.type == TAG_STR)
      write_shown(err, req->method.data.str.ptr, req->method.data.str.size);
    buf_write_1(err, " ");
    write_shown(err, req->url.ptr, req->url.size);
  }
  const char *text = reinterpret_cast<const char *>(captured->ptr);
  Uw n = captured->wpos;
  const char *end = static_cast<const char *>(memchr(text, '\n', n));
  if (end)
    n = Uw(end - text);
  if (n) {
    buf_write_1(err, ": ");
    write_shown(err, text, n);
  }
  buf_write_1(err, "\n");
  buf_flush(err);
}

bool is_response (const Tag *tag)
{
  if (tag->type != TAG_PSTRUCT || ! tag->data.pstruct ||
      ! tag->data.pstruct->pstruct_type)
    return false;
  const Sym *module = tag->data.pstruct->pstruct_type->module;
  static const char name[] = "HTTP.Response";
  return module && module->size == sizeof(name) - 1 &&
    ! memcmp(module->ptr, name, sizeof(name) - 1);
}

// The call itself, with its error handler; the caller's protect record
// stops any jump that would leave it. Volatile: read after a jump.
struct HandlerCall {
  Callable *callable;
  List *args;
  Tag result;
  bool ok;
  bool raised;
};

void call_handler (Env *env, HandlerCall *c)
{
  ErrorHandler *handler = error_handler_new(nullptr);
  if (! handler)
    return;
  env_error_handler_push(env, handler);
  if (setjmp(handler->jump_buf)) {
    // A raised error: its value and trace are the handler's.
    c->raised = true;
    buf_write_1(env->err, "error: ");
    buf_inspect_tag(env->err, &handler->value);
    tag_clean(&handler->value);
    list_delete_all(handler->stacktrace);
    handler->stacktrace = nullptr;
    env_error_handler_pop(env, handler);
    return;
  }
  c->ok = eval_callable_call(c->callable, c->args, &c->result);
  env_error_handler_pop(env, handler);
}

} // namespace

Tag * http_handler_call (Callable * const *handler, const Tag *request,
                         const Tag *fallback, Tag *dest)
{
  TYX_ASSERT(handler && *handler && request && fallback && dest);
  Env *env = env_global();
  thread_local U8 bytes[CAPTURE_SIZE];
  Buf captured;
  buf_init(&captured, false, CAPTURE_SIZE, bytes);
  Buf *err = env->err;
  ErrorHandler *handlers = env->error_handler;
  HandlerCall c = {};
  c.callable = callable_new_ref(*handler);
  c.args = list_new_tag_copy(request, nullptr);
  if (c.args) {
    env->err = &captured;
    UnwindProtect up;
    env_unwind_protect_push(env, &up);
    // A jump out of the handler (a return or break of another frame)
    // stops here: the handler failed.
    if (! setjmp(up.jump_buf))
      call_handler(env, &c);
    else {
      c.ok = false;
      while (env->error_handler && env->error_handler != handlers)
        env->error_handler = error_handler_delete(env->error_handler);
    }
    env_unwind_protect_pop(env, &up);
    env->err = err;
  }
  list_delete_all(c.args);
  callable_delete(c.callable);
  const char *why = ! c.args ? "out of memory" :
    c.raised ? "raised an error" : ! c.ok ? "failed" :
    ! is_response(&c.result) ? "gave no HTTP.Response" : nullptr;
  if (! why) {
    if (captured.wpos)
      buf_write(err, captured.ptr, captured.wpos);
    *dest = c.result;
    return dest;
  }
  if (c.ok)
    tag_clean(&c.result);
  log_failure(err, request, &captured, why);
  return tag_init_copy(dest, fallback);
}
