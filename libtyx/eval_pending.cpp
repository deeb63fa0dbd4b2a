/*
 * Forwards each call to the weakly declared evaluator function when the program defines one, and
 * otherwise falls back to copying values.
 */
#include "cow.h"
#include "eval_pending.h"
#include "frame.h"
#include "io.h"
#include "io_inspect.h"
#include "tag.h"
#include "tag_ops.h"

bool pending_env_eval_tag (Env *env, const Tag *tag, Tag *dest)
{
  // An undefined weak function has a null address, so linking decides this test.
  if (env_eval_tag)
    return env_eval_tag(env, tag, dest);
  switch (tag->type) {
  case TAG_IDENT: {
    const Tag *value = env_frames_get(env, tag->data.ident.sym);
    if (! value) {
      err_write_1("env_eval_tag: unbound ident: ");
      err_inspect_ident(&tag->data.ident);
      err_puts("");
      return false;
    }
    return tag_init_copy(dest, value);
  }
  case TAG_PCALL:
    // Without this case a call would reach `default` and be copied unevaluated.
    err_puts("env_eval_tag: calls are not evaluated yet");
    return false;
  default:
    return tag_init_copy(dest, tag);
  }
}

bool pending_env_eval_pcow (Env *env, Cow *cow, Cow **dest)
{
  if (env_eval_pcow)
    return env_eval_pcow(env, cow, dest);
  // A local wrapper that borrows `cow`; it is never cleaned.
  Tag value;
  value.type = TAG_PCOW;
  value.data.pcow = cow;
  Cow *copy = cow_new_tag_copy(cow->type, tag_resolve_cow(&value));
  if (! copy)
    return false;
  *dest = copy;
  return true;
}
