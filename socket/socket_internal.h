// tyx_socket internals shared by its sources (C++ only).
#pragma once

#include <netdb.h>
#include "libtyx/base/types.h"

// Resolves host and service with all-zero hints; on failure writes
// "<name>(<host>, <service>): getaddrinfo: <number> <text>" and a line
// end to the error Buf.
bool socket_resolve (const char *name, const Str *host, const Str *service,
                     addrinfo **dest);
