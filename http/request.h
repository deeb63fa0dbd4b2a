/* tyx_http: HTTP requests: one request read from a Buf into an
 * HTTP.Request struct (its multipart body streamed into temporary
 * files), and a request line with headers written for a client. */
#ifndef TYX_HTTP_REQUEST_H
#define TYX_HTTP_REQUEST_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The data of an HTTP.Request struct: the module library's struct type
 * declares these members in this order. The parser never fills
 * remote_addr and params; the application keeps what it likes there. */
typedef struct http_request {
  Time time;
  Tag method;
  Str url;
  Tag body;
  Str protocol;
  Str remote_addr;
  List *headers;
  List *cookies;
  Map params;
} HTTPRequest;

/* Always dest: an HTTP.Request struct, or Void when the request is
 * refused (the reason is on the error Buf). Refused: a path that is not
 * absolute or whose decoded form holds a NUL byte or a ".." segment, a
 * header name that is no token or a header holding CR, LF or NUL, a
 * Content-Length that is not digits or differs from an earlier one,
 * any Transfer-Encoding, a body longer than HTTP.Request.max_body_size.
 * A refused request leaves no temporary file behind. */
TYX_API Tag * http_request_buf_parse (Tag *dest, Buf *buf);
TYX_API Tag * http_request_buf_parse_method (Buf *buf, Tag *dest);
/* The allowed method's symbol, or the text as a Str. */
TYX_API Tag * http_request_method_from_str (const Str *method, Tag *dest);
/* The pairs of one Cookie header value appended to the cookies. */
TYX_API HTTPRequest * http_request_cookie_add (HTTPRequest *req,
                                               const Str *value);
/* {name, value} of "name: value". */
TYX_API Tag * http_header_split (const Str *line, Tag *dest);
/* Request line and headers; -1 with nothing written when a part is
 * empty or a header name or value is empty or holds CR, LF or NUL. */
TYX_API Sw    http_request_buf_write (const HTTPRequest *req, Buf *buf);
/* Whether the connection may stay open after the answer as far as the
 * request tells: HTTP/1.1, and no header asking to close it
 * ("Connection: close", a Transfer-Encoding, or a Content-Length when
 * the parser read no body: bytes left in the Buf would be taken for
 * the next request). */
TYX_API bool  http_request_keeps_connection (const HTTPRequest *req);
/* The bytes unread in buf, after receiving once from the socket fd
 * when none are: 0 at the peer's end, a reset by the peer included (a
 * client may end a kept-alive connection so); negative after a message
 * on another error. A Buf that does not read a descriptor directly
 * (TLS) is refilled through its own source. */
TYX_API Sw    http_request_buf_wait (Buf *buf, S64 fd);
TYX_API void  http_request_clean (HTTPRequest *req);

TYX_EXTERN_C_END

#endif
