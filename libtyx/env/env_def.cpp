// Definitions: a module's definitions are facts of the environment's
// database.
#include <cstdlib>
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_def.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/env/evaluator.h"
#include "libtyx/facts/facts.h"
#include "libtyx/facts/facts_internal.h"
#include "libtyx/arith/compare.h"
#include "libtyx/facts/facts_with.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/read/op_table.h"
#include "libtyx/value/psym.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/text/str.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_internal.h"
#include "libtyx/init/tag_init.h"


namespace {

// Definitions are turned into facts here and read back from them. Each path that stores a
// definition first calls this check, which ends the process when the securelevel is above 1
// instead of returning an error. A name gets a symbol fact under its module and a symbol_value
// fact for its value, while a struct type is the object of its module's struct_type fact. The def
// and special operator forms share one shape test and evaluate only their right side. A struct
// type must be in place before a clean callable can be attached to it, and its layout is checked
// before it replaces the present one.
void refuse_above_1 (const char *text)
{
  if (securelevel(0) > 1) {
    err_puts(text);
    abort();
  }
}

bool is_assignment (const Call *call)
{
  // The length test comes before the tag is read, so a call without arguments is refused without
  // touching a null list. The left side must be a bare identifier: with x = 1 the arguments are
  // the identifier x and the value 1.
  return call->ident.sym == &g_sym__equal &&
    list_length(call->arguments) == 2 &&
    call->arguments->tag.type == TAG_IDENT;
}

// Valid only after is_assignment has accepted the call, since the second list cell is read without
// a test. The result points into the call, still unevaluated, and must not be cleaned.
const Tag * second_argument (const Call *call)
{
  return &list_next(call->arguments)->tag;
}

// Whether records of st lay a record of `module` out in place: a member
// whose default has that type.
bool holds (const StructType *st, const Sym *module)
{
  for (Uw i = 0; i < st->map.count; i++) {
    const Sym *type = nullptr;
    // A member whose type cannot be told counts as not holding the module. Only direct members are
    // looked at; a record nested deeper is found through the type that directly holds it.
    if (tag_type_var(st->map.value + i, &type) && type == module)
      return true;
  }
  return false;
}

// Whether two struct types lay their records out alike: members of the
// same types at the same offsets.
bool same_layout (const StructType *a, const StructType *b)
{
  // The counts must match before the loop, which uses one index for both maps and both offset
  // tables.
  if (a->size != b->size || a->align != b->align ||
      a->map.count != b->map.count)
    return false;
  // Names are not compared, so renaming a member keeps the layout. Two types with the same member
  // types at offsets 0 and 8 are alike, but moving the second member to 16 makes them differ. A
  // member whose type cannot be told also makes them differ, which errs towards the stricter check
  // in layout_allowed.
  for (Uw i = 0; i < a->map.count; i++) {
    const Sym *ta = nullptr;
    const Sym *tb = nullptr;
    if (a->offset[i] != b->offset[i] ||
        ! tag_type_var(a->map.value + i, &ta) ||
        ! tag_type_var(b->map.value + i, &tb) || ta != tb)
      return false;
  }
  return true;
}

// Another struct type whose records hold records of `module` in place
// into *holder, or NULL there: such records keep the layout they were
// made with, so the type they hold may not change it. False when the
// facts cannot be read.
bool find_holder (Env *env, const Sym *module, const StructType **holder)
{
  *holder = nullptr;
  // The predicate is fixed while subject and object run from first to last, so the predicate-first
  // index visits the struct_type facts of all modules and no others.
  Tag pred = tag_sym(&g_sym_struct_type);
  Fact start = {&g_tag_first, &pred, &g_tag_first, 0};
  Fact end = {&g_tag_last, &pred, &g_tag_last, UINT64_MAX};
  FactsCursor cursor;
  if (! facts_cursor_init(env->facts, &cursor, env->facts->index_pos,
                          &start, &end))
    return false;
  bool ok = true;
  while (! *holder) {
    Fact *fact = nullptr;
    // A null return is a failed read and clears ok, while a null fact with a good return is the
    // end of the range. Keeping the two apart lets the caller refuse a change when the facts could
    // not be searched.
    if (! (ok = facts_cursor_next(&cursor, &fact) != nullptr) || ! fact)
      break;
    const Tag *o = fact->object;
    // The module's own entry is passed over because it is the one being replaced. The holder
    // handed back still belongs to its fact, so the caller must not delete it.
    if (o->type == TAG_PSTRUCT_TYPE && o->data.pstruct_type &&
        o->data.pstruct_type->module != module &&
        holds(o->data.pstruct_type, module))
      *holder = o->data.pstruct_type;
  }
  facts_cursor_clean(&cursor);
  return ok;
}

// A new definition of module's struct type that its records could not
// take: one holding its own records in place (its size would have no
// end), or a new layout while records of another type hold the
// present one in place. False after a report.
bool layout_allowed (Env *env, const Sym *module, const StructType *st)
{
  // This test needs no facts and comes first, so it also applies to a module that has no struct
  // type yet.
  if (holds(st, module)) {
    err_write_1("env_defstruct: ");
    err_write_sym(module);
    err_puts(" cannot hold a record of its own type in place");
    return false;
  }
  // The search through all struct types is needed only when a present type would change layout. A
  // first definition, or one that lays records out as before, is accepted without it.
  StructType *present = nullptr;
  if (! env_pstruct_type_find(env, module, &present) || ! present ||
      same_layout(present, st))
    return true;
  const StructType *holder = nullptr;
  if (! find_holder(env, module, &holder)) {
    err_puts("env_defstruct: facts_cursor_next");
    return false;
  }
  if (holder) {
    err_write_1("env_defstruct: ");
    err_write_sym(module);
    err_write_1(" is held in place by ");
    err_write_sym(holder->module);
    err_puts(": its layout cannot change");
    return false;
  }
  return true;
}

} // namespace

bool env_def (Env *env, const Ident *ident, const Tag *value)
{
  refuse_above_1("env_def: cannot use def with securelevel > 1");
  const Sym *module = ident->module ? ident->module : env->current_defmodule;
  Tag m = tag_sym(module);
  Tag name = tag_ident(module, ident->sym);
  Tag p_symbol = tag_sym(&g_sym_symbol);
  Tag p_value = tag_sym(&g_sym_symbol_value);
  // Read before the declaration is added, because the counter tells an old fact from a new one. If
  // it is 40 here, a declaration that comes back with id 12 was already there.
  U64 next_id = env->facts->next_id;
  const Fact *declared = facts_add_tags(env->facts, &m, &p_symbol, &name);
  if (! declared) {
    err_puts("env_def: facts_add_tags");
    return false;
  }
  // A name that no fact held before has no value to replace: its
  // declaration is new and the only fact holding it.
  bool known = declared->id < next_id ||
    facts_interned_item(declared->object)->usage > 1;
  // A first definition of the name replaces nothing: it is added as it
  // is, without the copies and the transaction of a replacement.
  Fact *present = nullptr;
  // For an unknown name the look-up is skipped and present stays null, which selects the plain add
  // below.
  if (known && ! env_facts_first(env->facts, &name, &p_value, &present)) {
    err_puts("env_def: facts_with_tags");
    return false;
  }
  if (present ? ! facts_replace_tags(env->facts, &name, &p_value, value)
      : ! facts_add_tags(env->facts, &name, &p_value, value)) {
    err_puts("env_def: facts_replace_tags");
    return false;
  }
  // A clean defined for the current module is also attached to its struct type, besides being kept
  // as the value of the name. The struct type must therefore already be defined. A clean qualified
  // with another module's name is stored as a value only.
  if (module == env->current_defmodule && ident->sym == &g_sym_clean &&
      ! env_def_clean(env, module, value)) {
    err_puts("env_def: env_def_clean");
    return false;
  }
  return true;
}

const Sym * env_def_clean (Env *env, const Sym *module, const Tag *value)
{
  refuse_above_1("env_def_clean: cannot use def clean with securelevel > 1");
  StructType *st = nullptr;
  if (! env_pstruct_type_find(env, module, &st))
    return nullptr;
  if (! st) {
    err_write_1("env_def_clean: module ");
    err_inspect_sym(module);
    err_puts(": struct type not found");
    return nullptr;
  }
  if (value->type != TAG_PCALLABLE) {
    err_write_1("env_def_clean: module ");
    err_inspect_sym(module);
    err_puts(": clean method must be a Callable");
    return nullptr;
  }
  Callable *clean = nullptr;
  // The struct type gets a callable of its own, so the caller still has to clean value. Copying
  // before the old clean is deleted leaves the type with its former one when the copy fails.
  if (! pcallable_init_copy(&clean, &value->data.pcallable)) {
    err_write_1("env_def_clean: module ");
    err_inspect_sym(module);
    err_puts(": pcallable_init_copy");
    return nullptr;
  }
  if (st->clean)
    callable_delete(st->clean);
  st->clean = clean;
  return module;
}

// The value is evaluated here and released on both outcomes of env_def. On success dest receives
// the identifier with its module filled in, not the value, so the form x = 1 yields the qualified
// x.
Tag * env_tyx_def (Env *env, const Call *call, Tag *dest)
{
  if (! is_assignment(call)) {
    err_puts("env_tyx_def: invalid assignment: expected Ident = value");
    return nullptr;
  }
  const Ident *ident = &call->arguments->tag.data.ident;
  Tag value;
  if (! evaluate_tag(env, second_argument(call), &value)) {
    err_puts("env_tyx_def: env_eval_tag");
    return nullptr;
  }
  if (! env_def(env, ident, &value)) {
    err_puts("env_tyx_def: env_def");
    tag_clean(&value);
    return nullptr;
  }
  tag_clean(&value);
  *dest = tag_ident(ident->module ? ident->module : env->current_defmodule,
                    ident->sym);
  return dest;
}

// The operator goes into the operator table first and is then described by two facts. Their
// subject is a fresh anonymous symbol, so operators that share a symbol, such as a unary and a
// binary minus, keep separate entries.
bool env_defoperator (Env *env, const Tag *op)
{
  refuse_above_1("env_defoperator: cannot use defoperator with"
                 " securelevel > 1");
  if (op->type != TAG_PSTRUCT || ! op->data.pstruct ||
      ! op->data.pstruct->pstruct_type ||
      op->data.pstruct->pstruct_type->module != &g_sym_TYX_Op) {
    err_puts("env_defoperator: invalid operator, expected %TYX.Op{}");
    return false;
  }
  if (! ops_add_tag(env->ops, const_cast<Tag *>(op)))
    return false;
  Str prefix;
  str_init_1(&prefix, nullptr, "op");
  const Sym *anon = nullptr;
  if (! psym_init_anon(&anon, &prefix))
    return false;
  // The operator's symbol is the first member of the struct.
  const Sym *op_sym = nullptr;
  const Struct *s = op->data.pstruct;
  // A struct keeps its members either as laid out memory or as an array of tags. In memory the
  // first member sits at the start, so the data pointer is read as a pointer to a symbol.
  if (s->data)
    op_sym = *static_cast<const Sym * const *>(s->data);
  else if (s->tag && s->tag[0].type == TAG_PSYM)
    op_sym = s->tag[0].data.psym;
  Tag subject = tag_sym(anon);
  Tag p_is_a = tag_sym(&g_sym_is_a);
  Tag o_op = tag_sym(&g_sym_op);
  Tag p_op_sym = tag_sym(&g_sym_op_sym);
  Tag o_sym = tag_sym(op_sym);
  return facts_add_tags(env->facts, &subject, &p_is_a, &o_op) &&
    facts_add_tags(env->facts, &subject, &p_op_sym, &o_sym);
}

Tag * env_defspecial_operator (Env *env, const Tag *form, Tag *dest)
{
  refuse_above_1("env_defspecial_operator: cannot use defspecial_operator"
                 " with securelevel > 1");
  if (form->type != TAG_PCALL || ! form->data.pcall) {
    err_puts("env_defspecial_operator: expected Call");
    return nullptr;
  }
  const Call *call = form->data.pcall;
  if (! is_assignment(call)) {
    err_puts("env_defspecial_operator: expected Ident = Callable");
    return nullptr;
  }
  // A copy of the identifier, so that filling in the module leaves the caller's form unchanged.
  Ident ident = call->arguments->tag.data.ident;
  if (! ident.module)
    ident.module = env->current_defmodule;
  Tag value;
  if (! evaluate_tag(env, second_argument(call), &value))
    return nullptr;
  if (value.type != TAG_PCALLABLE || ! value.data.pcallable) {
    err_puts("env_defspecial_operator: right operand must be a Callable");
    tag_clean(&value);
    return nullptr;
  }
  Callable *callable = value.data.pcallable;
  // A native function that returns through a result argument counts that argument too, and callers
  // do not pass it: a count of 3 becomes an arity of 2.
  Sw arity = callable_arity(callable);
  if (callable->type == CALLABLE_CFN && callable->data.cfn.arg_result)
    arity--;
  // The range is checked before the cast to U8, which would turn -1 into 255.
  if (arity < 0 || arity > 127) {
    err_puts("env_defspecial_operator: invalid arity");
    tag_clean(&value);
    return nullptr;
  }
  Tag m = tag_sym(ident.module);
  Tag name = tag_ident(ident.module, ident.sym);
  Tag p_symbol = tag_sym(&g_sym_symbol);
  Tag p_is_a = tag_sym(&g_sym_is_a);
  Tag o_special = tag_sym(&g_sym_special_operator);
  Tag p_arity = tag_sym(&g_sym_arity);
  Tag o_arity;
  tag_init_u8(&o_arity, static_cast<U8>(arity));
  Tag p_value = tag_sym(&g_sym_symbol_value);
  // The arity goes in before the special-operator mark: a reader of
  // these facts in this order meets the arity first.
  bool ok = facts_add_tags(env->facts, &m, &p_symbol, &name) &&
    facts_add_tags(env->facts, &name, &p_arity, &o_arity) &&
    facts_add_tags(env->facts, &name, &p_is_a, &o_special) &&
    callable_set_special(callable, true) &&
    facts_add_tags(env->facts, &name, &p_value, &value);
  tag_clean(&value);
  if (! ok)
    return nullptr;
  *dest = name;
  return dest;
}

const Sym * env_defstruct (Env *env, const List *spec)
{
  refuse_above_1("env_defstruct: cannot use defstruct with securelevel > 1");
  const Sym *module = env->current_defmodule;
  // Until the tag below takes it over, st belongs to this function and is deleted by hand when the
  // layout is refused.
  StructType *st = struct_type_new(module, spec);
  if (! st)
    return nullptr;
  if (! layout_allowed(env, module, st)) {
    struct_type_delete(st);
    return nullptr;
  }
  Tag m = tag_sym(module);
  Tag p = tag_sym(&g_sym_struct_type);
  Tag o;
  memset(&o, 0, sizeof(Tag));
  o.type = TAG_PSTRUCT_TYPE;
  o.data.pstruct_type = st;
  bool ok = env_facts_replace(env->facts, &m, &p, &o) != nullptr;
  // Cleaning the tag gives up this function's hold on st, whether or not the fact was stored, so
  // st must not be used or deleted after this.
  tag_clean(&o);
  return ok ? module : nullptr;
}

// Null means the facts could not be read, and dest is then untouched. A module without a defstruct
// is a normal answer: false in dest and a non-null return.
bool * env_struct_type_has_spec (Env *env, const Sym *module, bool *dest)
{
  Tag m = tag_sym(module);
  Tag p = tag_sym(&g_sym_defstruct);
  Fact *fact = nullptr;
  if (! env_facts_first(env->facts, &m, &p, &fact))
    return nullptr;
  *dest = fact != nullptr;
  return dest;
}

List ** env_struct_type_get_spec (Env *env, const Sym *module, List **dest)
{
  Tag m = tag_sym(module);
  Tag p = tag_sym(&g_sym_defstruct);
  Fact *fact = nullptr;
  if (! env_facts_first(env->facts, &m, &p, &fact))
    return nullptr;
  if (! fact) {
    err_write_1("env_struct_type_get_spec: ");
    err_inspect_sym(module);
    err_puts(": defstruct not found");
    return nullptr;
  }
  Tag value;
  // The fact holds the member list as a form, so it is evaluated at each call. On success the
  // resulting list passes to the caller through dest, which is why only the failing path cleans
  // value.
  if (! evaluate_tag(env, fact->object, &value))
    return nullptr;
  // An empty list is the member list of a type without members.
  if (value.type != TAG_PLIST ||
      (value.data.plist && ! list_is_plist(value.data.plist))) {
    err_write_1("env_struct_type_get_spec: module ");
    err_write_str(module);
    err_puts(" has a defstruct that is not a property list");
    tag_clean(&value);
    return nullptr;
  }
  *dest = value.data.plist;
  return dest;
}

// Null stands both for a module without a clean fact and for a failure; only an unsuitable
// callable or a failed copy is reported here.
Callable * env_struct_type_get_clean (Env *env, const Sym *module)
{
  Tag m = tag_sym(module);
  Tag p = tag_sym(&g_sym_clean);
  Fact *fact = nullptr;
  if (! env_facts_first(env->facts, &m, &p, &fact) || ! fact)
    return nullptr;
  const Tag *o = fact->object;
  if (o->type != TAG_PCALLABLE || ! o->data.pcallable) {
    err_write_1("env_struct_type_get_clean: ");
    err_inspect_sym(module);
    err_write_1(": clean is actually a ");
    err_inspect_tag_type(o->type);
    err_puts(", it should be a Callable.");
    return nullptr;
  }
  S8 arity = callable_arity(o->data.pcallable);
  // A clean callable is accepted only with exactly one argument.
  if (arity != 1) {
    err_write_1("env_struct_type_get_clean: ");
    err_inspect_sym(module);
    err_write_1(": clean arity is ");
    err_inspect_s8_decimal(arity);
    err_puts(", it should be 1.");
    return nullptr;
  }
  // The caller receives its own callable to delete, and the one in the fact stays with the
  // database.
  Callable *clean = nullptr;
  if (! pcallable_init_copy(&clean, &o->data.pcallable)) {
    err_write_1("env_struct_type_get_clean: ");
    err_inspect_sym(module);
    err_puts(": pcallable_init_copy");
    return nullptr;
  }
  return clean;
}
