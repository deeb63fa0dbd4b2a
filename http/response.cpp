// HTTP responses: the head and body written to a Buf, a response read
// back from one, and its headers found, set and copied.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include "libtyx/tyx.h"
#include "http/header_internal.h"
#include "http/response.h"

namespace {

constexpr Uw CHUNK = 65536;

// The head is checked whole before a byte of it is written, so a
// refused response leaves nothing half-written in the output.
struct Head {
  Str protocol;
  U16 code;
  Str message;
  Tag message_tag;
  char message_text[64];
  bool has_length;
  Sw length;
};

enum class Body { NONE, STR, BUF, FD, RANGE };

struct Range {
  S32 fd;
  Sw start;
  Sw end;
};

void fail (const char *what)
{
  err_write_1("http_response_buf_write: ");
  err_puts(what);
}

// A text of the head may hold no line break and no NUL: a CR or LF
// would end the line and start a header of the text's choosing.
bool is_head_text (const Str *s)
{
  for (U32 i = 0; i < s->size; i++) {
    char c = s->ptr[i];
    if (c == '\r' || c == '\n' || c == '\0')
      return false;
  }
  return true;
}

bool is_tchar (U8 c)
{
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
      (c >= 'a' && c <= 'z'))
    return true;
  return c && strchr("!#$%&'*+-.^_`|~", c);
}

bool is_token (const Str *s)
{
  if (! s->size)
    return false;
  for (U32 i = 0; i < s->size; i++)
    if (! is_tchar(static_cast<U8>(s->ptr[i])))
      return false;
  return true;
}

// ASCII case-insensitive equality: header names are tokens.
bool equal_ci (const Str *a, const Str *b)
{
  if (a->size != b->size)
    return false;
  for (U32 i = 0; i < a->size; i++) {
    char x = a->ptr[i], y = b->ptr[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y)
      return false;
  }
  return true;
}

bool equal_ci (const Str *a, const char *b)
{
  Str s;
  str_init_1(&s, nullptr, b);
  return equal_ci(a, &s);
}

// A Content-Length: decimal digits only, no sign, no blank.
bool parse_length (const Str *s, Sw *dest)
{
  if (! s->size || s->size > 18)
    return false;
  Sw n = 0;
  for (U32 i = 0; i < s->size; i++) {
    if (s->ptr[i] < '0' || s->ptr[i] > '9')
      return false;
    n = n * 10 + (s->ptr[i] - '0');
  }
  *dest = n;
  return true;
}

// Writes all the bytes into the Buf's block, flushing only when it is
// full: a head goes out in one send when the caller flushes, not one
// per piece. The byte count, or negative.
Sw write_bytes (Buf *buf, const void *data, Uw n)
{
  const U8 *p = static_cast<const U8 *>(data);
  Uw done = 0;
  while (done < n) {
    if (buf->wpos >= buf->size &&
        (buf_flush(buf) <= 0 || buf->wpos >= buf->size)) {
      err_puts("http_response_buf_write: the output Buf is full");
      return -1;
    }
    Uw room = buf->size - buf->wpos;
    Uw piece = n - done < room ? n - done : room;
    memcpy(buf->ptr + buf->wpos, p + done, piece);
    buf->wpos += piece;
    done += piece;
  }
  return static_cast<Sw>(n);
}

// What default_message found for one code, read again only when the
// facts change: the entry's text is borrowed from the definition.
struct MessageCache {
  IdentAddressCache address;
  U64 stamp;            // the address's stamp when read; 0: never
  U16 code;
  const Str *message;   // NULL: the list has no entry for the code
};

// The message of the code from HTTP.Response.default_messages, in
// head->message: copied into head->message_text when it fits, else
// owned by head->message_tag; empty when the list has no entry for it.
bool default_message (Head *head)
{
  // Borrowed from its definition, looked up again only when the facts
  // change; nothing here evaluates, so it stays in place while read.
  thread_local MessageCache cache;
  Env *env = env_global();
  U64 stamp = env->facts->stamp;
  const Str *message;
  if (stamp && cache.stamp == stamp && cache.code == head->code)
    message = cache.message;
  else {
    const Tag *messages = cache.address.value;
    if (! stamp || cache.address.stamp != stamp) {
      Ident ident = {sym_1("HTTP.Response"), sym_1("default_messages")};
      messages = env_ident_get_address_cached(env, &ident, &cache.address);
    }
    if (! messages || ! tag_is_alist(messages) ||
        messages->type != TAG_PLIST) {
      fail("invalid default_messages: not an AList");
      return false;
    }
    Tag code;
    tag_init_u16(&code, head->code);
    const Tag *found = nullptr;
    for (const List *l = messages->data.plist; l && ! found;
         l = list_next(l))
      if (! compare_tag(&code, l->tag.data.tuple.tag))
        found = l->tag.data.tuple.tag + 1;
    if (found && found->type != TAG_STR) {
      fail("invalid default message: not a Str");
      return false;
    }
    message = found ? &found->data.str : nullptr;
    cache.stamp = cache.address.stamp;
    cache.code = head->code;
    cache.message = message;
  }
  if (! message)
    return true;
  if (message->size <= sizeof(head->message_text)) {
    memcpy(head->message_text, message->ptr, message->size);
    str_init(&head->message, nullptr, message->size, head->message_text);
    return true;
  }
  // A copy that fails leaves the message empty, as a missing entry.
  if (tag_init_str_copy(&head->message_tag, message))
    head->message = head->message_tag.data.str;
  return true;
}

// Checks every header and takes the Content-Length it gives.
bool check_headers (const List *headers, Head *head)
{
  for (const List *l = headers; l; l = list_next(l)) {
    const Tag *t = &l->tag;
    if (t->type != TAG_TUPLE || t->data.tuple.count != 2) {
      fail("invalid header: not a Tuple");
      return false;
    }
    const Tag *name = t->data.tuple.tag;
    const Tag *value = name + 1;
    if (name->type != TAG_STR || value->type != TAG_STR) {
      fail("invalid header: not a Str");
      return false;
    }
    if (! is_token(&name->data.str)) {
      fail("invalid header: name is not a token");
      return false;
    }
    if (! is_head_text(&value->data.str)) {
      err_write_1("http_response_buf_write: invalid header value: ");
      err_write_str(&name->data.str);
      err_puts("");
      return false;
    }
    if (equal_ci(&name->data.str, "Content-Length")) {
      Sw n;
      if (head->has_length || ! parse_length(&value->data.str, &n)) {
        fail("invalid Content-Length");
        return false;
      }
      head->has_length = true;
      head->length = n;
    }
  }
  return true;
}

const Tag * map_get (const Map *map, const Sym *key)
{
  for (Uw i = 0; i < map->count; i++)
    if (map->key[i].type == TAG_PSYM && map->key[i].data.psym == key)
      return map->value + i;
  return nullptr;
}

bool is_range (const Tag *body, Range *dest)
{
  if (body->type != TAG_MAP || body->data.map.count != 3)
    return false;
  const Tag *fd = map_get(&body->data.map, sym_1("fd"));
  const Tag *start = map_get(&body->data.map, sym_1("start"));
  const Tag *end = map_get(&body->data.map, sym_1("end_"));
  if (! fd || ! start || ! end || fd->type != TAG_S32 ||
      start->type != TAG_SW || end->type != TAG_SW)
    return false;
  *dest = {fd->data.s32, start->data.sw, end->data.sw};
  return true;
}

bool is_buf (const Tag *body)
{
  return body->type == TAG_PSTRUCT && body->data.pstruct &&
    body->data.pstruct->pstruct_type &&
    body->data.pstruct->pstruct_type->module == sym_1("Buf") &&
    body->data.pstruct->data;
}

// Offsets against the file's own size, so that a range is served from
// inside the file and framed by its own length.
bool resolve_range (Range *r)
{
  struct stat st;
  if (fstat(r->fd, &st)) {
    err_write_1("http_response_buf_write: fstat ");
    err_inspect_s32_decimal(r->fd);
    err_write_1(": ");
    err_puts(strerror(errno));
    return false;
  }
  Sw size = st.st_size;
  if (r->start < 0)
    r->start += size + 1;
  if (r->end < 0)
    r->end += size + 1;
  if (r->start < 0 || r->start > r->end || r->end > size) {
    fail("416 Requested Range Not Satisfiable");
    return false;
  }
  return true;
}

Body classify (const Tag *body, bool send_body, Range *range)
{
  if (body->type == TAG_STR)
    return Body::STR;
  if (is_range(body, range))
    return Body::RANGE;
  if (! send_body)
    return Body::NONE;
  if (body->type == TAG_S32)
    return Body::FD;
  if (is_buf(body))
    return Body::BUF;
  const Sym *type = nullptr;
  err_write_1("http_response_buf_write: unknown body type: ");
  if (tag_type(body, &type))
    err_write_str(type);
  err_puts("");
  return Body::NONE;
}

// The body sent from a Buf: its bytes only, never a copy elsewhere.
Sw send_buf (Buf *out, Buf *src)
{
  Sw total = 0;
  for (;;) {
    Sw r = buf_refill(src, static_cast<Sw>(src->size));
    if (r <= 0)
      return total;
    Uw n = src->wpos - src->rpos;
    Sw w = write_bytes(out, src->ptr + src->rpos, n);
    if (w < 0)
      return w;
    src->rpos = src->wpos;
    total += w;
  }
}

void report_errno (const char *call, S32 fd)
{
  err_write_1("http_response_buf_write: ");
  err_write_1(call);
  err_inspect_s32_decimal(fd);
  err_write_1(": ");
  err_puts(strerror(errno));
}

// Up to `max` bytes of fd (all of it when max is negative) through one
// chunk; the descriptor is closed once its part is sent.
Sw send_fd (Buf *out, S32 fd, Sw max, const char *read_call)
{
  U8 *chunk = static_cast<U8 *>(alloc(CHUNK));
  if (! chunk)
    return -1;
  Sw total = 0;
  while (max < 0 || total < max) {
    Uw want = CHUNK;
    if (max >= 0 && static_cast<Uw>(max - total) < want)
      want = static_cast<Uw>(max - total);
    ssize_t r = read(fd, chunk, want);
    if (r < 0) {
      report_errno(read_call, fd);
      free(chunk);
      return r;
    }
    if (! r)
      break;
    Sw w = write_bytes(out, chunk, static_cast<Uw>(r));
    if (w < 0) {
      free(chunk);
      return w;
    }
    total += w;
  }
  free(chunk);
  close(fd);
  return total;
}

Sw send_range (Buf *out, const Range *r)
{
  if (lseek(r->fd, r->start, SEEK_SET) < 0) {
    report_errno("lseek ", r->fd);
    return -1;
  }
  Sw length = r->end - r->start;
  Sw sent = send_fd(out, r->fd, length, "read ");
  // The head announced the range's length: a file that shrank since
  // cannot frame the response any more.
  if (sent >= 0 && sent < length) {
    fail("the file ended inside the range");
    return -1;
  }
  return sent;
}

// The pieces of a head written in turn; the first failure stops the
// rest and is the result.
struct Writer {
  Buf *buf;
  Sw total;
  Sw failed;
};

void put (Writer *w, const void *data, Uw n)
{
  // An empty piece may have no bytes at all (an empty message).
  if (w->failed < 0 || ! n)
    return;
  // Fast path: the piece fits in the block's room.
  Buf *buf = w->buf;
  if (buf->wpos < buf->size && n <= buf->size - buf->wpos) {
    memcpy(buf->ptr + buf->wpos, data, n);
    buf->wpos += n;
    w->total += Sw(n);
    return;
  }
  Sw r = write_bytes(buf, data, n);
  if (r < 0)
    w->failed = r;
  else
    w->total += r;
}

void put (Writer *w, const Str *s) { put(w, s->ptr, s->size); }

// A literal piece: its size is known here, so that the copy is a few
// moves rather than a call.
template <Uw N>
void put (Writer *w, const char (&text)[N])
{
  Buf *buf = w->buf;
  if (w->failed >= 0 && buf->wpos < buf->size &&
      N - 1 <= buf->size - buf->wpos) {
    memcpy(buf->ptr + buf->wpos, text, N - 1);
    buf->wpos += N - 1;
    w->total += Sw(N - 1);
    return;
  }
  put(w, text, N - 1);
}

void put_decimal (Writer *w, Sw n)
{
  char text[24];
  char *end = text + sizeof(text), *p = end;
  // The magnitude as unsigned, so that the most negative value has one.
  Uw m = n < 0 ? Uw(0) - Uw(n) : Uw(n);
  do {
    *--p = char('0' + m % 10);
    m /= 10;
  } while (m);
  if (n < 0)
    *--p = '-';
  put(w, p, Uw(end - p));
}

Sw write_head (Buf *out, const HTTPResponse *response, const Head *head,
               bool add_length, Sw length)
{
  Writer w = {out, 0, 0};
  put(&w, &head->protocol);
  put(&w, " ");
  put_decimal(&w, head->code);
  put(&w, " ");
  put(&w, &head->message);
  put(&w, "\r\n");
  for (const List *l = response->headers; l; l = list_next(l)) {
    put(&w, &l->tag.data.tuple.tag[0].data.str);
    put(&w, ": ");
    put(&w, &l->tag.data.tuple.tag[1].data.str);
    put(&w, "\r\n");
  }
  if (add_length) {
    put(&w, "Content-Length: ");
    put_decimal(&w, length);
    put(&w, "\r\n");
  }
  put(&w, "\r\n");
  return w.failed < 0 ? w.failed : w.total;
}

// Fills the head from the response; false after a message.
bool check_head (const HTTPResponse *response, Head *head)
{
  memset(head, 0, sizeof(*head));
  if (response->protocol.size)
    head->protocol = response->protocol;
  else
    str_init_1(&head->protocol, nullptr, "HTTP/1.1");
  if (! is_head_text(&head->protocol)) {
    fail("invalid protocol");
    return false;
  }
  head->code = response->code ? response->code : 200;
  if (head->code < 100 || head->code > 999) {
    fail("invalid response code");
    return false;
  }
  if (response->message.size)
    head->message = response->message;
  else if (! default_message(head))
    return false;
  if (! is_head_text(&head->message)) {
    fail("invalid message");
    return false;
  }
  return check_headers(response->headers, head);
}

} // namespace

Sw http_response_buf_write (const HTTPResponse *response, Buf *buf,
                            bool send_body)
{
  Head head;
  if (! check_head(response, &head)) {
    tag_clean(&head.message_tag);
    return -1;
  }
  Range range = {};
  const Tag *body = &response->body;
  Body kind = classify(body, send_body, &range);
  bool ok = kind != Body::NONE || ! send_body;
  if (ok && kind == Body::RANGE && ! resolve_range(&range))
    ok = false;
  // The body's length when this function knows it: a Str's or a range's.
  Sw own = -1;
  if (ok && kind == Body::STR)
    own = body->data.str.size;
  else if (ok && kind == Body::RANGE)
    own = range.end - range.start;
  // A given Content-Length must frame what is sent.
  if (ok && own >= 0 && head.has_length && head.length != own &&
      (send_body || kind == Body::RANGE)) {
    fail("Content-Length does not match the body");
    ok = false;
  }
  Sw total = ok ? write_head(buf, response, &head,
                             own >= 0 && ! head.has_length, own) : -1;
  // The default message's text lives in this tag until here.
  tag_clean(&head.message_tag);
  if (total < 0 || ! send_body)
    return total;
  Sw r;
  switch (kind) {
  case Body::STR:
    r = write_bytes(buf, body->data.str.ptr, body->data.str.size);
    break;
  case Body::BUF:
    r = send_buf(buf, static_cast<Buf *>(body->data.pstruct->data));
    break;
  case Body::FD:
    r = send_fd(buf, body->data.s32, -1, "");
    break;
  case Body::RANGE:
    r = send_range(buf, &range);
    break;
  default:
    r = -1;
  }
  return r < 0 ? r : total + r;
}

bool http_response_framed (const HTTPResponse *response)
{
  if (response->body.type == TAG_STR)
    return true;
  for (const List *l = response->headers; l; l = list_next(l)) {
    const Tag *t = &l->tag;
    if (t->type == TAG_TUPLE && t->data.tuple.count == 2 &&
        t->data.tuple.tag[0].type == TAG_STR &&
        header_same_text(&t->data.tuple.tag[0].data.str, "Content-Length"))
      return true;
  }
  return false;
}

namespace {

void parse_fail (Buf *buf, BufSave *save, HTTPResponse *tmp)
{
  buf_save_restore_rpos(buf, save);
  buf_save_clean(buf, save);
  http_response_clean(tmp);
}

// Blanks and tabs only: a CR or LF is never skipped, so an empty value
// stays empty and the next line stays a line of its own.
Sw skip_blanks (Buf *buf)
{
  Sw total = 0;
  U8 c;
  Sw r;
  while ((r = buf_peek_u8(buf, &c)) > 0 && (c == ' ' || c == '\t')) {
    buf_read_u8(buf, &c);
    total++;
  }
  return r < 0 && ! total ? r : total;
}

// The header's name and value, up to the line's end.
bool parse_header (Buf *buf, Str *name, Str *value)
{
  if (buf_read_until_1_into_str(buf, ":", name) <= 0)
    return false;
  if (skip_blanks(buf) < 0 ||
      buf_read_until_1_into_str(buf, "\r\n", value) <= 0) {
    str_clean(name);
    return false;
  }
  return true;
}

} // namespace

HTTPResponse * http_response_buf_parse (HTTPResponse *response, Buf *buf,
                                        bool read_body)
{
  HTTPResponse tmp;
  memset(&tmp, 0, sizeof(tmp));
  BufSave save;
  if (! buf_save_init(buf, &save))
    return nullptr;
  if (buf_read_until_1_into_str(buf, " ", &tmp.protocol) <= 0 ||
      buf_parse_u16_decimal(buf, &tmp.code) <= 0) {
    parse_fail(buf, &save, &tmp);
    return nullptr;
  }
  if (tmp.code < 100 || tmp.code > 999) {
    err_puts("http_response_buf_parse: invalid response code");
    parse_fail(buf, &save, &tmp);
    return nullptr;
  }
  if (buf_read_1(buf, " ") <= 0 ||
      buf_read_until_1_into_str(buf, "\r\n", &tmp.message) <= 0) {
    parse_fail(buf, &save, &tmp);
    return nullptr;
  }
  List **tail = &tmp.headers;
  bool has_length = false;
  Sw length = 0;
  for (;;) {
    Sw r = buf_read_1(buf, "\r\n");
    if (r > 0)
      break;
    Str name, value;
    if (r < 0 || ! parse_header(buf, &name, &value)) {
      parse_fail(buf, &save, &tmp);
      return nullptr;
    }
    if (equal_ci(&name, "Content-Length")) {
      Sw n;
      if (! parse_length(&value, &n) || (has_length && n != length)) {
        str_clean(&name);
        str_clean(&value);
        parse_fail(buf, &save, &tmp);
        return nullptr;
      }
      has_length = true;
      length = n;
    }
    List *node = list_new(nullptr);
    if (! node || ! tag_init_tuple(&node->tag, 2)) {
      list_delete_all(node);
      str_clean(&name);
      str_clean(&value);
      parse_fail(buf, &save, &tmp);
      return nullptr;
    }
    Tag *pair = node->tag.data.tuple.tag;
    pair[0].type = TAG_STR;
    pair[0].data.str = name;
    pair[1].type = TAG_STR;
    pair[1].data.str = value;
    *tail = node;
    tail = &node->next.data.plist;
  }
  if (read_body) {
    Str body;
    if (! has_length || length > static_cast<Sw>(U32_MAX) ||
        ! buf_read(buf, static_cast<Uw>(length), &body)) {
      parse_fail(buf, &save, &tmp);
      return nullptr;
    }
    tmp.body.type = TAG_STR;
    tmp.body.data.str = body;
  }
  buf_save_clean(buf, &save);
  *response = tmp;
  return response;
}

namespace {

// The value of the first header of that name in *dest (NULL when none);
// false after a message when a header is no {Str, value} pair.
bool find_header (const HTTPResponse *response, const Str *name,
                  Tag **dest)
{
  *dest = nullptr;
  for (const List *l = response->headers; l; l = list_next(l)) {
    const Tag *t = &l->tag;
    if (t->type != TAG_TUPLE || t->data.tuple.count != 2 ||
        t->data.tuple.tag[0].type != TAG_STR) {
      err_write_1("http_response_find_header: invalid header: ");
      err_inspect_tag(t);
      err_puts("");
      return false;
    }
    if (equal_ci(&t->data.tuple.tag[0].data.str, name)) {
      *dest = t->data.tuple.tag + 1;
      return true;
    }
  }
  return true;
}

} // namespace

Tag * http_response_find_header (const HTTPResponse *response,
                                 const Str *name)
{
  Tag *found;
  return find_header(response, name, &found) ? found : nullptr;
}

HTTPResponse * http_response_set_header (const HTTPResponse *response,
                                         const Str *name, const Str *value,
                                         HTTPResponse *dest)
{
  HTTPResponse tmp;
  if (! http_response_init_copy(&tmp, response))
    return nullptr;
  Tag *found;
  Str copy;
  if (! find_header(&tmp, name, &found) || ! str_init_copy(&copy, value)) {
    http_response_clean(&tmp);
    return nullptr;
  }
  if (found) {
    tag_clean(found);
    found->type = TAG_STR;
    found->data.str = copy;
  }
  else {
    Str name_copy;
    List *node = nullptr;
    if (! str_init_copy(&name_copy, name)) {
      str_clean(&copy);
      http_response_clean(&tmp);
      return nullptr;
    }
    node = list_new(tmp.headers);
    if (! node || ! tag_init_tuple(&node->tag, 2)) {
      if (node) {
        node->next.type = TAG_VOID;
        list_delete(node);
      }
      str_clean(&name_copy);
      str_clean(&copy);
      http_response_clean(&tmp);
      return nullptr;
    }
    node->tag.data.tuple.tag[0].type = TAG_STR;
    node->tag.data.tuple.tag[0].data.str = name_copy;
    node->tag.data.tuple.tag[1].type = TAG_STR;
    node->tag.data.tuple.tag[1].data.str = copy;
    tmp.headers = node;
  }
  *dest = tmp;
  return dest;
}

HTTPResponse * http_response_init_copy (HTTPResponse *response,
                                        const HTTPResponse *src)
{
  HTTPResponse tmp;
  memset(&tmp, 0, sizeof(tmp));
  tmp.code = src->code;
  if (! str_init_copy(&tmp.protocol, &src->protocol) ||
      ! str_init_copy(&tmp.message, &src->message) ||
      ! plist_init_copy(&tmp.headers, &src->headers) ||
      ! tag_init_copy(&tmp.body, &src->body)) {
    http_response_clean(&tmp);
    return nullptr;
  }
  *response = tmp;
  return response;
}

void http_response_clean (HTTPResponse *response)
{
  str_clean(&response->protocol);
  str_clean(&response->message);
  list_delete_all(response->headers);
  response->headers = nullptr;
  tag_clean(&response->body);
}
