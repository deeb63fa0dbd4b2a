/* tyx: code in the marshall format: calls, callables, native and
 * language functions, do-blocks, captured frames, and the opaque
 * pointers whose targets the `marshall` and `marshall_read` functions
 * of the target type's module write and read. */
#include <cstdlib>
#include "libtyx/marshall/marshall_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/pointer.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/code/cfn.h"
#include "libtyx/code/do_block.h"
#include "libtyx/code/fn.h"
#include "libtyx/compound/list.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_ident.h"
#include "libtyx/env/frame.h"
#include "libtyx/eval/cfn.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/init/list_init.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/sym.h"
#include "libtyx/text/str.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

using namespace marshall_format;

// The argument count goes before the arguments and the callable after them, and marshall_read_call
// takes the fields back in exactly this order. The data does not say which field comes next, so a
// change of order or type here has to be made in the reader too; the same holds for the other
// writer and reader pairs below.
Marshall * marshall_call (Marshall *m, bool heap, const Call *call)
{
  if (! marshall_ident(m, heap, &call->ident))
    return nullptr;
  // The list stores no length, so it is walked once to count and a second time to write.
  Uw count = 0;
  for (const List *a = call->arguments; a; a = list_next(a))
    count++;
  if (! marshall_uw(m, heap, count))
    return nullptr;
  for (const List *a = call->arguments; a; a = list_next(a))
    if (! marshall_tag(m, heap, &a->tag))
      return nullptr;
  return marshall_pcallable(m, heap, &call->callable) ? m : nullptr;
}

// The call is built in a local and copied to dest at the end: a failed read leaves dest as it was
// and releases the partial call through call_clean.
MarshallRead * marshall_read_call (MarshallRead *mr, bool heap, Call *dest)
{
  Call tmp;
  call_init(&tmp);
  Uw count;
  // The count is held against the bytes left before a node is made, so a huge count in a short
  // section is refused at once and not after many allocations. The loop tests ok before count,
  // which is unset when its read failed.
  bool ok = marshall_read_ident(mr, heap, &tmp.ident) &&
    marshall_read_uw(mr, heap, &count) &&
    backed(mr, heap, count, tag_size_min, "marshall_read_call");
  List **tail = &tmp.arguments;
  for (Uw i = 0; ok && i < count; i++) {
    List *node = list_new(nullptr);
    if (! node)
      ok = false;
    else {
      *tail = node;
      // The node is linked before its value is read, so call_clean finds it when that read fails.
      // Moving tail to the new node's next link keeps the order: the first argument lands in
      // tmp.arguments, the second in the first node's next.
      tail = &node->next.data.plist;
      ok = marshall_read_tag(mr, heap, &node->tag);
    }
  }
  if (! ok || ! marshall_read_pcallable(mr, heap, &tmp.callable)) {
    call_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return mr;
}

Marshall * marshall_callable (Marshall *m, bool heap, const Callable *c)
{
  // A callable with no holder left is refused before a byte of it is written.
  if (c->ref_count <= 0)
    return fail("marshall_callable", "invalid argument");
  // The type byte goes first because the reader chooses between the native and the language layout
  // by it.
  if (! marshall_u8(m, heap, static_cast<U8>(c->type)))
    return fail("marshall_callable", "marshall_u8");
  switch (c->type) {
  case CALLABLE_CFN:
    return marshall_cfn(m, heap, &c->data.cfn);
  case CALLABLE_FN:
    return marshall_fn(m, heap, &c->data.fn);
  case CALLABLE_VOID:
    return fail("marshall_callable", "CALLABLE_VOID");
  default:
    err_write_1("marshall_callable: unknown callable type: ");
    err_inspect_u32_decimal(c->type);
    err_write_1("\n");
    return nullptr;
  }
}

// Reading a function binds native code or runs language code later (a
// struct type's clean function runs when a value is released): only a
// reader over data trusted as code reads one.
MarshallRead * marshall_read_callable (MarshallRead *mr, bool heap,
                                       Callable *dest)
{
  if (! mr->code)
    return fail("marshall_read_callable",
                "functions are read only from a dump");
  // The cfn and fn readers fill their destination only on success, so the failing returns below
  // have nothing to release.
  Callable tmp = {};
  U8 type;
  if (! marshall_read_u8(mr, heap, &type))
    return fail("marshall_read_callable", "marshall_read_u8");
  tmp.type = type;
  switch (type) {
  case CALLABLE_VOID:
    return fail("marshall_read", "CALLABLE_VOID");
  case CALLABLE_CFN:
    if (! marshall_read_cfn(mr, heap, &tmp.data.cfn))
      return fail("marshall_read_callable", "marshall_read_cfn");
    break;
  case CALLABLE_FN:
    if (! marshall_read_fn(mr, heap, &tmp.data.fn))
      return fail("marshall_read_callable", "marshall_read_fn");
    break;
  default:
    return fail("marshall_read_callable", "unknown callable type");
  }
  // The one reference belongs to the holder being read. With a count of zero, marshall_callable
  // would refuse to write this value again.
  tmp.ref_count = 1;
  *dest = tmp;
  return mr;
}

Marshall * marshall_cfn (Marshall *m, bool heap, const Cfn *cfn)
{
  // The arity is the only count written for the argument types, so it must match the list. With
  // arity 2 and three types, the reader would stop after two and take the third symbol for the
  // start of the next value.
  Sw length = list_length(cfn->arg_types);
  if (length != cfn->arity)
    return fail("marshall_cfn", "invalid arity");
  if (! marshall_ident(m, heap, &cfn->name) ||
      ! marshall_bool(m, heap, cfn->macro) ||
      ! marshall_bool(m, heap, cfn->special_operator) ||
      ! marshall_psym(m, heap, &cfn->result_type) ||
      ! marshall_psym(m, heap, &cfn->c_name) ||
      ! marshall_u8(m, heap, cfn->arity))
    return nullptr;
  for (const List *a = cfn->arg_types; a; a = list_next(a)) {
    if (a->tag.type != TAG_PSYM)
      return fail("marshall_cfn", "invalid arg type");
    if (! marshall_psym(m, heap, &a->tag.data.psym))
      return nullptr;
  }
  return m;
}

// Neither arg_result nor ready is in the data: the first is worked out from the argument types,
// the second is set once the function is linked.
MarshallRead * marshall_read_cfn (MarshallRead *mr, bool heap, Cfn *dest)
{
  Cfn tmp = {};
  if (! marshall_read_ident(mr, heap, &tmp.name) ||
      ! marshall_read_bool(mr, heap, &tmp.macro) ||
      ! marshall_read_bool(mr, heap, &tmp.special_operator) ||
      ! marshall_read_psym(mr, heap, &tmp.result_type) ||
      ! marshall_read_psym(mr, heap, &tmp.c_name) ||
      ! marshall_read_u8(mr, heap, &tmp.arity))
    return fail("marshall_read_cfn", "read_error");
  // Either symbol can be read as null. The refusal comes before the first argument type node is
  // made, so no cfn_clean is needed yet.
  if (! tmp.c_name || ! tmp.result_type)
    return fail("marshall_read_cfn", "read_error");
  List **tail = &tmp.arg_types;
  for (U8 i = 0; i < tmp.arity; i++) {
    const Sym *type;
    if (! marshall_read_psym(mr, heap, &type) || ! type) {
      cfn_clean(&tmp);
      return fail("marshall_read_cfn", "marshall_read_psym");
    }
    // Types are compared by symbol address. One argument of this type is enough to set the flag
    // for the whole function.
    if (type == &g_sym_Result)
      tmp.arg_result = true;
    if (! (*tail = list_new_psym(type, nullptr))) {
      cfn_clean(&tmp);
      return fail("marshall_read_cfn", "list_new_psym");
    }
    tail = &(*tail)->next.data.plist;
  }
  // Linked now, its call interface made at its first call (most of a
  // dump's natives are never called by a program).
  if (! cfn_link(&tmp)) {
    cfn_clean(&tmp);
    return nullptr;
  }
  tmp.ready = true;
  *dest = tmp;
  return mr;
}

// A clause's arity is not written, since the reader takes it from the length of the pattern. The
// captured frame comes last, after the counted pairs of pattern and body.
Marshall * marshall_fn (Marshall *m, bool heap, const Fn *fn)
{
  Uw count = 0;
  for (const FnClause *c = fn->clauses; c; c = c->next)
    count++;
  if (! marshall_1(m, heap, "_TYXFN_") ||
      ! marshall_bool(m, heap, fn->macro) ||
      ! marshall_bool(m, heap, fn->special_operator) ||
      ! marshall_ident(m, heap, &fn->name) ||
      ! marshall_psym(m, heap, &fn->module) ||
      ! marshall_uw(m, heap, count))
    return nullptr;
  for (const FnClause *c = fn->clauses; c; c = c->next)
    if (! marshall_plist(m, heap, &c->pattern) ||
        ! marshall_do_block(m, heap, &c->body))
      return nullptr;
  return marshall_pframe(m, heap, &fn->frame) ? m : nullptr;
}

// Up to the clause count tmp holds nothing to release, so the early returns skip fn_clean. From
// the first clause on, each failure goes through it.
MarshallRead * marshall_read_fn (MarshallRead *mr, bool heap, Fn *dest)
{
  if (! read_marker(mr, heap, "_TYXFN_"))
    return fail("marshall_read_fn", "marshall_read_1 magic");
  Fn tmp = {};
  Uw count;
  if (! marshall_read_bool(mr, heap, &tmp.macro))
    return fail("marshall_read_fn", "marshall_read_bool macro");
  if (! marshall_read_bool(mr, heap, &tmp.special_operator))
    return fail("marshall_read_fn", "marshall_read_bool special_operator");
  if (! marshall_read_ident(mr, heap, &tmp.name))
    return fail("marshall_read_fn", "marshall_read_ident name");
  if (! marshall_read_psym(mr, heap, &tmp.module))
    return fail("marshall_read_fn", "marshall_read_psym module");
  if (! marshall_read_uw(mr, heap, &count))
    return fail("marshall_read_fn", "marshall_read_uw clause_count");
  if (! backed(mr, heap, count, tag_size_min, "marshall_read_fn"))
    return nullptr;
  FnClause **tail = &tmp.clauses;
  for (Uw i = 0; i < count; i++) {
    FnClause *c = static_cast<FnClause *>(alloc(sizeof(FnClause)));
    if (! c) {
      fn_clean(&tmp);
      return nullptr;
    }
    *tail = c;
    // The clause is in the chain before its pattern and body are read, so fn_clean reaches a
    // half-read one. Nothing here sets c->next on the last clause: the loop depends on alloc
    // giving zeroed memory.
    tail = &c->next;
    Sw arity;
    // The arity is stored in a U8: a pattern of 255 elements is accepted, one of 256 is refused
    // rather than cut down to 0. A negative result from list_length is refused too.
    if (! marshall_read_plist(mr, heap, &c->pattern) ||
        ! marshall_read_do_block(mr, heap, &c->body) ||
        (arity = list_length(c->pattern)) < 0 || arity > U8_MAX) {
      fn_clean(&tmp);
      return nullptr;
    }
    c->arity = static_cast<U8>(arity);
  }
  if (! marshall_read_pframe(mr, heap, &tmp.frame)) {
    err_puts("marshall_read_fn: marshall_read_pframe frame");
    fn_clean(&tmp);
    return nullptr;
  }
  // A function owns one captured frame, never a chain.
  if (tmp.frame && tmp.frame->next) {
    // The outer frames are released and the link is cut before fn_clean runs, so that it is left
    // with the single frame a function owns.
    frame_delete_all(tmp.frame->next);
    tmp.frame->next = nullptr;
    fn_clean(&tmp);
    return fail("marshall_read_fn", "captured frame has an outer frame");
  }
  *dest = tmp;
  return mr;
}

Marshall * marshall_do_block (Marshall *m, bool heap, const Block *block)
{
  if (! marshall_uw(m, heap, block->count) ||
      ! marshall_bool(m, heap, block->short_form))
    return nullptr;
  for (Uw i = 0; i < block->count; i++)
    if (! marshall_tag(m, heap, block->tag + i))
      return nullptr;
  return m;
}

MarshallRead * marshall_read_do_block (MarshallRead *mr, bool heap,
                                       Block *dest)
{
  Uw count;
  Bool short_form;
  if (! marshall_read_uw(mr, heap, &count) ||
      ! marshall_read_bool(mr, heap, &short_form) ||
      ! backed(mr, heap, count, tag_size_min, "marshall_read_do_block"))
    return nullptr;
  Block tmp;
  // The block is made with its full count of tags before the first is read, so do_block_clean can
  // release it wherever the read stops. As the count sets the size of that allocation, it is
  // checked above first.
  if (! do_block_init(&tmp, count))
    return nullptr;
  tmp.short_form = short_form;
  for (Uw i = 0; i < count; i++)
    if (! marshall_read_tag(mr, heap, tmp.tag + i)) {
      do_block_clean(&tmp);
      return nullptr;
    }
  *dest = tmp;
  return mr;
}

Marshall * marshall_frame (Marshall *m, bool heap, const Frame *frame)
{
  Uw count = 0;
  for (const Binding *b = frame->bindings; b; b = b->next)
    count++;
  if (! marshall_1(m, heap, "_TYXFRAME_") || ! marshall_uw(m, heap, count))
    return nullptr;
  for (const Binding *b = frame->bindings; b; b = b->next)
    if (! marshall_psym(m, heap, &b->name) ||
        ! marshall_tag(m, heap, &b->value))
      return nullptr;
  // The outer frame is written as a shared object, so two frames with the same outer frame refer
  // to one body.
  return marshall_pframe(m, heap, &frame->next) ? m : nullptr;
}

MarshallRead * marshall_read_frame (MarshallRead *mr, bool heap,
                                    Frame *dest)
{
  if (! read_marker(mr, heap, "_TYXFRAME_"))
    return fail("marshall_read_frame", "marshall_read_1 magic");
  Uw count;
  if (! marshall_read_uw(mr, heap, &count))
    return fail("marshall_read_frame", "marshall_read_uw binding_count");
  if (! backed(mr, heap, count, 2 * tag_size_min, "marshall_read_frame"))
    return nullptr;
  Frame tmp = {};
  Binding **tail = &tmp.bindings;
  // This doubles as the loop's stop signal and the name of the failed step, which lets every
  // failure after the count share one cleanup below.
  const char *failed = nullptr;
  for (Uw i = 0; ! failed && i < count; i++) {
    Binding *b = static_cast<Binding *>(alloc(sizeof(Binding)));
    if (! b) {
      failed = "alloc";
      break;
    }
    *tail = b;
    tail = &b->next;
    if (! marshall_read_psym(mr, heap, &b->name))
      failed = "marshall_read_psym name";
    else if (! marshall_read_tag(mr, heap, &b->value))
      failed = "marshall_read_tag value";
  }
  if (! failed && ! marshall_read_pframe(mr, heap, &tmp.next))
    failed = "marshall_read_pframe next";
  if (failed) {
    frame_clean(&tmp);
    return fail("marshall_read_frame", failed);
  }
  *dest = tmp;
  return mr;
}

namespace {

// A call of T.<name> with the given arguments, evaluated in the
// current environment; the result is left in `result`.
bool protocol_call (const Sym *module, const Sym *name, List *args,
                    Tag *result, const char *who)
{
  // This function takes over args whatever the outcome: a failed lookup deletes the list here, and
  // otherwise call_clean releases it as part of the call. A caller that freed it after a false
  // result would free it twice.
  Env *env = env_global();
  Ident ident = {module, name};
  Tag callable = {};
  // The lookup settles that the name exists and holds a callable; the call itself is made by
  // ident. The value found is held until the call is over.
  if (! env || ! env_ident_get(env, &ident, &callable) ||
      callable.type != TAG_PCALLABLE) {
    tag_clean(&callable);
    list_delete_all(args);
    err_write_1(who);
    err_write_1(": Callable not found: ");
    err_inspect_ident(&ident);
    err_write_1("\n");
    return false;
  }
  Call call;
  call_init(&call);
  call.ident = ident;
  call.arguments = args;
  bool ok = env_eval_call(env, &call, result);
  if (! ok) {
    err_write_1(who);
    err_write_1(": ");
    // The tag borrows the call for printing and is not cleaned, because call_clean below releases
    // the same call.
    Tag printed;
    printed.type = TAG_PCALL;
    printed.data.pcall = &call;
    err_inspect(&printed);
    err_write_1("\n");
  }
  call_clean(&call);
  tag_clean(&callable);
  return ok;
}

} // namespace

Marshall * marshall_pointer (Marshall *m, bool heap, const Pointer *p)
{
  if (! marshall_1(m, heap, "_TYXPOINTER_"))
    return fail("marshall_pointer ", "marshall_1 magic");
  bool present = false;
  if (! marshall_psym(m, heap, &p->target_type) ||
      ! marshall_heap_pointer(m, heap, p->ptr, &present))
    return nullptr;
  // For a null target, or one whose body is in the heap already, the reference is the whole
  // encoding. Otherwise the body must follow, written by the target type's own function.
  if (! p->ptr || present)
    return m;
  // The nodes are made from the inside out. If an inner list_new fails, the outer one receives
  // null and the list comes out short, which is why second and third are tested as well as args.
  List *args = list_new(list_new(list_new(nullptr)));
  if (! args) {
    list_delete_all(args);
    return nullptr;
  }
  List *second = list_next(args);
  List *third = list_next(second);
  if (! second || ! third) {
    list_delete_all(args);
    return nullptr;
  }
  args->tag.type = TAG_POINTER;
  pointer_init(&args->tag.data.pointer, sym_1("Marshall*"), &g_sym_Marshall,
               m);
  // The body belongs in the heap section, whichever section the pointer itself is written to.
  tag_init_bool(&second->tag, true);
  third->tag.type = TAG_POINTER;
  third->tag.data.pointer = *p;
  Tag result = {};
  // The arguments are not released here on failure, since protocol_call has already done it.
  if (! protocol_call(p->target_type, &g_sym_marshall, args, &result,
                      "marshall_pointer"))
    return nullptr;
  tag_clean(&result);
  return m;
}

MarshallRead * marshall_read_pointer (MarshallRead *mr, bool heap,
                                      Pointer *dest)
{
  if (! read_marker(mr, heap, "_TYXPOINTER_")) {
    fail("marshall_read_pointer", "marshall_read_1 magic");
    err_inspect_buf(section(mr, heap));
    return nullptr;
  }
  const Sym *target;
  if (! marshall_read_psym(mr, heap, &target) || ! target)
    return fail("marshall_read_pointer", "marshall_read_psym");
  U64 offset;
  void *address;
  if (! marshall_read_reference(mr, heap, shared_pointer, &offset, &address))
    return fail("marshall_read_pointer", "marshall_read_heap_pointer");
  // A nonzero offset without an address is a target met for the first time, whose body has to be
  // read. A zero offset is a null pointer, and a known address is used again without a call.
  if (offset && ! address) {
    List *args = list_new(list_new(nullptr));
    List *second = list_next(args);
    if (! args || ! second) {
      list_delete_all(args);
      return nullptr;
    }
    args->tag.type = TAG_POINTER;
    pointer_init(&args->tag.data.pointer, sym_1("MarshallRead*"),
                 &g_sym_MarshallRead, mr);
    tag_init_bool(&second->tag, heap);
    Tag result = {};
    if (! protocol_call(target, &g_sym_marshall_read, args, &result,
                        "marshall_read_pointer"))
      return nullptr;
    // The result comes from a function looked up by name, so its kind and target type are checked
    // before its address is used. A pointer to some other type is refused.
    if (result.type != TAG_POINTER ||
        result.data.pointer.target_type != target) {
      tag_clean(&result);
      Ident ident = {target, &g_sym_marshall_read};
      err_write_1("marshall_read_pointer: ");
      err_inspect_ident(&ident);
      err_write_1("\n");
      return nullptr;
    }
    // The address is used after the result tag is cleaned, so this relies on a pointer tag not
    // owning its target.
    address = result.data.pointer.ptr;
    tag_clean(&result);
    // Recording the address under its offset gives later pointers with that offset the same object
    // instead of a second one.
    if (! marshall_read_known(mr, shared_pointer, offset, address))
      return nullptr;
  }
  Str name;
  // The pointer type's name is the target's name and a star. For a target of 3 characters, 5 bytes
  // are allocated: 3 copied, the star at index 3 and one spare at the end, and the Str covers the
  // first 4.
  char *text = static_cast<char *>(alloc(Uw(target->size) + 2));
  if (! text)
    return nullptr;
  memcpy(text, target->ptr, target->size);
  text[target->size] = '*';
  str_init(&name, nullptr, Uw(target->size) + 1, text);
  const Sym *pointer_type = str_to_sym(&name);
  free(text);
  if (! pointer_type ||
      ! pointer_init(dest, pointer_type, target, address))
    return fail("marshall_read_pointer", "pointer_init");
  return mr;
}
