/* tyx: the written form of a symbol, the printer's questions about its
 * text answered once for each interned symbol; C++, not exported. */
#ifndef TYX_SYM_FORM_H
#define TYX_SYM_FORM_H

#include <atomic>
#include "libtyx/base/types.h"

/* The answers of sym_has_reserved_characters,
 * sym_has_ident_reserved_characters, sym_is_module, sym_is_array_type
 * and sym_ident_reads_otherwise, one bit each; and whether every byte
 * of the text is ASCII other than a newline, so that writing it copies
 * it. */
enum : U8 {
  SYM_FORM_RESERVED       = 1,
  SYM_FORM_IDENT_RESERVED = 2,
  SYM_FORM_MODULE         = 4,
  SYM_FORM_ARRAY_TYPE     = 8,
  SYM_FORM_ASCII          = 16,
  SYM_FORM_IDENT_KEYWORD  = 32,
};

/* Whether an identifier of this name, written bare, may read as
 * something else: a keyword (if, true, void...), or a name that does
 * not begin with a letter or "_" (an operator, a negation, a map, a
 * variable). The printer's own keywords and operators are written
 * bare; an identifier value so named is written quoted. */
bool sym_ident_reads_otherwise (const Sym *sym);

/* The kept forms: open addressing by the symbol's address, at most
 * half full. Writers hold the interning lock and readers hold none: a
 * table that grew is kept, as a reader may still be probing it, until
 * the symbols are deleted. An entry's form is 0 until first asked for,
 * then the form with SYM_FORM_KNOWN. */
constexpr U8 SYM_FORM_KNOWN = 0x80;

struct SymFormEntry {
  const Sym *sym;    // NULL when free; stored with release
  U8 form;           // stored by any reader: the same value each time
};

struct SymFormTable {
  Uw mask;
  Uw count;
  SymFormEntry *entry;
  SymFormTable *older;
};

extern std::atomic<SymFormTable *> g_sym_form_table;

inline Uw sym_form_slot (const Sym *sym, Uw mask)
{
  U64 h = static_cast<U64>(reinterpret_cast<Uw>(sym)) *
    0x9E3779B97F4A7C15ull;
  return static_cast<Uw>(h >> 32) & mask;
}

/* sym_form's general route: a symbol not asked for before, or not
 * interned. */
U8 sym_form_slow (const Sym *sym);

/* The form of sym: for an interned symbol worked out once and kept,
 * found by address without a lock; computed for any other record.
 * Inline, so that a printer finds a known symbol without a call. */
inline U8 sym_form (const Sym *sym)
{
  if (SymFormTable *t = g_sym_form_table.load(std::memory_order_acquire))
    for (Uw i = sym_form_slot(sym, t->mask); ; i = (i + 1) & t->mask) {
      SymFormEntry &e = t->entry[i];
      const Sym *s =
        std::atomic_ref<const Sym *>(e.sym).load(std::memory_order_acquire);
      if (s == sym) {
        U8 form = std::atomic_ref<U8>(e.form).load(std::memory_order_relaxed);
        if (form)
          return static_cast<U8>(form & ~SYM_FORM_KNOWN);
        break;
      }
      if (! s)
        break;
    }
  return sym_form_slow(sym);
}

/* A thread's direct-mapped copy of the forms of the interned symbols
 * it printed, so that a printer finds a form with one load and one
 * compare: an entry is the symbol's address with its form in the top
 * byte, 0 when free. Only symbols found among the kept forms (interned
 * records) enter it, and sym_form_cache empties it when the symbols
 * were released since its last use, so an address in it is still the
 * record it was when entered. A symbol cannot be released while a
 * value holding it is printed, so one sym_form_cache before printing
 * a value is enough. */
constexpr Uw sym_form_cache_bits = 9;

struct SymFormCache {
  Uw generation;
  U64 entry[Uw{1} << sym_form_cache_bits];
};

/* This thread's cache, emptied first when the symbols were released
 * since it was last asked for. */
SymFormCache * sym_form_cache ();

inline Uw sym_form_cache_slot (const Sym *sym)
{
  return static_cast<Uw>((static_cast<U64>(reinterpret_cast<Uw>(sym)) *
                          0x9E3779B97F4A7C15ull) >> (64 - sym_form_cache_bits));
}

/* sym_form_cached's general route: sym_form, entering an interned
 * symbol. */
U8 sym_form_cache_miss (SymFormCache *cache, const Sym *sym);

/* sym_form through a thread's cache. */
inline U8 sym_form_cached (SymFormCache *cache, const Sym *sym)
{
  // The entry holds sym when it differs from its address only in the
  // top byte (a free entry never does: sym is not NULL).
  U64 e = cache->entry[sym_form_cache_slot(sym)];
  if (! ((e ^ reinterpret_cast<Uw>(sym)) << 8))
    return static_cast<U8>(e >> 56);
  return sym_form_cache_miss(cache, sym);
}

/* Enters an interned symbol and its form, under the interning lock;
 * without the memory it quietly enters nothing. */
void sym_form_note (const Sym *sym, U8 form);

/* Forgets every symbol entered, when the interned symbols are
 * deleted. */
void sym_form_clear ();

#endif
