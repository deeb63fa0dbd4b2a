/* tyx: native functions reached by symbol name. */
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <ffi.h>
#include "libtyx/base/alloc.h"
#include "libtyx/eval/cfn.h"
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
#include "libtyx/env/unwind_protect.h"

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

// The temporaries of one call; every field is set before the call so
// that the clean-up after a long jump reads nothing written later.
// The argument arrays of the common short calls live in the record
// itself.
constexpr Uw SMALL_ARITY = 8;

struct Call_ {
  Env *env;
  void **values;
  void **arg_ptrs;
  Tag result;
  Tag result_arg;
  // Not cleared by the set-up: each is written before it is read.
  TraceEntry trace;
  void *small_values[SMALL_ARITY + 1];
  void *small_arg_ptrs[SMALL_ARITY + 1];
};

void call_free (Call_ *c)
{
  if (c->values != c->small_values)
    free(c->values);
  if (c->arg_ptrs != c->small_arg_ptrs)
    free(c->arg_ptrs);
  tag_clean(&c->result);
  tag_clean(&c->result_arg);
}

// Fast path: when every argument and the result travel as pointers, a
// plain call through a pointer to a function of that many pointers does
// what ffi_call does; any other interface goes through libffi.
constexpr unsigned POINTER_ARGS_MAX = 4;

bool pointer_interface (const ffi_cif *cif)
{
  if (cif->rtype != &ffi_type_pointer || cif->nargs > POINTER_ARGS_MAX)
    return false;
  for (unsigned i = 0; i < cif->nargs; i++)
    if (cif->arg_types[i] != &ffi_type_pointer)
      return false;
  return true;
}

// The callee was declared with pointer arguments and a pointer result
// of other names: the same calling convention, which clang's function
// sanitizer cannot know.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
void call_pointers (void (*f) (void), unsigned n, void **arg_ptrs,
                    void *rvalue)
{
  using P = void *;
  P a[POINTER_ARGS_MAX] = {};
  for (unsigned i = 0; i < n; i++)
    a[i] = *static_cast<P *>(arg_ptrs[i]);
  P r;
  switch (n) {
  case 0: r = reinterpret_cast<P (*) ()>(f)(); break;
  case 1: r = reinterpret_cast<P (*) (P)>(f)(a[0]); break;
  case 2: r = reinterpret_cast<P (*) (P, P)>(f)(a[0], a[1]); break;
  case 3: r = reinterpret_cast<P (*) (P, P, P)>(f)(a[0], a[1], a[2]); break;
  default:
    r = reinterpret_cast<P (*) (P, P, P, P)>(f)(a[0], a[1], a[2], a[3]);
    break;
  }
  *static_cast<P *>(rvalue) = r;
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

Cfn * cfn_prep_cif (Cfn *cfn)
{
  if (securelevel(0) > 0)
    refuse("cfn_prep_cif: cannot eval Cfn with securelevel > 0");
  if (cfn->ready)
    return cfn;
  ffi_type *result_ffi;
  if (! sym_to_ffi_type(cfn->result_type, nullptr, &result_ffi))
    return nullptr;
  ffi_type **types = nullptr;
  bool arg_result = false;
  if (cfn->arity) {
    types = static_cast<ffi_type **>
      (alloc((cfn->arity + 1) * sizeof(ffi_type *)));
    if (! types)
      return nullptr;
    Uw i = 0;
    for (const List *l = cfn->arg_types; l && i < cfn->arity;
         l = list_next(l), i++) {
      if (l->tag.type != TAG_PSYM) {
        err_write_1("cfn_prep_cif: invalid type: ");
        err_puts(tag_type_to_string(l->tag.type));
        free(types);
        return nullptr;
      }
      if (! sym_to_ffi_type(l->tag.data.psym, result_ffi, types + i)) {
        free(types);
        return nullptr;
      }
      if (l->tag.data.psym == &g_sym_Result) {
        arg_result = true;
        types[i] = &ffi_type_pointer;
        result_ffi = &ffi_type_pointer;
      }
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
  // A copy may carry the array of its source's interface.
  free(cfn->cif.arg_types);
  cfn->cif = cif;
  cfn->arg_result = arg_result;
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
  // cfn_prep_cif marks the interface ready; the function is ready only
  // once its address is known too.
  if (! cfn_prep_cif(cfn))
    return false;
  if (! cfn_link(cfn)) {
    cfn->ready = false;
    return false;
  }
  cfn->ready = true;
  return true;
}

Tag * cfn_apply (Cfn *cfn, List *args, Tag *dest)
{
  Env *env = env_global();
  Sw count = list_length(args);
  Uw expected = language_arity(cfn);
  if (count < 0 || static_cast<Uw>(count) != expected) {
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
  if (! cfn->ready && ! cfn_prep_cif(cfn))
    return nullptr;
  Call_ c;
  memset(&c, 0, offsetof(Call_, trace));
  c.env = env;
  if (! tag_init_sym_type(&c.result, cfn->result_type))
    return nullptr;
  // Where libffi writes the return value: the result's own location,
  // or a scratch pointer that receives the returned address.
  void *ret_ptr = nullptr;
  void *rvalue;
  bool direct = cfn->cif.rtype != &ffi_type_pointer ||
    ((cfn->result_type == &g_sym_Ptr ||
      sym_is_pointer_type(cfn->result_type, nullptr)) && ! cfn->arg_result);
  if (direct && c.result.type == TAG_POINTER)
    // The returned address becomes the one the Pointer holds.
    rvalue = &c.result.data.pointer.ptr;
  else if (direct) {
    // libffi widens a small integer result to a whole register; the
    // cell's payload has room for it.
    if (! tag_to_ffi_pointer(&c.result, cfn->result_type, &rvalue)) {
      err_puts("cfn_apply: tag_to_ffi_pointer 2");
      call_free(&c);
      return nullptr;
    }
  }
  else {
    if (! tag_to_ffi_pointer(&c.result, cfn->result_type, &ret_ptr)) {
      err_puts("cfn_apply: tag_to_ffi_pointer 1");
      call_free(&c);
      return nullptr;
    }
    rvalue = &ret_ptr;
  }
  void *expected_ret = nullptr;
  if (cfn->arity) {
    if (cfn->arity <= SMALL_ARITY) {
      c.values = c.small_values;
      c.arg_ptrs = c.small_arg_ptrs;
    }
    else {
      c.values = static_cast<void **>(alloc((cfn->arity + 1) *
                                            sizeof(void *)));
      if (! c.values) {
        call_free(&c);
        return nullptr;
      }
      c.arg_ptrs = static_cast<void **>(alloc((cfn->arity + 1) *
                                              sizeof(void *)));
      if (! c.arg_ptrs) {
        call_free(&c);
        return nullptr;
      }
    }
    List *arg = args;
    Uw i = 0;
    for (const List *t = cfn->arg_types; t && i < cfn->arity;
         t = list_next(t), i++) {
      const Sym *type = t->tag.data.psym;
      if (type == &g_sym_Result) {
        if (! tag_init_sym_type(&c.result_arg, cfn->result_type) ||
            ! tag_to_ffi_pointer(&c.result_arg, cfn->result_type,
                                 c.values + i)) {
          err_puts("cfn_apply: tag_to_ffi_pointer 3");
          call_free(&c);
          return nullptr;
        }
        c.arg_ptrs[i] = c.values + i;
        expected_ret = c.values[i];
        continue;
      }
      if (lacks_record(&arg->tag, type)) {
        // The cell would not print: its type names it.
        err_write_1("cfn_apply: ");
        err_inspect_str(cfn->c_name);
        err_write_1(": NULL ");
        err_puts(type->ptr);
        err_stacktrace();
        call_free(&c);
        return nullptr;
      }
      if (cfn->cif.arg_types[i] == &ffi_type_pointer) {
        if (! tag_to_ffi_pointer(&arg->tag, type, c.values + i)) {
          err_puts("cfn_apply: tag_to_ffi_pointer 4");
          err_stacktrace();
          call_free(&c);
          return nullptr;
        }
        c.arg_ptrs[i] = c.values + i;
      }
      else if (! tag_to_ffi_pointer(&arg->tag, type, c.arg_ptrs + i)) {
        err_write_1("cfn_apply: ");
        write_call(cfn, args);
        err_puts(": tag_to_ffi_pointer 5");
        call_free(&c);
        return nullptr;
      }
      arg = list_next(arg);
    }
  }
  if (! cfn->ptr) {
    // No address means no call happened: a failure, not a void result.
    err_puts("cfn_apply: NULL function pointer");
    call_free(&c);
    return nullptr;
  }
  Tag name;
  memset(&name, 0, sizeof(Tag));
  name.type = TAG_PSYM;
  name.data.psym = cfn->c_name;
  env_trace_push(env, &c.trace, &name, args);
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    env_trace_pop(env, &c.trace);
    call_free(&c);
    longjmp(*up.jump, 1);
  }
  if (pointer_interface(&cfn->cif))
    call_pointers(cfn->ptr, cfn->cif.nargs, c.arg_ptrs, rvalue);
  else
    ffi_call(&cfn->cif, cfn->ptr, rvalue, c.arg_ptrs);
  env_unwind_protect_pop(env, &up);
  if (cfn->arg_result) {
    if (ret_ptr != expected_ret) {
      cfn_report_result(cfn, args, ret_ptr, expected_ret);
      env_trace_pop(env, &c.trace);
      call_free(&c);
      return nullptr;
    }
    tag_clean(&c.result);
    *dest = c.result_arg;
    memset(&c.result_arg, 0, sizeof(Tag));
  }
  else {
    *dest = c.result;
    memset(&c.result, 0, sizeof(Tag));
  }
  env_trace_pop(env, &c.trace);
  call_free(&c);
  return dest;
}
