/* tyx: fact records: Fact (pointers to values and a serial id), FactW
 * (owned copies of the values) and FactList (a chain of facts). */
#ifndef TYX_FACT_H
#define TYX_FACT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

typedef struct fact_w   FactW;
typedef struct fact_list FactList;

/* The values are held inline, so a plain assignment moves them: the facts hook in eval_hooks.cpp
   cleans the old record, then assigns the evaluated one over it. */
struct fact_w {
  Tag subject;
  Tag predicate;
  Tag object;
  U64 id;
};

/* A node owns neither its fact nor the rest of the chain; deleting nodes leaves the facts alive. */
struct fact_list {
  Fact *fact;
  FactList *next;
};

TYX_API Fact * fact_init (Fact *fact, Tag *subject, Tag *predicate,
                          Tag *object);
TYX_API Fact * fact_init_copy (Fact *fact, const Fact *src);
TYX_API Fact * fact_init_cast (Fact *fact, const Sym * const *type,
                               const Tag *tag);
TYX_API void   fact_clean_all (Fact *fact);
TYX_API Uw *   fact_hash_uw (const Fact *fact, Uw *dest);
/* `fact_w` is not const because the resulting Fact holds writable pointers into it. */
TYX_API Fact * fact_init_fact_w (Fact *fact, FactW *fact_w);

TYX_API FactW * fact_w_init (FactW *fact_w);
TYX_API FactW * fact_w_init_fact (FactW *fact_w, const Fact *fact);
TYX_API FactW * fact_w_init_cast (FactW *fact_w, const Sym * const *type,
                                  const Tag *tag);
TYX_API void    fact_w_clean (FactW *fact_w);

TYX_API FactList * fact_list_init (FactList *list, Fact *fact,
                                   FactList *next);
TYX_API FactList * fact_list_new (Fact *fact, FactList *next);
/* Returns the next node, so a caller can drop the head and keep the rest. */
TYX_API FactList * fact_list_delete (FactList *list);
TYX_API FactList * fact_list_delete_all (FactList *list);

TYX_EXTERN_C_END

#endif
