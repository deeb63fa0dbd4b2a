/* tyx: a Str as one word of a POSIX shell command line. */
#ifndef TYX_SH_H
#define TYX_SH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The shell reads dest back as exactly the bytes of src: text made
 * only of letters, digits and "%+,-./:=@_" as it is, the empty text as
 * "", any other text in single quotes, each "'" written as '\''. A
 * NUL byte cannot pass through a command line: it is reported and
 * gives NULL, as does a failed allocation. */
TYX_API Str * sh_escape (const Str *src, Str *dest);

TYX_EXTERN_C_END

#endif
