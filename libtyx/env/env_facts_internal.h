/* tyx: small helpers of the environment's definition lookups: tags
 * made on the stack and the first fact of a subject and predicate.
 * Not exported. */
#ifndef TYX_ENV_FACTS_INTERNAL_H
#define TYX_ENV_FACTS_INTERNAL_H

#include <cstdint>
#include <cstring>
#include "libtyx/base/types.h"
#include "libtyx/facts/facts.h"

inline Tag tag_sym (const Sym *sym)
{
  Tag tag;
  memset(&tag, 0, sizeof(Tag));
  tag.type = TAG_PSYM;
  tag.data.psym = sym;
  return tag;
}

inline Tag tag_ident (const Sym *module, const Sym *sym)
{
  Tag tag;
  memset(&tag, 0, sizeof(Tag));
  tag.type = TAG_IDENT;
  tag.data.ident.module = module;
  tag.data.ident.sym = sym;
  return tag;
}

inline Tag tag_bool (bool value)
{
  Tag tag;
  memset(&tag, 0, sizeof(Tag));
  tag.type = TAG_BOOL;
  tag.data.bool_ = value;
  return tag;
}

/* The part of the database (facts.h) that holds what a module
 * defines under a symbol, in any module: the facts (M, :symbol, M.sym)
 * and (M.sym, :symbol_value | :is_a | :arity, _), and the struct type
 * of a module, (M, :struct_type, _), in the part of M. The operators'
 * facts (:op, :sym), which tie names together, are of every part, and
 * so is a struct type fact whose subject is no symbol. A look-up that
 * reads only these facts of one symbol holds while its part keeps its
 * stamp. */
inline Uw env_definition_part (const Sym *sym)
{
  uintptr_t h = reinterpret_cast<uintptr_t>(sym);
  return ((h >> 4) ^ (h >> 10)) % FACTS_PARTS;
}

/* The parts a fact belongs to, one bit each (the facts hooks'
 * `parts`): none for a fact that no definition look-up reads. */
U64 env_definition_parts (const Fact *fact);

/* The first fact (subject, predicate, any object) in object order:
 * dest holds it, or NULL when there is none; NULL result when the
 * lookup cannot be run. */
Fact ** env_facts_first (Facts *facts, const Tag *subject,
                         const Tag *predicate, Fact **dest);

/* facts_replace_tags, the object added as it is when the subject has
 * no fact of the predicate yet: a replacement that finds nothing to
 * replace, without its copies and its transaction. */
Fact * env_facts_replace (Facts *facts, const Tag *subject,
                          const Tag *predicate, const Tag *object);

/* Whether the exact triple is stored; NULL when the lookup fails. */
bool * env_facts_has (Facts *facts, const Tag *subject,
                      const Tag *predicate, const Tag *object, bool *dest);

#endif
