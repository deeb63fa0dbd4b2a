/* tyx: printing code: blocks, callables (functions, macros and native
 * functions), parenthesised lists, quote and unquote, and match
 * calls. Each printer has a _size twin (buf_inspect.h). */
#ifndef TYX_BUF_INSPECT_FN_H
#define TYX_BUF_INSPECT_FN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Sw buf_inspect_do_block (Buf *buf, const Block *block);
TYX_API Sw buf_inspect_do_block_size (Pretty *pretty, const Block *block);
TYX_API Sw buf_inspect_do_block_inner (Buf *buf, const Block *block);
TYX_API Sw buf_inspect_do_block_inner_size (Pretty *pretty,
                                            const Block *block);
TYX_API Sw buf_inspect_callable (Buf *buf, const Callable *callable);
TYX_API Sw buf_inspect_callable_size (Pretty *pretty,
                                      const Callable *callable);
TYX_API Sw buf_inspect_pcallable (Buf *buf, Callable * const *callable);
TYX_API Sw buf_inspect_pcallable_size (Pretty *pretty,
                                       Callable * const *callable);
TYX_API Sw buf_inspect_cfn (Buf *buf, const Cfn *cfn);
TYX_API Sw buf_inspect_cfn_size (Pretty *pretty, const Cfn *cfn);
TYX_API Sw buf_inspect_fn (Buf *buf, const Fn *fn);
TYX_API Sw buf_inspect_fn_size (Pretty *pretty, const Fn *fn);
TYX_API Sw buf_inspect_fn_clause (Buf *buf, const FnClause *clause);
TYX_API Sw buf_inspect_fn_clause_size (Pretty *pretty,
                                       const FnClause *clause);
TYX_API Sw buf_inspect_fn_pattern (Buf *buf, const List *pattern);
TYX_API Sw buf_inspect_fn_pattern_size (Pretty *pretty,
                                        const List *pattern);
TYX_API Sw buf_inspect_list_paren (Buf *buf, const List *list);
TYX_API Sw buf_inspect_list_paren_size (Pretty *pretty, const List *list);
TYX_API Sw buf_inspect_quote (Buf *buf, const Quote *quote);
TYX_API Sw buf_inspect_quote_size (Pretty *pretty, const Quote *quote);
TYX_API Sw buf_inspect_unquote (Buf *buf, const Unquote *unquote);
TYX_API Sw buf_inspect_unquote_size (Pretty *pretty,
                                     const Unquote *unquote);
/* A call of match (module TYX) with its subject and the map from
 * patterns to blocks; counted by buf_inspect_call_size. */
TYX_API Sw buf_inspect_match (Buf *buf, const Call *call);

TYX_EXTERN_C_END

#endif
