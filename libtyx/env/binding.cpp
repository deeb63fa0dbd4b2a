// Bindings of a frame: a name with its value, newest first.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/arith/compare.h"
#include "libtyx/env/frame.h"
#include "libtyx/env/frame_internal.h"
#include "libtyx/value/tag.h"
#include "libtyx/base/tyx_assert.h"
#include "libtyx/value/value_internal.h"

// One bit for each slot that binding_name_bit can give. Nothing here clears a bit, so a set bit
// may belong to a binding that is long gone.
std::atomic<U64> g_binding_names[BINDING_NAME_BITS / 64];
// Raised after a bit is found clear and set. Two threads that race on one bit may both raise it,
// so it is no exact count of set bits.
std::atomic<U64> g_binding_names_moved;

namespace {

void name_mark (const Sym *name)
{
  Uw bit = binding_name_bit(name);
  // Bit 70, for example, is bit 6 of word 1.
  U64 mask = U64{1} << (bit & 63);
  std::atomic<U64> &word = g_binding_names[bit / 64];
  // The plain load comes first so that a name already marked costs no atomic write to a shared
  // word.
  if (! (word.load(std::memory_order_relaxed) & mask)) {
    word.fetch_or(mask, std::memory_order_relaxed);
    g_binding_names_moved.fetch_add(1, std::memory_order_relaxed);
  }
}

// Deleted bindings kept for reuse by the thread that deleted them: a
// function call binds its parameters and drops them again at once.
// Each is a block of alloc(), so that free() of one stays right.
constexpr Uw POOL_MAX = 256;

struct BindingPool {
  Binding *first = nullptr;
  Uw count = 0;
  // Runs at thread exit, through the thread_local g_pool, and frees what the thread kept.
  ~BindingPool ()
  {
    while (first) {
      Binding *next = first->next;
      free(first);
      first = next;
    }
  }
};

thread_local BindingPool g_pool;

} // namespace

// The old value is overwritten without being released, so the binding must not hold a live one. A
// null name is allowed and marks no bit.
Binding * binding_init (Binding *binding, const Sym *name, Binding *next)
{
  TYX_ASSERT(binding);
  if (name)
    name_mark(name);
  binding->name = name;
  tag_init_void(&binding->value);
  binding->next = next;
  return binding;
}

Binding * binding_new (const Sym *name, Binding *next)
{
  BindingPool &pool = g_pool;
  Binding *binding = pool.first;
  // A pooled binding still carries its pool link; binding_init below sets all three fields anew.
  if (binding) {
    pool.first = binding->next;
    pool.count--;
  }
  else if (! (binding = static_cast<Binding *>(alloc(sizeof(Binding)))))
    return nullptr;
  return binding_init(binding, name, next);
}

Binding * binding_new_copy (const Binding *src)
{
  Binding *head = nullptr;
  // tail is the link to fill next, so the copy keeps the order of the source without walking the
  // list again.
  Binding **tail = &head;
  for (; src; src = src->next) {
    Binding *b = binding_new(src->name, nullptr);
    if (! b || ! tag_init_copy(&b->value, &src->value)) {
      // b is not linked into the list yet, so it is freed apart from it. It skips binding_delete
      // because its value was not completed.
      free(b);
      binding_delete_all(head);
      return nullptr;
    }
    *tail = b;
    tail = &b->next;
  }
  return head;
}

Binding * binding_delete (Binding *binding)
{
  TYX_ASSERT(binding);
  Binding *next = binding->next;
  // The value is released before pooling, so a kept binding holds on to nothing. The successor was
  // read earlier because the pool reuses the next field.
  tag_release(&binding->value);
  BindingPool &pool = g_pool;
  if (pool.count < POOL_MAX) {
    binding->next = pool.first;
    pool.first = binding;
    pool.count++;
  }
  else
    free(binding);
  return next;
}

void binding_delete_all (Binding *binding)
{
  while (binding)
    binding = binding_delete(binding);
}

const Tag * binding_get (const Binding *binding, const Sym *name)
{
  TYX_ASSERT(name);
  // Names are compared by address, and the first match is the newest binding, which hides older
  // ones of the same name.
  for (; binding; binding = binding->next)
    if (binding->name == name)
      return &binding->value;
  return nullptr;
}

Tag * binding_get_w (Binding *binding, const Sym *name)
{
  return const_cast<Tag *>(binding_get(binding, name));
}

// Returns the link that leads to the binding, not the binding, so a caller can unlink it without
// knowing its predecessor, even at the head of the list.
Binding ** binding_find (Binding **link, const Sym *name)
{
  TYX_ASSERT(link);
  for (; *link; link = &(*link)->next)
    if (! compare_sym((*link)->name, name))
      return link;
  return nullptr;
}
