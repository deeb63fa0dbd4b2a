/* tyx: fact records. */
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include "libtyx/facts/fact.h"
#include "libtyx/base/alloc.h"
#include "libtyx/arith/hash.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

// A FactW is the data of a struct of type FactW, laid out from the
// member list in init.tyx: the record must keep that order and those
// types.
static_assert(offsetof(FactW, predicate) == sizeof(Tag) &&
              offsetof(FactW, object) == 2 * sizeof(Tag) &&
              offsetof(FactW, id) == 3 * sizeof(Tag) &&
              sizeof(FactW) == 3 * sizeof(Tag) + sizeof(U64),
              "FactW matches the FactW struct type");

namespace {

// The requested type in a cast report: its name as it is, without a
// ":" or quotes.
void err_type_sym (const Sym *sym)
{
  err_write_str(sym);
}

} // namespace

// Only the pointers are stored, so the three values must outlive the fact. Id 0 marks a fact not
// filed yet: a database numbers its facts from 1.
Fact * fact_init (Fact *fact, Tag *subject, Tag *predicate, Tag *object)
{
  fact->subject = subject;
  fact->predicate = predicate;
  fact->object = object;
  fact->id = 0;
  return fact;
}

// A shallow copy: both facts point to the same three values, so at most one of them may be passed
// to fact_clean_all.
Fact * fact_init_copy (Fact *fact, const Fact *src)
{
  *fact = *src;
  return fact;
}

// The tag's own type decides alone; `type` only words the report. The result borrows the values of
// the fact inside `tag`.
Fact * fact_init_cast (Fact *fact, const Sym * const *type, const Tag *tag)
{
  if (tag->type == TAG_FACT)
    return fact_init_copy(fact, &tag->data.fact);
  err_write_1("fact_init_cast: cannot cast ");
  err_write_1(tag_type_to_string(tag->type));
  if (*type == &g_sym_Fact)
    err_puts(" to Fact");
  else {
    err_write_1(" to ");
    err_type_sym(*type);
    err_puts(" aka Fact");
  }
  return nullptr;
}

// For a fact that owns three separately allocated values. One made by fact_init_fact_w must not
// come here, since its pointers lead inside a FactW. The Fact itself is not freed.
void fact_clean_all (Fact *fact)
{
  tag_delete(fact->subject);
  tag_delete(fact->predicate);
  tag_delete(fact->object);
}

Uw * fact_hash_uw (const Fact *fact, Uw *dest)
{
  Hash h;
  hash_init(&h);
  if (! hash_update_fact(&h, fact)) {
    hash_clean(&h);
    return nullptr;
  }
  *dest = hash_to_uw(&h);
  return dest;
}

// Makes a view, not a copy: the pointers lead into `fact_w`, which must neither move nor be
// cleaned while the fact is in use.
Fact * fact_init_fact_w (Fact *fact, FactW *fact_w)
{
  fact->subject = &fact_w->subject;
  fact->predicate = &fact_w->predicate;
  fact->object = &fact_w->object;
  fact->id = fact_w->id;
  return fact;
}

FactW * fact_w_init (FactW *fact_w)
{
  memset(fact_w, 0, sizeof(FactW));
  return fact_w;
}

// Copies the three values into `tmp` first, so a failure leaves `*fact_w` as it was.
FactW * fact_w_init_fact (FactW *fact_w, const Fact *fact)
{
  FactW tmp = {};
  if (! tag_init_copy(&tmp.subject, fact->subject))
    return nullptr;
  if (! tag_init_copy(&tmp.predicate, fact->predicate)) {
    tag_clean(&tmp.subject);
    return nullptr;
  }
  // When the third copy fails, two are already held: predicate and subject are released in turn
  // before returning.
  if (! tag_init_copy(&tmp.object, fact->object)) {
    tag_clean(&tmp.predicate);
    tag_clean(&tmp.subject);
    return nullptr;
  }
  *fact_w = tmp;
  return fact_w;
}

// Unlike fact_init_cast, success gives owned copies, which the caller releases with fact_w_clean.
FactW * fact_w_init_cast (FactW *fact_w, const Sym * const *type,
                          const Tag *tag)
{
  if (tag->type == TAG_FACT)
    return fact_w_init_fact(fact_w, &tag->data.fact);
  err_write_1("fact_w_init_cast: cannot cast from ");
  err_write_1(tag_type_to_string(tag->type));
  err_write_1(" to ");
  if (*type == &g_sym_FactW)
    err_puts("FactW");
  else {
    err_type_sym(*type);
    err_puts(" aka FactW");
  }
  return nullptr;
}

void fact_w_clean (FactW *fact_w)
{
  tag_clean(&fact_w->subject);
  tag_clean(&fact_w->predicate);
  tag_clean(&fact_w->object);
}

FactList * fact_list_init (FactList *list, Fact *fact, FactList *next)
{
  list->fact = fact;
  list->next = next;
  return list;
}

FactList * fact_list_new (Fact *fact, FactList *next)
{
  FactList *list = static_cast<FactList *>(alloc(sizeof(FactList)));
  if (! list)
    return nullptr;
  return fact_list_init(list, fact, next);
}

// Frees the node alone and returns its successor, read before the free. `list` must not be NULL.
FactList * fact_list_delete (FactList *list)
{
  FactList *next = list->next;
  free(list);
  return next;
}

// An empty list is accepted. The constant NULL result lets a caller clear its pointer in the same
// statement.
FactList * fact_list_delete_all (FactList *list)
{
  while (list)
    list = fact_list_delete(list);
  return nullptr;
}
