// Internal header (C++): the request parser in two steps, the head and
// then the body, for the connection reader that gathers each step's
// bytes before it runs; and the settings both read once.
#pragma once

#include "libtyx/tyx.h"
#include "http/request.h"
#include "http/upload_internal.h"

// The settings of HTTP.Request and HTTP.Upload, read at the first
// request (or connection) that finds them valid and kept for the life
// of the process.
struct RequestSettings {
  UploadSettings upload;
  Uw max_body_size;
  Uw max_head_size;    // request line and headers, line ends included
  Uw max_head_lines;   // header lines, the request line not counted
  F64 head_timeout;    // seconds from a head's first byte to its end
  F64 body_timeout;    // seconds between two reads of a body
  F64 idle_timeout;    // seconds a kept-alive connection may wait
};

// The kept settings, or NULL after a message naming the invalid one.
const RequestSettings * request_settings ();

// One request being read: the record, where the next header and cookie
// go, and what the head said of the body.
struct RequestParse {
  HTTPRequest req;
  List **headers_tail;
  List **cookies_tail;
  Str *content_type;
  bool has_length;
  Uw length;
  Uw head_size;
  Uw head_lines;
  List *files;
};

void request_parse_init (RequestParse *p);
// The request line and headers, up to the empty line; false after a
// message. The Buf must hold the whole head or refill it.
bool request_parse_head (RequestParse *p, Buf *buf);
// The body the head announced (when it is a form or a multipart form),
// then the HTTP.Request struct in dest. Whatever happens the parse is
// released: on failure dest is Void and the temporary files are gone.
void request_parse_finish (RequestParse *p, Buf *buf, Tag *dest);
void request_parse_clean (RequestParse *p);
