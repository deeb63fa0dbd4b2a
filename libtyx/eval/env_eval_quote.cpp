// Evaluation of quotes: the quoted form is copied, each unquote of the
// outermost quote replaced by the value of its expression.
//
// Long jumps cross this file: no object here has a destructor. A jump
// out of an unquoted expression lands in the record of that unquote,
// which turns it into a failure of the walk, so every level releases
// what it built and puts the quote counters back; the entry point then
// passes the jump on.
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/cow.h"
#include "libtyx/cell/unquote.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/code/do_block.h"
#include "libtyx/compound/array.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/env/env.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/eval/env_eval_quote.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/number/complex.h"
#include "libtyx/value/ident.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"

namespace {

// One walk: its environment, and the jump that an unquoted expression
// started, held while the walk unwinds by failing.
struct Walk {
  // Its quote_level and unquote_level are changed in place during the walk, so code evaluated by
  // an unquote sees the depth at which it stands.
  Env *env;
  // Null until evaluate catches a jump. Once set, a false result means unwinding and not an error,
  // so walk_time adds no report of its own.
  jmp_buf *pending;
};

bool walk_tag (Walk &w, const Tag *tag, Tag *dest);

// Overwrites the tag without releasing it, so the caller must pass one that owns nothing. The
// payload is stored after this call, since the memset would wipe it.
Tag * tag_set_type (Tag *tag, TagType type)
{
  memset(tag, 0, sizeof(Tag));
  tag->type = type;
  return tag;
}

// Runs a walk from a public entry, then continues a jump it caught.
template <typename F>
bool run (Env *env, F walk)
{
  Walk w = {env, nullptr};
  bool r = walk(w);
  // Looked at only after the walk has returned: by then each level has released its part and
  // restored its counter, and nothing is left to undo when the jump goes on.
  if (w.pending)
    env_unwind_go_on(env, w.pending);
  return r;
}

// Walks `count` tags into the zero-filled `dest`; on failure the tags
// already walked are released.
bool walk_tags (Walk &w, const Tag *src, Uw count, Tag *dest)
{
  for (Uw i = 0; i < count; i++)
    if (! walk_tag(w, src + i, dest + i)) {
      // The tag that failed is skipped: if i is 2, the loop cleans 1 and then 0. A count of 0
      // never gets here and succeeds without touching dest.
      while (i--)
        tag_clean(dest + i);
      return false;
    }
  return true;
}

// An unquote in tail position splices its value in as the tail.
bool walk_list (Walk &w, const List *list, Tag *dest)
{
  List *tmp = nullptr;
  if (! list_rebuild(list, &tmp, [&w] (const Tag *src, Tag *part) {
        return walk_tag(w, src, part);
      }))
    return false;
  // Written only once the whole list is rebuilt, so a failure leaves dest untouched.
  tag_set_type(dest, TAG_PLIST);
  dest->data.plist = tmp;
  return true;
}

bool walk_array (Walk &w, const Array *array, Tag *dest)
{
  // Only an array with dimensions and tags but no data is walked. The others are copied whole,
  // without looking for unquotes in them.
  if (! (array->dimension_count && array->tag && ! array->data))
    return tag_init_array_copy(dest, array) != nullptr;
  Array tmp;
  if (! array_init_copy_shallow(&tmp, array))
    return false;
  // The assignment inside the condition leaves tmp.tag null when the allocation fails, so
  // array_clean finds no storage there. An empty array allocates nothing.
  if (array->count &&
      ! (tmp.tag = static_cast<Tag *>(alloc(array->count * sizeof(Tag))))) {
    array_clean(&tmp);
    return false;
  }
  if (! walk_tags(w, array->tag, array->count, tmp.tag)) {
    // walk_tags has already released the elements, so only their storage is freed. The pointer is
    // cleared so that array_clean does not meet it again.
    free(tmp.tag);
    tmp.tag = nullptr;
    array_clean(&tmp);
    return false;
  }
  tag_set_type(dest, TAG_ARRAY);
  // Ownership moves with this plain struct copy; tmp must not be cleaned afterwards.
  dest->data.array = tmp;
  return true;
}

bool walk_do_block (Walk &w, const Block *block, Tag *dest)
{
  Block tmp;
  if (! do_block_init(&tmp, block->count))
    return false;
  if (! walk_tags(w, block->tag, block->count, tmp.tag)) {
    do_block_clean(&tmp);
    return false;
  }
  // Set whatever the source block had: its flag is not carried over to the rebuilt block.
  tmp.short_form = false;
  tag_set_type(dest, TAG_DO_BLOCK);
  dest->data.do_block = tmp;
  return true;
}

bool walk_call (Walk &w, const Call *call, Tag *dest)
{
  Call *tmp = call_new();
  if (! tmp)
    return false;
  ident_init_copy(&tmp->ident, &call->ident);
  // Arguments are walked, while a callable already attached to the call is only copied, after
  // them. Either failure ends in the one call_delete, which takes the partly built call.
  if (! list_rebuild(call->arguments, &tmp->arguments,
                    [&w] (const Tag *src, Tag *part) {
                      return walk_tag(w, src, part);
                    }) ||
      (call->callable &&
       ! pcallable_init_copy(&tmp->callable, &call->callable))) {
    call_delete(tmp);
    return false;
  }
  tag_set_type(dest, TAG_PCALL);
  dest->data.pcall = tmp;
  return true;
}

bool walk_complex (Walk &w, const Complex *c, Tag *dest)
{
  Complex *tmp = nullptr;
  if (! complex_rebuild(c, &tmp, [&w] (const Tag *src, Tag *part) {
        return walk_tag(w, src, part);
      }))
    return false;
  tag_set_type(dest, TAG_PCOMPLEX);
  dest->data.pcomplex = tmp;
  return true;
}

bool walk_cow (Walk &w, Cow *cow, Tag *dest)
{
  Cow *tmp = nullptr;
  if (! cow_rebuild(cow, &tmp, [&w] (const Tag *src, Tag *part) {
        return walk_tag(w, src, part);
      }))
    return false;
  tag_set_type(dest, TAG_PCOW);
  dest->data.pcow = tmp;
  return true;
}

// Entries keep their positions: the map is not sorted again.
bool walk_map (Walk &w, const Map *map, Tag *dest)
{
  Map tmp;
  if (! map_init(&tmp, map->count))
    return false;
  // Key before value, entry by entry, which is also the order in which their unquotes are
  // evaluated. An unquote may stand for a key as well as for a value.
  for (Uw i = 0; i < map->count; i++)
    if (! walk_tag(w, &map->key[i], &tmp.key[i]) ||
        ! walk_tag(w, &map->value[i], &tmp.value[i])) {
      map_clean(&tmp);
      return false;
    }
  tag_set_type(dest, TAG_MAP);
  dest->data.map = tmp;
  return true;
}

bool walk_quote (Walk &w, const Quote *quote, Tag *dest)
{
  Tag *tmp = tag_new();
  if (! tmp)
    return false;
  // One level deeper, an unquote no longer belongs to the outermost quote: with quote_level at 2
  // and unquote_level reaching 1, walk_unquote copies its form instead of evaluating it.
  w.env->quote_level++;
  bool ok = walk_tag(w, quote->tag, tmp);
  // Lowered before the result is tested, so success and failure both restore it.
  w.env->quote_level--;
  if (! ok) {
    tag_delete(tmp);
    return false;
  }
  tag_set_type(dest, TAG_QUOTE);
  dest->data.quote.tag = tmp;
  return true;
}

bool walk_struct (Walk &w, Struct *s, Tag *dest)
{
  StructType *st = s->pstruct_type;
  Struct *tmp = nullptr;
  // A struct that holds data, or lacks tags or a type, has no fields to walk here and goes through
  // pstruct_init_copy whole.
  if (s->data || ! s->tag || ! st) {
    if (! pstruct_init_copy(&tmp, &s))
      return false;
    tag_set_type(dest, TAG_PSTRUCT);
    dest->data.pstruct = tmp;
    return true;
  }
  if (! pstruct_init_with_type(&tmp, st))
    return false;
  // The field count comes from the type's map, so s->tag must hold at least that many tags.
  Uw count = st->map.count;
  if (count &&
      ! (tmp->tag = static_cast<Tag *>(alloc(count * sizeof(Tag))))) {
    pstruct_clean(&tmp);
    return false;
  }
  if (! walk_tags(w, s->tag, count, tmp->tag)) {
    // As in walk_array, the fields are already released and only their storage remains.
    free(tmp->tag);
    tmp->tag = nullptr;
    pstruct_clean(&tmp);
    return false;
  }
  tag_set_type(dest, TAG_PSTRUCT);
  dest->data.pstruct = tmp;
  return true;
}

bool walk_time (Walk &w, const Time *time, Tag *dest)
{
  Time tmp = {time->tv_sec, time->tv_nsec, nullptr};
  // With tags, the two parts are forms, seconds at index 0 and nanoseconds at index 1. The plain
  // numbers are then zeroed and not copied from the source.
  if (time->tag) {
    tmp.tv_sec = 0;
    tmp.tv_nsec = 0;
    if (! time_allocate(&tmp))
      return false;
    if (! walk_tag(w, &time->tag[0], &tmp.tag[0])) {
      // A pending jump is control flow passing through, so it is not reported as an error.
      if (! w.pending)
        err_puts("env_eval_quote_time: env_eval_quote_tag: tv_sec");
      time_clean(&tmp);
      return false;
    }
    if (! walk_tag(w, &time->tag[1], &tmp.tag[1])) {
      if (! w.pending)
        err_puts("env_eval_quote_time: env_eval_quote_tag: tv_nsec");
      time_clean(&tmp);
      return false;
    }
  }
  tag_set_type(dest, TAG_TIME);
  dest->data.time = tmp;
  return true;
}

bool walk_tuple (Walk &w, const Tuple *tuple, Tag *dest)
{
  Tuple tmp;
  if (! tuple_init(&tmp, tuple->count))
    return false;
  if (! walk_tags(w, tuple->tag, tuple->count, tmp.tag)) {
    tuple_clean(&tmp);
    return false;
  }
  tag_set_type(dest, TAG_TUPLE);
  dest->data.tuple = tmp;
  return true;
}

// An unquote of the outermost quote: its expression evaluated under a
// protect record, so that a jump out of it unwinds the walk first.
struct Unquoted {
  UnwindProtect protect;
  Walk *walk;
};

bool evaluate (Walk &w, const Tag *form, Tag *dest)
{
  Unquoted u;
  // Set before setjmp and not changed after it, so the landing can still rely on its value.
  u.walk = &w;
  env_unwind_protect_push(w.env, &u.protect);
  if (setjmp(u.protect.jump_buf)) {
    // The record is popped before the walk unwinds: its jump_buf dies with this function's frame,
    // and the jump resumed by run must go further out.
    env_unwind_protect_pop(u.walk->env, &u.protect);
    u.walk->pending = u.protect.jump;
    return false;
  }
  bool ok = env_eval_tag(w.env, form, dest);
  env_unwind_protect_pop(w.env, &u.protect);
  return ok;
}

bool walk_unquote (Walk &w, const Unquote *unquote, Tag *dest)
{
  Env *env = w.env;
  // With both counters equal, for instance both 0 when no quote is being walked, there is no quote
  // left for this unquote to belong to.
  if (env->unquote_level >= env->quote_level) {
    err_puts("env_eval_quote_unquote: unquote outside of a quote");
    return false;
  }
  // Stays raised while the expression runs. If that expression evaluates a quote, quote_level goes
  // from 1 to 2, and an unquote inside it raises unquote_level to 2, which selects the last branch
  // below.
  env->unquote_level++;
  bool ok;
  if (env->unquote_level == 1 && env->quote_level == 1)
    ok = evaluate(w, unquote->tag, dest);
  else if (env->unquote_level == 1)
    // Inside a nested quote: the form itself, the marker dropped.
    ok = tag_init_copy(dest, unquote->tag) != nullptr;
  else {
    // A quote inside the expression of an outer unquote: it stays.
    Unquote tmp;
    // Copied with its marker and not walked, so unquotes nested in it stay as they are too.
    ok = unquote_init_copy(&tmp, unquote) != nullptr;
    if (ok) {
      tag_set_type(dest, TAG_UNQUOTE);
      dest->data.unquote = tmp;
    }
  }
  // Reached even when the expression jumped out, because evaluate turns the jump into a false
  // result.
  env->unquote_level--;
  return ok;
}

bool walk_tag (Walk &w, const Tag *tag, Tag *dest)
{
  switch (tag->type) {
  case TAG_ARRAY:     return walk_array(w, &tag->data.array, dest);
  case TAG_DO_BLOCK:  return walk_do_block(w, &tag->data.do_block, dest);
  case TAG_PCALL:     return walk_call(w, tag->data.pcall, dest);
  case TAG_PCOMPLEX:  return walk_complex(w, tag->data.pcomplex, dest);
  case TAG_PCOW:      return walk_cow(w, tag->data.pcow, dest);
  case TAG_PLIST:     return walk_list(w, tag->data.plist, dest);
  case TAG_MAP:       return walk_map(w, &tag->data.map, dest);
  case TAG_QUOTE:     return walk_quote(w, &tag->data.quote, dest);
  case TAG_PSTRUCT:   return walk_struct(w, tag->data.pstruct, dest);
  case TAG_TIME:      return walk_time(w, &tag->data.time, dest);
  case TAG_TUPLE:     return walk_tuple(w, &tag->data.tuple, dest);
  case TAG_UNQUOTE:   return walk_unquote(w, &tag->data.unquote, dest);
  // These are copied without a look inside, so an unquote within a callable, for instance, is not
  // replaced by this walk.
  case TAG_VOID: case TAG_BOOL: case TAG_CHARACTER: case TAG_F32:
  case TAG_F64: case TAG_FACT: case TAG_INTEGER: case TAG_RATIO:
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
  case TAG_PCALLABLE: case TAG_PFACTS: case TAG_POINTER:
  case TAG_PSTRUCT_TYPE: case TAG_PSYM: case TAG_PTAG: case TAG_PTR:
  case TAG_PTR_FREE: case TAG_PVAR: case TAG_STR: case TAG_IDENT:
    return tag_init_copy(dest, tag) != nullptr;
  // A tag type missing from the lists above is refused, so a new one must be added either to the
  // walked or to the copied types.
  default:
    break;
  }
  err_puts("env_eval_quote_tag: invalid tag type");
  return false;
}

} // namespace

bool env_eval_quote (Env *env, const Quote *quote, Tag *dest)
{
  return run(env, [&] (Walk &w) {
    // Walks the quoted tag directly and not through walk_quote, so the result is the bare form.
    // From 0 the level becomes 1, at which unquotes are evaluated.
    env->quote_level++;
    bool ok = walk_tag(w, quote->tag, dest);
    // Restored inside the callback, because run may continue a jump right after it instead of
    // returning here.
    env->quote_level--;
    return ok;
  });
}

bool env_eval_quote_tag (Env *env, const Tag *tag, Tag *dest)
{
  // Leaves quote_level alone, as do the entries below: the caller must already have raised it for
  // unquotes in the form to be accepted.
  return run(env, [&] (Walk &w) { return walk_tag(w, tag, dest); });
}

bool env_eval_quote_array (Env *env, const Array *array, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_array(w, array, dest); });
}

bool env_eval_quote_call (Env *env, const Call *call, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_call(w, call, dest); });
}

bool env_eval_quote_complex (Env *env, const Complex *c, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_complex(w, c, dest); });
}

bool env_eval_quote_cow (Env *env, Cow *cow, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_cow(w, cow, dest); });
}

bool env_eval_quote_do_block (Env *env, const Block *block, Tag *dest)
{
  return run(env, [&] (Walk &w) {
    return walk_do_block(w, block, dest);
  });
}

bool env_eval_quote_list (Env *env, const List *list, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_list(w, list, dest); });
}

bool env_eval_quote_map (Env *env, const Map *map, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_map(w, map, dest); });
}

bool env_eval_quote_quote (Env *env, const Quote *quote, Tag *dest)
{
  // Unlike env_eval_quote, the result is still a Quote. walk_quote raises the level itself, so
  // called at level 0, it evaluates the unquotes directly inside.
  return run(env, [&] (Walk &w) { return walk_quote(w, quote, dest); });
}

bool env_eval_quote_struct (Env *env, Struct *s, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_struct(w, s, dest); });
}

bool env_eval_quote_time (Env *env, const Time *time, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_time(w, time, dest); });
}

bool env_eval_quote_tuple (Env *env, const Tuple *tuple, Tag *dest)
{
  return run(env, [&] (Walk &w) { return walk_tuple(w, tuple, dest); });
}

bool env_eval_quote_unquote (Env *env, const Unquote *unquote, Tag *dest)
{
  return run(env, [&] (Walk &w) {
    // Fails with a report unless quote_level is above unquote_level at the call.
    return walk_unquote(w, unquote, dest);
  });
}
