/* tyx_http: a route's handler called for the daemon, so that a handler
 * that fails ends its request only. */
#ifndef TYX_HTTP_HANDLER_H
#define TYX_HTTP_HANDLER_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* handler(request) in dest when it gives an HTTP.Response. When it
 * fails, raises an error, jumps out of itself or gives anything else,
 * dest is a copy of fallback and the error output gets one line naming
 * the request's method and path and the first line of what the handler
 * wrote there; whatever else it wrote is dropped. A handler that
 * answers has what it wrote passed through, its first 4 KiB. */
TYX_API Tag * http_handler_call (Callable * const *handler,
                                 const Tag *request, const Tag *fallback,
                                 Tag *dest);

TYX_EXTERN_C_END

#endif
