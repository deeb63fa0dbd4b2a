// Evaluation of values in an environment.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/compound/array.h"
#include "libtyx/code/callable.h"
#include "libtyx/eval/cfn.h"
#include "libtyx/number/complex.h"
#include "libtyx/cell/cow.h"
#include "libtyx/value/data.h"
#include "libtyx/env/env.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/eval/env_eval_fn.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/eval/env_eval_quote.h"
#include "libtyx/env/env_frame_capture.h"
#include "libtyx/env/env_ident.h"
#include "libtyx/env/env_module.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/env/frame.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/value/sym.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/cell/var.h"
#include "libtyx/value/value_internal.h"

// Turns a tree of forms into values by recursion: a dispatcher picks an evaluator by cell type,
// and the evaluators of containers call the dispatcher again for their parts. Results built part
// by part are assembled in a local and stored in the destination only once whole, so a failed part
// leads to cleaning the local and returning false. On success the caller owns the destination cell
// and must release it. Plain values are copied, while literals such as functions, structs and
// arrays gain the frame, address or data that marks them as evaluated. The entry points at the end
// run the same evaluators on the global environment.
void env_eval_refuse_securelevel (const char *function)
{
  err_write_1(function);
  err_puts(": cannot eval with securelevel > 2");
  abort();
}

namespace {

Tag * tag_set_type (Tag *tag, TagType type)
{
  // The old content of the cell is overwritten, not released, so the destination must hold nothing
  // that needs freeing. Callers fill in the payload afterwards.
  memset(tag, 0, sizeof(Tag));
  tag->type = type;
  return tag;
}

// Fast path: a copy of a value held in one word of the cell, as
// tag_init_copy makes it, without the call; false for any other value.
inline bool copy_word (Tag *dest, const Tag *src)
{
  // The listed payloads fit in the 64-bit member of the union, so one assignment carries any of
  // them, narrow ones included. Symbols and other pointers are copied as addresses. The rest of
  // the cell is left as it was, so a type with a wider payload must not be added here.
  switch (src->type) {
  case TAG_BOOL: case TAG_CHARACTER: case TAG_F32: case TAG_F64:
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
  case TAG_PSYM: case TAG_PTAG: case TAG_PTR:
    dest->type = src->type;
    dest->data.u64 = src->data.u64;
    return true;
  default:
    return false;
  }
}

} // namespace

bool env_eval_tag (Env *env, const Tag *tag, Tag *dest)
{
  env_eval_check_securelevel("env_eval_tag");
  switch (tag->type) {
  case TAG_VOID:
    tag_set_type(dest, TAG_VOID);
    return true;
  case TAG_ARRAY:
    return env_eval_array_tag(env, &tag->data.array, dest);
  case TAG_DO_BLOCK:
    return env_eval_do_block(env, &tag->data.do_block, dest);
  case TAG_BOOL: case TAG_CHARACTER: case TAG_F32: case TAG_F64:
  case TAG_FACT: case TAG_INTEGER: case TAG_RATIO: case TAG_SW:
  case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8: case TAG_U8:
  case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW: case TAG_PFACTS:
  case TAG_POINTER: case TAG_PSTRUCT_TYPE: case TAG_PSYM: case TAG_PTAG:
  case TAG_PTR: case TAG_PTR_FREE: case TAG_STR: case TAG_UNQUOTE:
    // Values that evaluate to themselves. One-word cells end at copy_word; the others, such as a
    // Str or an Integer, fall through to tag_init_copy, whose null result becomes the failure.
    return copy_word(dest, tag) || tag_init_copy(dest, tag) != nullptr;
  case TAG_PLIST:
    return env_eval_list(env, tag->data.plist, dest);
  case TAG_MAP:
    return env_eval_map(env, &tag->data.map, dest);
  case TAG_PCALL:
    return env_eval_call(env, tag->data.pcall, dest);
  case TAG_PCALLABLE:
    return env_eval_callable(env, tag->data.pcallable, dest);
  case TAG_PCOMPLEX:
    return env_eval_complex(env, tag->data.pcomplex, dest);
  case TAG_PCOW:
    return env_eval_pcow_tag(env, tag->data.pcow, dest);
  case TAG_PSTRUCT:
    return env_eval_struct_tag(env, tag->data.pstruct, dest);
  case TAG_PVAR:
    return env_eval_var(env, tag->data.pvar, dest);
  case TAG_QUOTE:
    return env_eval_quote(env, &tag->data.quote, dest);
  case TAG_TIME:
    return env_eval_time(env, &tag->data.time, dest);
  case TAG_TUPLE:
    return env_eval_tuple(env, &tag->data.tuple, dest);
  case TAG_IDENT:
    return env_eval_ident(env, &tag->data.ident, dest);
  default:
    break;
  }
  err_puts("env_eval_tag: unknown tag type");
  return false;
}

bool env_eval_do_block (Env *env, const Block *block, Tag *dest)
{
  if (! block->count) {
    tag_set_type(dest, TAG_VOID);
    return true;
  }
  // The count is unsigned, so the empty block has to be answered above: 0 - 1 would wrap to a huge
  // index. With three forms, last is 2: forms 0 and 1 are run for their effects and form 2 gives
  // the block its value.
  Uw last = block->count - 1;
  for (Uw i = 0; i < last; i++)
    if (! env_eval_tag_drop(env, &block->tag[i]))
      return false;
  return env_eval_tag(env, &block->tag[last], dest);
}

bool env_eval_tag_drop (Env *env, const Tag *form)
{
  // A call's value is dropped where it is made, so an assignment can
  // move its value into its binding; a block's forms are all dropped,
  // the last one too.
  if (form->type == TAG_PCALL) {
    // This path goes to the call evaluator without passing through env_eval_tag, so it has to make
    // the same check itself, under the same name.
    env_eval_check_securelevel("env_eval_tag");
    return env_eval_call_drop(env, form->data.pcall);
  }
  if (form->type == TAG_DO_BLOCK) {
    env_eval_check_securelevel("env_eval_tag");
    const Block *block = &form->data.do_block;
    for (Uw i = 0; i < block->count; i++)
      if (! env_eval_tag_drop(env, &block->tag[i]))
        return false;
    return true;
  }
  // The cell starts uninitialised and is released only after a successful evaluation; on failure
  // nothing may be read from it.
  Tag value;
  if (! env_eval_tag(env, form, &value))
    return false;
  tag_release(&value);
  return true;
}

bool env_eval_list (Env *env, const List *list, Tag *dest)
{
  List *tmp = nullptr;
  // The callback evaluates one element at a time into the cell that list_rebuild hands it, so
  // nested lists recurse through env_eval_tag. The destination is not touched until the whole list
  // is built.
  if (! list_rebuild(list, &tmp, [env] (const Tag *src, Tag *part) {
        return env_eval_tag(env, src, part);
      }))
    return false;
  tag_set_type(dest, TAG_PLIST);
  dest->data.plist = tmp;
  return true;
}

bool env_eval_map (Env *env, const Map *map, Tag *dest)
{
  Map tmp;
  if (! map_init(&tmp, map->count))
    return false;
  for (Uw i = 0; i < map->count; i++)
    if (! env_eval_tag(env, &map->key[i], &tmp.key[i]) ||
        ! env_eval_tag(env, &map->value[i], &tmp.value[i])) {
      // The failure can come with later cells still unevaluated, so this relies on map_init
      // leaving cells that map_clean accepts.
      map_clean(&tmp);
      return false;
    }
  // Evaluated keys sit at the positions of their forms, whose order says nothing about the order
  // of the values: forms that give 6 and then 2 arrive in that order and are put right here,
  // before the map is handed out.
  if (! map_sort(&tmp)) {
    map_clean(&tmp);
    return false;
  }
  tag_set_type(dest, TAG_MAP);
  // The structure assignment hands the map's storage to the destination, so tmp must not be
  // cleaned after this point.
  dest->data.map = tmp;
  return true;
}

bool env_eval_tuple (Env *env, const Tuple *tuple, Tag *dest)
{
  Tuple tmp;
  if (! tuple_init(&tmp, tuple->count))
    return false;
  for (Uw i = 0; i < tuple->count; i++)
    if (! env_eval_tag(env, &tuple->tag[i], &tmp.tag[i])) {
      tuple_clean(&tmp);
      return false;
    }
  tag_set_type(dest, TAG_TUPLE);
  dest->data.tuple = tmp;
  return true;
}

bool env_eval_complex (Env *env, const Complex *c, Tag *dest)
{
  Complex *tmp = nullptr;
  if (! complex_rebuild(c, &tmp, [env] (const Tag *src, Tag *part) {
        return env_eval_tag(env, src, part);
      }))
    return false;
  tag_set_type(dest, TAG_PCOMPLEX);
  dest->data.pcomplex = tmp;
  return true;
}

namespace {

bool time_part (Env *env, const Tag *form, Sw *dest, const char *what)
{
  Tag value;
  if (! env_eval_tag(env, form, &value))
    return false;
  // The cast takes the address of a type pointer, hence the local variable.
  const Sym *type = &g_sym_Sw;
  if (! sw_init_cast(dest, &type, &value)) {
    err_write_1("env_eval_time: ");
    err_write_1(what);
    err_write_1(" is not a Sw: ");
    err_inspect_tag(&value);
    err_puts("");
    // The value is released only after the message has printed it.
    tag_release(&value);
    return false;
  }
  tag_release(&value);
  return true;
}

} // namespace

bool env_eval_time (Env *env, const Time *time, Tag *dest)
{
  // The null third field leaves the result without forms: evaluating it again just copies the two
  // numbers.
  Time tmp = {time->tv_sec, time->tv_nsec, nullptr};
  // When forms are present they are a pair, seconds at index 0 and nanoseconds at index 1, and
  // their values replace the numbers copied above.
  if (time->tag) {
    Sw sec = 0, nsec = 0;
    if (! time_part(env, &time->tag[0], &sec, "tv_sec") ||
        ! time_part(env, &time->tag[1], &nsec, "tv_nsec"))
      return false;
    tmp.tv_sec = sec;
    tmp.tv_nsec = nsec;
  }
  tag_set_type(dest, TAG_TIME);
  dest->data.time = tmp;
  return true;
}

bool env_eval_var (Env *env, const Var *var, Tag *dest)
{
  (void) env;
  // A bound variable evaluates to a copy of its value, so the variable itself does not appear in
  // the result. An unbound one has no value to give and yields a new variable made from it.
  if (var->bound)
    return tag_init_copy(dest, &var->value) != nullptr;
  Var *copy = var_new_copy(var);
  if (! copy)
    return false;
  tag_set_type(dest, TAG_PVAR);
  dest->data.pvar = copy;
  return true;
}

bool env_eval_pcow (Env *env, Cow *cow, Cow **dest)
{
  return cow_rebuild(cow, dest, [env] (const Tag *src, Tag *part) {
    return env_eval_tag(env, src, part);
  });
}

bool env_eval_pcow_tag (Env *env, Cow *cow, Tag *dest)
{
  Cow *tmp = nullptr;
  if (! env_eval_pcow(env, cow, &tmp))
    return false;
  tag_set_type(dest, TAG_PCOW);
  dest->data.pcow = tmp;
  return true;
}

namespace {

// A member's type is the declared type of a variable default, else
// the type of the default.
const Sym * member_type (const Tag *dflt)
{
  // A variable cell with a null pointer cannot be asked for its declared type and falls through to
  // the general lookup.
  if (dflt->type == TAG_PVAR && dflt->data.pvar)
    return dflt->data.pvar->type;
  const Sym *type = nullptr;
  return tag_type(dflt, &type) ? type : nullptr;
}

// Moves an evaluated member value into its slot where copying it would
// only duplicate it: into a Tag member, or into a member of the value's
// own type whose data the cell holds whole (a List, a Tuple, a Map, a
// number...). Never a variable, copied as its value, a PtrFree, copied
// as null, nor a Str that owns no block, copied so that the struct owns
// its text. The value is left Void; false leaves it to be copied.
bool move_member (const Sym *type, Tag *value, void *slot)
{
  switch (value->type) {
  case TAG_PVAR: case TAG_PTR_FREE:
    return false;
  case TAG_STR:
    if (! value->data.str.free)
      return false;
    break;
  default:
    break;
  }
  // A Tag slot stores the type code along with the payload, so kinds refused by the switch below,
  // such as an Array or a Struct, can still be moved here.
  if (type == &g_sym_Tag)
    *static_cast<Tag *>(slot) = *value;
  else {
    switch (value->type) {
    case TAG_VOID: case TAG_ARRAY: case TAG_POINTER: case TAG_PSTRUCT:
      return false;
    default:
      break;
    }
    const Sym *own = nullptr;
    Uw size;
    if (! tag_type(value, &own) || own != type ||
        ! tag_type_size(value->type, &size))
      return false;
    // Only the payload's own size is written: the slot has room for the member's type, not for a
    // whole cell, and the next member may follow directly.
    memcpy(slot, &value->data, size);
  }
  // Ownership now lies with the slot. Clearing the cell keeps a later release of it from freeing
  // what the struct holds.
  memset(value, 0, sizeof(Tag));
  return true;
}

// move_member for a value whose cell type is the member's own plain
// cell, known from the type's member table: no type lookup needed.
bool move_cell (Tag *value, void *slot)
{
  Uw size;
  // A Str that owns no block is refused here and again by move_member, so it reaches the copying
  // path, which gives the struct its own text.
  if ((value->type == TAG_STR && ! value->data.str.free) ||
      ! tag_type_size(value->type, &size))
    return false;
  memcpy(slot, &value->data, size);
  memset(value, 0, sizeof(Tag));
  return true;
}

} // namespace

bool env_eval_struct (Env *env, const Struct *s, Struct **dest)
{
  // A struct that already has data is a value, not a literal with forms: it is passed on through
  // pstruct_init_copy and no member is evaluated.
  if (s->data) {
    Struct * const src = const_cast<Struct *>(s);
    return pstruct_init_copy(dest, &src) != nullptr;
  }
  StructType *st = s->pstruct_type;
  Struct *tmp = nullptr;
  if (! st || ! pstruct_init_with_type(&tmp, st))
    return false;
  if (! struct_allocate(tmp)) {
    pstruct_clean(&tmp);
    return false;
  }
  // The type's keys, defaults and offsets and the literal's forms are parallel arrays: index i
  // names the same member in each of them.
  for (Uw i = 0; i < st->map.count; i++) {
    const Tag *key = &st->map.key[i];
    const Tag *dflt = &st->map.value[i];
    if (key->type != TAG_PSYM) {
      err_puts("env_eval_struct: struct type key is not a Sym");
      pstruct_clean(&tmp);
      return false;
    }
    const Sym *name = key->data.psym;
    // Members whose name starts with an underscore are passed over, even when the literal has a
    // form for them; their slots keep what struct_allocate left there.
    if (name->size && name->ptr[0] == '_')
      continue;
    // The type's member table, when it has one, already knows each
    // member's type and the cell that holds its data whole.
    const StructMember *m = st->member ? st->member + i : nullptr;
    const Sym *type = m ? m->type : member_type(dflt);
    Tag value = {};
    const Tag *src = dflt;
    void *slot = static_cast<char *>(tmp->data) + st->offset[i];
    // Without forms the struct is made of the type's defaults. These belong to the type, so they
    // skip both moves and are copied below.
    if (s->tag) {
      if (! env_eval_tag(env, &s->tag[i], &value)) {
        pstruct_clean(&tmp);
        return false;
      }
      // The cheapest way comes first: a move known from the member table, then a move after a type
      // lookup, then a copy. After a successful move the cell is empty, so going on without
      // releasing it leaks nothing.
      if (m && m->cell != TAG_VOID && value.type == m->cell &&
          move_cell(&value, slot))
        continue;
      if (move_member(type, &value, slot))
        continue;
      src = &value;
    }
    // The pointer obtained here may lead into the value's own cell, so the value must stay alive
    // until data_init_copy and the error message are done with it.
    void *data = nullptr;
    bool ok = type &&
      tag_to_pointer(const_cast<Tag *>(src), type, &data);
    if (ok && ! data_init_copy(type, slot, data)) {
      const Sym *vtype = nullptr;
      const Sym *dtype = nullptr;
      err_write_1("env_eval_struct: invalid type ");
      if (tag_type(src, &vtype))
        err_write_str(vtype);
      err_write_1(" for key ");
      err_write_str(name);
      err_write_1(", expected ");
      if (tag_type(dflt, &dtype))
        err_write_str(dtype);
      err_puts("");
      ok = false;
    }
    // Only an evaluated value is owned here; with no forms, src is the type's default and must not
    // be released.
    if (s->tag)
      tag_release(&value);
    if (! ok) {
      pstruct_clean(&tmp);
      return false;
    }
  }
  *dest = tmp;
  return true;
}

bool env_eval_struct_tag (Env *env, const Struct *s, Tag *dest)
{
  Struct *tmp = nullptr;
  if (! env_eval_struct(env, s, &tmp))
    return false;
  tag_set_type(dest, TAG_PSTRUCT);
  dest->data.pstruct = tmp;
  return true;
}

bool env_eval_array (Env *env, const Array *array, Array *dest)
{
  Array tmp;
  if (! array_init_copy(&tmp, array))
    return false;
  // Only an array with forms and no data yet needs evaluation. Any other is returned as the copy
  // made above, which is also what happens when a result of this function is evaluated again.
  if (array->dimension_count && array->tag && ! array->data) {
    Uw last_item = array->dimensions[array->dimension_count - 1].item_size;
    // The first dimension's item is a whole row, the last one's a single element. For 2 by 3
    // elements of 4 bytes, the item sizes are 12 and 4: the size is 2 * 12 = 24, and element 4 is
    // written at 4 * 4 = 16.
    Uw size = array->dimensions[0].count * array->dimensions[0].item_size;
    // A zero size allocates nothing, and the null pointer that remains is not taken for a failure.
    char *data = size ? static_cast<char *>(alloc(size)) : nullptr;
    if (size && ! data) {
      array_clean(&tmp);
      return false;
    }
    // The buffer is given to tmp before the first element is evaluated, so that array_clean on the
    // failure paths below covers it too.
    tmp.data = tmp.free_data = data;
    tmp.size = size;
    for (Uw i = 0; i < array->count; i++) {
      Tag value;
      if (! env_eval_tag(env, &array->tag[i], &value)) {
        array_clean(&tmp);
        return false;
      }
      // Elements are cast, not just copied, so a form may give a value of another type that
      // converts to the element type. The evaluated value remains ours and is released either way.
      if (! data_init_cast(data + i * last_item, &array->element_type,
                           &value)) {
        err_write_1("env_eval_array: cannot cast ");
        err_inspect_tag(&value);
        err_write_1(" to ");
        err_write_str(array->element_type);
        err_puts(".");
        tag_release(&value);
        array_clean(&tmp);
        return false;
      }
      tag_release(&value);
    }
  }
  *dest = tmp;
  return true;
}

bool env_eval_array_tag (Env *env, const Array *array, Tag *dest)
{
  Array tmp;
  if (! env_eval_array(env, array, &tmp))
    return false;
  tag_set_type(dest, TAG_ARRAY);
  dest->data.array = tmp;
  return true;
}

bool env_eval_callable (Env *env, Callable *callable, Tag *dest)
{
  switch (callable->type) {
  case CALLABLE_VOID:
    err_puts("env_eval_callable: CALLABLE_VOID");
    return false;
  case CALLABLE_FN: {
    // A frame marks a function that is already a closure. It keeps the bindings it captured and is
    // not captured again in the current frames.
    if (callable->data.fn.frame)
      return tag_init_pcallable_copy(dest, &callable) != nullptr;
    // A function literal becomes a closure over the current frames.
    Callable *copy = callable_new_copy(callable);
    // The literal itself stays without a frame, so evaluating it again, as in a function called
    // twice, captures the frames of that moment in a separate closure.
    if (! copy)
      return false;
    Fn *fn = &copy->data.fn;
    // The module is fixed when the closure is made, not when it is called, and is set before the
    // capture, which receives the function.
    if (! fn->module)
      fn->module = env->current_defmodule;
    if (! (fn->frame = env_frame_new_capture(env, fn))) {
      callable_delete(copy);
      return false;
    }
    tag_set_type(dest, TAG_PCALLABLE);
    dest->data.pcallable = copy;
    return true;
  }
  case CALLABLE_CFN: {
    if (callable->data.cfn.ready)
      return tag_init_pcallable_copy(dest, &callable) != nullptr;
    // A native that is ready was returned above whatever the level; only linking a new one ends
    // the process, from level 1 up.
    if (securelevel(0) > 0) {
      err_puts("env_eval_callable: cannot eval Cfn with securelevel > 0");
      abort();
    }
    Callable *copy = callable_new_copy(callable);
    if (! copy)
      return false;
    // This finds the symbol's address and marks the copy as ready, while the libffi interface
    // waits for the first call. An unknown symbol or an unusable type therefore fails here, not at
    // the call.
    if (! cfn_eval(&copy->data.cfn)) {
      callable_delete(copy);
      return false;
    }
    tag_set_type(dest, TAG_PCALLABLE);
    dest->data.pcallable = copy;
    return true;
  }
  default:
    return false;
  }
}

namespace {

// Steps 1 and 2 of identifier evaluation; `found` tells whether a
// definition exists, so that a caller can stay silent.
bool ident_value (Env *env, const Ident *ident, Tag *dest, bool report)
{
  // Frames come before modules, so a local binding hides a definition of the same name. The
  // pointer refers to the frame's own cell, hence the copy.
  if (const Tag *value = env_frames_get(env, ident->sym))
    return copy_word(dest, value) || tag_init_copy(dest, value) != nullptr;
  Ident resolved;
  if (! env_ident_resolve_module(env, ident, &resolved))
    return false;
  Tag tmp;
  // The value is fetched into a local, so the destination stays untouched when there is no
  // definition.
  if (env_ident_get(env, &resolved, &tmp)) {
    *dest = tmp;
    return true;
  }
  if (report) {
    err_puts("env_eval_ident: stacktrace:");
    err_inspect_stacktrace(env->stacktrace);
    err_puts("");
    err_write_1("env_eval_ident: unbound ident: ");
    err_inspect_ident(ident);
    err_puts("");
  }
  return false;
}

} // namespace

bool env_eval_ident (Env *env, const Ident *ident, Tag *dest)
{
  return ident_value(env, ident, dest, true);
}

bool env_eval_ident_is_bound (Env *env, const Ident *ident)
{
  // The lookup order must stay that of ident_value, or an identifier reported as bound could fail
  // to evaluate. A frame's cell is only looked at, so there is nothing to release.
  if (env_frames_get(env, ident->sym))
    return true;
  Ident resolved;
  if (! env_ident_resolve_module(env, ident, &resolved))
    return false;
  Tag tmp;
  if (! env_ident_get(env, &resolved, &tmp))
    return false;
  // Unlike the frame lookup, env_ident_get fills a cell that the caller owns, even when only its
  // existence matters.
  tag_release(&tmp);
  return true;
}

bool eval_tag (const Tag *tag, Tag *dest)
{
  return env_eval_tag(env_global(), tag, dest);
}

bool eval_array (const Array *array, Array *dest)
{
  return env_eval_array(env_global(), array, dest);
}

bool eval_struct (const Struct *s, Struct **dest)
{
  return env_eval_struct(env_global(), s, dest);
}

bool eval_call (Call *call, Tag *dest)
{
  return env_eval_call(env_global(), call, dest);
}

bool eval_fn_call (Fn *fn, List *arguments, Tag *dest)
{
  return env_eval_call_fn_args(env_global(), fn, arguments, dest);
}

bool eval_callable_call (Callable *callable, List *arguments, Tag *dest)
{
  Env *env = env_global();
  // The null test has to come before the switch, which reads the type through the pointer.
  if (! callable) {
    err_puts("eval_callable_call: NULL callable");
    return false;
  }
  switch (callable->type) {
  case CALLABLE_VOID:
    err_puts("eval_callable_call: CALLABLE_VOID");
    return false;
  case CALLABLE_CFN:
    return env_eval_call_cfn_args(env, &callable->data.cfn, arguments, dest);
  case CALLABLE_FN:
    return env_eval_call_fn_args(env, &callable->data.fn, arguments, dest);
  default:
    break;
  }
  err_puts("eval_callable_call: unknown callable type");
  return false;
}
