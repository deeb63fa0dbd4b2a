// Interned symbols: one record per text, compared by address.
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include "libtyx/base/alloc.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_form.h"
#include "libtyx/value/tag.h"

#define TYX_SYM(name, text)                                     \
  const Sym g_sym_ ## name = {nullptr, sizeof(text) - 1, text};
#include "libtyx/value/sym_predefined.h"
#undef TYX_SYM

SymList *g_sym_list = nullptr;

namespace {

// Interning is find-then-push: one lock keeps two threads from
// pushing the same text twice.
pthread_mutex_t g_sym_mutex = PTHREAD_MUTEX_INITIALIZER;

struct Lock {
  Lock () { pthread_mutex_lock(&g_sym_mutex); }
  ~Lock () { pthread_mutex_unlock(&g_sym_mutex); }
};

bool same_text (const Str *a, const Str *b)
{
  return a->size == b->size &&
    (! a->size || ! memcmp(a->ptr, b->ptr, a->size));
}

const Sym * walk_unlocked (const Str *src)
{
  for (const SymList *node = g_sym_list; node; node = node->next)
    if (same_text(node->sym, src))
      return node->sym;
  return nullptr;
}

// A hash index beside the list: for each text, the record a walk down
// the list meets first (the newest). It answers for the list whose
// head is `head`; a node pushed onto g_sym_list by hand changes the
// head, and the next look-up rebuilds the index from the list.
struct SymIndex {
  const Sym **slots;
  Uw mask;
  Uw count;
  const SymList *head;
};

SymIndex g_index = {};

// The head of an index that answers for no list.
const SymList * const g_index_stale =
  reinterpret_cast<const SymList *>(&g_index);

Uw text_hash (const Str *text)
{
  U64 h = 0xcbf29ce484222325ull;
  for (Uw i = 0; i < text->size; i++)
    h = (h ^ static_cast<U8>(text->ptr[i])) * 0x100000001b3ull;
  return static_cast<Uw>(h ^ (h >> 32));
}

// The slot holding a record of this text, or the empty slot where it
// would go.
const Sym ** index_slot (const Str *text)
{
  Uw i = text_hash(text) & g_index.mask;
  while (g_index.slots[i] && ! same_text(g_index.slots[i], text))
    i = (i + 1) & g_index.mask;
  return g_index.slots + i;
}

// Keeps the table at most half full.
bool index_reserve (Uw count)
{
  Uw capacity = g_index.slots ? g_index.mask + 1 : 0;
  if (count * 2 <= capacity)
    return true;
  Uw grown = capacity ? capacity * 2 : 256;
  while (count * 2 > grown)
    grown *= 2;
  const Sym **old = g_index.slots;
  // Quietly: without the memory, look-ups walk the list.
  auto *slots = static_cast<const Sym **>(calloc(grown, sizeof(Sym *)));
  if (! slots)
    return false;
  g_index.slots = slots;
  g_index.mask = grown - 1;
  for (Uw i = 0; i < capacity; i++)
    if (old[i])
      *index_slot(old[i]) = old[i];
  free(old);
  return true;
}

// Records sym as the one for its text; `newest` says whether it
// replaces a record of the same text already there.
bool index_put (const Sym *sym, bool newest)
{
  if (! index_reserve(g_index.count + 1))
    return false;
  const Sym **slot = index_slot(sym);
  if (! *slot)
    g_index.count++;
  else if (! newest)
    return true;
  *slot = sym;
  return true;
}

void index_clear ()
{
  free(g_index.slots);
  g_index = {};
}

// Makes the index answer for g_sym_list; false without the memory.
bool index_sync ()
{
  if (g_index.head == g_sym_list)
    return true;
  if (g_index.slots)
    memset(g_index.slots, 0, (g_index.mask + 1) * sizeof(*g_index.slots));
  g_index.count = 0;
  g_index.head = g_index_stale;
  for (const SymList *node = g_sym_list; node; node = node->next)
    if (! index_put(node->sym, false))
      return false;
  g_index.head = g_sym_list;
  return true;
}

const Sym * find_unlocked (const Str *src)
{
  if (! index_sync())
    return walk_unlocked(src);
  return g_index.slots ? *index_slot(src) : nullptr;
}

// Pushes a node for sym and records it in the index, and its written
// form.
bool push_unlocked (const Sym *sym, Sym *free_sym)
{
  SymList *node = sym_list_new(sym, free_sym, g_sym_list);
  if (! node)
    return false;
  bool indexed = g_index.head == g_sym_list;
  g_sym_list = node;
  if (indexed && index_put(sym, true))
    g_index.head = node;
  sym_form_note(sym);
  return true;
}

bool register_unlocked (const Sym *sym, Sym *free_sym)
{
  if (find_unlocked(sym))
    return false;
  return push_unlocked(sym, free_sym);
}

void init_g_sym_unlocked ()
{
  if (g_sym_list)
    return;
#define TYX_SYM(name, text) register_unlocked(&g_sym_ ## name, nullptr);
#include "libtyx/value/sym_predefined.h"
#undef TYX_SYM
}

const Sym * new_unlocked (const Str *src)
{
  Sym *sym = static_cast<Sym *>(alloc(sizeof(Sym)));
  if (! sym)
    return nullptr;
  if (! str_init_copy(sym, src)) {
    free(sym);
    return nullptr;
  }
  if (! push_unlocked(sym, sym)) {
    str_clean(sym);
    free(sym);
    return nullptr;
  }
  return sym;
}

} // namespace

const Sym * str_to_sym (const Str *src)
{
  Lock lock;
  // Interning before start-up must still give the predefined records.
  init_g_sym_unlocked();
  const Sym *sym = find_unlocked(src);
  return sym ? sym : new_unlocked(src);
}

const Sym * sym_1 (const char *text)
{
  Str str;
  str_init_1(&str, nullptr, text);
  return str_to_sym(&str);
}

const Sym * sym_find (const Str *src)
{
  Lock lock;
  return find_unlocked(src);
}

Tag * sym_find_to_tag (const Str *src, Tag *dest)
{
  Tag tmp = {};
  if (const Sym *sym = sym_find(src)) {
    tmp.type = TAG_PSYM;
    tmp.data.psym = sym;
  }
  *dest = tmp;
  return dest;
}

const Sym * sym_new (const Str *src)
{
  Lock lock;
  return new_unlocked(src);
}

bool sym_register (const Sym *sym, Sym *free_sym)
{
  Lock lock;
  return register_unlocked(sym, free_sym);
}

SymList * sym_list_new (const Sym *sym, Sym *free_sym, SymList *next)
{
  SymList *node = static_cast<SymList *>(alloc(sizeof(SymList)));
  if (! node)
    return nullptr;
  node->sym = sym;
  node->free_sym = free_sym;
  node->next = next;
  return node;
}

void sym_init_g_sym (void)
{
  Lock lock;
  init_g_sym_unlocked();
}

void sym_delete (Sym *sym)
{
  str_clean(sym);
  free(sym);
}

void sym_delete_all (void)
{
  Lock lock;
  sym_form_clear();
  SymList *node = g_sym_list;
  g_sym_list = nullptr;
  index_clear();
  while (node) {
    SymList *next = node->next;
    if (node->free_sym)
      sym_delete(node->free_sym);
    free(node);
    node = next;
  }
}

Uw * sym_list_size (Uw *dest)
{
  Lock lock;
  Uw size = 0;
  for (const SymList *node = g_sym_list; node; node = node->next)
    size += sizeof(Str) + node->sym->size + 1;
  *dest = size;
  return dest;
}
