/* tyx: reference-counted hash table of tags with sorted bucket
 * chains; a value equal to a stored one replaces it. */
#ifndef TYX_HT_H
#define TYX_HT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Hash table of tags with sorted bucket chains. */
typedef struct ht_iterator HtIterator;
typedef S8 (*f_ht_compare) (const Tag *stored, const Tag *key);
typedef Uw (*f_ht_hash) (const Tag *tag);

struct ht {
  f_ht_compare compare;
  U64 count;
  f_ht_hash hash;
  List **buckets;
  U64 size;
  const Sym *type;
  S64 ref_count;
};

struct ht_iterator {
  Ht *ht;
  U64 index;
  List *node;
};

TYX_API Ht *   ht_init (Ht *ht, const Sym *type, Uw size);
TYX_API void   ht_clean (Ht *ht);
TYX_API Ht *   ht_new_ref (Ht *ht);
TYX_API void   ht_delete (Ht *ht);
TYX_API bool   ht_add (Ht *ht, const Tag *tag);
TYX_API bool   ht_add_hash (Ht *ht, const Tag *tag, Uw hash);
TYX_API Tag ** ht_get (Ht *ht, const Tag *key, Tag **dest);
TYX_API Tag ** ht_get_hash (Ht *ht, const Tag *key, Uw hash, Tag **dest);
TYX_API bool   ht_has (Ht *ht, const Tag *key);
TYX_API HtIterator * ht_iterator_init (HtIterator *i, Ht *ht);
TYX_API Tag ** ht_iterator_next (HtIterator *i, Tag **dest);

TYX_EXTERN_C_END

#endif
