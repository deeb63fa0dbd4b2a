/* tyx: small helpers of the environment's definition lookups: tags
 * made on the stack and the first fact of a subject and predicate.
 * Not exported. */
#ifndef TYX_ENV_FACTS_INTERNAL_H
#define TYX_ENV_FACTS_INTERNAL_H

#include <cstring>
#include "libtyx/base/types.h"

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

/* The first fact (subject, predicate, any object) in object order:
 * dest holds it, or NULL when there is none; NULL result when the
 * lookup cannot be run. */
Fact ** env_facts_first (Facts *facts, const Tag *subject,
                         const Tag *predicate, Fact **dest);

/* Whether the exact triple is stored; NULL when the lookup fails. */
bool * env_facts_has (Facts *facts, const Tag *subject,
                      const Tag *predicate, const Tag *object, bool *dest);

#endif
