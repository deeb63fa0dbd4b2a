// A fact's triple with its callables evaluated, so that functions
// written in a facts file become closures.
#include "libtyx/env/env.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_fact_w.h"
#include "libtyx/value/tag.h"

namespace {

bool part (Env *env, const Tag *src, Tag *dest)
{
  if (src->type == TAG_PCALLABLE)
    return env_eval_tag(env, src, dest);
  return tag_init_copy(dest, src) != nullptr;
}

} // namespace

FactW * env_fact_w_eval (Env *env, const FactW *fact, FactW *dest)
{
  FactW tmp = {};
  if (! part(env, &fact->subject, &tmp.subject))
    return nullptr;
  if (! part(env, &fact->predicate, &tmp.predicate)) {
    tag_clean(&tmp.subject);
    return nullptr;
  }
  if (! part(env, &fact->object, &tmp.object)) {
    tag_clean(&tmp.subject);
    tag_clean(&tmp.predicate);
    return nullptr;
  }
  tmp.id = fact->id;
  *dest = tmp;
  return dest;
}

FactW * fact_w_eval (const FactW *fact, FactW *dest)
{
  return env_fact_w_eval(env_global(), fact, dest);
}
