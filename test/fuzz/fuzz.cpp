// What the fuzz targets share; see fuzz.h.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "fuzz.h"

namespace fuzz {

namespace {

int g_err_fd = -1;

Buf * sink (int fd)
{
  Buf *buf = buf_new_alloc(1 << 16);
  if (! buf || ! buf_fd_open_w(buf, fd)) {
    fputs("fuzz: cannot open a sink\n", stderr);
    abort();
  }
  return buf;
}

Sw refill (Buf *buf)
{
  Source *s = static_cast<Source *>(buf->user_ptr);
  Uw n = s->size - s->pos;
  if (n > s->chunk)
    n = s->chunk;
  if (n > buf->size - buf->wpos)
    n = buf->size - buf->wpos;
  memcpy(buf->ptr + buf->wpos, s->data + s->pos, n);
  buf->wpos += n;
  s->pos += n;
  return static_cast<Sw>(n);
}

bool any (const Tag *tag, bool (*node) (const Tag *));
bool beyond_unicode (const Tag *tag);

// The printed form of a value in a Buf of its own; 0 for a value too
// large to bother, or one that holds a character with no UTF-8 form.
Sw print (Buf *buf, const Tag *tag)
{
  Pretty pretty = {};
  Sw size = buf_inspect_tag_size(&pretty, tag);
  bool skip = size <= 0 || size > (1 << 24);
  if (size <= 0 && ! any(tag, beyond_unicode))
    fail("a value read does not print", tag);
  if (! buf_init_alloc(buf, skip ? 1 : Uw(size) + 1))
    fail("no memory for the printed text", nullptr);
  if (skip)
    return 0;
  Sw n = buf_inspect_tag(buf, tag);
  if (n != size)
    fail("the size twin counts another size than the printer writes", tag);
  return n;
}

// Whether any value in tag, itself or held in its lists, tuples, maps,
// blocks, call arguments and function clauses, answers `node`.
bool any (const Tag *tag, bool (*node) (const Tag *))
{
  if (node(tag))
    return true;
  switch (tag->type) {
  case TAG_PLIST:
    for (const List *l = tag->data.plist; l; l = list_next(l))
      if (any(&l->tag, node))
        return true;
    return false;
  case TAG_TUPLE:
    for (Uw i = 0; i < tag->data.tuple.count; i++)
      if (any(tag->data.tuple.tag + i, node))
        return true;
    return false;
  case TAG_MAP:
    for (Uw i = 0; i < tag->data.map.count; i++)
      if (any(tag->data.map.key + i, node) ||
          any(tag->data.map.value + i, node))
        return true;
    return false;
  case TAG_DO_BLOCK:
    for (Uw i = 0; i < tag->data.do_block.count; i++)
      if (any(tag->data.do_block.tag + i, node))
        return true;
    return false;
  case TAG_PCALLABLE: {
    // A function value: the patterns and bodies of its clauses.
    const Callable *callable = tag->data.pcallable;
    if (! callable || callable->type != CALLABLE_FN)
      return false;
    for (const FnClause *c = callable->data.fn.clauses; c; c = c->next) {
      Tag pattern = {};
      pattern.type = TAG_PLIST;
      pattern.data.plist = c->pattern;
      Tag body = {};
      body.type = TAG_DO_BLOCK;
      body.data.do_block = c->body;
      if (any(&pattern, node) || any(&body, node))
        return true;
    }
    return false;
  }
  case TAG_PCALL: {
    if (! tag->data.pcall)
      return false;
    Tag l = {};
    l.type = TAG_PLIST;
    l.data.plist = tag->data.pcall->arguments;
    return any(&l, node);
  }
  default:
    return false;
  }
}

// A value whose printed text need not read back as itself: a float
// that is no number (no form reads it), a complex number, a parenthesised type name (it reads
// as a cast of the form that follows it, and alone it is cut short), a
// cast whose value has the cast's type (it prints as that value's
// literal), a prefix operator called with a module (its symbol prints
// bare), or an identifier that names a special operator or an
// operator (the reader takes it for the special form or the operator
// however it is written), or a string holding "#{" (every literal's
// text with "#{" reads as an interpolation, so no text reads as that
// string), alone or made of two pieces of an interpolation.
bool beyond_identity_here (const Tag *tag)
{
  switch (tag->type) {
  case TAG_STR:
    return tag->data.str.size >= 2 &&
      memmem(tag->data.str.ptr, tag->data.str.size, "#{", 2);
  case TAG_IDENT: {
    bool special = false;
    if (ident_is_special_operator(&tag->data.ident, &special) && special)
      return true;
    for (U8 arity : {1, 2}) {
      Tag op;
      if (ops_get_tag(env_global()->ops, tag->data.ident.sym, arity, &op)) {
        tag_clean(&op);
        return true;
      }
    }
    return false;
  }
  case TAG_F32:
    return ! std::isfinite(tag->data.f32);
  case TAG_F64:
    return ! std::isfinite(tag->data.f64);
  case TAG_PCOMPLEX:
    return true;
  case TAG_PCALL: {
    const Call *call = tag->data.pcall;
    if (! call || ! call->arguments)
      return false;
    const Tag *first = &call->arguments->tag;
    // An interpolation whose text pieces make "#{" where one ends with
    // "#" and the next begins with "{" (a template cut at a section).
    if (call->ident.sym == &g_sym_str && first->type == TAG_PLIST) {
      const Str *before = nullptr;
      for (const List *l = first->data.plist; l; l = list_next(l)) {
        const Str *piece = l->tag.type == TAG_STR ? &l->tag.data.str
          : nullptr;
        if (before && piece && before->size && piece->size &&
            before->ptr[before->size - 1] == '#' && piece->ptr[0] == '{')
          return true;
        before = piece;
      }
    }
    if (call->ident.sym == &g_sym__paren && first->type == TAG_PSYM)
      return true;
    const List *second = list_next(call->arguments);
    Tag op;
    if (call->ident.module && ! second &&
        ops_get_tag(env_global()->ops, call->ident.sym, 1, &op)) {
      tag_clean(&op);
      return true;
    }
    const Sym *type;
    return call->ident.sym == &g_sym_cast && call->ident.module &&
      second && tag_type(&second->tag, &type) && type == call->ident.module;
  }
  default:
    return false;
  }
}

bool beyond_identity (const Tag *tag)
{
  return any(tag, beyond_identity_here);
}

// A character above U+10FFFF: the character readers take any code
// point, and the printer refuses those that have no UTF-8 form.
bool beyond_unicode (const Tag *tag)
{
  return tag->type == TAG_CHARACTER && tag->data.character > 0x10FFFF;
}

// Whether two values have the same types all the way down their
// lists, tuples, maps and calls: an identifier printed bare that reads
// back as a keyword may print the same, but is not the same value.
bool same_shape (const Tag *a, const Tag *b)
{
  if (a->type != b->type)
    return false;
  switch (a->type) {
  case TAG_PLIST: {
    const List *x = a->data.plist, *y = b->data.plist;
    for (; x && y; x = list_next(x), y = list_next(y))
      if (! same_shape(&x->tag, &y->tag))
        return false;
    return ! x && ! y;
  }
  case TAG_TUPLE:
    if (a->data.tuple.count != b->data.tuple.count)
      return false;
    for (Uw i = 0; i < a->data.tuple.count; i++)
      if (! same_shape(a->data.tuple.tag + i, b->data.tuple.tag + i))
        return false;
    return true;
  case TAG_MAP:
    if (a->data.map.count != b->data.map.count)
      return false;
    for (Uw i = 0; i < a->data.map.count; i++)
      if (! same_shape(a->data.map.key + i, b->data.map.key + i) ||
          ! same_shape(a->data.map.value + i, b->data.map.value + i))
        return false;
    return true;
  case TAG_PCALL: {
    const Call *x = a->data.pcall, *y = b->data.pcall;
    if (! x || ! y)
      return ! x && ! y;
    if (x->ident.module != y->ident.module || x->ident.sym != y->ident.sym)
      return false;
    Tag l = {}, m = {};
    l.type = m.type = TAG_PLIST;
    l.data.plist = x->arguments;
    m.data.plist = y->arguments;
    return same_shape(&l, &m);
  }
  default:
    return true;
  }
}

} // namespace

Env * begin ()
{
  static Env *env;
  if (! env) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) {
      fputs("fuzz: /proc/self/exe\n", stderr);
      abort();
    }
    path[n] = 0;
    char *args[] = {path, nullptr};
    int argc = 1;
    char **argv = args;
    unsetenv("TYX_DIR");
    env = tyx_init(nullptr, &argc, &argv);
    if (! env) {
      fputs("fuzz: tyx_init\n", stderr);
      abort();
    }
    FILE *err = tmpfile();
    int null = open("/dev/null", O_WRONLY);
    if (! err || null < 0) {
      fputs("fuzz: cannot open the error file\n", stderr);
      abort();
    }
    g_err_fd = fileno(err);
    // The environment's own Bufs stay referenced: no leak to report.
    g_env_bufs[0] = env->out;
    g_env_bufs[1] = env->err;
    env->out = sink(null);
    env->err = sink(g_err_fd);
  }
  err_flush();
  if (ftruncate(g_err_fd, 0) || lseek(g_err_fd, 0, SEEK_SET))
    abort();
  return env;
}

bool at_level_1 (const uint8_t *data, size_t size)
{
  securelevel(1);
  return ! memmem(data, size, "cfn", 3);
}

jmp_buf *g_landing;
Buf *g_env_bufs[2];

void fail (const char *what, const Tag *tag)
{
  g_landing = nullptr;
  fprintf(stderr, "fuzz: %s\n", what);
  Buf buf;
  if (tag && buf_init_alloc(&buf, 1 << 20)) {
    buf_inspect_tag(&buf, tag);
    fwrite(buf.ptr, 1, buf.wpos, stderr);
    fputs("\n", stderr);
  }
  abort();
}

// Whether the runtime wrote, since the input began, one of the reasons
// for which it ends the process on purpose.
bool ended_on_purpose ()
{
  static const char *reasons[] = {
    "stacktrace depth > 256",
    ": no matching block found",
    "cannot eval Cfn with securelevel > 0",
    "cannot eval Cfn or call dlsym with securelevel > 0",
    "cannot parse Cfn with securelevel > 0",
    "cannot dlopen with securelevel > 0",
    "cannot cast to Var with securelevel > 0",
  };
  err_flush();
  off_t end = lseek(g_err_fd, 0, SEEK_END);
  if (end <= 0 || end > (1 << 24))
    return false;
  char *text = static_cast<char *>(malloc(static_cast<size_t>(end) + 1));
  if (! text)
    return false;
  ssize_t n = pread(g_err_fd, text, static_cast<size_t>(end), 0);
  text[n > 0 ? n : 0] = 0;
  bool found = false;
  for (const char *reason : reasons)
    found = found || strstr(text, reason);
  free(text);
  return found;
}

Buf * init_refilled (Buf *buf, Uw capacity, Source *source)
{
  if (! buf_init_alloc(buf, capacity))
    return nullptr;
  buf->refill = refill;
  buf->user_ptr = source;
  return buf;
}

Buf * init_trickled (Buf *buf, const uint8_t *data, size_t size,
                     Source *source, Uw *capacity)
{
  if (! size)
    return nullptr;
  *source = {data, size, 0, 1 + Uw(data[0] % 8)};
  *capacity = Uw(32) << (data[0] / 8 % 6);
  return init_refilled(buf, *capacity, source);
}

Sw forms (Buf *buf, bool (*each) (Tag *form, void *context), void *context)
{
  for (;;) {
    Sw c, w;
    do {
      c = buf_parse_comments(buf);
      w = c < 0 ? c : buf_ignore_spaces(buf);
    } while (c > 0 || w > 0);
    if (c < 0 || w < 0)
      return c < 0 ? c : w;
    U8 next;
    Sw p = buf_peek_u8(buf, &next);
    if (p <= 0)
      return p;
    Tag form;
    Sw n = buf_parse_tag(buf, &form);
    if (n <= 0)
      return n;
    bool more = each(&form, context);
    tag_clean(&form);
    if (! more)
      return n;
  }
}

void check_printed (const Tag *tag)
{
  static const bool round_trip = getenv("TYX_FUZZ_ROUND_TRIP");
  Buf first;
  Sw n = print(&first, tag);
  if (! n || ! round_trip) {
    buf_clean(&first);
    return;
  }
  Buf text;
  buf_init_const(&text, static_cast<Uw>(n), first.ptr);
  Tag back;
  Sw r = buf_parse_tag(&text, &back);
  bool beyond = beyond_identity(tag);
  if (r != n && ! beyond)
    fail(r > 0 ? "the printed text reads back only in part"
         : "the printed text does not read back", tag);
  if (r <= 0) {
    buf_clean(&text);
    buf_clean(&first);
    return;
  }
  if (! beyond && ! same_shape(tag, &back))
    fail("the printed text reads back as another value", tag);
  Buf second;
  Sw m = print(&second, &back);
  if (! beyond &&
      (m != n || memcmp(first.ptr, second.ptr, static_cast<size_t>(n))))
    fail("the printed text reads back as a value that prints otherwise",
         tag);
  tag_clean(&back);
  buf_clean(&second);
  buf_clean(&text);
  buf_clean(&first);
}

} // namespace fuzz

// The runtime ends the process on purpose for a few refusals: inside a
// target that armed a landing, such an end jumps back to the target;
// any other abort is a failure, reported as the signal it raises.
extern "C" __attribute__((visibility("default"))) void abort (void)
{
  if (jmp_buf *landing = fuzz::g_landing) {
    fuzz::g_landing = nullptr;
    if (fuzz::ended_on_purpose())
      longjmp(*landing, 1);
  }
  raise(SIGABRT);
  signal(SIGABRT, SIG_DFL);
  raise(SIGABRT);
  _exit(134);
}

// A return at top level ends the program with its value as the status:
// inside a target that armed a landing, that end jumps back too.
extern "C" __attribute__((visibility("default"))) void exit (int status)
{
  if (jmp_buf *landing = fuzz::g_landing) {
    fuzz::g_landing = nullptr;
    longjmp(*landing, 1);
  }
  typedef void (*Exit) (int);
  static Exit real = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
  real(status);
  _exit(status);
}
