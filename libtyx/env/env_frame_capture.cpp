// Closure capture: a function literal keeps a frame of the identifiers
// of its clauses bound when it is evaluated.
#include "libtyx/env/env_frame_capture.h"
#include "libtyx/env/frame.h"
#include "libtyx/code/call.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"

// Walks the code of a function literal and copies the bindings it finds into one new frame. The
// clauses go through the tag dispatcher, which hands each compound value to its own walker, and
// these call the dispatcher again for what they contain. Every path that binds something ends in
// the identifier walker, the one place that reads the environment and writes the frame. A null
// from any depth stops the whole walk, and the half-filled frame is then deleted here.
Frame * env_frame_new_capture (Env *env, const Fn *fn)
{
  Frame *frame = frame_new(nullptr);
  if (! frame)
    return nullptr;
  if (! env_frame_capture_fn(env, frame, fn)) {
    frame_delete(frame);
    return nullptr;
  }
  return frame;
}

// Pattern and body are walked alike, with no notion of scope: if x is bound to 1 outside, a clause
// whose pattern names x captures x = 1 too.
Frame * env_frame_capture_fn (Env *env, Frame *frame, const Fn *fn)
{
  for (const FnClause *c = fn->clauses; c; c = c->next)
    if (! env_frame_capture_list(env, frame, c->pattern) ||
        ! env_frame_capture_do_block(env, frame, &c->body))
      return nullptr;
  return frame;
}

// A null pointer inside a tag counts as nothing to capture and gives the frame back, since a null
// result would be taken for a failure.
Frame * env_frame_capture_tag (Env *env, Frame *frame, const Tag *tag)
{
  const union tag_data *d = &tag->data;
  switch (tag->type) {
  case TAG_IDENT:     return env_frame_capture_ident(env, frame, &d->ident);
  case TAG_PCALL:
    return d->pcall ? env_frame_capture_call(env, frame, d->pcall) : frame;
  case TAG_PLIST:     return env_frame_capture_list(env, frame, d->plist);
  case TAG_DO_BLOCK:
    return env_frame_capture_do_block(env, frame, &d->do_block);
  case TAG_MAP:       return env_frame_capture_map(env, frame, &d->map);
  case TAG_TUPLE:     return env_frame_capture_tuple(env, frame, &d->tuple);
  case TAG_ARRAY:     return env_frame_capture_array(env, frame, &d->array);
  case TAG_PSTRUCT:
    return d->pstruct ? env_frame_capture_struct(env, frame, d->pstruct)
      : frame;
  case TAG_FACT:      return env_frame_capture_fact(env, frame, &d->fact);
  case TAG_PCALLABLE:
    return d->pcallable ?
      env_frame_capture_callable(env, frame, d->pcallable) : frame;
  case TAG_PTAG:
    return d->ptag ? env_frame_capture_tag(env, frame, d->ptag) : frame;
  case TAG_PVAR:
    return d->pvar ? env_frame_capture_var(env, frame, d->pvar) : frame;
  case TAG_QUOTE:     return env_frame_capture_quote(env, frame, &d->quote);
  case TAG_UNQUOTE:
    return env_frame_capture_unquote(env, frame, &d->unquote);
  // These two values are refused with a report, whereas any other type without a case above passes
  // through uncaptured.
  case 7: case 8:
    err_puts("env_frame_capture_tag: unknown tag type");
    return nullptr;
  default:
    return frame;
  }
}

// A name qualified by a module is not captured, and neither is one without a binding in the
// frames; both are normal outcomes. A name met twice is looked up in the environment again, not in
// the new frame, and goes through frame_replace again.
Frame * env_frame_capture_ident (Env *env, Frame *frame, const Ident *ident)
{
  if (ident->module)
    return frame;
  const Tag *value = env_frames_get(env, ident->sym);
  if (! value)
    return frame;
  return frame_replace(frame, ident->sym, value);
}

// The called name may itself be a local binding, for instance a function held in a variable, so it
// is captured before the arguments.
Frame * env_frame_capture_call (Env *env, Frame *frame, const Call *call)
{
  if (! env_frame_capture_ident(env, frame, &call->ident))
    return nullptr;
  return env_frame_capture_list(env, frame, call->arguments);
}

// The tail of an improper list is not walked.
Frame * env_frame_capture_list (Env *env, Frame *frame, const List *list)
{
  for (const List *l = list; l; l = list_next(l))
    if (! env_frame_capture_tag(env, frame, &l->tag))
      return nullptr;
  return frame;
}

Frame * env_frame_capture_do_block (Env *env, Frame *frame,
                                    const Block *block)
{
  for (Uw i = 0; i < block->count; i++)
    if (! env_frame_capture_tag(env, frame, &block->tag[i]))
      return nullptr;
  return frame;
}

// Keys are not walked.
Frame * env_frame_capture_map (Env *env, Frame *frame, const Map *map)
{
  for (Uw i = 0; i < map->count; i++)
    if (! env_frame_capture_tag(env, frame, &map->value[i]))
      return nullptr;
  return frame;
}

Frame * env_frame_capture_tuple (Env *env, Frame *frame, const Tuple *tuple)
{
  for (Uw i = 0; i < tuple->count; i++)
    if (! env_frame_capture_tag(env, frame, &tuple->tag[i]))
      return nullptr;
  return frame;
}

// Only element tags are walked. An array that has data, or has no tags, is returned at once, so
// count is never applied to a null tag pointer.
Frame * env_frame_capture_array (Env *env, Frame *frame, const Array *array)
{
  if (array->data || ! array->tag)
    return frame;
  for (Uw i = 0; i < array->count; i++)
    if (! env_frame_capture_tag(env, frame, &array->tag[i]))
      return nullptr;
  return frame;
}

// The number of tags comes from the struct type's map, so without a type there is no bound for the
// loop and the struct is skipped. The tag array must hold at least map.count entries.
Frame * env_frame_capture_struct (Env *env, Frame *frame, const Struct *s)
{
  if (s->data || ! s->tag || ! s->pstruct_type)
    return frame;
  for (Uw i = 0; i < s->pstruct_type->map.count; i++)
    if (! env_frame_capture_tag(env, frame, &s->tag[i]))
      return nullptr;
  return frame;
}

// A fact may be partly filled: null parts are passed over.
Frame * env_frame_capture_fact (Env *env, Frame *frame, const Fact *fact)
{
  const Tag *parts[] = {fact->subject, fact->predicate, fact->object};
  for (const Tag *t : parts)
    if (t && ! env_frame_capture_tag(env, frame, t))
      return nullptr;
  return frame;
}

// A nested function literal adds its names to the same frame as the outer one. If the inner body
// uses y and the outer does not, y is still captured for the outer function.
Frame * env_frame_capture_callable (Env *env, Frame *frame,
                                    const Callable *callable)
{
  switch (callable->type) {
  case CALLABLE_FN:
    return env_frame_capture_fn(env, frame, &callable->data.fn);
  case CALLABLE_CFN:
  case CALLABLE_VOID:
    return frame;
  default:
    break;
  }
  err_puts("env_frame_capture_callable: unknown callable type");
  return nullptr;
}

// The value is read only when the bound flag is set.
Frame * env_frame_capture_var (Env *env, Frame *frame, const Var *var)
{
  if (! var->bound)
    return frame;
  return env_frame_capture_tag(env, frame, &var->value);
}

// Quoted code is walked like any other, so identifiers under a quote are captured as well as those
// in an unquote inside it.
Frame * env_frame_capture_quote (Env *env, Frame *frame, const Quote *quote)
{
  return quote->tag ? env_frame_capture_tag(env, frame, quote->tag) : frame;
}

Frame * env_frame_capture_unquote (Env *env, Frame *frame,
                                   const Unquote *unquote)
{
  return unquote->tag ? env_frame_capture_tag(env, frame, unquote->tag)
    : frame;
}
