/* tyx: remote evaluation requests. The environment's output and error
 * Bufs are swapped for two captures while the request runs and are put
 * back on every way out, a long jump through the request included.
 * Long jumps cross this file: no object here has a destructor. */
#include <cstddef>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/struct.h"
#include "libtyx/env/env.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/read/tag_text.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/builtins/rpc.h"
#include "libtyx/builtins/rpc_internal.h"

namespace {

struct Capture {
  Env *env;
  Buf *out;
  Buf *err;
  Buf cap_out;
  Buf cap_err;
  Capture *previous;
};

// The requests running on this thread, innermost first.
thread_local Capture *g_capture = nullptr;

bool capture_start (Capture *c, Env *env)
{
  if (! buf_init_alloc(&c->cap_out, RPC_CAPTURE_SIZE))
    return false;
  if (! buf_init_alloc(&c->cap_err, RPC_CAPTURE_SIZE)) {
    buf_clean(&c->cap_out);
    return false;
  }
  c->env = env;
  c->out = env->out;
  c->err = env->err;
  env->out = &c->cap_out;
  env->err = &c->cap_err;
  c->previous = g_capture;
  g_capture = c;
  return true;
}

void capture_end (Capture *c)
{
  g_capture = c->previous;
  c->env->out = c->out;
  c->env->err = c->err;
  buf_clean(&c->cap_out);
  buf_clean(&c->cap_err);
}

// The struct type comes from the module library: the response is
// written by position only when its members lie where this record has
// them.
bool response_layout_matches (const Struct *s)
{
  static const struct { const char *name; Uw offset; } members[] = {
    {"out", offsetof(RpcResponse, out)},
    {"err", offsetof(RpcResponse, err)},
    {"result", offsetof(RpcResponse, result)},
  };
  if (! s->pstruct_type || s->pstruct_type->size != sizeof(RpcResponse))
    return false;
  for (const auto &m : members) {
    const Sym *key = sym_1(m.name);
    Uw offset;
    if (! key || ! struct_offset(s, &key, &offset) || offset != m.offset)
      return false;
  }
  return true;
}

// The request's value goes into the response; a failed evaluation
// leaves it void. A long jump out of the request puts the Bufs back
// and releases the form and the response before it goes on.
void evaluate (Capture *c, const Tag *form, Tag *response,
               RpcResponse *data)
{
  UnwindProtect up;
  env_unwind_protect_push(c->env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(c->env, &up);
    capture_end(c);
    tag_clean(response);
    tag_clean(const_cast<Tag *>(form));
    env_unwind_continue(c->env, &up);
  }
  if (! eval_tag(form, &data->result))
    tag_init_void(&data->result);
  env_unwind_protect_pop(c->env, &up);
}

Tag * fail (Capture *c, const char *report, Tag *form, Tag *response)
{
  capture_end(c);
  err_puts(report);
  if (response)
    tag_clean(response);
  if (form)
    tag_clean(form);
  return nullptr;
}

} // namespace

Tag * rpc_request (const Str *input, Tag *dest)
{
  Capture c;
  if (! capture_start(&c, env_global())) {
    err_puts("rpc_request: buf_init_alloc");
    return nullptr;
  }
  Tag form;
  if (! tag_init_from_str(&form, input))
    return fail(&c, "rpc_request: invalid input", nullptr, nullptr);
  Tag response;
  if (! tag_init_pstruct(&response, &g_sym_RPC_Response) ||
      ! response.data.pstruct) {
    return fail(&c, "rpc_request: tag_init_pstruct %RPC.Response{}",
                &form, nullptr);
  }
  Struct *s = response.data.pstruct;
  if (! response_layout_matches(s))
    return fail(&c, "rpc_request: tag_init_pstruct %RPC.Response{}",
                &form, &response);
  if (! struct_allocate(s))
    return fail(&c, "rpc_request: struct_allocate", &form, &response);
  RpcResponse *data = static_cast<RpcResponse *>(s->data);
  evaluate(&c, &form, &response, data);
  if (buf_read_to_str(&c.cap_err, &data->err) < 0 ||
      buf_read_to_str(&c.cap_out, &data->out) < 0)
    return fail(&c, "rpc_request: buf_read_to_str", &form, &response);
  tag_clean(&form);
  capture_end(&c);
  *dest = response;
  return dest;
}

void rpc_response_clean (RpcResponse *response)
{
  str_clean(&response->err);
  str_clean(&response->out);
  tag_clean(&response->result);
}

void rpc_bufs_outside (const Env *env, Buf **out, Buf **err)
{
  for (const Capture *c = g_capture; c; c = c->previous)
    if (c->env == env) {
      *out = c->out;
      *err = c->err;
    }
}
