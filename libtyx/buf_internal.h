/* tyx: helpers shared by the sources and sinks of libtyx; not
 * exported. */
#ifndef TYX_BUF_INTERNAL_H
#define TYX_BUF_INTERNAL_H

#include "types.h"

/* Drops the first n written bytes of a sink's block after they were
 * sent: moves the rest to the front and lowers wpos and every saved
 * write position by n. */
void buf_sink_discard (Buf *buf, Uw n);

#endif
