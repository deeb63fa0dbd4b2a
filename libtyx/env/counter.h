/* tyx: named integer counters of an environment, kept in a hash
 * table keyed by identifier and shared with thread environments. */
#ifndef TYX_COUNTER_H
#define TYX_COUNTER_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A named integer counter of an environment; also the data of a
 * struct of the language type Counter, whose members are these. */
struct counter {
  Ident ident;
  U64 reserved;
  Tag value;
};

/* The counters table. */
TYX_API Ht *       counter_ht_new (void);
TYX_API Ht *       counter_ht_init (Ht *ht);
TYX_API void       counter_ht_clean (Ht *ht);
TYX_API void       counter_ht_delete (Ht *ht);
TYX_API S8         counter_ht_compare (const Tag *a, const Tag *b);
TYX_API Uw         counter_ht_hash (const Tag *tag);
TYX_API Counter ** counter_ht_find (Ht *ht, const Ident *ident,
                                    Counter **dest);
TYX_API Counter ** counter_find (const Ident *ident, Counter **dest);

/* One counter. */
TYX_API Counter *  counter_init (Counter *counter, const Ident *ident,
                                 const Tag *value);
TYX_API Counter *  counter_new (const Ident *ident, const Tag *value);
TYX_API void       counter_clean (Counter *counter);
TYX_API void       counter_delete (Counter *counter);
TYX_API Tag *      counter_get (Counter *counter, Tag *dest);
TYX_API Tag *      counter_increase (Counter *counter, const Tag *amount,
                                     Tag *dest);
TYX_API Tag *      counter_decrease (Counter *counter, const Tag *amount,
                                     Tag *dest);

/* Definition. */
TYX_API Tag *      env_defcounter (Env *env, const Ident *ident,
                                   const Tag *value, Tag *dest);
TYX_API Tag *      env_tyx_defcounter (Env *env, const Call *call,
                                       Tag *dest);

TYX_EXTERN_C_END

#endif
