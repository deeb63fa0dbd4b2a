/* tyx: Markdown (CommonMark) rendered to HTML over md4c, and the
 * outline-numbered list of a document's headings. */
#ifndef TYX_MARKDOWN_H
#define TYX_MARKDOWN_H

#include <md4c.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The HTML of a CommonMark text, or NULL when md4c fails or a piece
 * of its output cannot be kept (never a truncated page). Raw HTML in
 * the text is written as text, so markup from the author cannot reach
 * the page; link destinations are kept as written (a javascript: link
 * stays a link), so text from untrusted authors still needs a page
 * policy that forbids inline script. */
TYX_API Str * markdown_to_html_str (const Str *markdown, Str *dest);
/* md4c's output callback: appends a copy of the chunk at *tail, or,
 * when it cannot, reports, drops every later chunk and sets *tail to
 * NULL, which the caller reads as failure. */
TYX_API void  markdown_to_html_str_callback (const MD_CHAR *text,
                                             MD_SIZE size,
                                             void *tail);

/* The document's headings as Strs numbered by outline position, "1. A",
 * "1.1. B", ... (each level counts in a U8; a level whose parents have
 * not appeared counts under 0). A heading's title is its first text
 * run. A heading without text ends the list there. */
TYX_API List ** markdown_titles (const Str *markdown, List **dest);
/* md4c's parser callbacks for markdown_titles; the user data is the
 * Tuple of 9 that holds the list's state. */
TYX_API int markdown_titles_enter_block (MD_BLOCKTYPE type, void *detail,
                                         void *state);
TYX_API int markdown_titles_leave_block (MD_BLOCKTYPE type, void *detail,
                                         void *state);
TYX_API int markdown_titles_enter_span (MD_SPANTYPE type, void *detail,
                                        void *state);
TYX_API int markdown_titles_leave_span (MD_SPANTYPE type, void *detail,
                                        void *state);
TYX_API int markdown_titles_text (MD_TEXTTYPE type, const MD_CHAR *text,
                                  MD_SIZE size, void *state);

TYX_EXTERN_C_END

#endif
