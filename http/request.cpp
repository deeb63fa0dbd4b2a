// HTTP requests: the server side reads one request from a Buf into an
// HTTP.Request struct; the client side writes a request line and
// headers. The parser refuses what would let a request be read two
// ways (conflicting or lenient lengths, transfer codings, header lines
// a proxy could split otherwise) and any path that could leave the
// served tree.
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <sys/socket.h>
#include "libtyx/tyx.h"
#include "http/header_internal.h"
#include "http/request.h"
#include "http/request_internal.h"
#include "http/upload_internal.h"
#include "http/url.h"

namespace {

const char PARSE[] = "http_request_buf_parse: ";
const char WRITE[] = "http_request_buf_write: ";

void refuse (const char *prefix, const char *what)
{
  err_write_1(prefix);
  err_puts(what);
}

// The settings, valid once `ready`.
struct Kept {
  bool ready;
  RequestSettings settings;
};

Kept g_kept;

constexpr Uw DEFAULT_MAX_BODY_SIZE = Uw(1) << 24;
constexpr Uw DEFAULT_MAX_HEAD_SIZE = Uw(1) << 16;
constexpr Uw DEFAULT_MAX_HEAD_LINES = 100;
// Fewer random characters would make a temporary name guessable.
constexpr U8 MIN_RANDOM_LENGTH = 16;

bool setting (const char *module, const char *name, Tag *dest)
{
  Ident ident = {sym_1(module), sym_1(name)};
  return ident_get(&ident, dest);
}

// An optional Uw setting of HTTP.Request, or its default.
bool size_setting (const char *name, Uw default_value, Uw *dest)
{
  Tag value;
  *dest = default_value;
  if (! setting("HTTP.Request", name, &value))
    return true;
  bool ok = value.type == TAG_UW && value.data.uw;
  if (ok)
    *dest = value.data.uw;
  else {
    err_write_1(PARSE);
    err_write_1("invalid HTTP.Request.");
    err_puts(name);
  }
  tag_clean(&value);
  return ok;
}

// An optional time-out of HTTP.Request in seconds, any positive number.
bool seconds_setting (const char *name, F64 default_value, F64 *dest)
{
  Tag value;
  *dest = default_value;
  if (! setting("HTTP.Request", name, &value))
    return true;
  const Sym *type = &g_sym_F64;
  F64 seconds = 0;
  bool ok = f64_init_cast(&seconds, &type, &value) && seconds > 0;
  if (ok)
    *dest = seconds;
  else {
    err_write_1(PARSE);
    err_write_1("invalid HTTP.Request.");
    err_puts(name);
  }
  tag_clean(&value);
  return ok;
}

bool kept_ready ()
{
  if (g_kept.ready)
    return true;
  Tag prefix, length;
  if (! setting("HTTP.Upload", "tmp_filename_prefix", &prefix))
    tag_init_void(&prefix);
  if (prefix.type != TAG_STR || ! prefix.data.str.size) {
    tag_clean(&prefix);
    refuse(PARSE, "invalid HTTP.Upload.tmp_filename_prefix");
    return false;
  }
  if (! setting("HTTP.Upload", "tmp_filename_random_length", &length))
    tag_init_void(&length);
  if (length.type != TAG_U8 || length.data.u8 < MIN_RANDOM_LENGTH) {
    tag_clean(&length);
    tag_clean(&prefix);
    refuse(PARSE, "invalid HTTP.Upload.tmp_filename_random_length");
    return false;
  }
  RequestSettings s = {};
  if (! size_setting("max_body_size", DEFAULT_MAX_BODY_SIZE,
                     &s.max_body_size) ||
      ! size_setting("max_head_size", DEFAULT_MAX_HEAD_SIZE,
                     &s.max_head_size) ||
      ! size_setting("max_head_lines", DEFAULT_MAX_HEAD_LINES,
                     &s.max_head_lines) ||
      ! seconds_setting("head_timeout", 30, &s.head_timeout) ||
      ! seconds_setting("body_timeout", 60, &s.body_timeout) ||
      ! seconds_setting("idle_timeout", 75, &s.idle_timeout)) {
    tag_clean(&prefix);
    return false;
  }
  s.upload.prefix = prefix.data.str;
  s.upload.random_length = length.data.u8;
  g_kept.settings = s;
  g_kept.ready = true;
  return true;
}

bool equal_case_insensitive (const Str *a, const char *b)
{
  Str s;
  str_init_1(&s, nullptr, b);
  return ! compare_str_case_insensitive(a, &s);
}

// A header name, a token of ASCII bytes, against a name: ASCII case
// folding is all there is to it.
template <Uw N>
bool token_is (const Str *token, const char (&name)[N])
{
  if (token->size != N - 1)
    return false;
  for (Uw i = 0; i < N - 1; i++) {
    char a = token->ptr[i], b = name[i];
    if (a >= 'A' && a <= 'Z')
      a += 'a' - 'A';
    if (b >= 'A' && b <= 'Z')
      b += 'a' - 'A';
    if (a != b)
      return false;
  }
  return true;
}

// The first place of the text of one or two bytes in the bytes, or
// NULL; for the separators of a request head.
const U8 * find (const U8 *bytes, Uw size, const char *text, Uw n)
{
  const U8 *p = bytes, *end = bytes + size;
  U8 first = U8(text[0]);
  while (p < end && (p = static_cast<const U8 *>(memchr(p, first,
                                                        Uw(end - p))))) {
    if (n == 1)
      return p;
    if (Uw(end - p) < 2)
      return nullptr;
    if (p[1] == U8(text[1]))
      return p;
    p++;
  }
  return nullptr;
}

bool ascii_only (const U8 *bytes, Uw n)
{
  U64 any = 0;
  Uw i = 0;
  for (; i + 8 <= n; i += 8) {
    U64 word;
    memcpy(&word, bytes + i, 8);
    any |= word;
  }
  for (; i < n; i++)
    any |= bytes[i];
  return ! (any & 0x8080808080808080u);
}

// Reads up to the end text (one or two bytes) and steps over it; the
// text before it in dest, which str_clean releases. Fast path: the end text is in the
// block after ASCII bytes only, where every byte is a character: dest
// then borrows the bytes in place, valid until the Buf is read again,
// and lines are counted as reading them character by character counts
// them. Anything else goes the Buf's own way, into a copy.
Sw read_until (Buf *buf, const char *end, Str *dest)
{
  Uw end_size = strlen(end);
  if (buf->rpos < buf->wpos && buf->wpos <= buf->size) {
    const U8 *start = buf->ptr + buf->rpos;
    const U8 *at = find(start, buf->wpos - buf->rpos, end, end_size);
    Uw n = at ? Uw(at - start) + end_size : 0;
    if (n && ascii_only(start, n)) {
      Uw newlines = 0, column = n;
      for (const U8 *nl = start, *stop = start + n;
           (nl = static_cast<const U8 *>(memchr(nl, '\n', Uw(stop - nl))));
           nl++) {
        newlines++;
        column = Uw(stop - nl) - 1;
      }
      if (buf->line >= 0) {
        buf->line += Sw(newlines);
        buf->pretty.column = newlines ? column : buf->pretty.column + column;
      }
      str_init(dest, nullptr, n - end_size, start);
      buf->rpos += n;
      return Sw(n);
    }
  }
  return buf_read_until_1_into_str(buf, end, dest);
}

bool has_byte (const Str *s, const char *bytes, Uw count)
{
  for (Uw i = 0; i < s->size; i++)
    if (memchr(bytes, s->ptr[i], count))
      return true;
  return false;
}

// CR, LF and NUL: a line end or a C string end inside a header.
bool has_line_break (const Str *s)
{
  return has_byte(s, "\r\n", 3);
}

bool is_token (const Str *s)
{
  static const char others[] = "!#$%&'*+-.^_`|~";
  if (! s->size)
    return false;
  for (Uw i = 0; i < s->size; i++) {
    char c = s->ptr[i];
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
      (c >= 'A' && c <= 'Z');
    if (! alnum && ! memchr(others, c, sizeof(others) - 1))
      return false;
  }
  return true;
}

// Digits only, below 2^32 (a Str holds at most U32_MAX bytes).
bool content_length (const Str *s, Uw *dest)
{
  if (! s->size || s->size > 10)
    return false;
  Uw n = 0;
  for (Uw i = 0; i < s->size; i++) {
    if (s->ptr[i] < '0' || s->ptr[i] > '9')
      return false;
    n = n * 10 + Uw(s->ptr[i] - '0');
  }
  if (n > U32_MAX)
    return false;
  *dest = n;
  return true;
}

// A decoded path reaches the file system only without a NUL byte and
// without a ".." segment (which "%2e%2e" and "%2F" could make).
bool safe_path (const Str *path)
{
  if (memchr(path->ptr, 0, path->size))
    return false;
  Uw start = 0;
  for (Uw i = 0; i <= path->size; i++)
    if (i == path->size || path->ptr[i] == '/') {
      if (i - start == 2 && path->ptr[start] == '.' &&
          path->ptr[start + 1] == '.')
        return false;
      start = i + 1;
    }
  return true;
}

// A node taking over the tag, linked at *tail, which then moves to
// the node's own link.
List * append (List ***tail, Tag *tag)
{
  List *node = list_new(nullptr);
  if (! node)
    return nullptr;
  node->tag = *tag;
  **tail = node;
  *tail = &node->next.data.plist;
  return node;
}

typedef RequestParse Parse;

// Any of CR, LF and NUL, which would let one line be read as two.
bool has_control (const char *s, Uw n)
{
  return memchr(s, '\r', n) || memchr(s, '\n', n) || memchr(s, 0, n);
}

// The target: an absolute path, decoded without its query.
bool parse_path (Parse *p, const char *target, Uw n)
{
  bool ok = n && target[0] == '/';
  if (ok) {
    const char *query = static_cast<const char *>(memchr(target, '?', n));
    Str piece;
    str_init(&piece, nullptr, query ? Uw(query - target) : n, target);
    ok = url_unescape(&piece, &p->req.url);
  }
  if (! ok || ! safe_path(&p->req.url)) {
    refuse(PARSE, "invalid URL");
    return false;
  }
  return true;
}

// "method target protocol", taken whole as one line so that no part
// of it can reach into the headers; CR, LF and NUL refused anywhere in
// it. An empty protocol is taken.
bool parse_request_line (Parse *p, Buf *buf)
{
  Str line;
  if (read_until(buf, "\r\n", &line) <= 0) {
    refuse(PARSE, "invalid request line");
    return false;
  }
  p->head_size = line.size + 2;
  const char *s = line.ptr, *end = s + line.size;
  const char *blank = static_cast<const char *>(memchr(s, ' ', line.size));
  const char *target = blank ? blank + 1 : end;
  const char *second = blank ? static_cast<const char *>(
    memchr(target, ' ', Uw(end - target))) : nullptr;
  bool ok = blank && blank > s && second && ! has_control(s, line.size);
  if (! ok)
    refuse(PARSE, "invalid request line");
  Str method;
  str_init(&method, nullptr, ok ? Uw(blank - s) : 0, s);
  ok = ok && http_request_method_from_str(&method, &p->req.method);
  if (ok) {
    time_init_now(&p->req.time);
    ok = parse_path(p, target, Uw(second - target)) &&
      str_init_alloc_copy(&p->req.protocol, Uw(end - second - 1),
                          second + 1);
  }
  str_clean(&line);
  return ok;
}

// Appends {name, value} at *tail, which moves on; false after the
// message of the failed step.
bool cookie_pair (List ***tail, const char *name, Uw name_size,
                  const char *value, Uw value_size)
{
  Tag n, v, pair;
  if (! tag_init_str_alloc_copy(&n, name_size, name))
    return false;
  if (! tag_init_str_alloc_copy(&v, value_size, value)) {
    tag_clean(&n);
    return false;
  }
  bool ok = tag_init_tuple(&pair, 2);
  if (ok) {
    pair.data.tuple.tag[0] = n;
    pair.data.tuple.tag[1] = v;
  }
  else {
    tag_clean(&n);
    tag_clean(&v);
  }
  if (! ok || ! append(tail, &pair)) {
    if (ok)
      tag_clean(&pair);
    err_puts("http_request_cookie_add: list_new_tuple");
    return false;
  }
  return true;
}

// The pairs of one Cookie value appended at *tail: the parser keeps
// the tail, so each header costs its own pairs only.
bool cookies_add (List ***tail, const Str *value)
{
  const char *p = value->ptr, *end = value->ptr + value->size;
  for (;;) {
    const char *part_end = p;
    while (part_end < end && ! (part_end + 1 < end && part_end[0] == ';' &&
                                part_end[1] == ' '))
      part_end++;
    const char *eq = static_cast<const char *>(memchr(p, '=', part_end - p));
    if (eq && ! cookie_pair(tail, p, Uw(eq - p), eq + 1,
                            Uw(part_end - eq - 1)))
      return false;
    if (part_end == end)
      return true;
    p = part_end + 2;
  }
}

// One header appended; what it says of the body remembered.
bool parse_header (Parse *p, const Str *line)
{
  Tag tag;
  if (! http_header_split(line, &tag))
    return false;
  Str *name = &tag.data.tuple.tag[0].data.str;
  Tag *value = &tag.data.tuple.tag[1];
  if (! is_token(name) || has_line_break(&value->data.str)) {
    tag_clean(&tag);
    refuse(PARSE, "invalid header");
    return false;
  }
  if (token_is(name, "Transfer-Encoding")) {
    tag_clean(&tag);
    refuse(PARSE, "Transfer-Encoding is not supported");
    return false;
  }
  bool is_length = token_is(name, "Content-Length");
  Uw length = 0;
  if (is_length) {
    if (! content_length(&value->data.str, &length)) {
      tag_clean(&tag);
      refuse(PARSE, "invalid Content-Length");
      return false;
    }
    if (p->has_length && length != p->length) {
      tag_clean(&tag);
      refuse(PARSE, "conflicting Content-Length");
      return false;
    }
    tag_clean(value);
    tag_init_uw(value, length);
  }
  List *node = append(&p->headers_tail, &tag);
  if (! node) {
    tag_clean(&tag);
    return false;
  }
  // The tuple now lives in the list, whose cells stay where they are.
  name = &node->tag.data.tuple.tag[0].data.str;
  value = &node->tag.data.tuple.tag[1];
  if (is_length) {
    p->has_length = true;
    p->length = length;
  }
  else if (token_is(name, "Content-Type"))
    p->content_type = &value->data.str;
  else if (token_is(name, "Cookie"))
    cookies_add(&p->cookies_tail, &value->data.str);
  return true;
}

bool parse_form (Parse *p, Buf *buf)
{
  if (p->length > buf->size) {
    refuse(PARSE, "body too large");
    return false;
  }
  Str text;
  if (! buf_read(buf, p->length, &text)) {
    refuse(PARSE, "incomplete body");
    return false;
  }
  Tag pairs;
  bool ok = url_www_form_decode(&text, &pairs);
  str_clean(&text);
  if (! ok)
    return false;
  p->req.body = pairs;
  Tag key, value, method;
  str_init_1(&key.data.str, nullptr, "_method");
  key.type = TAG_STR;
  if (! alist_get(pairs.data.plist, &key, &value))
    return true;
  bool converted = value.type == TAG_STR &&
    http_request_method_from_str(&value.data.str, &method);
  tag_clean(&value);
  if (! converted)
    return false;
  tag_clean(&p->req.method);
  p->req.method = method;
  return true;
}

bool parse_body (Parse *p, Buf *buf)
{
  if (! p->content_type || ! p->length)
    return true;
  const RequestSettings *settings = &g_kept.settings;
  if (p->length > settings->max_body_size) {
    refuse(PARSE, "body too large");
    return false;
  }
  static const char multipart[] = "multipart/form-data; boundary=";
  constexpr Uw n = sizeof(multipart) - 1;
  const Str *type = p->content_type;
  Str start;
  str_init(&start, nullptr, n, multipart);
  bool is_multipart = false;
  if (type->size >= n) {
    Str head;
    str_init(&head, nullptr, n, type->ptr);
    is_multipart = ! compare_str_case_insensitive(&head, &start);
  }
  if (is_multipart) {
    Str boundary;
    str_init(&boundary, nullptr, type->size - n, type->ptr + n);
    p->req.body.type = TAG_PLIST;
    p->req.body.data.plist = nullptr;
    return multipart_read(buf, &boundary, p->length, &settings->upload,
                          &p->req.body.data.plist, &p->files);
  }
  if (equal_case_insensitive(type, "application/x-www-form-urlencoded"))
    return parse_form(p, buf);
  return true;
}

// The record as the data of a new HTTP.Request struct, which takes
// over its members.
bool make_struct (HTTPRequest *req, Tag *dest)
{
  // The symbol, interned again only with another database state: a
  // new environment never sees one of a cleaned one.
  thread_local struct { U64 stamp; const Sym *sym; } module;
  U64 stamp = env_global()->facts->stamp;
  if (! stamp || module.stamp != stamp) {
    module.sym = sym_1("HTTP.Request");
    module.stamp = stamp;
  }
  Struct *s = nullptr;
  if (! pstruct_init(&s, module.sym))
    return false;
  if (s->pstruct_type->size != sizeof(HTTPRequest)) {
    pstruct_clean(&s);
    refuse(PARSE, "HTTP.Request does not match the request record");
    return false;
  }
  if (! struct_allocate(s)) {
    pstruct_clean(&s);
    return false;
  }
  memcpy(s->data, req, sizeof(HTTPRequest));
  dest->type = TAG_PSTRUCT;
  dest->data.pstruct = s;
  return true;
}

} // namespace

const RequestSettings * request_settings ()
{
  return kept_ready() ? &g_kept.settings : nullptr;
}

void request_parse_init (RequestParse *p)
{
  *p = {};
  p->headers_tail = &p->req.headers;
  p->cookies_tail = &p->req.cookies;
}

bool request_parse_head (RequestParse *p, Buf *buf)
{
  if (! kept_ready() || ! parse_request_line(p, buf))
    return false;
  const RequestSettings *settings = &g_kept.settings;
  for (;;) {
    Str line;
    if (read_until(buf, "\r\n", &line) <= 0) {
      refuse(PARSE, "invalid header");
      return false;
    }
    p->head_size += line.size + 2;
    if (p->head_size > settings->max_head_size) {
      str_clean(&line);
      refuse(PARSE, "request head too large");
      return false;
    }
    if (! line.size)
      return true;
    if (++p->head_lines > settings->max_head_lines) {
      str_clean(&line);
      refuse(PARSE, "too many header lines");
      return false;
    }
    bool ok = parse_header(p, &line);
    str_clean(&line);
    if (! ok)
      return false;
  }
}

void request_parse_finish (RequestParse *p, Buf *buf, Tag *dest)
{
  Tag result;
  if (parse_body(p, buf) && make_struct(&p->req, &result)) {
    list_delete_all(p->files);
    request_parse_init(p);
    *dest = result;
    return;
  }
  request_parse_clean(p);
  tag_init_void(dest);
}

void request_parse_clean (RequestParse *p)
{
  http_request_clean(&p->req);
  upload_files_remove(&p->files);
  request_parse_init(p);
}

Tag * http_request_buf_parse (Tag *dest, Buf *buf)
{
  Parse p;
  request_parse_init(&p);
  if (request_parse_head(&p, buf))
    request_parse_finish(&p, buf, dest);
  else {
    request_parse_clean(&p);
    tag_init_void(dest);
  }
  return dest;
}

Tag * http_request_buf_parse_method (Buf *buf, Tag *dest)
{
  Str text;
  if (read_until(buf, " ", &text) <= 0)
    return nullptr;
  Tag method;
  Tag *r = http_request_method_from_str(&text, &method);
  str_clean(&text);
  if (! r)
    return nullptr;
  *dest = method;
  return dest;
}

Tag * http_request_method_from_str (const Str *method, Tag *dest)
{
  static const char name[] = "http_request_method_from_str: ";
  // Borrowed from its definition, looked up again only when the facts
  // change (the identifier is made only then); nothing here evaluates,
  // so it stays in place while read.
  thread_local IdentAddressCache cache;
  Env *env = env_global();
  const Tag *allowed = cache.value;
  if (! env->facts->stamp || cache.stamp != env->facts->stamp) {
    Ident ident = {sym_1("HTTP.Request"), sym_1("allowed_methods")};
    allowed = env_ident_get_address_cached(env, &ident, &cache);
  }
  if (! allowed) {
    refuse(name, "missing HTTP.Request.allowed_methods");
    return nullptr;
  }
  if (allowed->type != TAG_PLIST || ! allowed->data.plist ||
      allowed->data.plist->tag.type != TAG_PSYM) {
    refuse(name, "invalid HTTP.Request.allowed_methods");
    return nullptr;
  }
  // Symbols are interned: the listed symbol of the same text is the
  // one sym_find would give, and list_has would find.
  for (const List *l = allowed->data.plist; l; l = list_next(l)) {
    const Sym *sym = l->tag.type == TAG_PSYM ? l->tag.data.psym : nullptr;
    if (sym && sym->size == method->size &&
        ! memcmp(sym->ptr, method->ptr, method->size))
      return tag_init_psym(dest, sym);
  }
  return tag_init_str_copy(dest, method);
}

HTTPRequest * http_request_cookie_add (HTTPRequest *req, const Str *value)
{
  List **tail = &req->cookies;
  while (*tail)
    tail = &(*tail)->next.data.plist;
  return cookies_add(&tail, value) ? req : nullptr;
}

Tag * http_header_split (const Str *line, Tag *dest)
{
  // Fast path: the separator after ASCII bytes only, where bytes are
  // characters; anything else is read character by character.
  const U8 *bytes = reinterpret_cast<const U8 *>(line->ptr);
  const U8 *sep = find(bytes, line->size, ": ", 2);
  Sw at = sep && ascii_only(bytes, Uw(sep - bytes)) ? Sw(sep - bytes)
    : str_position_1(line, ": ");
  if (at < 0) {
    err_puts("http_header_split: missing separator");
    return nullptr;
  }
  Tag name, value;
  if (! tag_init_str_alloc_copy(&name, Uw(at), line->ptr)) {
    err_puts("http_header_split: str_init_slice 1");
    return nullptr;
  }
  if (! tag_init_str_alloc_copy(&value, line->size - Uw(at) - 2,
                                line->ptr + at + 2)) {
    tag_clean(&name);
    err_puts("http_header_split: str_init_slice 2");
    return nullptr;
  }
  Tag tuple;
  if (! tag_init_tuple(&tuple, 2)) {
    tag_clean(&name);
    tag_clean(&value);
    return nullptr;
  }
  tuple.data.tuple.tag[0] = name;
  tuple.data.tuple.tag[1] = value;
  *dest = tuple;
  return dest;
}

namespace {

// A header asking to close the connection after the answer; no_body
// says the parser read no body, so that any the length declares is
// still in the Buf.
bool closing_header (const Tag *header, bool no_body)
{
  if (header->type != TAG_TUPLE || header->data.tuple.count != 2 ||
      header->data.tuple.tag[0].type != TAG_STR)
    return false;
  const Str *name = &header->data.tuple.tag[0].data.str;
  const Tag *value = header->data.tuple.tag + 1;
  if (header_same_text(name, "Connection"))
    return value->type == TAG_STR &&
      header_same_text(&value->data.str, "close");
  if (header_same_text(name, "Transfer-Encoding"))
    return true;
  return no_body && header_same_text(name, "Content-Length");
}

} // namespace

bool http_request_keeps_connection (const HTTPRequest *req)
{
  static const char http11[] = "HTTP/1.1";
  if (req->protocol.size != sizeof(http11) - 1 ||
      memcmp(req->protocol.ptr, http11, sizeof(http11) - 1))
    return false;
  bool no_body = req->body.type == TAG_VOID;
  for (const List *l = req->headers; l; l = list_next(l))
    if (closing_header(&l->tag, no_body))
      return false;
  return true;
}

Sw http_request_buf_wait (Buf *buf, S64 fd)
{
  if (buf->rpos < buf->wpos || buf->refill != buf_fd_open_r_refill)
    return buf_refill(buf, 1);
  if (buf_refill_compact(buf, 1) < 0 || buf->wpos >= buf->size) {
    err_puts("http_request_buf_wait: no room in the Buf");
    return -1;
  }
  ssize_t r;
  do
    r = recv(static_cast<int>(fd), buf->ptr + buf->wpos,
             buf->size - buf->wpos, 0);
  while (r < 0 && errno == EINTR);
  if (r < 0 && errno == ECONNRESET)
    return 0;
  if (r < 0) {
    int e = errno;
    err_write_1("http_request_buf_wait: recv: ");
    err_puts(strerror(e));
    return -1;
  }
  buf->wpos += static_cast<Uw>(r);
  return r;
}

namespace {

// The text of a header name or value, or false when it cannot be a
// header's: empty, or holding a line break.
bool header_text (const Tag *tag, bool name, Str *dest)
{
  const Sym *str_type = &g_sym_Str;
  if (name && tag->type == TAG_PSYM)
    str_init(dest, nullptr, tag->data.psym->size, tag->data.psym->ptr);
  else if (name && tag->type != TAG_STR)
    return false;
  else if (name)
    str_init(dest, nullptr, tag->data.str.size, tag->data.str.ptr);
  else if (! str_init_cast(dest, &str_type, tag))
    return false;
  if (dest->size && ! has_line_break(dest))
    return true;
  str_clean(dest);
  return false;
}

// Every header is checked before anything is written, so a refused
// request leaves nothing in the Buf.
bool headers_valid (const List *headers)
{
  for (const List *l = headers; l; l = list_next(l)) {
    const Tag *key = l->tag.data.tuple.tag;
    for (bool name : {true, false}) {
      Str text;
      if (! header_text(key + ! name, name, &text)) {
        err_write_1(WRITE);
        err_write_1(name ? "invalid header key: " : "invalid header value: ");
        err_inspect_tag(key + ! name);
        err_puts("");
        return false;
      }
      str_clean(&text);
    }
  }
  return true;
}

bool request_valid (const HTTPRequest *req, Str *method)
{
  const Tag *m = &req->method;
  if (m->type == TAG_PSYM)
    str_init(method, nullptr, m->data.psym->size, m->data.psym->ptr);
  else if (m->type == TAG_STR)
    *method = m->data.str;
  else {
    refuse(WRITE, "invalid method");
    return false;
  }
  const char *what = nullptr;
  if (! method->size)
    what = "invalid method: \"\"";
  else if (! req->url.size)
    what = "invalid url: \"\"";
  else if (! req->protocol.size)
    what = "invalid protocol: \"\"";
  else if (! list_is_alist(req->headers))
    what = "invalid headers: not an AList";
  else if (has_line_break(method) || has_line_break(&req->url) ||
           has_line_break(&req->protocol) || has_byte(&req->url, " ", 1))
    what = "invalid request line";
  if (what) {
    refuse(WRITE, what);
    return false;
  }
  return headers_valid(req->headers);
}

} // namespace

Sw http_request_buf_write (const HTTPRequest *req, Buf *buf)
{
  Str method;
  if (! request_valid(req, &method))
    return -1;
  Sw total = 0;
  const Str *line[] = {&method, nullptr, &req->url, nullptr,
                       &req->protocol};
  for (const Str *s : line) {
    Sw r = s ? buf_write_str(buf, s) : buf_write_1(buf, " ");
    if (r < 0)
      return r;
    total += r;
  }
  Sw r = buf_write_1(buf, "\r\n");
  if (r < 0)
    return r;
  total += r;
  for (const List *l = req->headers; l; l = list_next(l)) {
    const Tag *key = l->tag.data.tuple.tag;
    for (bool name : {true, false}) {
      Str text;
      header_text(key + ! name, name, &text);
      r = buf_write_str(buf, &text);
      str_clean(&text);
      if (r < 0)
        return r;
      total += r;
      r = buf_write_1(buf, name ? ": " : "\r\n");
      if (r < 0)
        return r;
      total += r;
    }
  }
  r = buf_write_1(buf, "\r\n");
  if (r < 0)
    return r;
  return total + r;
}

void http_request_clean (HTTPRequest *req)
{
  time_clean(&req->time);
  tag_clean(&req->method);
  str_clean(&req->url);
  tag_clean(&req->body);
  str_clean(&req->protocol);
  str_clean(&req->remote_addr);
  list_delete_all(req->headers);
  list_delete_all(req->cookies);
  map_clean(&req->params);
}
