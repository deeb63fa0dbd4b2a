// Fact look-ups of the environment: the first fact of a pattern and
// whether one exists.
#include "libtyx/arith/compare.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/facts/facts.h"
#include "libtyx/facts/facts_internal.h"
#include "libtyx/facts/facts_with.h"
#include "libtyx/value/sym.h"

U64 env_definition_parts (const Fact *fact)
{
  const Tag *p = fact->predicate;
  // A variable orders as what it is bound to: any predicate.
  if (p->type != TAG_PSYM)
    return p->type == TAG_PVAR ? ~U64(0) : 0;
  const Sym *predicate = p->data.psym;
  const Tag *named;
  if (predicate == &g_sym_symbol)
    named = fact->object;
  else if (predicate == &g_sym_symbol_value || predicate == &g_sym_is_a ||
           predicate == &g_sym_arity)
    named = fact->subject;
  else if (predicate == &g_sym_op || predicate == &g_sym_sym)
    return ~U64(0);
  else if (predicate == &g_sym_struct_type)
    return fact->subject->type == TAG_PSYM ?
      U64(1) << env_definition_part(fact->subject->data.psym) : ~U64(0);
  else
    return 0;
  // Definitions are looked up by identifier: no other value is read.
  if (named->type != TAG_IDENT)
    return 0;
  return U64(1) << env_definition_part(named->data.ident.sym);
}

Fact ** env_facts_first (Facts *facts, const Tag *subject,
                         const Tag *predicate, Fact **dest)
{
  // Right after a restore the facts filed answer without their index.
  if (facts_bulk_first(facts, subject, predicate, dest))
    return dest;
  Fact start = {const_cast<Tag *>(subject), const_cast<Tag *>(predicate),
                &g_tag_first, 0};
  Fact end = {const_cast<Tag *>(subject), const_cast<Tag *>(predicate),
              &g_tag_last, UINT64_MAX};
  FactsCursor cursor;
  Fact *fact = nullptr;
  if (! facts_cursor_init(facts, &cursor, facts->index_spo, &start, &end))
    return nullptr;
  if (! facts_cursor_next(&cursor, &fact)) {
    facts_cursor_clean(&cursor);
    return nullptr;
  }
  facts_cursor_clean(&cursor);
  *dest = fact;
  return dest;
}

Fact * env_facts_replace (Facts *facts, const Tag *subject,
                          const Tag *predicate, const Tag *object)
{
  Fact *present = nullptr;
  if (! env_facts_first(facts, subject, predicate, &present))
    return nullptr;
  return present ? facts_replace_tags(facts, subject, predicate, object)
    : facts_add_tags(facts, subject, predicate, object);
}

bool * env_facts_has (Facts *facts, const Tag *subject,
                      const Tag *predicate, const Tag *object, bool *dest)
{
  Fact *fact = nullptr;
  if (! facts_find_fact_by_tags(facts, subject, predicate, object, &fact))
    return nullptr;
  *dest = fact != nullptr;
  return dest;
}
