/* tyx: helpers shared by the sources and sinks of libtyx; not
 * exported. */
#ifndef TYX_BUF_INTERNAL_H
#define TYX_BUF_INTERNAL_H

#include "libtyx/base/types.h"

/* As buf_new_alloc, the block left unfilled but for its first byte and
 * the one past its size: for the standard streams' large buffers, of
 * which a short program touches a page or two. */
Buf * buf_new_alloc_unfilled (Uw size);
/* The same in a Buf the caller holds: for the block a file is read
 * into, of which a short file fills a page or two. */
Buf * buf_init_alloc_unfilled (Buf *buf, Uw size);

/* Drops the first n written bytes of a sink's block after they were
 * sent: moves the rest to the front and lowers wpos and every saved
 * write position by n. */
void buf_sink_discard (Buf *buf, Uw n);

/* Appends one line of the stream in user_ptr, the part of a line
 * that fits, or the last line without its newline; answers the count.
 * A read error reports name and the system's text and answers -1. */
Sw buf_refill_line (Buf *buf, const char *name);

/* The refill of a Buf opened by buf_getc_open_r: one line appended,
 * 0 at the end of the file. */
Sw buf_getc_refill (Buf *buf);

/* The refill of a Buf opened by buf_getc_open_r on a regular file:
 * the block's room filled at once (a regular file has all its bytes
 * at hand, so no line waits for the next), 0 at the end of the file.
 * buf_getc_is_regular tells whether the file is one. */
Sw buf_getc_refill_block (Buf *buf);
bool buf_getc_is_regular (const Buf *buf);

/* Whether reading the file of a Buf opened by buf_getc_open_r failed
 * (a refill that answered -1 for an error, not for the end). */
bool buf_getc_failed (const Buf *buf);

/* buf_read_line, which also tells whether the source has ended: then
 * what was left without a line end is the last line, and -1 means
 * that nothing was left. */
Sw buf_read_line_ended (Buf *buf, Str *dest, bool *ended);

#endif
