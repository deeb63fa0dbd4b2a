/* tyx: helpers shared by the sources and sinks of libtyx; not
 * exported. */
#ifndef TYX_BUF_INTERNAL_H
#define TYX_BUF_INTERNAL_H

#include "libtyx/base/types.h"

/* Drops the first n written bytes of a sink's block after they were
 * sent: moves the rest to the front and lowers wpos and every saved
 * write position by n. */
void buf_sink_discard (Buf *buf, Uw n);

/* Appends one line of the stream in user_ptr, the part of a line
 * that fits, or the last line without its newline; answers the count.
 * A read error reports name and the system's text and answers -1. */
Sw buf_refill_line (Buf *buf, const char *name);

#endif
