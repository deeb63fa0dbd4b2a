/* tyx_http: a server connection's request reader for an event loop.
 * It receives what the client has sent without waiting for more,
 * gathers a request's head and then its body, and parses the request
 * only once all of it is there, so that one slow client never holds
 * up the others. It bounds the head by the settings of HTTP.Request
 * and tells the loop how long to wait: for a head to end, between two
 * reads of a body, for a kept-alive connection's next request, and for
 * a refused client to stop sending before the connection closes. The
 * reader owns what it gathers; the connection's Bufs stay the
 * caller's. */
#ifndef TYX_HTTP_CONNECTION_H
#define TYX_HTTP_CONNECTION_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

typedef struct http_connection HTTPConnection;

/* A reader of the requests that arrive in r, the read Buf of the
 * connected socket fd; addr names the peer in the error log. NULL
 * after a message when a setting of HTTP.Request is invalid. */
TYX_API HTTPConnection * http_connection_new (Buf *r, S64 fd,
                                              const Str *addr);
/* Frees the reader (not the connection) and stores NULL. */
TYX_API void http_connection_delete (HTTPConnection **c);
/* The next step, in dest: an HTTP.Request to answer; :wait, nothing to
 * do until the connection's event fires again; a Time, the event's
 * time-out from now on; a U16 status code, the request refused, to be
 * answered and the connection then lingered (http_connection_linger);
 * or :close, the connection to be closed now (the peer ended it, a
 * time-out passed: a line in the error log says which, or lingering
 * is over). `events` is what happened (:read receives once first,
 * :timeout ends a connection); [] looks at what is already there, the
 * next of several requests sent at once. */
TYX_API Tag * http_connection_next (HTTPConnection **c,
                                    List * const *events, Tag *dest);
/* Whether a step is a request to answer, or a code to refuse with. */
TYX_API bool http_connection_is_request (const Tag *step);
TYX_API bool http_connection_is_code (const Tag *step);
/* The time-out of the connection's event while it waits for the next
 * request; the first step of a new connection. */
TYX_API Time * http_connection_timeout (HTTPConnection **c, Time *dest);
/* After the last answer was sent: stops sending and reads what the
 * client still sends, discarding it (bounded in bytes and time), so
 * that the client receives the answer rather than a reset. dest: the
 * Time to wait for the client at most, or :close when there is
 * nothing to wait for. */
TYX_API Tag * http_connection_linger (HTTPConnection **c, Tag *dest);

TYX_EXTERN_C_END

#endif
