/* tyx: evaluation of quotes: a quoted form rebuilt with the unquotes
 * of the outermost quote replaced by their values. Each function
 * walks the payload of a cell of its type; on true `dest` holds the
 * new form, on false it is unset and the reason has been reported. */
#ifndef TYX_ENV_EVAL_QUOTE_H
#define TYX_ENV_EVAL_QUOTE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The value of a Quote: the quoted form rebuilt, not a Quote. */
TYX_API bool env_eval_quote (Env *env, const Quote *quote, Tag *dest);
TYX_API bool env_eval_quote_tag (Env *env, const Tag *tag, Tag *dest);
TYX_API bool env_eval_quote_array (Env *env, const Array *array,
                                   Tag *dest);
TYX_API bool env_eval_quote_call (Env *env, const Call *call, Tag *dest);
TYX_API bool env_eval_quote_complex (Env *env, const Complex *c,
                                     Tag *dest);
TYX_API bool env_eval_quote_cow (Env *env, Cow *cow, Tag *dest);
TYX_API bool env_eval_quote_do_block (Env *env, const Block *block,
                                      Tag *dest);
TYX_API bool env_eval_quote_list (Env *env, const List *list, Tag *dest);
TYX_API bool env_eval_quote_map (Env *env, const Map *map, Tag *dest);
TYX_API bool env_eval_quote_quote (Env *env, const Quote *quote,
                                   Tag *dest);
TYX_API bool env_eval_quote_struct (Env *env, Struct *s, Tag *dest);
TYX_API bool env_eval_quote_time (Env *env, const Time *time, Tag *dest);
TYX_API bool env_eval_quote_tuple (Env *env, const Tuple *tuple,
                                   Tag *dest);
TYX_API bool env_eval_quote_unquote (Env *env, const Unquote *unquote,
                                     Tag *dest);

TYX_EXTERN_C_END

#endif
