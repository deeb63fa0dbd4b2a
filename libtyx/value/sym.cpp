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

const Sym * find_unlocked (const Str *src)
{
  for (const SymList *node = g_sym_list; node; node = node->next)
    if (same_text(node->sym, src))
      return node->sym;
  return nullptr;
}

bool register_unlocked (const Sym *sym, Sym *free_sym)
{
  if (find_unlocked(sym))
    return false;
  SymList *node = sym_list_new(sym, free_sym, g_sym_list);
  if (! node)
    return false;
  g_sym_list = node;
  sym_form_note(sym);
  return true;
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
  SymList *node = sym_list_new(sym, sym, g_sym_list);
  if (! node) {
    str_clean(sym);
    free(sym);
    return nullptr;
  }
  g_sym_list = node;
  sym_form_note(sym);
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
