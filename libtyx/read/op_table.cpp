// Operator definitions and the per-environment operator table, a hash
// table of %TYX.Op{} structs keyed by (symbol, arity).
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/arith/compare.h"
#include "libtyx/compound/ht.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/read/op_table.h"
#include "libtyx/read/op_table_internal.h"
#include "libtyx/read/read_hooks.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

// An Op is the data of a %TYX.Op{} struct, laid out from the member
// list in init.tyx: the record must keep that order and those types.
static_assert(offsetof(Op, arity) == 8 && offsetof(Op, special) == 9 &&
              offsetof(Op, precedence) == 10 &&
              offsetof(Op, associativity) == 11 &&
              offsetof(Op, callable) == 16 && sizeof(Op) == 24,
              "Op matches the TYX.Op struct type");

std::atomic<U64> g_ops_stamp{1};

namespace {

constexpr Uw OPS_BUCKETS = 256;

// Moves the stamp; answers its new value.
U64 touch ()
{
  return g_ops_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

struct FirstBytes {
  const Ops *ops;
  U64 stamp;
  bool byte[256];
};

// Initial-exec: the library is linked, not loaded late, and the
// reader asks this after every operand.
__attribute__((tls_model("initial-exec")))
thread_local FirstBytes g_first_bytes = {};

// After an operator named sym was added to ops, the change that moved the stamp to
// `stamp`: a table of first bytes made of ops just before that change
// takes op's first byte and stays current, instead of being made again
// at the next question.
void first_bytes_note (const Ops *ops, U64 stamp, const Sym *sym)
{
  FirstBytes &f = g_first_bytes;
  if (f.ops != ops || f.stamp + 1 != stamp || ! sym || ! sym->size)
    return;
  f.byte[static_cast<U8>(sym->ptr[0])] = true;
  f.stamp = stamp;
}

// The operator record inside a %TYX.Op{} struct tag, or NULL when the
// tag is no such struct.
const Op * op_of (const Tag *tag)
{
  if (! tag || tag->type != TAG_PSTRUCT)
    return nullptr;
  const Struct *s = tag->data.pstruct;
  if (! s || ! s->pstruct_type || s->pstruct_type->module != &g_sym_TYX_Op ||
      ! s->data)
    return nullptr;
  return static_cast<const Op *>(s->data);
}

bool op_valid (const Op *op)
{
  return op->sym && (op->arity == 1 || op->arity == 2) &&
    (op->associativity == 1 || op->associativity == 2) && op->callable;
}

// Marking a void callable reports and leaves it unmarked; the addition
// goes on.
void mark_special (const Op *op)
{
  if (op->special)
    callable_set_special(op->callable, true);
}

// The hash of an operator's key; the table's hash function over a
// %TYX.Op{} tag answers the same. A few operators' short names need no
// digest (the reader asks of most names it meets): FNV-1a of the name,
// begun from the arity.
Uw key_hash (const Sym *sym, U8 arity)
{
  U64 h = 0xcbf29ce484222325u ^ arity;
  if (sym)
    for (Uw i = 0; i < sym->size; i++)
      h = (h ^ static_cast<U8>(sym->ptr[i])) * 0x100000001b3u;
  return static_cast<Uw>(h ^ (h >> 29));
}

S8 compare_key (const Op *op, const Sym *sym, U8 arity)
{
  S8 r = compare_sym(op->sym, sym);
  if (r)
    return r;
  return compare_u8(op->arity, arity);
}

// The table's entry for (sym, arity): the walk of ht_get over the
// sorted chain of the key's bucket, with the key given as its parts so
// that no %TYX.Op{} key is built.
const Tag * find_tag (Ops *ops, const Sym *sym, U8 arity)
{
  if (! read_ops_ready() || ! sym || ! arity || ! ops->size)
    return nullptr;
  const List *node = ops->buckets[key_hash(sym, arity) % ops->size];
  while (node) {
    const Op *op = op_of(&node->tag);
    if (! op) {
      err_puts("ops_compare_tag: argument a is not a %TYX.Op{}");
      abort();
    }
    S8 r = compare_key(op, sym, arity);
    if (r == 0)
      return &node->tag;
    if (r > 0)
      return nullptr;
    node = node->next.type == TAG_PLIST ? node->next.data.plist : nullptr;
  }
  return nullptr;
}

Ops * ops_prepare (Ops *ops, Uw size)
{
  touch();
  if (! ht_init(ops, &g_sym_TYX_Op, size))
    return nullptr;
  ops->compare = ops_compare_tag;
  ops->hash = ops_hash_tag;
  return ops;
}

} // namespace

Op * op_init (Op *op)
{
  *op = Op{};
  return op;
}

Op * op_new (void)
{
  return static_cast<Op *>(alloc(sizeof(Op)));
}

Op * op_init_copy (Op *op, const Op *src)
{
  Op tmp = *src;
  tmp.callable = nullptr;
  if (! pcallable_init_copy(&tmp.callable, &src->callable))
    return nullptr;
  *op = tmp;
  return op;
}

Op * op_new_copy (const Op *src)
{
  Op *op = op_new();
  if (! op)
    return nullptr;
  if (! op_init_copy(op, src)) {
    free(op);
    return nullptr;
  }
  return op;
}

void op_clean (Op *op)
{
  pcallable_clean(&op->callable);
}

void op_delete (Op *op)
{
  op_clean(op);
  free(op);
}

Op * op_set_callable (Op *op, Callable *callable)
{
  Callable *tmp = nullptr;
  if (! pcallable_init_copy(&tmp, &callable))
    return nullptr;
  pcallable_clean(&op->callable);
  op->callable = tmp;
  touch();
  if (tmp)
    callable_set_special(tmp, op->special);
  return op;
}

Op * op_set_special (Op *op, bool special)
{
  touch();
  op->special = special;
  if (op->callable)
    callable_set_special(op->callable, special);
  return op;
}

Ops * ops_init (Ops *ops)
{
  return ops_prepare(ops, OPS_BUCKETS);
}

Ops * ops_new (void)
{
  Ops *ops = static_cast<Ops *>(alloc(sizeof(Ops)));
  if (! ops)
    return nullptr;
  if (! ops_init(ops)) {
    free(ops);
    return nullptr;
  }
  return ops;
}

Ops * ops_init_copy (Ops *ops, const Ops *src)
{
  Ops tmp;
  if (! ops_prepare(&tmp, src->size))
    return nullptr;
  for (Uw i = 0; i < src->size; i++) {
    if (! src->buckets[i])
      continue;
    // A chain that cannot be copied fails the whole copy.
    if (! (tmp.buckets[i] = list_new_copy_all(src->buckets[i]))) {
      ops_clean(&tmp);
      return nullptr;
    }
  }
  tmp.count = src->count;
  *ops = tmp;
  return ops;
}

Ops * ops_new_copy (const Ops *src)
{
  Ops *ops = static_cast<Ops *>(alloc(sizeof(Ops)));
  if (! ops)
    return nullptr;
  if (! ops_init_copy(ops, src)) {
    free(ops);
    return nullptr;
  }
  return ops;
}

void ops_clean (Ops *ops)
{
  touch();
  ht_clean(ops);
}

void ops_delete (Ops *ops)
{
  ops_clean(ops);
  free(ops);
}

bool ops_add (Ops *ops, Op *op)
{
  if (! op_valid(op)) {
    err_puts("ops_add: invalid op");
    return false;
  }
  mark_special(op);
  U64 stamp = touch();
  Tag tag = {};
  tag.type = TAG_PSTRUCT;
  if (! pstruct_init_copy_data(&tag.data.pstruct, &g_sym_TYX_Op, op)) {
    err_puts("ops_add: tag_init_pstruct_copy_data");
    return false;
  }
  bool r = ht_add(ops, &tag);
  tag_clean(&tag);
  if (r)
    first_bytes_note(ops, stamp, op->sym);
  return r;
}

bool ops_add_tag (Ops *ops, Tag *tag)
{
  const Op *op = op_of(tag);
  if (! op || ! op_valid(op)) {
    err_puts("ops_add_tag: invalid op");
    return false;
  }
  mark_special(op);
  const Sym *sym = op->sym;
  U64 stamp = touch();
  if (! ht_add(ops, tag))
    return false;
  first_bytes_note(ops, stamp, sym);
  return true;
}

Tag * ops_get_tag (Ops *ops, const Sym *sym, U8 arity, Tag *dest)
{
  const Tag *found = find_tag(ops, sym, arity);
  return found ? tag_init_copy(dest, found) : nullptr;
}

S8 ops_compare_tag (const Tag *a, const Tag *b)
{
  if (a == b)
    return 0;
  if (! a)
    return -1;
  if (! b)
    return 1;
  const Op *oa = op_of(a);
  if (! oa) {
    err_puts("ops_compare_tag: argument a is not a %TYX.Op{}");
    abort();
  }
  const Op *ob = op_of(b);
  if (! ob) {
    err_puts("ops_compare_tag: argument b is not a %TYX.Op{}");
    abort();
  }
  return compare_key(oa, ob->sym, ob->arity);
}

Uw ops_hash_tag (const Tag *tag)
{
  const Op *op = op_of(tag);
  if (! op) {
    err_puts("ops_hash_tag: argument is not a %TYX.Op{}");
    abort();
  }
  return key_hash(op->sym, op->arity);
}

bool ops_name_may_start (Ops *ops, U8 byte)
{
  FirstBytes &f = g_first_bytes;
  U64 stamp = ops_stamp();
  if (f.ops != ops || f.stamp != stamp) {
    memset(f.byte, 0, sizeof(f.byte));
    for (Uw i = 0; i < ops->size; i++)
      for (const List *node = ops->buckets[i]; node;
           node = node->next.type == TAG_PLIST ? node->next.data.plist
             : nullptr) {
        const Op *op = op_of(&node->tag);
        if (op && op->sym && op->sym->size)
          f.byte[static_cast<U8>(op->sym->ptr[0])] = true;
      }
    f.ops = ops;
    f.stamp = stamp;
  }
  return f.byte[byte];
}

namespace {

// Answers of ops_find remembered per thread against the table and the
// stamp, which every change of any table moves: a hit is the entry
// (or the absence of one) that a fresh walk would find. The reader asks
// of most names it meets after an operand whether they are operators,
// each time hashing the symbol's text.
struct OpsMemo {
  const Ops *ops;
  U64 stamp;
  const Sym *sym;
  U8 arity;
  const Tag *found;
};

constexpr Uw OPS_MEMOS = 64;
thread_local OpsMemo g_ops_memo[OPS_MEMOS];

} // namespace

const Op * ops_find (Ops *ops, const Sym *sym, U8 arity)
{
  // Before the table's struct type is ready nothing is found, and the
  // walk says so at once.
  if (! read_ops_ready())
    return nullptr;
  U64 stamp = ops_stamp();
  uintptr_t h = reinterpret_cast<uintptr_t>(sym) >> 4;
  h ^= (h >> 6) ^ arity * 0x9e37u;
  OpsMemo &m = g_ops_memo[h & (OPS_MEMOS - 1)];
  const Tag *found;
  if (m.ops == ops && m.stamp == stamp && m.sym == sym &&
      m.arity == arity && ops)
    found = m.found;
  else {
    found = find_tag(ops, sym, arity);
    m = OpsMemo{ops, stamp, sym, arity, found};
  }
  return found ? op_of(found) : nullptr;
}
