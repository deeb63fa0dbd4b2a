/* tyx: native functions reached by symbol name. */
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <ffi.h>
#include "libtyx/base/alloc.h"
#include "libtyx/eval/cfn.h"
#include "libtyx/eval/cfn_internal.h"
#include "libtyx/code/callable.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/env/env.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/init/list_init.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/code/tag_ffi.h"
#include "libtyx/code/tag_ffi_internal.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"

namespace {

[[noreturn]] void refuse (const char *message)
{
  err_puts(message);
  abort();
}

// The count of arguments the language passes.
Uw language_arity (const Cfn *cfn)
{
  return cfn->arg_result ? cfn->arity - 1 : cfn->arity;
}

void write_pointer (const void *p)
{
  char text[2 + 16 + 1];
  snprintf(text, sizeof(text), "0x%" PRIxPTR,
           reinterpret_cast<uintptr_t>(p));
  err_write_1(text);
}

// The C name and the arguments in source syntax, as the call reports
// show them.
void write_call (const Cfn *cfn, const List *args)
{
  err_inspect_str(cfn->c_name);
  err_write_1(" [");
  for (const List *l = args; l; l = list_next(l)) {
    if (l != args)
      err_write_1(", ");
    err_inspect_tag(&l->tag);
  }
  err_write_1("]");
}

void call_free (CfnRun *c)
{
  if (c->values != c->small_values)
    free(c->values);
  if (c->arg_ptrs != c->small_arg_ptrs)
    free(c->arg_ptrs);
  tag_clean(&c->result);
  tag_clean(&c->result_arg);
}

// Fast path: when every argument and the result travel in integer
// registers (pointers everywhere, integers too where the calling
// convention extends them alike), a plain call through a pointer to a
// function of that many machine words does what ffi_call does; any
// other interface goes through libffi.
constexpr unsigned WORD_ARGS_MAX = 6;
using Word = uintptr_t;

#if defined(__x86_64__) || defined(__aarch64__)
constexpr bool INTEGER_WORDS = true;
#else
constexpr bool INTEGER_WORDS = false;
#endif

bool word_type (const ffi_type *type)
{
  if (type == &ffi_type_pointer)
    return true;
  switch (INTEGER_WORDS ? type->type : FFI_TYPE_VOID) {
  case FFI_TYPE_UINT8: case FFI_TYPE_SINT8: case FFI_TYPE_UINT16:
  case FFI_TYPE_SINT16: case FFI_TYPE_UINT32: case FFI_TYPE_SINT32:
  case FFI_TYPE_UINT64: case FFI_TYPE_SINT64:
    return true;
  default:
    return false;
  }
}

bool word_interface (const ffi_cif *cif)
{
  if (cif->nargs > WORD_ARGS_MAX ||
      ! (cif->rtype == &ffi_type_void || word_type(cif->rtype)))
    return false;
  for (unsigned i = 0; i < cif->nargs; i++)
    if (! word_type(cif->arg_types[i]))
      return false;
  return true;
}

// A value of an integer type widened to a whole word, as libffi
// passes it and as it stores a small result.
Word widen (const ffi_type *type, const void *p)
{
  switch (type->type) {
  case FFI_TYPE_UINT8:  return *static_cast<const U8 *>(p);
  case FFI_TYPE_SINT8:  return static_cast<Word>(*static_cast<const S8 *>(p));
  case FFI_TYPE_UINT16: return *static_cast<const U16 *>(p);
  case FFI_TYPE_SINT16:
    return static_cast<Word>(*static_cast<const S16 *>(p));
  case FFI_TYPE_UINT32: return *static_cast<const U32 *>(p);
  case FFI_TYPE_SINT32:
    return static_cast<Word>(*static_cast<const S32 *>(p));
  default:              return *static_cast<const Word *>(p);
  }
}

// The callee was declared with other argument and result types of the
// same registers, which clang's function sanitizer cannot know.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
void call_words (const ffi_cif *cif, void (*f) (void), void **arg_ptrs,
                 void *rvalue)
{
  using W = Word;
  W a[WORD_ARGS_MAX] = {};
  for (unsigned i = 0; i < cif->nargs; i++)
    a[i] = widen(cif->arg_types[i], arg_ptrs[i]);
  W r;
  switch (cif->nargs) {
  case 0: r = reinterpret_cast<W (*) ()>(f)(); break;
  case 1: r = reinterpret_cast<W (*) (W)>(f)(a[0]); break;
  case 2: r = reinterpret_cast<W (*) (W, W)>(f)(a[0], a[1]); break;
  case 3: r = reinterpret_cast<W (*) (W, W, W)>(f)(a[0], a[1], a[2]); break;
  case 4:
    r = reinterpret_cast<W (*) (W, W, W, W)>(f)(a[0], a[1], a[2], a[3]);
    break;
  case 5:
    r = reinterpret_cast<W (*) (W, W, W, W, W)>(f)(a[0], a[1], a[2], a[3],
                                                     a[4]);
    break;
  default:
    r = reinterpret_cast<W (*) (W, W, W, W, W, W)>(f)(a[0], a[1], a[2],
                                                        a[3], a[4], a[5]);
    break;
  }
  if (cif->rtype != &ffi_type_void)
    *static_cast<W *>(rvalue) = widen(cif->rtype, &r);
}

// A native function given a record reads it: a cell whose record
// pointer is null has none to give, whatever the security level. Only
// a Tag parameter, which receives the cell itself, may see such a cell.
bool lacks_record (const Tag *tag, const Sym *type)
{
  if (type == &g_sym_Tag)
    return false;
  if (tag->type == TAG_PVAR && tag->data.pvar && tag->data.pvar->bound)
    tag = &tag->data.pvar->value;
  switch (tag->type) {
  case TAG_PCALL:        return ! tag->data.pcall;
  case TAG_PCALLABLE:    return ! tag->data.pcallable;
  case TAG_PCOMPLEX:     return ! tag->data.pcomplex;
  case TAG_PCOW:         return ! tag->data.pcow;
  case TAG_PFACTS:       return ! tag->data.pfacts;
  case TAG_PSTRUCT:      return ! tag->data.pstruct;
  case TAG_PSTRUCT_TYPE: return ! tag->data.pstruct_type;
  case TAG_PSYM:         return ! tag->data.psym;
  case TAG_PTAG:         return ! tag->data.ptag;
  default:               return false;
  }
}

// The conversions of a prepared native function, decided by
// cfn_prep_cif: they follow the argument types of its libffi interface
// in the block that cif.arg_types points to, which cfn_clean frees. A
// function without arguments has no block and no plan.
struct ArgPlan {
  const Sym *type;
  FfiPlan plan;
};

struct Plan {
  FfiPlan result;
  bool direct;  // libffi writes the result into the result cell
  bool words;   // call_words makes the call
};

constexpr Uw round_up (Uw n, Uw to)
{
  return (n + to - 1) / to * to;
}

Uw plan_at (Uw arity)
{
  return round_up((arity + 1) * sizeof(ffi_type *), alignof(Plan));
}

Uw arg_plans_at (Uw arity)
{
  return round_up(plan_at(arity) + sizeof(Plan), alignof(ArgPlan));
}

Uw plan_block_size (Uw arity)
{
  return arg_plans_at(arity) + arity * sizeof(ArgPlan);
}

Plan * plan_of (ffi_type **types, Uw arity)
{
  return reinterpret_cast<Plan *>(reinterpret_cast<char *>(types) +
                                  plan_at(arity));
}

ArgPlan * arg_plans_of (ffi_type **types, Uw arity)
{
  return reinterpret_cast<ArgPlan *>(reinterpret_cast<char *>(types) +
                                     arg_plans_at(arity));
}

// The result cell that tag_init_sym_type makes of a planned type, and
// where tag_to_ffi_pointer puts it.
void *planned_result (Tag *cell, FfiPlan plan)
{
  cell->type = plan.code;
  switch (plan.pass) {
  case FfiPass::CELL: return cell;
  case FfiPass::DATA: return &cell->data;
  default:            return nullptr;
  }
}

// Whether libffi writes the return value into the result cell rather
// than into a scratch pointer.
bool direct_result (const Sym *type, const ffi_type *rtype, bool arg_result)
{
  return rtype != &ffi_type_pointer ||
    ((type == &g_sym_Ptr || sym_is_pointer_type(type, nullptr)) &&
     ! arg_result);
}

// Whether a list has exactly n elements.
bool has_length (const List *list, Uw n)
{
  for (Uw i = 0; i < n; i++) {
    if (! list)
      return false;
    list = list_next(list);
  }
  return ! list;
}

} // namespace

void cfn_report_result (const Cfn *cfn, const List *args, const void *got,
                        const void *expected)
{
  err_write_1("cfn_apply: ");
  write_call(cfn, args);
  err_write_1(": ");
  write_pointer(got);
  err_write_1(" != ");
  write_pointer(expected);
  err_puts("");
}

namespace {

// Whether the call interface of a native is whole. A native defined or
// read from a dump is linked at once but its interface is made at its
// first call (most are never called by a program), perhaps by two
// threads at once: the result type is written last and read first.
bool prepared (const Cfn *cfn)
{
  return __atomic_load_n(&cfn->cif.rtype, __ATOMIC_ACQUIRE) != nullptr;
}

// Whether the native's types make an interface; a message when not.
// Every other step of prepare succeeds on such types but for memory.
bool usable_types (const Cfn *cfn)
{
  ffi_type *result_ffi;
  if (! sym_to_ffi_type(cfn->result_type, nullptr, &result_ffi))
    return false;
  Uw i = 0;
  for (const List *l = cfn->arg_types; l && i < cfn->arity;
       l = list_next(l), i++)
    if (l->tag.type != TAG_PSYM) {
      err_write_1("cfn_prep_cif: invalid type: ");
      err_puts(tag_type_to_string(l->tag.type));
      return false;
    }
  return true;
}

// The interface and the conversion plans made from the native's types;
// NULL and a message when one has no libffi type.
Cfn * prepare (Cfn *cfn)
{
  if (! usable_types(cfn))
    return nullptr;
  ffi_type *result_ffi;
  sym_to_ffi_type(cfn->result_type, nullptr, &result_ffi);
  ffi_type **types = nullptr;
  bool arg_result = false;
  if (cfn->arity) {
    types = static_cast<ffi_type **>(alloc(plan_block_size(cfn->arity)));
    if (! types)
      return nullptr;
    Uw i = 0;
    for (const List *l = cfn->arg_types; l && i < cfn->arity;
         l = list_next(l), i++) {
      if (! sym_to_ffi_type(l->tag.data.psym, result_ffi, types + i)) {
        free(types);
        return nullptr;
      }
      if (l->tag.data.psym == &g_sym_Result) {
        arg_result = true;
        types[i] = &ffi_type_pointer;
        result_ffi = &ffi_type_pointer;
      }
      arg_plans_of(types, cfn->arity)[i] =
        {l->tag.data.psym, tag_ffi_argument_plan(l->tag.data.psym)};
    }
  }
  ffi_cif cif;
  switch (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, cfn->arity, result_ffi,
                       types)) {
  case FFI_OK:
    break;
  case FFI_BAD_TYPEDEF:
    err_puts("cfn_prep_cif: ffi_prep_cif: FFI_BAD_TYPEDEF");
    free(types);
    return nullptr;
  case FFI_BAD_ABI:
    err_puts("cfn_prep_cif: ffi_prep_cif: FFI_BAD_ABI");
    free(types);
    return nullptr;
  default:
    err_puts("cfn_prep_cif: ffi_prep_cif: error");
    free(types);
    return nullptr;
  }
  if (types) {
    Plan *plan = plan_of(types, cfn->arity);
    plan->result = tag_ffi_result_plan(cfn->result_type);
    plan->direct = direct_result(cfn->result_type, cif.rtype, arg_result);
    plan->words = word_interface(&cif);
  }
  // A copy may carry the array of its source's interface.
  free(cfn->cif.arg_types);
  cfn->arg_result = arg_result;
  cfn->cif.abi = cif.abi;
  cfn->cif.nargs = cif.nargs;
  cfn->cif.arg_types = cif.arg_types;
  cfn->cif.bytes = cif.bytes;
  cfn->cif.flags = cif.flags;
  __atomic_store_n(&cfn->cif.rtype, cif.rtype, __ATOMIC_RELEASE);
  return cfn;
}

pthread_mutex_t g_prepare_mutex = PTHREAD_MUTEX_INITIALIZER;

// The interface of a linked native at its first call. It was linked
// under the securelevel of its loading: making its interface evaluates
// nothing new.
bool prepare_linked (Cfn *cfn)
{
  pthread_mutex_lock(&g_prepare_mutex);
  bool ok = prepared(cfn) || prepare(cfn);
  pthread_mutex_unlock(&g_prepare_mutex);
  return ok;
}

} // namespace

Cfn * cfn_prep_cif (Cfn *cfn)
{
  if (securelevel(0) > 0)
    refuse("cfn_prep_cif: cannot eval Cfn with securelevel > 0");
  if (cfn->ready)
    return prepared(cfn) || prepare_linked(cfn) ? cfn : nullptr;
  if (! prepare(cfn))
    return nullptr;
  cfn->ready = true;
  return cfn;
}

Cfn * cfn_link (Cfn *cfn)
{
  if (securelevel(0) > 0)
    refuse("cfn_link: cannot eval Cfn or call dlsym with securelevel > 0");
  dlerror();
  void *p = dlsym(RTLD_DEFAULT, cfn->c_name->ptr);
  if (! p) {
    const char *why = dlerror();
    err_write_1("cfn_link: ");
    err_write_str(cfn->c_name);
    err_write_1(": ");
    err_puts(why ? why : "symbol is null");
    return nullptr;
  }
  cfn->ptr = reinterpret_cast<void (*) (void)>(p);
  return cfn;
}

bool cfn_eval (Cfn *cfn)
{
  if (securelevel(0) > 0)
    refuse("cfn_eval: cannot eval Cfn with securelevel > 0");
  if (cfn->ready)
    return true;
  // The interface is made at the first call, as for a native read from
  // a dump (most natives a program defines are never called); what
  // would refuse it is refused now.
  if (! usable_types(cfn) || ! cfn_link(cfn))
    return false;
  cfn->ready = true;
  return true;
}

namespace {

// Makes the result cell and says where libffi writes the return value:
// the result's own location, or a scratch pointer that receives the
// returned address.
bool set_up_result (const Cfn *cfn, const Plan *plan, CfnRun *c,
                    void **ret_ptr, void **rvalue)
{
  if (plan && plan->result.pass != FfiPass::GENERAL) {
    if (cfn->arg_result)
      *rvalue = ret_ptr;
    else if (plan->direct)
      *rvalue = planned_result(&c->result, plan->result);
    else {
      planned_result(&c->result, plan->result);
      *rvalue = ret_ptr;
    }
    return true;
  }
  if (! tag_init_sym_type(&c->result, cfn->result_type))
    return false;
  bool direct = plan ? plan->direct :
    direct_result(cfn->result_type, cfn->cif.rtype, cfn->arg_result);
  if (direct && c->result.type == TAG_POINTER)
    // The returned address becomes the one the Pointer holds.
    *rvalue = &c->result.data.pointer.ptr;
  else if (direct) {
    // libffi widens a small integer result to a whole register; the
    // cell's payload has room for it.
    if (! tag_to_ffi_pointer(&c->result, cfn->result_type, rvalue)) {
      err_puts("cfn_apply: tag_to_ffi_pointer 2");
      call_free(c);
      return false;
    }
  }
  else {
    if (! tag_to_ffi_pointer(&c->result, cfn->result_type, ret_ptr)) {
      err_puts("cfn_apply: tag_to_ffi_pointer 1");
      call_free(c);
      return false;
    }
    *rvalue = ret_ptr;
  }
  return true;
}

// The Result argument: a second result cell that the callee fills and
// returns.
bool set_up_result_arg (const Cfn *cfn, const Plan *plan, CfnRun *c,
                        Uw i)
{
  if (plan && plan->result.pass != FfiPass::GENERAL)
    c->values[i] = planned_result(&c->result_arg, plan->result);
  else if (! tag_init_sym_type(&c->result_arg, cfn->result_type) ||
           ! tag_to_ffi_pointer(&c->result_arg, cfn->result_type,
                                c->values + i)) {
    err_puts("cfn_apply: tag_to_ffi_pointer 3");
    call_free(c);
    return false;
  }
  c->arg_ptrs[i] = c->values + i;
  return true;
}

// Converts one argument cell: a pointer travels in `values`, any
// other value is read where the cell holds it.
bool set_up_arg (const Cfn *cfn, List *args, CfnRun *c, Uw i, Tag *arg,
                 const Sym *type, FfiPlan plan)
{
  bool pointer = cfn->cif.arg_types[i] == &ffi_type_pointer;
  if (void *p = tag_ffi_planned(arg, plan)) {
    if (pointer) {
      c->values[i] = p;
      c->arg_ptrs[i] = c->values + i;
    }
    else
      c->arg_ptrs[i] = p;
    return true;
  }
  if (lacks_record(arg, type)) {
    // The cell would not print: its type names it.
    err_write_1("cfn_apply: ");
    err_inspect_str(cfn->c_name);
    err_write_1(": NULL ");
    err_puts(type->ptr);
    err_stacktrace();
    call_free(c);
    return false;
  }
  if (pointer) {
    if (! tag_to_ffi_pointer(arg, type, c->values + i)) {
      err_puts("cfn_apply: tag_to_ffi_pointer 4");
      err_stacktrace();
      call_free(c);
      return false;
    }
    c->arg_ptrs[i] = c->values + i;
  }
  else if (! tag_to_ffi_pointer(arg, type, c->arg_ptrs + i)) {
    err_write_1("cfn_apply: ");
    write_call(cfn, args);
    err_puts(": tag_to_ffi_pointer 5");
    call_free(c);
    return false;
  }
  return true;
}

bool set_up_args (const Cfn *cfn, const Plan *plan, List *args, CfnRun *c,
                  void **expected_ret)
{
  if (cfn->arity <= CFN_SMALL_ARITY) {
    c->values = c->small_values;
    c->arg_ptrs = c->small_arg_ptrs;
  }
  else {
    c->values = static_cast<void **>(alloc((cfn->arity + 1) *
                                           sizeof(void *)));
    if (! c->values) {
      call_free(c);
      return false;
    }
    c->arg_ptrs = static_cast<void **>(alloc((cfn->arity + 1) *
                                             sizeof(void *)));
    if (! c->arg_ptrs) {
      call_free(c);
      return false;
    }
  }
  const ArgPlan *arg_plans = plan ?
    arg_plans_of(cfn->cif.arg_types, cfn->arity) : nullptr;
  List *arg = args;
  const List *t = cfn->arg_types;
  for (Uw i = 0; i < cfn->arity; i++) {
    const Sym *type;
    FfiPlan arg_plan = {FfiPass::GENERAL, TAG_VOID};
    if (arg_plans) {
      type = arg_plans[i].type;
      arg_plan = arg_plans[i].plan;
    }
    else if (t) {
      type = t->tag.data.psym;
      t = list_next(t);
    }
    else
      break;
    if (type == &g_sym_Result) {
      if (! set_up_result_arg(cfn, plan, c, i))
        return false;
      *expected_ret = c->values[i];
      continue;
    }
    if (! set_up_arg(cfn, args, c, i, &arg->tag, type, arg_plan))
      return false;
    arg = list_next(arg);
  }
  return true;
}

void call_native (Cfn *cfn, const Plan *plan, CfnRun *c, void *rvalue)
{
  if (plan ? plan->words : word_interface(&cfn->cif))
    call_words(&cfn->cif, cfn->ptr, c->arg_ptrs, rvalue);
  else
    ffi_call(&cfn->cif, cfn->ptr, rvalue, c->arg_ptrs);
}

// The call itself, under a protect record that releases the call's
// cells and its trace entry when a long jump passes it.
void protected_call (Cfn *cfn, const Plan *plan, CfnRun *c, void *rvalue)
{
  UnwindProtect up;
  env_unwind_protect_push(c->env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(c->env, &up);
    env_trace_pop(c->env, &c->trace);
    call_free(c);
    env_unwind_continue(c->env, &up);
  }
  call_native(cfn, plan, c, rvalue);
  env_unwind_protect_pop(c->env, &up);
}

// cfn_apply into the record c; `guarded` when the caller's protect
// record releases c (cfn_run_release) should a long jump pass.
Tag * apply (Cfn *cfn, List *args, Tag *dest, CfnRun *c, bool guarded)
{
  Env *env = env_global();
  Uw expected = language_arity(cfn);
  if (! has_length(args, expected)) {
    Sw count = list_length(args);
    err_write_1("cfn_apply: ");
    err_inspect_str(cfn->c_name);
    err_write_1(": invalid number of arguments, expected ");
    err_inspect_u8(static_cast<U8>(expected));
    err_write_1(", have ");
    char n[24];
    snprintf(n, sizeof(n), "%lld", static_cast<long long>(count));
    err_write_1(n);
    err_puts("");
    return nullptr;
  }
  if (! cfn->ready ? ! cfn_prep_cif(cfn) :
      ! prepared(cfn) && ! prepare_linked(cfn))
    return nullptr;
  const Plan *plan = cfn->arity ? plan_of(cfn->cif.arg_types, cfn->arity) :
    nullptr;
  memset(c, 0, offsetof(CfnRun, trace));
  c->env = env;
  void *ret_ptr = nullptr;
  void *rvalue;
  if (! set_up_result(cfn, plan, c, &ret_ptr, &rvalue))
    return nullptr;
  void *expected_ret = nullptr;
  if (cfn->arity && ! set_up_args(cfn, plan, args, c, &expected_ret))
    return nullptr;
  if (! cfn->ptr) {
    // No address means no call happened: a failure, not a void result.
    err_puts("cfn_apply: NULL function pointer");
    call_free(c);
    return nullptr;
  }
  Tag name;
  memset(&name, 0, sizeof(Tag));
  name.type = TAG_PSYM;
  name.data.psym = cfn->c_name;
  env_trace_push(env, &c->trace, &name, args);
  if (guarded) {
    c->live = true;
    call_native(cfn, plan, c, rvalue);
    c->live = false;
  }
  else
    protected_call(cfn, plan, c, rvalue);
  if (cfn->arg_result) {
    if (ret_ptr != expected_ret) {
      cfn_report_result(cfn, args, ret_ptr, expected_ret);
      env_trace_pop(env, &c->trace);
      call_free(c);
      return nullptr;
    }
    tag_clean(&c->result);
    *dest = c->result_arg;
    memset(&c->result_arg, 0, sizeof(Tag));
  }
  else {
    *dest = c->result;
    memset(&c->result, 0, sizeof(Tag));
  }
  env_trace_pop(env, &c->trace);
  call_free(c);
  return dest;
}

} // namespace

Tag * cfn_apply (Cfn *cfn, List *args, Tag *dest)
{
  CfnRun c;
  return apply(cfn, args, dest, &c, false);
}

Tag * cfn_apply_guarded (Cfn *cfn, List *args, Tag *dest, CfnRun *run)
{
  return apply(cfn, args, dest, run, true);
}

void cfn_run_release (CfnRun *run)
{
  if (! run->live)
    return;
  run->live = false;
  call_free(run);
}
