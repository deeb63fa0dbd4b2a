// Interned symbols: one record per text, compared by address.
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_form.h"
#include "libtyx/value/sym_internal.h"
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

// A hash index beside the list: for each text, the record a walk down
// the list meets first (the newest). It answers for the list whose
// head is `head`; a node pushed onto g_sym_list by hand changes the
// head, and the next look-up under the lock rebuilds the index from
// the list.
//
// Look-ups that find their text read the index without the lock: a
// table is published whole, a slot goes from empty to filled (its hash
// before its record) and later only to a newer record of the same
// text, and a table replaced by a larger one stays readable until
// every symbol is released. A look-up that finds nothing, or meets an
// index that does not answer for the list, asks again under the lock.
struct SymSlot {
  const Sym *sym;
  Uw hash;
};

struct SymTable {
  Uw mask;
  SymTable *retired;
  SymSlot slots[];
};

struct SymIndex {
  SymTable *table;
  Uw count;
  const SymList *head;
  // Whether a record in the table is named "-" and a digit.
  bool minus_digit;
};

SymIndex g_index = {};

Uw g_generation = 0;

// The head of an index that answers for no list.
const SymList * const g_index_stale =
  reinterpret_cast<const SymList *>(&g_index);

inline U64 load_8 (const char *p)
{
  U64 v;
  memcpy(&v, p, 8);
  return v;
}

inline U64 load_4 (const char *p)
{
  U32 v;
  memcpy(&v, p, 4);
  return v;
}

inline U64 mix (U64 a, U64 b)
{
  unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<U64>(r) ^ static_cast<U64>(r >> 64);
}

// Eight bytes a step; the last bytes of a short text are read as two
// overlapping words, or for fewer than four as its first, middle and
// last byte, so that no byte past the text is read.
inline Uw text_hash (const char *p, Uw n)
{
  constexpr U64 k0 = 0x9e3779b97f4a7c15ull;
  constexpr U64 k1 = 0xd6e8feb86659fd93ull;
  U64 h = n * k1;
  Uw i = 0;
  for (; i + 8 <= n; i += 8)
    h = mix(h ^ load_8(p + i), k0);
  Uw rest = n - i;
  U64 a = 0, b = 0;
  if (rest >= 4) {
    a = load_4(p + i);
    b = load_4(p + n - 4);
  }
  else if (rest) {
    a = static_cast<U64>(static_cast<U8>(p[i])) << 16 |
      static_cast<U64>(static_cast<U8>(p[i + rest / 2])) << 8 |
      static_cast<U8>(p[n - 1]);
  }
  return static_cast<Uw>(mix(h ^ a ^ k0, b ^ k1));
}

// Most names are short: up to 16 bytes they are compared as two
// overlapping words, without a call.
inline bool same_text (const Str *a, const char *p, U32 n)
{
  if (a->size != n)
    return false;
  const char *q = a->ptr;
  if (n >= 8)
    return n <= 16 ? load_8(q) == load_8(p) &&
      load_8(q + n - 8) == load_8(p + n - 8) : ! memcmp(q, p, n);
  if (n >= 4)
    return load_4(q) == load_4(p) && load_4(q + n - 4) == load_4(p + n - 4);
  for (U32 i = 0; i < n; i++)
    if (q[i] != p[i])
      return false;
  return true;
}

inline bool same_text (const Str *a, const Str *b)
{
  return same_text(a, b->ptr, b->size);
}

// The list nodes of interning, and the records and texts of the
// symbols it makes, carved out of blocks that go back together when
// the symbols are released: start-up interns hundreds, and three
// allocations a symbol cost more than the symbol's use. Under the
// lock. A node made by sym_list_new is the allocator's.
struct SymBlock {
  SymBlock *next;
  Uw used;
  Uw size;
  alignas(16) char bytes[];
};

constexpr Uw SYM_BLOCK_BYTES = 16384 - sizeof(SymBlock) - 16;

SymBlock *g_blocks = nullptr;

void * carve (Uw n)
{
  n = (n + 7) & ~Uw(7);
  SymBlock *b = g_blocks;
  if (b && b->size - b->used >= n) {
    void *p = b->bytes + b->used;
    b->used += n;
    return p;
  }
  // A long text gets a block of its own, behind the one being carved.
  Uw size = n > SYM_BLOCK_BYTES / 4 ? n : SYM_BLOCK_BYTES;
  auto *fresh = static_cast<SymBlock *>(malloc(sizeof(SymBlock) + size));
  if (! fresh)
    return nullptr;
  fresh->used = n;
  fresh->size = size;
  if (b && size == n) {
    fresh->next = b->next;
    b->next = fresh;
  }
  else {
    fresh->next = b;
    g_blocks = fresh;
  }
  return fresh->bytes;
}

// Whether p lies in a block. The walk starts at *from, the block of
// the last answer, and wraps round: the list's nodes, newest first,
// were carved in the order of the blocks, so that releasing them all
// walks the blocks about once instead of once a node.
bool carved (const void *p, const SymBlock **from)
{
  const char *c = static_cast<const char *>(p);
  const SymBlock *start = *from ? *from : g_blocks;
  for (const SymBlock *b = start; b; b = b->next)
    if (c >= b->bytes && c < b->bytes + b->size) {
      *from = b;
      return true;
    }
  for (const SymBlock *b = g_blocks; b != start; b = b->next)
    if (c >= b->bytes && c < b->bytes + b->size) {
      *from = b;
      return true;
    }
  return false;
}

void blocks_free ()
{
  while (SymBlock *b = g_blocks) {
    g_blocks = b->next;
    free(b);
  }
}

const Sym * walk_unlocked (const Str *src)
{
  for (const SymList *node = g_sym_list; node; node = node->next)
    if (same_text(node->sym, src))
      return node->sym;
  return nullptr;
}

// The slot holding a record of this text, or the empty slot where it
// would go.
SymSlot * index_slot (SymTable *table, const Str *text, Uw hash)
{
  Uw i = hash & table->mask;
  for (;;) {
    SymSlot *slot = table->slots + i;
    const Sym *sym = slot->sym;
    if (! sym || (slot->hash == hash && same_text(sym, text)))
      return slot;
    i = (i + 1) & table->mask;
  }
}

// Fills an empty slot for readers without the lock: the hash first.
void slot_fill (SymSlot *slot, const Sym *sym, Uw hash)
{
  slot->hash = hash;
  __atomic_store_n(&slot->sym, sym, __ATOMIC_RELEASE);
}

// Keeps the table at most half full.
bool index_reserve (Uw count)
{
  SymTable *old = g_index.table;
  Uw capacity = old ? old->mask + 1 : 0;
  if (count * 2 <= capacity)
    return true;
  // Room at once for the symbols of a start-up, restored or loaded.
  Uw grown = capacity ? capacity * 2 : 1024;
  while (count * 2 > grown)
    grown *= 2;
  // Quietly: without the memory, look-ups walk the list.
  auto *table = static_cast<SymTable *>(
    alloc_table_quiet(sizeof(SymTable) + grown * sizeof(SymSlot)));
  if (! table)
    return false;
  table->mask = grown - 1;
  table->retired = old;
  for (Uw i = 0; i < capacity; i++)
    if (const Sym *sym = old->slots[i].sym) {
      Uw hash = old->slots[i].hash;
      Uw j = hash & table->mask;
      while (table->slots[j].sym)
        j = (j + 1) & table->mask;
      table->slots[j] = {sym, hash};
    }
  __atomic_store_n(&g_index.table, table, __ATOMIC_RELEASE);
  return true;
}

// Records sym as the one for its text; `newest` says whether it
// replaces a record of the same text already there.
bool index_put (const Sym *sym, bool newest, Uw hash)
{
  if (! index_reserve(g_index.count + 1))
    return false;
  SymSlot *slot = index_slot(g_index.table, sym, hash);
  if (sym->size > 1 && sym->ptr[0] == '-' && sym->ptr[1] >= '0' &&
      sym->ptr[1] <= '9')
    __atomic_store_n(&g_index.minus_digit, true, __ATOMIC_RELEASE);
  if (! slot->sym) {
    g_index.count++;
    slot_fill(slot, sym, hash);
  }
  else if (newest)
    __atomic_store_n(&slot->sym, sym, __ATOMIC_RELEASE);
  return true;
}

void index_clear ()
{
  SymTable *table = g_index.table;
  __atomic_store_n(&g_index.table, static_cast<SymTable *>(nullptr),
                   __ATOMIC_RELEASE);
  while (table) {
    SymTable *older = table->retired;
    alloc_table_free(table);
    table = older;
  }
  g_index.count = 0;
  g_index.head = nullptr;
  __atomic_store_n(&g_index.minus_digit, false, __ATOMIC_RELEASE);
}

// Makes the index answer for g_sym_list; false without the memory.
// The table in use is left to readers and a fresh one filled.
bool index_sync ()
{
  if (g_index.head == g_sym_list)
    return true;
  __atomic_store_n(&g_index.head, g_index_stale, __ATOMIC_RELEASE);
  if (SymTable *old = g_index.table) {
    auto *table = static_cast<SymTable *>(
      alloc_table_quiet(sizeof(SymTable) +
                        (old->mask + 1) * sizeof(SymSlot)));
    if (! table)
      return false;
    table->mask = old->mask;
    table->retired = old;
    __atomic_store_n(&g_index.table, table, __ATOMIC_RELEASE);
  }
  g_index.count = 0;
  __atomic_store_n(&g_index.minus_digit, false, __ATOMIC_RELEASE);
  for (const SymList *node = g_sym_list; node; node = node->next)
    if (! index_put(node->sym, false,
                    text_hash(node->sym->ptr, node->sym->size)))
      return false;
  __atomic_store_n(&g_index.head, g_sym_list, __ATOMIC_RELEASE);
  return true;
}

const Sym * find_unlocked (const Str *src, Uw hash)
{
  if (! index_sync())
    return walk_unlocked(src);
  if (! g_index.table)
    return nullptr;
  return index_slot(g_index.table, src, hash)->sym;
}

const Sym * find_unlocked (const Str *src)
{
  return find_unlocked(src, text_hash(src->ptr, src->size));
}

// The look-up without the lock. Answers true with the record for src,
// or with NULL when the index answers for the list and holds no
// record of the text (a text interned meanwhile by another thread is
// interned after this look-up); false when only a look-up under the
// lock can answer.
inline bool find_quick (const Str *src, Uw hash, const Sym **dest)
{
  const SymList *head = __atomic_load_n(&g_index.head, __ATOMIC_ACQUIRE);
  if (head != __atomic_load_n(&g_sym_list, __ATOMIC_ACQUIRE) || ! head)
    return false;
  const SymTable *table = __atomic_load_n(&g_index.table, __ATOMIC_ACQUIRE);
  if (! table)
    return false;
  const char *p = src->ptr;
  U32 n = src->size;
  Uw i = hash & table->mask;
  for (;;) {
    const SymSlot *slot = table->slots + i;
    const Sym *sym = __atomic_load_n(&slot->sym, __ATOMIC_ACQUIRE);
    if (! sym || (slot->hash == hash && same_text(sym, p, n))) {
      *dest = sym;
      return true;
    }
    i = (i + 1) & table->mask;
  }
}

// Pushes a node for sym and records it in the index, and its written
// form.
bool push_unlocked (const Sym *sym, Sym *free_sym, Uw hash)
{
  auto *node = static_cast<SymList *>(carve(sizeof(SymList)));
  if (! node)
    return false;
  node->sym = sym;
  node->free_sym = free_sym;
  node->next = g_sym_list;
  // The index first, then the list, then the head that says the index
  // answers for it: a reader without the lock that sees the new head
  // sees the record in the index.
  bool indexed = g_index.head == g_sym_list && index_put(sym, true, hash);
  __atomic_store_n(&g_sym_list, node, __ATOMIC_RELEASE);
  if (indexed)
    __atomic_store_n(&g_index.head, static_cast<const SymList *>(node),
                     __ATOMIC_RELEASE);
  return true;
}

bool register_unlocked (const Sym *sym, Sym *free_sym)
{
  Uw hash = text_hash(sym->ptr, sym->size);
  if (find_unlocked(sym, hash))
    return false;
  return push_unlocked(sym, free_sym, hash);
}

void init_g_sym_unlocked ()
{
  if (g_sym_list)
    return;
#define TYX_SYM(name, text) register_unlocked(&g_sym_ ## name, nullptr);
#include "libtyx/value/sym_predefined.h"
#undef TYX_SYM
}

// The record and its text in one carving, which no one frees.
const Sym * new_unlocked (const Str *src, Uw hash)
{
  Uw n = src->size;
  auto *sym = static_cast<Sym *>(carve(sizeof(Sym) + n + 1));
  if (! sym)
    return nullptr;
  char *text = reinterpret_cast<char *>(sym + 1);
  if (n)
    memcpy(text, src->ptr, n);
  text[n] = 0;
  *sym = {};
  sym->size = n;
  sym->ptr = text;
  if (! push_unlocked(sym, nullptr, hash))
    return nullptr;
  return sym;
}

} // namespace

namespace {

// The look-ups under the lock, out of the way of the quick ones.
// The text's hash is worked out once, by the caller.
__attribute__((noinline)) const Sym * intern_locked (const Str *src, Uw hash)
{
  Lock lock;
  // Interning before start-up must still give the predefined records.
  init_g_sym_unlocked();
  const Sym *sym = find_unlocked(src, hash);
  return sym ? sym : new_unlocked(src, hash);
}

__attribute__((noinline)) const Sym * find_locked (const Str *src)
{
  Lock lock;
  return find_unlocked(src);
}

} // namespace

const Sym * str_to_sym (const Str *src)
{
  const Sym *found;
  Uw hash = text_hash(src->ptr, src->size);
  if (find_quick(src, hash, &found) && found)
    return found;
  return intern_locked(src, hash);
}

const Sym * sym_1 (const char *text)
{
  Str str;
  str_init_1(&str, nullptr, text);
  return str_to_sym(&str);
}

const Sym * sym_find (const Str *src)
{
  const Sym *found;
  if (find_quick(src, text_hash(src->ptr, src->size), &found))
    return found;
  return find_locked(src);
}

Uw sym_generation ()
{
  return __atomic_load_n(&g_generation, __ATOMIC_ACQUIRE);
}

bool sym_none_minus_digit ()
{
  const SymList *head = __atomic_load_n(&g_index.head, __ATOMIC_ACQUIRE);
  return head && head == __atomic_load_n(&g_sym_list, __ATOMIC_ACQUIRE) &&
    ! __atomic_load_n(&g_index.minus_digit, __ATOMIC_ACQUIRE);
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
  return new_unlocked(src, text_hash(src->ptr, src->size));
}

bool sym_register (const Sym *sym, Sym *free_sym)
{
  Lock lock;
  return register_unlocked(sym, free_sym);
}

SymList * sym_list_new (const Sym *sym, Sym *free_sym, SymList *next)
{
  SymList *node = static_cast<SymList *>(alloc_uninit(sizeof(SymList)));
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

bool sym_form_enter (const Sym *sym, U8 form)
{
  Lock lock;
  if (find_unlocked(sym) != sym)
    return false;
  sym_form_note(sym, form);
  return true;
}

void sym_delete (Sym *sym)
{
  str_clean(sym);
  free(sym);
}

void sym_delete_all (void)
{
  Lock lock;
  __atomic_add_fetch(&g_generation, 1, __ATOMIC_RELEASE);
  sym_form_clear();
  SymList *node = g_sym_list;
  g_sym_list = nullptr;
  index_clear();
  const SymBlock *from = nullptr;
  while (node) {
    SymList *next = node->next;
    if (node->free_sym)
      sym_delete(node->free_sym);
    if (! carved(node, &from))
      free(node);
    node = next;
  }
  blocks_free();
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
