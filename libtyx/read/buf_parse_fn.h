/* tyx: reading code: callable literals (fn, macro, cfn), blocks
 * (do ... end, { ... }), match, quote and unquote. Same answers as
 * every parse operation (buf_parse.h). */
#ifndef TYX_BUF_PARSE_FN_H
#define TYX_BUF_PARSE_FN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* An end test of a block body: answers like a parse operation and
 * sets *end when the block ends at the read position; what it
 * consumed belongs to the block. */
typedef Sw (*f_buf_parse_end) (Buf *buf, bool *end);

TYX_API Sw buf_parse_pcallable (Buf *buf, Callable **dest);
TYX_API Sw buf_parse_cfn (Buf *buf, Cfn *dest);
TYX_API Sw buf_parse_fn (Buf *buf, Fn *dest);
TYX_API Sw buf_parse_fn_clause (Buf *buf, FnClause *dest);
TYX_API Sw buf_parse_fn_pattern (Buf *buf, List **dest);
TYX_API Sw buf_parse_do_block (Buf *buf, Block *dest);
/* The forms up to the end the test finds; the short-form flag of
 * *dest is kept as the caller set it. */
TYX_API Sw buf_parse_do_block_inner (Buf *buf, f_buf_parse_end end,
                                     Block *dest);
TYX_API Sw buf_parse_do_block_inner_end (Buf *buf, bool *end);
TYX_API Sw buf_parse_do_block_inner_end_short (Buf *buf, bool *end);
TYX_API Sw buf_parse_match (Buf *buf, Call **dest);
TYX_API Sw buf_parse_match_end (Buf *buf, bool *end);
TYX_API Sw buf_parse_quote (Buf *buf, Quote *dest);
TYX_API Sw buf_parse_unquote (Buf *buf, Unquote *dest);

/* Tag wrappers. */
TYX_API Sw buf_parse_tag_pcallable (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_do_block (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_match (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_quote (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_unquote (Buf *buf, Tag *dest);

TYX_EXTERN_C_END

#endif
