/* tyx: stand-ins, inside the facts database, maps and tuples, for
 * services that are not written yet: value hashing, variables, the
 * release of transaction actions and value printing. Each has the
 * contract of the exported function it is named after; when that
 * function lands, its callers switch to it and the stand-in goes.
 * Not exported. */
#ifndef TYX_FACTS_PENDING_H
#define TYX_FACTS_PENDING_H

#include "types.h"

/* tag_hash_uw, hash_tag, uw_hash_uw and the fact hash
 * (hash_init, hash_update_fact, hash_to_uw). */
Uw * pending_tag_hash_uw (const Tag *tag, Uw *dest);
Uw   pending_hash_tag (const Tag *tag);
Uw * pending_uw_hash_uw (Uw value, Uw *dest);
Uw * pending_fact_hash_uw (const Fact *fact, Uw *dest);

/* tag_init_pvar, var_set, var_reset, pvar_init_copy, pvar_clean. */
Tag *  pending_tag_init_pvar (Tag *tag, const Sym *type);
Var *  pending_var_set (Var *var, const Tag *value);
void   pending_var_reset (Var *var);
Var ** pending_pvar_init_copy (Var **dest, Var * const *src);
void   pending_pvar_clean (Var **pvar);

/* fact_action_delete_all. */
void pending_fact_action_delete_all (FactAction *action);

/* buf_inspect_tag, buf_inspect_fact and err_inspect_tag for the
 * values the stand-in order knows; other values print as their type
 * name between angle brackets. */
Sw pending_buf_inspect_tag (Buf *buf, const Tag *tag);
Sw pending_buf_inspect_fact (Buf *buf, const Fact *fact);
Sw pending_err_inspect_tag (const Tag *tag);

#endif
