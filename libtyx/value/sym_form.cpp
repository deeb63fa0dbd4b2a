// The written form of each interned symbol: worked out the first time
// it is asked for and kept, found by the symbol's address. A symbol is
// entered then, not when it is interned: most symbols a program or a
// restore interns are never printed.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/ascii_run.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_form.h"
#include "libtyx/value/sym_internal.h"
#include "libtyx/value/sym_type.h"

std::atomic<SymFormTable *> g_sym_form_table{nullptr};

namespace {

using Entry = SymFormEntry;
using Table = SymFormTable;

U8 compute (const Sym *sym)
{
  return static_cast<U8>(
    (sym_has_reserved_characters(sym) ? SYM_FORM_RESERVED : 0) |
    (sym_has_ident_reserved_characters(sym) ? SYM_FORM_IDENT_RESERVED : 0) |
    (sym_is_module(sym) ? SYM_FORM_MODULE : 0) |
    (sym_is_array_type(sym) ? SYM_FORM_ARRAY_TYPE : 0) |
    (sym_ident_reads_otherwise(sym) ? SYM_FORM_IDENT_KEYWORD : 0) |
    (ascii_run(sym->ptr, sym->size) == sym->size ? SYM_FORM_ASCII : 0));
}

const Sym * load_sym (Entry &e, std::memory_order order)
{
  return std::atomic_ref<const Sym *>(e.sym).load(order);
}

std::atomic_ref<U8> form_of (Entry &e)
{
  return std::atomic_ref<U8>(e.form);
}

void put (Table *t, const Sym *sym, U8 form)
{
  Uw i = sym_form_slot(sym, t->mask);
  for (;; i = (i + 1) & t->mask) {
    const Sym *s = load_sym(t->entry[i], std::memory_order_relaxed);
    if (s == sym)
      return;
    if (! s)
      break;
  }
  form_of(t->entry[i]).store(form, std::memory_order_relaxed);
  std::atomic_ref<const Sym *>(t->entry[i].sym)
    .store(sym, std::memory_order_release);
  t->count++;
}

// The table to enter one more symbol in, grown when it would be more
// than half full; NULL without the memory.
Table * room ()
{
  Table *t = g_sym_form_table.load(std::memory_order_relaxed);
  Uw capacity = t ? t->mask + 1 : 0;
  if (t && (t->count + 1) * 2 <= capacity)
    return t;
  Uw grown = capacity ? capacity * 2 : 1024;
  auto *g = static_cast<Table *>(calloc(1, sizeof(Table)));
  auto *entry = static_cast<Entry *>(
    alloc_table_quiet(grown * sizeof(Entry)));
  if (! g || ! entry) {
    free(g);
    alloc_table_free(entry);
    return nullptr;
  }
  g->mask = grown - 1;
  g->entry = entry;
  g->older = t;
  for (Uw i = 0; i < capacity; i++)
    if (const Sym *s = load_sym(t->entry[i], std::memory_order_relaxed))
      put(g, s, form_of(t->entry[i]).load(std::memory_order_relaxed));
  g_sym_form_table.store(g, std::memory_order_release);
  return g;
}

} // namespace

namespace {

// sym_form_slow, and whether sym is among the kept forms.
U8 find_form (const Sym *sym, bool *kept)
{
  if (Table *t = g_sym_form_table.load(std::memory_order_acquire))
    for (Uw i = sym_form_slot(sym, t->mask); ; i = (i + 1) & t->mask) {
      const Sym *s = load_sym(t->entry[i], std::memory_order_acquire);
      if (s == sym) {
        U8 form = form_of(t->entry[i]).load(std::memory_order_relaxed);
        if (! form) {
          form = static_cast<U8>(compute(sym) | SYM_FORM_KNOWN);
          form_of(t->entry[i]).store(form, std::memory_order_relaxed);
        }
        *kept = true;
        return static_cast<U8>(form & ~SYM_FORM_KNOWN);
      }
      if (! s)
        break;
    }
  U8 form = static_cast<U8>(compute(sym) | SYM_FORM_KNOWN);
  // Only the interned record of its text is kept: any other may be
  // freed and its address used again.
  *kept = sym_form_enter(sym, form);
  return static_cast<U8>(form & ~SYM_FORM_KNOWN);
}

thread_local SymFormCache g_sym_form_cache;

} // namespace

U8 sym_form_slow (const Sym *sym)
{
  bool kept;
  return find_form(sym, &kept);
}

SymFormCache * sym_form_cache ()
{
  SymFormCache *cache = &g_sym_form_cache;
  Uw generation = sym_generation();
  if (cache->generation != generation) {
    memset(cache->entry, 0, sizeof(cache->entry));
    cache->generation = generation;
  }
  return cache;
}

U8 sym_form_cache_miss (SymFormCache *cache, const Sym *sym)
{
  bool kept;
  U8 form = find_form(sym, &kept);
  U64 address = reinterpret_cast<Uw>(sym);
  // An address beyond 56 bits cannot share its word with the form.
  if (kept && address && ! (address >> 56))
    cache->entry[sym_form_cache_slot(sym)] = address |
      static_cast<U64>(form) << 56;
  return form;
}

void sym_form_note (const Sym *sym, U8 form)
{
  if (Table *t = room())
    put(t, sym, form);
}

void sym_form_clear ()
{
  Table *t = g_sym_form_table.exchange(nullptr);
  while (t) {
    Table *older = t->older;
    alloc_table_free(t->entry);
    free(t);
    t = older;
  }
}
