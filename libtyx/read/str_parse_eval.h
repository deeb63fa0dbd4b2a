/* tyx: the interpolation of a string literal's text: "#{" form "}"
 * pieces make it a call that joins the texts of its pieces when it is
 * evaluated. */
#ifndef TYX_STR_PARSE_EVAL_H
#define TYX_STR_PARSE_EVAL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A text without "#{" gives the Str itself (the empty text an empty
 * Str); otherwise the call of str (module TYX) on the List of pieces
 * in order: the text between the forms as Strs, each form as the call
 * of cast (module Str) on the symbol Str and the form, unless it is a
 * Str or such a call already. False, with dest untouched, when a form
 * cannot be read or no "}" follows it. */
TYX_API bool str_parse_eval (const Str *str, Tag *dest);

TYX_EXTERN_C_END

#endif
