// PDF names: interned per list, so that a name read twice is one
// record, and released with the list that holds it.
#include <cstdlib>
#include "pdf/pdf_name.h"

// Keeps PDF names as heap records in linked lists, with one record per text as long as names enter
// through pdf_name_from_str or pdf_name_1. Both look for an equal text first and add a record only
// when there is none, so names of one list can be compared by address. A null list argument means
// the shared global list.
SymList *g_pdf_name_list = nullptr;

namespace {

SymList ** list_or_global (SymList **list)
{
  return list ? list : &g_pdf_name_list;
}

} // namespace

const Sym * pdf_name_1 (SymList **list, const char *text)
{
  Str s;
  str_init_1(&s, nullptr, text);
  return pdf_name_from_str(list, &s);
}

const Sym * pdf_name_from_str (SymList **list, const Str *text)
{
  list = list_or_global(list);
  if (const Sym *found = pdf_name_find(list, text))
    return found;
  return pdf_name_new(list, text);
}

const Sym * pdf_name_find (SymList **list, const Str *text)
{
  for (const SymList *l = *list_or_global(list); l; l = l->next)
    if (! compare_str(l->sym, text))
      return l->sym;
  return nullptr;
}

const Sym * pdf_name_new (SymList **list, const Str *text)
{
  list = list_or_global(list);
  Sym *sym = static_cast<Sym *>(alloc(sizeof(Sym)));
  if (! sym)
    return nullptr;
  if (! str_init_copy(sym, text)) {
    free(sym);
    return nullptr;
  }
  SymList *node = static_cast<SymList *>(alloc(sizeof(SymList)));
  if (! node) {
    sym_delete(sym);
    return nullptr;
  }
  node->sym = sym;
  // Marks the node as owner of the record: deleting the list releases free_sym, not sym.
  node->free_sym = sym;
  node->next = *list;
  *list = node;
  return sym;
}

void pdf_name_list_delete_all (SymList **list)
{
  list = list_or_global(list);
  SymList *l = *list;
  *list = nullptr;
  while (l) {
    // Read before the node is freed, since the link goes with it.
    SymList *next = l->next;
    if (l->free_sym)
      sym_delete(l->free_sym);
    free(l);
    l = next;
  }
}

void tyx_pdf_name_list_delete_all (void)
{
  pdf_name_list_delete_all(&g_pdf_name_list);
}
