/* tyx HTTP library: responses, written to a Buf with their body and
 * read back from one; the record a program fills as HTTP.Response. */
#ifndef TYX_HTTP_RESPONSE_H
#define TYX_HTTP_RESPONSE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Laid out like the language's struct type HTTP.Response, member for
 * member. Headers are {name, value} tuples of two Strs, written in list
 * order. The body is a Str; a struct of type Buf (read to its end); an
 * S32 descriptor (read to its end, then closed); or the map
 * %{fd: S32, start: Sw, end_: Sw}, the bytes [start, end_) of a file
 * (negative offsets count from its end, -1 being the end), then closed.
 * When writing, an empty protocol is "HTTP/1.1", code 0 is 200 and an
 * empty message is the code's entry in HTTP.Response.default_messages. */
typedef struct http_response {
  Str   protocol;
  U16   code;
  Str   message;
  List *headers;
  Tag   body;
} HTTPResponse;

/* Bytes written, or negative with a message. Nothing is written when
 * the head, the body's form or its framing is refused: a header
 * name must be a token and no text of the head may hold CR, LF or NUL;
 * a Content-Length must be digits, given once, and equal to what is
 * sent. A range gets a Content-Length of its own length. */
TYX_API Sw               http_response_buf_write (const HTTPResponse *response,
                                                  Buf *buf, bool send_body);
/* Whether a client finds where the response ends without the
 * connection closing: a Str body (written with its length) or a
 * Content-Length header. */
TYX_API bool             http_response_framed (const HTTPResponse *response);
/* The input position is unchanged when it gives NULL. */
TYX_API HTTPResponse *   http_response_buf_parse (HTTPResponse *response,
                                                  Buf *buf, bool read_body);
/* The value of the first header of that name, case-insensitively. */
TYX_API Tag *            http_response_find_header
                           (const HTTPResponse *response, const Str *name);
/* A changed copy in dest: the header's value replaced, or the header
 * put first; the response given is never changed. */
TYX_API HTTPResponse *   http_response_set_header
                           (const HTTPResponse *response, const Str *name,
                            const Str *value, HTTPResponse *dest);
TYX_API HTTPResponse *   http_response_init_copy (HTTPResponse *response,
                                                  const HTTPResponse *src);
TYX_API void             http_response_clean (HTTPResponse *response);

TYX_EXTERN_C_END

#endif
