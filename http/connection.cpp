// A server connection's request reader: bytes are received only when
// the event loop says some are there, a request is parsed only once its
// head and body are all gathered, and every wait has a time-out, so no
// client can hold the loop. Nothing here evaluates: no long jump
// crosses these frames.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include "libtyx/tyx.h"
#include "http/connection.h"
#include "http/request_internal.h"

namespace {

enum class Phase : U8 { IDLE, HEAD, BODY, REFUSED, LINGER };
enum class Armed : U8 { NONE, IDLE, HEAD, BODY, LINGER };

// What a refused client may still send before the connection closes:
// enough for it to read the answer, not enough to keep the daemon busy.
constexpr Uw LINGER_BYTES = Uw(1) << 20;
constexpr F64 LINGER_SECONDS = 2;

const char NEXT[] = "http_connection_next: ";

} // namespace

struct http_connection {
  Buf *r;
  int fd;
  bool direct;      // r reads fd itself: receive without waiting
  Str addr;
  const RequestSettings *settings;
  Phase phase;
  Armed armed;
  bool started;     // the head's start is known
  timespec start;   // the head's first wait, or the lingering's start
  Uw scanned;       // head bytes after r->rpos looked at for line ends
  Uw line_start;    // where the head's current line starts
  Uw lines;         // the head's lines ended so far
  RequestParse parse;
  bool parsing;     // parse holds a head whose body is being gathered
  int spool;        // -1, or the file gathering a body longer than r
  Uw spool_left;    // body bytes still to come into the spool
  Uw lingered;
};

namespace {

F64 elapsed (const timespec *since)
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return F64(now.tv_sec - since->tv_sec) +
    F64(now.tv_nsec - since->tv_nsec) / 1e9;
}

Tag * time_tag (F64 seconds, Tag *dest)
{
  if (seconds < 0.001)
    seconds = 0.001;
  tag_init_void(dest);
  dest->type = TAG_TIME;
  dest->data.time.tv_sec = S64(seconds);
  dest->data.time.tv_nsec = S64((seconds - F64(S64(seconds))) * 1e9);
  dest->data.time.tag = nullptr;
  return dest;
}

// The step symbols, interned again only with another database state:
// a new environment never sees those of a cleaned one.
struct StepSyms {
  U64 stamp;
  const Sym *wait;
  const Sym *close;
};

const StepSyms * step_syms ()
{
  thread_local StepSyms syms;
  U64 stamp = env_global()->facts->stamp;
  if (! stamp || syms.stamp != stamp) {
    syms.wait = sym_1("wait");
    syms.close = sym_1("close");
    syms.stamp = stamp;
  }
  return &syms;
}

Tag * wait_step (Tag *dest)
{
  return tag_init_psym(dest, step_syms()->wait);
}

Tag * close_step (HTTPConnection *c, Tag *dest)
{
  c->phase = Phase::REFUSED;
  return tag_init_psym(dest, step_syms()->close);
}

// "http_connection_next: <what>: <peer>".
void log_line (HTTPConnection *c, const char *what)
{
  err_write_1(NEXT);
  err_write_1(what);
  err_write_1(": ");
  err_write_str(&c->addr);
  err_puts("");
}

void release_body (HTTPConnection *c)
{
  if (c->parsing)
    request_parse_clean(&c->parse);
  c->parsing = false;
  if (c->spool >= 0)
    close(c->spool);
  c->spool = -1;
}

Tag * refuse (HTTPConnection *c, U16 code, Tag *dest)
{
  release_body(c);
  c->phase = Phase::REFUSED;
  return tag_init_u16(dest, code);
}

// The event's time-out for what the connection waits for, when it is
// not the one already given.
Tag * arm (HTTPConnection *c, Armed kind, F64 seconds, Tag *dest)
{
  if (c->armed == kind)
    return wait_step(dest);
  c->armed = kind;
  return time_tag(seconds, dest);
}

// Moves the unread bytes to the front of the Buf.
void compact (Buf *r)
{
  if (! r->rpos)
    return;
  Uw n = r->wpos - r->rpos;
  if (n)
    memmove(r->ptr, r->ptr + r->rpos, n);
  r->rpos = 0;
  r->wpos = n;
}

// What the client has sent, at most `limit` bytes, into r: the count,
// 0 at the client's end (a reset included: clients end kept-alive
// connections so), -1 when nothing is there yet or r has no room, -2
// after a message on another error.
Sw receive (HTTPConnection *c, Uw limit)
{
  Buf *r = c->r;
  compact(r);
  Uw room = r->size - r->wpos;
  if (room > limit)
    room = limit;
  if (! room)
    return -1;
  if (! c->direct) {
    // A Buf over another source (TLS) refills its own way.
    Sw n = r->refill ? r->refill(r) : 0;
    return n < 0 ? -2 : n;
  }
  ssize_t n;
  do
    n = recv(c->fd, r->ptr + r->wpos, room, MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return -1;
    if (errno == ECONNRESET)
      return 0;
    int e = errno;
    err_write_1(NEXT);
    err_write_1("recv: ");
    err_puts(strerror(e));
    return -2;
  }
  r->wpos += Uw(n);
  return Sw(n);
}

// Looks for the head's end, the first empty line: 1 when found, 0
// when more must come, -1 when the head is longer than the settings
// allow (or than the Buf holds).
int scan (HTTPConnection *c)
{
  const Buf *r = c->r;
  const U8 *data = r->ptr + r->rpos;
  Uw n = r->wpos - r->rpos;
  Uw max = c->settings->max_head_size;
  if (max > r->size)
    max = r->size;
  Uw i = c->scanned;
  while (i < n) {
    const U8 *nl = static_cast<const U8 *>(memchr(data + i, '\n', n - i));
    if (! nl)
      break;
    Uw at = Uw(nl - data);
    i = at + 1;
    // A bare line feed stays inside its line, which the parser refuses.
    if (! at || data[at - 1] != '\r')
      continue;
    Uw line_size = at - 1 - c->line_start;
    c->line_start = at + 1;
    if (! line_size) {
      c->scanned = i;
      return at + 1 > max ? -1 : 1;
    }
    // The request line, then the header lines.
    if (++c->lines > c->settings->max_head_lines + 1)
      return -1;
  }
  c->scanned = n;
  return n >= max ? -1 : 0;
}

// The parser's source once a step's bytes are all in the Buf: nothing
// more, so a malformed head is refused instead of waited for.
Sw no_refill (Buf *buf)
{
  (void) buf;
  return 0;
}

Sw spool_refill (Buf *buf)
{
  HTTPConnection *c = static_cast<HTTPConnection *>(buf->user_ptr);
  ssize_t n;
  do
    n = read(c->spool, buf->ptr + buf->wpos, buf->size - buf->wpos);
  while (n < 0 && errno == EINTR);
  if (n < 0)
    return -1;
  buf->wpos += Uw(n);
  return Sw(n);
}

// An unnamed file for a body longer than the Buf.
int spool_open ()
{
  const char *dir = getenv("TMPDIR");
  if (! dir || ! *dir)
    dir = "/tmp";
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0)
    return fd;
  char path[4096];
  snprintf(path, sizeof(path), "%s/tyx_body_XXXXXX", dir);
  fd = mkstemp(path);
  if (fd >= 0)
    unlink(path);
  return fd;
}

bool write_all (int fd, const U8 *bytes, Uw n)
{
  while (n) {
    ssize_t w = write(fd, bytes, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    bytes += w;
    n -= Uw(w);
  }
  return true;
}

// The whole request is there: the body and the struct, read with the
// Buf's source replaced so that the parser never waits.
Tag * finish (HTTPConnection *c, Tag *dest)
{
  Buf *r = c->r;
  f_buf_refill refill = r->refill;
  void *user_ptr = r->user_ptr;
  // Bytes after a spooled body (a TLS source may read ahead) wait
  // aside while the body is read from the spool.
  U8 *ahead = nullptr;
  Uw ahead_size = 0;
  if (c->spool >= 0) {
    ahead_size = r->wpos - r->rpos;
    if (ahead_size) {
      ahead = static_cast<U8 *>(malloc(ahead_size));
      if (! ahead) {
        log_line(c, "out of memory");
        return close_step(c, dest);
      }
      memcpy(ahead, r->ptr + r->rpos, ahead_size);
    }
    r->rpos = r->wpos = 0;
    lseek(c->spool, 0, SEEK_SET);
    r->refill = spool_refill;
    r->user_ptr = c;
  }
  else
    r->refill = no_refill;
  Tag request;
  request_parse_finish(&c->parse, r, &request);
  c->parsing = false;
  r->refill = refill;
  r->user_ptr = user_ptr;
  if (c->spool >= 0) {
    r->rpos = r->wpos = 0;
    if (ahead) {
      memcpy(r->ptr, ahead, ahead_size);
      r->wpos = ahead_size;
      free(ahead);
    }
    close(c->spool);
    c->spool = -1;
  }
  if (request.type != TAG_PSTRUCT)
    return refuse(c, 400, dest);
  c->phase = Phase::IDLE;
  *dest = request;
  return dest;
}

Tag * head_step (HTTPConnection *c, Tag *dest)
{
  Buf *r = c->r;
  int found = scan(c);
  if (found < 0)
    return refuse(c, 431, dest);
  if (! found) {
    if (! c->started) {
      clock_gettime(CLOCK_MONOTONIC, &c->start);
      c->started = true;
    }
    F64 left = c->settings->head_timeout - elapsed(&c->start);
    if (left <= 0) {
      log_line(c, "request head time-out");
      return close_step(c, dest);
    }
    c->armed = Armed::HEAD;
    return time_tag(left, dest);
  }
  request_parse_init(&c->parse);
  c->parsing = true;
  f_buf_refill refill = r->refill;
  r->refill = no_refill;
  bool ok = request_parse_head(&c->parse, r);
  r->refill = refill;
  if (! ok)
    return refuse(c, 400, dest);
  if (c->parse.has_length && c->parse.length > c->settings->max_body_size)
    return refuse(c, 413, dest);
  c->phase = Phase::BODY;
  return nullptr;
}

Tag * body_step (HTTPConnection *c, Tag *dest)
{
  Buf *r = c->r;
  Uw length = c->parse.has_length ? c->parse.length : 0;
  if (c->spool < 0) {
    Uw have = r->wpos - r->rpos;
    if (have >= length)
      return finish(c, dest);
    if (length <= r->size) {
      if (r->rpos + length > r->size)
        compact(r);
      return arm(c, Armed::BODY, c->settings->body_timeout, dest);
    }
    if ((c->spool = spool_open()) < 0) {
      log_line(c, "no file for the request body");
      return refuse(c, 500, dest);
    }
    c->spool_left = length;
  }
  Uw n = r->wpos - r->rpos;
  if (n > c->spool_left)
    n = c->spool_left;
  if (n && ! write_all(c->spool, r->ptr + r->rpos, n)) {
    log_line(c, "cannot keep the request body");
    return refuse(c, 500, dest);
  }
  r->rpos += n;
  c->spool_left -= n;
  if (! c->spool_left)
    return finish(c, dest);
  return arm(c, Armed::BODY, c->settings->body_timeout, dest);
}

// What is in the Buf, taken as far as it goes.
Tag * step (HTTPConnection *c, Tag *dest)
{
  Buf *r = c->r;
  if (c->phase == Phase::IDLE) {
    if (r->rpos == r->wpos)
      return arm(c, Armed::IDLE, c->settings->idle_timeout, dest);
    c->phase = Phase::HEAD;
    c->started = false;
    c->scanned = c->line_start = c->lines = 0;
  }
  if (c->phase == Phase::HEAD) {
    Tag *next = head_step(c, dest);
    if (next)
      return next;
  }
  return body_step(c, dest);
}

Tag * linger_step (HTTPConnection *c, bool timed_out, Tag *dest)
{
  Buf *r = c->r;
  if (timed_out || elapsed(&c->start) > LINGER_SECONDS)
    return close_step(c, dest);
  for (;;) {
    r->rpos = r->wpos = 0;
    ssize_t n = recv(c->fd, r->ptr, r->size, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return wait_step(dest);
    if (n <= 0)
      return close_step(c, dest);
    c->lingered += Uw(n);
    if (c->lingered > LINGER_BYTES)
      return close_step(c, dest);
  }
}

} // namespace

HTTPConnection * http_connection_new (Buf *r, S64 fd, const Str *addr)
{
  TYX_ASSERT(r && addr);
  const RequestSettings *settings = request_settings();
  if (! settings)
    return nullptr;
  HTTPConnection *c = static_cast<HTTPConnection *>(
    calloc(1, sizeof(HTTPConnection)));
  if (! c || ! str_init_copy(&c->addr, addr)) {
    free(c);
    err_puts("http_connection_new: out of memory");
    return nullptr;
  }
  c->r = r;
  c->fd = int(fd);
  c->direct = r->refill == buf_fd_open_r_refill;
  c->settings = settings;
  c->spool = -1;
  return c;
}

void http_connection_delete (HTTPConnection **cell)
{
  TYX_ASSERT(cell);
  HTTPConnection *c = *cell;
  if (! c)
    return;
  release_body(c);
  str_clean(&c->addr);
  free(c);
  *cell = nullptr;
}

Tag * http_connection_next (HTTPConnection **cell, List * const *events,
                            Tag *dest)
{
  TYX_ASSERT(cell && *cell && events && dest);
  HTTPConnection *c = *cell;
  bool timed_out = false, readable = false;
  for (const List *l = *events; l; l = list_next(l))
    if (l->tag.type == TAG_PSYM) {
      timed_out |= l->tag.data.psym == &g_sym_timeout;
      readable |= l->tag.data.psym == &g_sym_read;
    }
  if (c->phase == Phase::LINGER)
    return linger_step(c, timed_out, dest);
  if (c->phase == Phase::REFUSED)
    return close_step(c, dest);
  if (timed_out) {
    log_line(c, c->phase == Phase::IDLE ? "idle connection time-out" :
             c->phase == Phase::HEAD ? "request head time-out" :
             "request body time-out");
    release_body(c);
    return close_step(c, dest);
  }
  if (readable) {
    Sw n = receive(c, c->spool >= 0 ? c->spool_left : UW_MAX);
    if (n == 0 || n == -2) {
      release_body(c);
      return close_step(c, dest);
    }
  }
  return step(c, dest);
}

bool http_connection_is_request (const Tag *step)
{
  return step && step->type == TAG_PSTRUCT;
}

bool http_connection_is_code (const Tag *step)
{
  return step && step->type == TAG_U16;
}

Time * http_connection_timeout (HTTPConnection **cell, Time *dest)
{
  TYX_ASSERT(cell && *cell && dest);
  HTTPConnection *c = *cell;
  Tag t;
  time_tag(c->settings->idle_timeout, &t);
  c->armed = Armed::IDLE;
  *dest = t.data.time;
  return dest;
}

Tag * http_connection_linger (HTTPConnection **cell, Tag *dest)
{
  TYX_ASSERT(cell && *cell && dest);
  HTTPConnection *c = *cell;
  release_body(c);
  // A TLS connection's bytes are its own layer's to end.
  if (! c->direct || shutdown(c->fd, SHUT_WR) < 0)
    return close_step(c, dest);
  c->phase = Phase::LINGER;
  c->lingered = 0;
  clock_gettime(CLOCK_MONOTONIC, &c->start);
  c->armed = Armed::LINGER;
  return time_tag(LINGER_SECONDS, dest);
}
