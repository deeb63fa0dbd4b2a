/* tyx: pattern matching. */
#include <cstdlib>
#include <cstring>
#include "libtyx/arith/compare.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/cell/cow.h"
#include "libtyx/env/env.h"
#include "libtyx/eval/env_eval_equal.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/env/frame.h"
#include "libtyx/env/frame_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/cell/var.h"

namespace {

bool is_number (TagType type)
{
  // Two numbers of different types may still match, so env_eval_equal_tag asks this before its
  // type check: a U8 5 against an S32 5 goes on to compare_tag instead of being a type mismatch.
  switch (type) {
  case TAG_F32: case TAG_F64: case TAG_INTEGER: case TAG_RATIO:
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
  case TAG_PCOMPLEX:
    return true;
  default:
    return false;
  }
}

bool is_unbound_var (const Tag *tag)
{
  // A variable cell with a null pointer is not unbound here, so bind never receives one and the
  // cell falls through to the ordinary type comparison.
  return tag->type == TAG_PVAR && tag->data.pvar && ! tag->data.pvar->bound;
}

// A bound variable stands for its value, followed through bound
// variables.
const Tag * var_value (const Tag *tag)
{
  // Stops at the first cell that is not a bound variable, so the result may be an unbound
  // variable. The pointer is borrowed: it is either the argument or a cell inside a variable, and
  // must not be cleaned.
  while (tag->type == TAG_PVAR && tag->data.pvar && tag->data.pvar->bound)
    tag = &tag->data.pvar->value;
  return tag;
}

// What a pattern binds `value` to: the value itself in macro mode,
// else its evaluation.
bool bound_value (Env *env, bool macro, const Tag *value, Tag *dest)
{
  return macro ? tag_init_copy(dest, value) != nullptr
    : env_eval_tag(env, value, dest);
}

// Binds the identifier or unbound variable `pattern` to `value`, as
// bound_value gives it, written to dest.
bool bind (Env *env, bool macro, const Tag *pattern, const Tag *value,
           Tag *dest)
{
  Tag tmp;
  if (! bound_value(env, macro, value, &tmp))
    return false;
  if (pattern->type == TAG_PVAR) {
    if (! var_set(pattern->data.pvar, &tmp)) {
      tag_clean(&tmp);
      return false;
    }
  }
  else if (! env->frame ||
           ! frame_replace(env->frame, pattern->data.ident.sym, &tmp)) {
    tag_clean(&tmp);
    return false;
  }
  *dest = tmp;
  return true;
}

// Evaluates the call `call` and matches its value in its place.
bool match_call (Env *env, const Tag *call, const Tag *other, bool left,
                 Tag *dest)
{
  Tag value;
  if (! env_eval_tag(env, call, &value))
    return false;
  // The operands keep their sides, since env_eval_equal_tag tries its first operand as a pattern
  // first and equal_copy returns the first one. Macro mode is false because the caller evaluates
  // calls only outside it.
  bool r = left ? env_eval_equal_tag(env, false, &value, other, dest)
                : env_eval_equal_tag(env, false, other, &value, dest);
  tag_clean(&value);
  return r;
}

bool equal_copy (const Tag *a, const Tag *b, Tag *dest)
{
  // compare_tag gives 0 for equal values, so any other order is a failed match. The result is a
  // copy of the first operand with its type: U8 5 against S32 5 gives a U8, the reverse an S32.
  if (compare_tag(a, b))
    return false;
  return tag_init_copy(dest, a);
}

// A time as its pair of forms, or as its numbers viewed as Sw cells.
void time_parts (const Time *time, Tag *sec, Tag *nsec, const Tag **psec,
                 const Tag **pnsec)
{
  // Both outputs are borrowed. With forms they point into the time itself, otherwise into the
  // caller's sec and nsec, which must therefore live as long as the pointers are used.
  if (time->tag) {
    *psec = time->tag;
    *pnsec = time->tag + 1;
    return;
  }
  memset(sec, 0, sizeof(Tag));
  memset(nsec, 0, sizeof(Tag));
  sec->type = TAG_SW;
  sec->data.sw = time->tv_sec;
  nsec->type = TAG_SW;
  nsec->data.sw = time->tv_nsec;
  *psec = sec;
  *pnsec = nsec;
}

} // namespace

// The order of the tests is the rule of the match: bound variables are followed, then patterns
// bind, calls are evaluated, copy-on-write cells are opened, numbers are compared, and only then
// must the types agree. On success the caller owns *dest and cleans it; on failure it must not be
// read.
bool env_eval_equal_tag (Env *env, bool macro, const Tag *a, const Tag *b,
                         Tag *dest)
{
  a = var_value(a);
  b = var_value(b);
  bool a_ident = a->type == TAG_IDENT;
  // In macro mode an identifier on the right is plain data, so the pattern x against the form y
  // binds x to the identifier y itself. Outside it, two identifiers leave nothing to take a value
  // from.
  bool b_ident = ! macro && b->type == TAG_IDENT;
  if (a_ident && b_ident) {
    err_write_1("env_eval_equal_tag: unbound equal on both sides: ");
    err_inspect_ident(&a->data.ident);
    err_write_1(" = ");
    err_inspect_ident(&b->data.ident);
    err_write_1(".\nTo match an existing variable please use the pin"
                " operator, e.g.: ");
    err_inspect_ident(&a->data.ident);
    err_write_1(" = ^ ");
    err_inspect_ident(&b->data.ident);
    err_puts("");
    return false;
  }
  // Binding comes before the call tests below, so a call opposite an identifier is evaluated once,
  // by bound_value, or copied unevaluated in macro mode. If both sides are unbound variables, the
  // left one is the pattern.
  if (a_ident || is_unbound_var(a))
    return bind(env, macro, a, b, dest);
  if (b_ident || is_unbound_var(b))
    return bind(env, macro, b, a, dest);
  if (! macro && a->type == TAG_PCALL)
    return match_call(env, a, b, true, dest);
  if (! macro && b->type == TAG_PCALL)
    return match_call(env, b, a, false, dest);
  a = tag_resolve_cow(a);
  b = tag_resolve_cow(b);
  if (is_number(a->type) && is_number(b->type))
    return equal_copy(a, b, dest);
  if (a->type != b->type) {
    // silence_errors drops only the report and the stack trace; the match fails either way.
    if (! env->silence_errors) {
      err_write_1("env_eval_equal_tag: type mismatch: ");
      err_inspect_tag(a);
      err_write_1(" != ");
      err_inspect_tag(b);
      err_puts("");
      err_stacktrace();
    }
    return false;
  }
  switch (a->type) {
  case TAG_VOID:
    tag_init_void(dest);
    return true;
  case TAG_PLIST: {
    List *list;
    if (! env_eval_equal_list(env, macro, a->data.plist, b->data.plist,
                              &list))
      return false;
    tag_init_void(dest);
    dest->type = TAG_PLIST;
    dest->data.plist = list;
    return true;
  }
  case TAG_MAP: {
    Map map;
    if (! env_eval_equal_map(env, macro, &a->data.map, &b->data.map, &map))
      return false;
    tag_init_void(dest);
    dest->type = TAG_MAP;
    dest->data.map = map;
    return true;
  }
  case TAG_TUPLE: {
    Tuple tuple;
    if (! env_eval_equal_tuple(env, macro, &a->data.tuple, &b->data.tuple,
                               &tuple))
      return false;
    tag_init_void(dest);
    dest->type = TAG_TUPLE;
    dest->data.tuple = tuple;
    return true;
  }
  case TAG_TIME: {
    Time time;
    if (! env_eval_equal_time(env, macro, &a->data.time, &b->data.time,
                              &time))
      return false;
    tag_init_void(dest);
    dest->type = TAG_TIME;
    dest->data.time = time;
    return true;
  }
  // These types are compared whole, so an identifier inside one of them is compared as data and
  // binds nothing. Only lists, maps, tuples and times are matched part by part.
  case TAG_ARRAY: case TAG_DO_BLOCK: case TAG_BOOL: case TAG_CHARACTER:
  case TAG_FACT: case TAG_PCALL: case TAG_PCALLABLE: case TAG_PFACTS:
  case TAG_POINTER: case TAG_PSTRUCT: case TAG_PSTRUCT_TYPE:
  case TAG_PSYM: case TAG_PTAG: case TAG_PTR: case TAG_PTR_FREE:
  case TAG_PVAR: case TAG_QUOTE: case TAG_STR: case TAG_IDENT:
    return equal_copy(a, b, dest);
  // A new tag type needs a case above, or an entry in is_number, before it can be matched: an
  // unknown one ends the process instead of failing the match.
  default:
    err_puts("env_eval_equal_tag: invalid tag");
    abort();
  }
}

namespace {

// bind with the value dropped: the one copy moves into the binding.
bool bind_drop (Env *env, bool macro, const Sym *name, const Tag *value)
{
  Tag tmp;
  if (! bound_value(env, macro, value, &tmp))
    return false;
  // On success the frame owns the value and tmp must not be touched again. On failure it is still
  // ours to clean.
  if (! env->frame || ! frame_replace_move(env->frame, name, &tmp)) {
    tag_clean(&tmp);
    return false;
  }
  return true;
}

// One element of env_eval_equal_list: the matched value into *value,
// or nowhere when value is NULL. Fast paths for a dropped value: two
// fixed-width cells match exactly when their values are equal, as the
// total order compares them; an identifier pattern takes the value
// without a second copy. Anything else goes through
// env_eval_equal_tag.
bool equal_element (Env *env, bool macro, const Tag *a, const Tag *b,
                    Tag *value)
{
  if (! value) {
    // The values are compared in 128 bits, so a U64 18446744073709551615 and an S8 -1 stay
    // different, which a comparison after a cast to 64 bits would not guarantee.
    if (tag_arith::is_fixed(a->type) && tag_arith::is_fixed(b->type))
      return tag_arith::fixed_value(a) == tag_arith::fixed_value(b);
    if (a->type == TAG_IDENT) {
      const Tag *v = var_value(b);
      // Two identifiers outside macro mode are left to env_eval_equal_tag, which reports them.
      if (macro || v->type != TAG_IDENT)
        return bind_drop(env, macro, a->data.ident.sym, v);
    }
  }
  Tag tmp;
  if (! env_eval_equal_tag(env, macro, a, b, &tmp))
    return false;
  if (value)
    *value = tmp;
  else
    tag_clean(&tmp);
  return true;
}

// The walk of env_eval_equal_list; with no destination the matched
// values are dropped as they come and no list is built.
bool equal_list (Env *env, bool macro, const List *a, const List *b,
                 List **dest)
{
  if (! a && ! b) {
    if (dest)
      *dest = nullptr;
    return true;
  }
  if (! a || ! b)
    return false;
  List *head = nullptr;
  // link is the slot where the next node goes: head at first, then the next pointer of the last
  // node. The chain is thus complete after each step, and list_delete_all(head) frees all that was
  // built when a later step fails.
  List **link = &head;
  List *node = nullptr;
  while (true) {
    Tag value;
    if (! equal_element(env, macro, &a->tag, &b->tag,
                        dest ? &value : nullptr)) {
      list_delete_all(head);
      return false;
    }
    if (dest) {
      if (! (node = list_new(nullptr))) {
        // The value is not in the chain yet, so deleting head would not free it.
        tag_clean(&value);
        list_delete_all(head);
        return false;
      }
      node->tag = value;
      *link = node;
      link = &node->next.data.plist;
    }
    const List *a_next = list_next(a);
    const List *b_next = list_next(b);
    if (a_next && b_next) {
      a = a_next;
      b = b_next;
      continue;
    }
    // Fast path: two list ends, or a list end against more elements,
    // as env_eval_equal_list of the two tails answers.
    if (a->next.type == TAG_PLIST && b->next.type == TAG_PLIST) {
      // Both lists end properly here, so they match only if they end together: [1, 2] against [1]
      // fails after the first pair, because one side still has an element.
      if (a_next || b_next) {
        list_delete_all(head);
        return false;
      }
      if (dest)
        *dest = head;
      return true;
    }
    Tag tail;
    // At least one side has a tail that is not a list. For [x | rest] against [1, 2, 3], x takes
    // 1, then the tail rest meets the list [2, 3] and is bound to it whole.
    if (! env_eval_equal_tag(env, macro, &a->next, &b->next, &tail)) {
      list_delete_all(head);
      return false;
    }
    if (! dest) {
      tag_clean(&tail);
      return true;
    }
    tag_clean(&node->next);
    node->next = tail;
    break;
  }
  *dest = head;
  return true;
}

} // namespace

bool env_eval_equal_list (Env *env, bool macro, const List *a,
                          const List *b, List **dest)
{
  return equal_list(env, macro, a, b, dest);
}

bool env_eval_match_list (Env *env, bool macro, const List *patterns,
                          const List *values)
{
  // Success is told by the return value alone; what the match leaves behind is the bindings of its
  // patterns.
  return equal_list(env, macro, patterns, values, nullptr);
}

bool env_eval_equal_map (Env *env, bool macro, const Map *a, const Map *b,
                         Map *dest)
{
  // An empty map matches any map, and the result is a copy of the other one.
  if (! a->count)
    return map_init_copy(dest, b);
  if (! b->count)
    return map_init_copy(dest, a);
  // Each key of the smaller map must be in the larger one, whose extra keys are ignored: a map of
  // one key can match a map of three. Keys are found by compare_tag in a linear scan, so neither
  // map needs to be sorted, and keys never bind.
  const Map *small = a->count <= b->count ? a : b;
  const Map *large = small == a ? b : a;
  for (Uw i = 0; i < small->count; i++) {
    Uw j = 0;
    while (j < large->count && compare_tag(small->key + i, large->key + j))
      j++;
    if (j == large->count)
      return false;
    Tag scratch;
    if (! env_eval_equal_tag(env, macro, small->value + i, large->value + j,
                             &scratch))
      return false;
    tag_clean(&scratch);
  }
  return map_init_copy(dest, large);
}

bool env_eval_equal_tuple (Env *env, bool macro, const Tuple *a,
                           const Tuple *b, Tuple *dest)
{
  if (a->count != b->count)
    return false;
  Tuple tmp;
  if (! tuple_init(&tmp, a->count))
    return false;
  for (Uw i = 0; i < a->count; i++)
    if (! env_eval_equal_tag(env, macro, a->tag + i, b->tag + i,
                             tmp.tag + i)) {
      // The failed match may have left this slot unwritten, and tuple_clean goes over the whole
      // tuple, so the slot is made void first.
      tag_init_void(tmp.tag + i);
      tuple_clean(&tmp);
      return false;
    }
  *dest = tmp;
  return true;
}

bool env_eval_equal_time (Env *env, bool macro, const Time *a,
                          const Time *b, Time *dest)
{
  Tag a_sec, a_nsec, b_sec, b_nsec;
  const Tag *pa_sec, *pa_nsec, *pb_sec, *pb_nsec;
  time_parts(a, &a_sec, &a_nsec, &pa_sec, &pa_nsec);
  time_parts(b, &b_sec, &b_nsec, &pb_sec, &pb_nsec);
  Tag sec, nsec;
  if (! env_eval_equal_tag(env, macro, pa_sec, pb_sec, &sec))
    return false;
  if (! env_eval_equal_tag(env, macro, pa_nsec, pb_nsec, &nsec)) {
    tag_clean(&sec);
    return false;
  }
  const Sym *sw = &g_sym_Sw;
  Time tmp;
  memset(&tmp, 0, sizeof(tmp));
  // The report is kept until both parts are cleaned, so that the two failures share one way out.
  // As tmp starts zeroed and only its numbers are set, the result holds no forms even when a and b
  // did.
  const char *report = nullptr;
  if (! sw_init_cast(&tmp.tv_sec, &sw, &sec))
    report = "env_eval_equal_time: sw_init_cast (tv_sec)";
  else if (! sw_init_cast(&tmp.tv_nsec, &sw, &nsec))
    report = "env_eval_equal_time: sw_init_cast (tv_nsec)";
  tag_clean(&sec);
  tag_clean(&nsec);
  if (report) {
    err_puts(report);
    return false;
  }
  *dest = tmp;
  return true;
}

bool env_eval_equal_cow (Env *env, bool macro, Cow *a, Cow *b, Cow **dest)
{
  if (a->type != b->type) {
    err_puts("env_eval_equal_cow: type mismatch");
    return false;
  }
  // These cells only lend the two pointers to tag_resolve_cow. They own nothing and must not be
  // cleaned.
  Tag ta = {}, tb = {};
  ta.type = TAG_PCOW;
  ta.data.pcow = a;
  tb.type = TAG_PCOW;
  tb.data.pcow = b;
  const Tag *va = tag_resolve_cow(&ta);
  if (compare_tag(va, tag_resolve_cow(&tb))) {
    err_puts("env_eval_equal_cow: value mismatch");
    return false;
  }
  Cow *cow;
  // The values are already known to be equal, so the result is built from a alone: a copy in macro
  // mode, an evaluation otherwise. It is frozen before the caller sees it.
  if (macro) {
    if (! (cow = cow_new_tag_copy(a->type, va)))
      return false;
  }
  else if (! env_eval_pcow(env, a, &cow))
    return false;
  if (! cow_freeze(cow)) {
    cow_delete(cow);
    return false;
  }
  *dest = cow;
  return true;
}

namespace {

// The tail of the list form `[x, ... | name]`, or NULL for any other
// form.
const List * consing_last (const Tag *form, const Sym *name)
{
  if (form->type != TAG_PLIST)
    return nullptr;
  const List *last = form->data.plist;
  if (! last)
    return nullptr;
  while (const List *next = list_next(last))
    last = next;
  const Tag *tail = &last->next;
  // An identifier with a module is not the local name, so it does not count. For [x, y | acc] and
  // the name acc, the result is the node of y.
  if (tail->type != TAG_IDENT || tail->data.ident.module ||
      tail->data.ident.sym != name)
    return nullptr;
  return last;
}

// Evaluates `[x, ... | name]` as env_eval_list does. Fast path: when
// the frame binding that the assignment replaces is the one the tail
// reads and it holds a list, that list moves into the new last node
// instead of being copied: lists are never shared, and the binding,
// its only holder, is replaced right after.
bool consing_value (Env *env, const Sym *name, const List *form,
                    const List *last, Tag *dest)
{
  // Needs a frame and a form accepted by consing_last, hence at least one element: node is used
  // after the loop without a test.
  List *first = nullptr;
  List **link = &first;
  List *node = nullptr;
  for (const List *l = form; l; l = list_next(l)) {
    if (! (node = list_new(nullptr))) {
      list_delete_all(first);
      return false;
    }
    *link = node;
    link = &node->next.data.plist;
    if (! env_eval_tag(env, &l->tag, &node->tag)) {
      list_delete_all(first);
      return false;
    }
  }
  // Looked up only after the elements are evaluated, since they may read the name and must still
  // find its old list, and may change the bindings. The second lookup below checks that reading
  // the name reaches this same cell.
  Tag *held = binding_get_w(env->frame->bindings, name);
  if (held && held == env_frames_get(env, name) &&
      held->type == TAG_PLIST) {
    node->next = *held;
    // The nodes now belong to the new list. Voiding the binding keeps its replacement from freeing
    // them.
    tag_init_void(held);
  }
  else {
    Tag tail;
    if (! env_eval_tag(env, &last->next, &tail)) {
      list_delete_all(first);
      return false;
    }
    node->next = tail;
  }
  tag_init_void(dest);
  dest->type = TAG_PLIST;
  dest->data.plist = first;
  return true;
}

// bind of an identifier with the value dropped: the value moves into
// the binding.
bool assign (Env *env, const Tag *pattern, const Tag *form)
{
  const Sym *name = pattern->data.ident.sym;
  Tag value;
  // consing_value reads the frame, so without one the general evaluation is used.
  const List *last = env->frame ? consing_last(form, name) : nullptr;
  if (! (last ? consing_value(env, name, form->data.plist, last, &value)
         : env_eval_tag(env, form, &value)))
    return false;
  if (! env->frame || ! frame_replace_move(env->frame, name, &value)) {
    tag_clean(&value);
    return false;
  }
  return true;
}

} // namespace

namespace {

// A copy of the value of a plain element that copies no structure:
// the values a loop's counters and constants take. False for any
// other value, and when the copy fails.
bool cons_element (const Tag *value, Tag *dest)
{
  // The first group can be duplicated by copying the cell. Integers and strings need
  // tag_init_copy, so that the new list owns what it will later free.
  switch (value->type) {
  case TAG_VOID: case TAG_BOOL: case TAG_CHARACTER: case TAG_F32:
  case TAG_F64: case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16:
  case TAG_S8: case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64:
  case TAG_UW: case TAG_PSYM:
    *dest = *value;
    return true;
  case TAG_INTEGER: case TAG_STR:
    return tag_init_copy(dest, value) != nullptr;
  default:
    return false;
  }
}

} // namespace

const List * env_eval_cons_shape (const Tag *form, const Sym *name)
{
  const List *last = consing_last(form, name);
  if (! last)
    return nullptr;
  // Only identifiers and plain literals are accepted, so the elements can be built by lookup and
  // copy: [i | acc] qualifies, while a call as an element does not. The returned list is borrowed
  // from the form.
  for (const List *l = form->data.plist; l; l = list_next(l))
    switch (l->tag.type) {
    case TAG_IDENT: case TAG_VOID: case TAG_BOOL: case TAG_CHARACTER:
    case TAG_F32: case TAG_F64: case TAG_INTEGER: case TAG_SW:
    case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8: case TAG_U8:
    case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW: case TAG_PSYM:
    case TAG_STR:
      break;
    default:
      return nullptr;
    }
  return form->data.plist;
}

// Takes the elements that env_eval_cons_shape returned, so there is at least one. The binding is
// changed only in the last step, after everything that can fail; when the result is false it still
// holds its old list and the caller can evaluate the form the general way.
bool env_eval_cons_in_place (Env *env, const Sym *name,
                             const List *elements)
{
  if (! env->frame)
    return false;
  Tag *held = binding_get_w(env->frame->bindings, name);
  if (! held || held != env_frames_get(env, name) ||
      held->type != TAG_PLIST)
    return false;
  List *first = nullptr;
  List **link = &first;
  List *node = nullptr;
  for (const List *l = elements; l; l = list_next(l)) {
    const Tag *value = &l->tag;
    if (value->type == TAG_IDENT &&
        ! (value = env_frames_get(env, value->data.ident.sym))) {
      list_delete_all(first);
      return false;
    }
    if (! (node = list_new(nullptr))) {
      list_delete_all(first);
      return false;
    }
    *link = node;
    link = &node->next.data.plist;
    if (! cons_element(value, &node->tag)) {
      list_delete_all(first);
      return false;
    }
  }
  // As consing_value moves it, then frame_replace_move replaces it:
  // a list needs no name.
  node->next = *held;
  // The cell is already a list, so replacing its pointer completes the assignment. With acc as [2,
  // 3] and 1 as the element, the new node takes [2, 3] as its tail and acc becomes [1, 2, 3], with
  // no old node copied.
  held->data.plist = first;
  return true;
}

bool env_eval_equal_drop (Env *env, const Tag *a, const Tag *b)
{
  const Tag *pattern = var_value(a);
  const Tag *form = var_value(b);
  // Only an identifier on the left takes the short way. Two identifiers, unbound variables and
  // structured patterns go through env_eval_equal_tag, whose result is then cleaned.
  if (pattern->type == TAG_IDENT && form->type != TAG_IDENT)
    return assign(env, pattern, form);
  Tag value;
  if (! env_eval_equal_tag(env, false, a, b, &value))
    return false;
  tag_clean(&value);
  return true;
}

Tag * tag_equal (const Tag *a, const Tag *b, Tag *dest)
{
  // A native receives no environment, so the global one is used and bindings go to its frame. Null
  // means no match or a failure, and dest then holds nothing to read.
  return env_eval_equal_tag(env_global(), false, a, b, dest) ? dest
    : nullptr;
}
