/* etyx: HTML templates compiled into values of the language, and text
 * escaped for HTML. A template is text with "<% code %>" (run for its
 * effects), "<%= expr %>" (inserted HTML-escaped) and "<%= raw expr %>"
 * (inserted as it converts to text) sections. */
#ifndef TYX_ETYX_H
#define TYX_ETYX_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

/* A template compiled into a function of no arguments that gives the
 * page as a Str: the destination, or NULL after a message when the
 * template is unterminated or does not compile. */
TYX_API Tag * embed_parse_template (Buf *input, Tag *dest);
TYX_API Tag * embed_parse_template_1 (const char *text, Tag *dest);
TYX_API Tag * embed_parse_template_str (const Str *text, Tag *dest);
TYX_API Tag * embed_parse_template_file (const Str *path, Tag *dest);

/* The older form: a template compiled into calls of ETYX.verbose, of
 * which the first form read is the destination; NULL on failure. */
TYX_API Tag * etyx_parse_template (Buf *input, Tag *dest);
TYX_API Tag * etyx_parse_template_1 (const char *text, Tag *dest);
TYX_API Tag * etyx_parse_template_str (const Str *text, Tag *dest);

/* The value's text with each character that HTML.escapes lists
 * replaced by its entity: the destination, or NULL after a message. */
TYX_API Str * html_escape (const Tag *value, Str *dest);

TYX_EXTERN_C_END

#endif
