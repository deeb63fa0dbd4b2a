// The parser's frame: the entry points, comments and the chain of
// primary levels with its dispatch on the first character.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_fn.h"
#include "libtyx/read/buf_parse_compound.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/io.h"
#include "libtyx/code/call.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/character.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

typedef Sw (*f_parse) (Buf *buf, Tag *dest);

// The rest of a comment line, its newline included; *newline tells
// whether the line ended with one.
Sw comment_line (Buf *buf, bool *newline)
{
  Sw total = 0;
  *newline = false;
  // Fast path: the ASCII bytes of the line already in a sound block,
  // stepped over at once, counted as reading them one by one counts
  // them (a column each, the newline a line).
  if (buf->rpos <= buf->wpos && buf->wpos <= buf->size) {
    const U8 *p = buf->ptr + buf->rpos;
    Uw n = buf->wpos - buf->rpos;
    Uw i = 0;
    while (i < n && p[i] < 0x80 && p[i] != '\n')
      i++;
    buf->rpos += i;
    total = static_cast<Sw>(i);
    if (buf->line >= 0)
      buf->pretty.column += static_cast<Sw>(i);
    if (i < n && p[i] == '\n') {
      buf->rpos++;
      if (buf->line >= 0) {
        buf->line++;
        buf->pretty.column = 0;
      }
      *newline = true;
      return total + 1;
    }
  }
  for (;;) {
    Character c;
    Sw r = buf_read_character_utf8(buf, &c);
    if (r <= 0)
      return total;
    total += r;
    if (c == '\n') {
      *newline = true;
      return total;
    }
  }
}

// Comments and, after them, the white space that must come before a
// form; answers what was skipped, or the failing count.
Sw skip_comments (Buf *buf, Sw *total)
{
  Sw r = parse_comments(buf);
  if (r <= 0)
    return r;
  *total += r;
  Sw s = parse_spaces(buf);
  if (s <= 0)
    return s ? s : -2;
  *total += s;
  return r + s;
}

// One level of readers: a row tried in order.
struct Level {
  const f_parse *row;
  Uw count;
};

// Tries the readers of the levels in order: the first answer that is
// not 0 decides; comments are skipped before them and after the form.
// On "{" the brace level, when given, stands for the levels.
Sw parse_levels (Buf *buf, Tag *dest, const Level *levels, Uw count,
                 const Level *brace = nullptr)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r = skip_comments(buf, &total);
  if (r < 0)
    return save.fail(r == -2 ? 0 : r);
  if (brace) {
    Character c;
    if ((r = buf_peek_character_utf8(buf, &c)) <= 0)
      return save.fail(r);
    if (c == '{') {
      levels = brace;
      count = 1;
    }
  }
  r = 0;
  for (Uw k = 0; k < count && ! r; k++)
    for (Uw i = 0; i < levels[k].count && ! r; i++)
      r = levels[k].row[i](buf, dest);
  if (r <= 0)
    return save.fail(r);
  total += r;
  Sw t = parse_comments(buf);
  if (t > 0)
    total += t;
  return total;
}

// The failures noted while the outermost form on a Buf is read: forms
// and primaries read by their first character, each by where it
// starts. Several readers may try a form at one place (an index
// "a[x]" and a prefix operator before a list both read what follows
// the "[", a number and a negation both read the operand after "-1 *"):
// without the notes, text that nests such forms would be read again
// by each reader at every level, multiplying the time with each level.
// Positions are kept from the outermost form's saved position, which a
// refill moves with the text.
class TagFailures {
public:
  enum Kind { FORM, PRIMARY };
  TagFailures (Buf *buf, const BufSave *anchor)
    : buf_(buf), anchor_(anchor), outer_(g_tag_failures)
  {
    g_tag_failures = this;
  }
  TagFailures (const TagFailures &) = delete;
  TagFailures & operator= (const TagFailures &) = delete;
  // The notes open on the Buf, if any.
  static TagFailures * open (const Buf *buf)
  {
    return g_tag_failures && g_tag_failures->buf_ == buf ? g_tag_failures
      : nullptr;
  }
  // Whether what starts at rpos failed already; *result its answer.
  bool failed (Kind kind, Uw rpos, Sw *result) const
  {
    if (seen_.empty())
      return false;
    auto i = seen_.find(key(kind, rpos));
    if (i == seen_.end())
      return false;
    *result = i->second;
    return true;
  }
  void note (Kind kind, Uw rpos, Sw result)
  {
    seen_.emplace(key(kind, rpos), result);
  }
  ~TagFailures ()
  {
    for (auto &p : prefixes_)
      call_delete(p.second.call);
    g_tag_failures = outer_;
  }
  // A prefix call read from rpos, copied, or false.
  bool prefix_taken (Buf *buf, Call **dest, Sw *result) const
  {
    if (prefixes_.empty())
      return false;
    auto i = prefixes_.find(key(FORM, buf->rpos));
    if (i == prefixes_.end() || g_parse_depth > i->second.depth)
      return false;
    Call *copy = call_new_copy(i->second.call);
    if (! copy)
      return false;
    *dest = copy;
    *result = i->second.span.replay(buf, *anchor_);
    return true;
  }
  void prefix_note (const Buf *buf, Uw start, const Call *call)
  {
    Sw k = key(FORM, start);
    if (prefixes_.count(k))
      return;
    Call *copy = call_new_copy(call);
    if (! copy)
      return;
    Prefix p;
    p.span.start = start - anchor_->rpos;
    p.span.finish(buf, *anchor_, static_cast<Sw>(buf->rpos - start));
    p.depth = g_parse_depth;
    p.call = copy;
    prefixes_.emplace(k, p);
  }
private:
  struct Prefix {
    ReadSpan span;
    Uw depth;
    Call *call;
  };
  std::unordered_map<Sw, Prefix> prefixes_;
  Sw key (Kind kind, Uw rpos) const
  {
    return (static_cast<Sw>(rpos) - static_cast<Sw>(anchor_->rpos)) * 2 +
      kind;
  }
  static thread_local TagFailures *g_tag_failures;
  Buf *buf_;
  const BufSave *anchor_;
  TagFailures *outer_;
  std::unordered_map<Sw, Sw> seen_;
};

thread_local TagFailures *TagFailures::g_tag_failures = nullptr;

} // namespace

bool parse_prefix_taken (Buf *buf, Call **dest, Sw *result)
{
  TagFailures *notes = TagFailures::open(buf);
  return notes && notes->prefix_taken(buf, dest, result);
}

void parse_prefix_note (Buf *buf, Uw start, const Call *call)
{
  TagFailures *notes = TagFailures::open(buf);
  if (notes && ! parse_depth_refusing())
    notes->prefix_note(buf, start, call);
}

namespace {

// What the dispatch tries for each first character, in order.
const f_parse row_str[] = {buf_parse_tag_str};
const f_parse row_percent[] = {buf_parse_tag_map, buf_parse_tag_time,
                               buf_parse_tag_pstruct};
const f_parse row_character[] = {buf_parse_tag_character};
const f_parse row_paren[] = {buf_parse_tag_pvar, buf_parse_tag_cow,
                             buf_parse_tag_number, buf_parse_tag_ident,
                             buf_parse_tag_pointer, buf_parse_tag_ptr,
                             buf_parse_tag_ptr_free, buf_parse_tag_array,
                             buf_parse_tag_pcall_cast,
                             buf_parse_tag_pcall_paren};
const f_parse row_number[] = {buf_parse_tag_number};
const f_parse row_sym[] = {buf_parse_tag_sym};
const f_parse row_pvar[] = {buf_parse_tag_pvar};
const f_parse row_list[] = {buf_parse_tag_plist};
const f_parse row_tuple[] = {buf_parse_tag_tuple};
const f_parse row_c[] = {buf_parse_tag_special_operator, buf_parse_tag_cow,
                         buf_parse_tag_pcallable, buf_parse_tag_pcall,
                         buf_parse_tag_ident};
const f_parse row_d[] = {buf_parse_tag_special_operator,
                         buf_parse_tag_do_block, buf_parse_tag_pcall,
                         buf_parse_tag_ident};
const f_parse row_fm[] = {buf_parse_tag_special_operator,
                          buf_parse_tag_pcallable, buf_parse_tag_bool,
                          buf_parse_tag_pcall, buf_parse_tag_ident};
const f_parse row_i[] = {buf_parse_tag_special_operator,
                         buf_parse_tag_pcall_if, buf_parse_tag_pcall,
                         buf_parse_tag_ident};
const f_parse row_q[] = {buf_parse_tag_special_operator, buf_parse_tag_quote,
                         buf_parse_tag_pcall, buf_parse_tag_ident};
const f_parse row_u[] = {buf_parse_tag_special_operator,
                         buf_parse_tag_unquote, buf_parse_tag_pcall,
                         buf_parse_tag_ident};
const f_parse row_t[] = {buf_parse_tag_special_operator, buf_parse_tag_bool,
                         buf_parse_tag_pcall, buf_parse_tag_ident};
const f_parse row_v[] = {buf_parse_tag_special_operator, buf_parse_tag_void,
                         buf_parse_tag_pcall, buf_parse_tag_ident};
const f_parse row_other[] = {buf_parse_tag_special_operator,
                             buf_parse_tag_pcallable, buf_parse_tag_pcall,
                             buf_parse_tag_ident, buf_parse_tag_sym};

#define ROW(r) (r), (sizeof(r) / sizeof(*(r)))

Sw parse_dispatch_row (Buf *buf, Tag *dest, Character c);

// Where a type name in brackets (as parse_paren_name_fast reads it)
// and the white space after it end, all in the block, before a byte
// that begins neither "?" nor "cow": the readers of a variable and of
// a copy-on-write cell, first on "(", answer 0 there, and the name
// they would intern is interned by the cast that reads it next. 0
// for any other text.
Uw paren_type_before_value (const Buf *buf)
{
  const ParseAscii &ascii = g_parse_ascii;
  const U8 *p = buf->ptr;
  Uw i = buf->rpos + 1;
  if (i >= buf->wpos || p[i] >= 0x80 || ! ascii.uppercase[p[i]])
    return 0;
  Uw start = i;
  while (i < buf->wpos && p[i] < 0x80 && ! ascii.sym_reserved[p[i]] &&
         p[i] != '[' && p[i] != '.')
    i++;
  if (i >= buf->wpos || p[i] != ')' || i - start >= 64)
    return 0;
  for (i++; i < buf->wpos && p[i] < 0x80 && ascii.space[p[i]]; i++) {}
  return i < buf->wpos && p[i] < 0x80 && p[i] != '?' && p[i] != 'c' ? i : 0;
}

// The column after the ASCII bytes from the read position to end are
// counted from `column`.
Sw column_after (const Buf *buf, Uw end, Sw column)
{
  for (Uw i = buf->rpos; i < end; i++)
    column = buf->ptr[i] == '\n' ? 0 : column + 1;
  return column;
}

Sw parse_dispatch (Buf *buf, Tag *dest)
{
  Character c;
  Sw r = buf_peek_character_utf8(buf, &c);
  if (r <= 0)
    return r;
  TagFailures *failures = TagFailures::open(buf);
  if (! failures)
    return parse_dispatch_row(buf, dest, c);
  Uw start = buf->rpos;
  if (failures->failed(TagFailures::PRIMARY, start, &r))
    return r;
  r = parse_dispatch_row(buf, dest, c);
  if (r <= 0 && ! parse_depth_refusing())
    failures->note(TagFailures::PRIMARY, start, r);
  return r;
}

// The readers of the row of the first character c, in order.
Sw parse_dispatch_row (Buf *buf, Tag *dest, Character c)
{
  Sw r;
  const f_parse *row = nullptr;
  Uw count = 0;
  switch (c) {
  case '"':  row = row_str; count = 1; break;
  case '%':  row = row_percent; count = 3; break;
  case '\'': row = row_character; count = 1; break;
  case '(':  row = row_paren; count = sizeof(row_paren) / sizeof(f_parse);
    // Fast path: past the variable and copy-on-write readers, where
    // both would answer 0. Each steps over the type and the white
    // space after it, then gives the position back but not the
    // column, which the readers after them count on from.
    if (Uw end = paren_type_before_value(buf)) {
      row += 2;
      count -= 2;
      if (buf->line >= 0)
        buf->pretty.column =
          column_after(buf, end, column_after(buf, end, buf->pretty.column));
    }
    break;
  case '-': case '0': case '1': case '2': case '3': case '4':
  case '5': case '6': case '7': case '8': case '9':
    row = row_number; count = 1; break;
  case ':':  row = row_sym; count = 1; break;
  case '?':  row = row_pvar; count = 1; break;
  case '[':  row = row_list; count = 1; break;
  case '{':  row = row_tuple; count = 1; break;
  case 'c': row = row_c; count = sizeof(row_c) / sizeof(f_parse); break;
  case 'd': row = row_d; count = sizeof(row_d) / sizeof(f_parse); break;
  case 'f': case 'm':
    row = row_fm; count = sizeof(row_fm) / sizeof(f_parse); break;
  case 'i': row = row_i; count = sizeof(row_i) / sizeof(f_parse); break;
  case 'q': row = row_q; count = sizeof(row_q) / sizeof(f_parse); break;
  case 'u': row = row_u; count = sizeof(row_u) / sizeof(f_parse); break;
  case 't': row = row_t; count = sizeof(row_t) / sizeof(f_parse); break;
  case 'v': row = row_v; count = sizeof(row_v) / sizeof(f_parse); break;
  default:
    row = row_other; count = sizeof(row_other) / sizeof(f_parse); break;
  }
  r = 0;
  for (Uw i = 0; i < count && ! r; i++)
    r = row[i](buf, dest);
  return r;
}

// The primary levels, loosest first: each tries its readers, then the
// next level. A level skips comments before its readers and after its
// form; after the first level's skip, and after the form of the level
// that read it, the others find none left, so one skip on each side
// serves the whole chain.
const f_parse level_1[] = {buf_parse_tag_match,
                           buf_parse_tag_special_operator,
                           buf_parse_tag_pcall_brackets};
const f_parse level_2[] = {buf_parse_tag_pcall_access};
const f_parse level_3[] = {buf_parse_tag_pcall_op_unary};
const f_parse level_4[] = {parse_dispatch};

const Level primary_levels[] = {{ROW(level_1)}, {ROW(level_2)},
                                {ROW(level_3)}, {ROW(level_4)}};

constexpr Uw primary_level_count = sizeof(primary_levels) / sizeof(Level);

// The primary levels from `first` on.
Sw parse_primary (Buf *buf, Tag *dest, Uw first)
{
  return parse_levels(buf, dest, primary_levels + first,
                      primary_level_count - first);
}

// The primary levels from `first` on, entered from outside the chain:
// one level of nesting more.
Sw parse_primary_nested (Buf *buf, Tag *dest, Uw first)
{
  ParseDepth depth;
  if (depth.refused("buf_parse_tag_primary"))
    return -1;
  return parse_primary(buf, dest, first);
}

// On "{": an operator expression whose first operand is a tuple, or
// a block; a tuple that fails gives its first form back to the block.
Sw parse_brace (Buf *buf, Tag *dest)
{
  FormAhead ahead(buf);
  Sw r = parse_expression(buf, dest);
  if (! r)
    r = buf_parse_tag_do_block(buf, dest);
  return r;
}

const f_parse row_tag[] = {parse_expression};
const f_parse row_tag_brace[] = {parse_brace};
const Level level_tag = {ROW(row_tag)};
const Level level_tag_brace = {ROW(row_tag_brace)};

// Initial-exec: the library is linked, not loaded late, and every
// form read reaches this.
__attribute__((tls_model("initial-exec")))
thread_local FormAhead *g_form_ahead = nullptr;

} // namespace

thread_local Uw g_parse_depth = 0;
thread_local bool g_parse_depth_refused = false;
thread_local uintptr_t g_parse_stack_floor = UINTPTR_MAX;

namespace {

// The stack a level must leave free: what its readers, the reports of
// a refusal and the caller's work after it may take; a quarter of a
// smaller stack.
constexpr Uw parse_stack_reserve = 256 * 1024;

// The lowest stack address a level may reach on this thread; 0 where
// the thread's stack is not known (no guard).
uintptr_t stack_floor ()
{
  uintptr_t floor = 0;
#ifdef __GLIBC__
  pthread_attr_t attr;
  if (! pthread_getattr_np(pthread_self(), &attr)) {
    void *low;
    size_t size;
    if (! pthread_attr_getstack(&attr, &low, &size))
      floor = reinterpret_cast<uintptr_t>(low) +
        (size / 4 < parse_stack_reserve ? size / 4 : parse_stack_reserve);
    pthread_attr_destroy(&attr);
  }
#endif
  return floor;
}

#ifdef __GLIBC__
extern "C" void *__libc_stack_end;
#endif

// Whether g_parse_stack_floor is only a provisional floor, above the
// real one: the real one is asked for when a frame passes it.
thread_local bool g_parse_stack_floor_provisional = false;

// How far below the first frame the provisional floor lies.
constexpr uintptr_t provisional_floor_span = 512 * 1024;

// The floor taken at the first level of this thread. glibc finds the
// main thread's stack by reading /proc/self/maps, which costs more than
// reading the module library's first forms: where the main thread's
// stack limit is large and the frame near its top, a floor some way
// below the frame is surely above the real one (the kernel keeps the
// arguments under a quarter of the limit and maps nothing within the
// limit below the stack), and the real one is found only when a frame
// passes it. Any other thread finds its stack cheaply.
uintptr_t first_floor (uintptr_t frame)
{
#ifdef __GLIBC__
  if (getpid() == gettid()) {
    uintptr_t top = reinterpret_cast<uintptr_t>(__libc_stack_end);
    struct rlimit limit;
    if (frame <= top && top - frame <= 1024 * 1024 &&
        frame > provisional_floor_span &&
        ! getrlimit(RLIMIT_STACK, &limit) &&
        (limit.rlim_cur == RLIM_INFINITY ||
         limit.rlim_cur >= 4 * 1024 * 1024)) {
      g_parse_stack_floor_provisional = true;
      return frame - provisional_floor_span;
    }
  }
#endif
  return stack_floor();
}

} // namespace

bool parse_depth_refuse (const char *who, uintptr_t frame)
{
  // Once a level is refused, the text around it is no form either:
  // no level opens again until the outermost one has failed.
  if (g_parse_depth_refused)
    return true;
  if (g_parse_stack_floor == UINTPTR_MAX)
    g_parse_stack_floor = first_floor(frame);
  else if (g_parse_stack_floor_provisional &&
           frame < g_parse_stack_floor) {
    g_parse_stack_floor_provisional = false;
    g_parse_stack_floor = stack_floor();
  }
  // The count bounds the nesting alike in every build; the stack left
  // guards a thread with a small stack, or a build whose frames are
  // larger (sanitizers), where the count would not.
  bool low = frame < g_parse_stack_floor;
  if (g_parse_depth <= parse_depth_max && ! low)
    return false;
  err_write_1(who);
  if (low)
    err_puts(": stack exhausted");
  else {
    err_write_1(": depth > ");
    err_inspect_uw_decimal(parse_depth_max);
    err_puts("");
  }
  g_parse_depth_refused = true;
  return true;
}

bool parse_depth_refusing ()
{
  return g_parse_depth_refused;
}

void parse_report_excerpt (Buf *buf)
{
  if (! g_parse_depth_refused)
    err_inspect_buf(buf);
}

Sw parse_skip_spaces (Buf *buf, bool newline)
{
  const bool *space = g_parse_runs.space;
  const U8 *p = buf->ptr;
  Uw end = buf->rpos;
  while (end < buf->wpos && space[p[end]] && (newline || p[end] != '\n'))
    end++;
  if (end < buf->wpos && p[end] < 0x80) {
    Sw total = static_cast<Sw>(end - buf->rpos);
    parse_skip_ascii_to(buf, end);
    return total;
  }
  return newline ? buf_ignore_spaces(buf) : buf_ignore_spaces_but_newline(buf);
}

Sw buf_parse_comment (Buf *buf)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "#");
  if (r <= 0)
    return r;
  bool newline;
  Sw total = r + comment_line(buf, &newline);
  while (newline) {
    save.update();
    Sw s = parse_spaces(buf);
    if (s <= 0)
      return total;
    if (parse_read_text(buf, "#") <= 0) {
      save.restore();
      return total;
    }
    total += s + 1 + comment_line(buf, &newline);
  }
  return total;
}

Sw buf_parse_comments (Buf *buf)
{
  // Fast path: after white space other than a newline, an ASCII byte
  // other than "#" starts no comment.
  const ParseAscii &ascii = g_parse_ascii;
  for (Uw i = buf->rpos; i < buf->wpos; i++) {
    U8 byte = buf->ptr[i];
    if (byte >= 0x80 || byte == '#')
      break;
    if (byte == '\n' || ! ascii.space[byte])
      return 0;
  }
  ParseSave save(buf);
  Sw total = 0;
  Sw s = parse_spaces_but_newline(buf);
  if (s > 0)
    total += s;
  Sw r = buf_parse_comment(buf);
  if (r <= 0)
    return save.fail(r);
  total += r;
  for (;;) {
    save.update();
    s = parse_spaces_but_newline(buf);
    r = buf_parse_comment(buf);
    if (r <= 0) {
      save.restore();
      return total;
    }
    total += (s > 0 ? s : 0) + r;
  }
}

Sw parse_gap_fast (Buf *buf)
{
  Uw end = buf->rpos;
  while (end < buf->wpos && g_parse_runs.space[buf->ptr[end]])
    end++;
  if (end >= buf->wpos || buf->ptr[end] >= 0x80 || buf->ptr[end] == '#')
    return -1;
  Sw total = static_cast<Sw>(end - buf->rpos);
  parse_skip_ascii_to(buf, end);
  return total;
}

Sw buf_parse_gap (Buf *buf)
{
  Sw total = parse_gap_fast(buf);
  if (total >= 0)
    return total;
  total = 0;
  for (;;) {
    Sw c = parse_comments(buf);
    if (c < 0)
      return c;
    Sw s = parse_spaces(buf);
    if (s < 0)
      return s;
    if (! c && ! s)
      return total;
    total += c + s;
  }
}

FormAhead::FormAhead (Buf *buf)
  : buf_(buf), outer_(g_form_ahead), anchor_(buf)
{
  g_form_ahead = this;
}

FormAhead::~FormAhead ()
{
  if (held_)
    tag_clean(&form_);
  g_form_ahead = outer_;
}

FormMark::FormMark (Buf *b)
  : buf(b), ahead(g_form_ahead && g_form_ahead->buf_ == b ? g_form_ahead
                  : nullptr)
{
  // No answer until end: a mark never ended gives nothing back.
  span.result = -1;
  if (ahead)
    span.begin(buf, ahead->anchor_.save);
}

void FormMark::end (Sw r)
{
  if (ahead)
    span.finish(buf, ahead->anchor_.save, r);
}

bool FormMark::give_back (Tag *form)
{
  if (! ahead || ahead != g_form_ahead || span.result < 0)
    return false;
  if (ahead->held_)
    tag_clean(&ahead->form_);
  ahead->form_ = Tag{};
  if (span.result > 0) {
    ahead->form_ = *form;
    *form = Tag{};
  }
  ahead->held_ = true;
  ahead->span_ = span;
  return true;
}

bool form_ahead_take (Buf *buf, Tag *dest, Sw *result)
{
  FormAhead *a = g_form_ahead;
  if (! a || a->buf_ != buf || ! a->held_ ||
      ! a->span_.starts_here(buf, a->anchor_.save))
    return false;
  a->held_ = false;
  *result = a->span_.replay(buf, a->anchor_.save);
  if (*result > 0) {
    *dest = a->form_;
    a->form_ = Tag{};
  }
  return true;
}

namespace {

// A byte that starts no comment, no white space, no identifier, no
// keyword and no "(Ident)" cast: a form starting with it is read by
// the first-character dispatch alone, with nothing to skip before it.
bool starts_literal (U8 byte)
{
  return byte == '"' || byte == '\'' || byte == ':' || byte == '[' ||
    (byte >= '0' && byte <= '9');
}

// A byte that may start a value the direct reader reads.
bool starts_value (U8 byte)
{
  return starts_literal(byte) || byte == '{' || byte == '%' || byte == '-';
}

// The last level of the chain for a form that starts_literal: what
// parse_levels does there, without its skip of comments before the
// form, which finds none.
Sw parse_literal (Buf *buf, Tag *dest)
{
  ParseSave save(buf);
  Sw r = parse_dispatch(buf, dest);
  if (r <= 0)
    return r;
  Sw t = parse_comments(buf);
  return t > 0 ? r + t : r;
}


// Whether the text at the read position is a name that is no symbol
// yet, followed by neither "[" nor ".": every reader before the
// dispatch then answers 0 (no special operator, no prefix operator,
// no index, no member, no match). The name is read without interning,
// into the IdentAhead open on the Buf, where the dispatch finds it.
bool unknown_name_here (Buf *buf)
{
  // A module not seen yet may still call an operator ("M.-"), which
  // the prefix reader before the dispatch reads.
  if (buf->rpos < buf->wpos && (buf->ptr[buf->rpos] >= 0x80 ||
                                 g_parse_ascii.uppercase[buf->ptr[buf->rpos]]))
    return false;
  ParseSave save(buf);
  Ident ident = {};
  Sw r = parse_ident_find(buf, &ident);
  bool unknown = r > 0 && ! ident.sym && buf->rpos < buf->wpos &&
    buf->ptr[buf->rpos] != '[' && buf->ptr[buf->rpos] != '.';
  save.restore();
  return unknown;
}

} // namespace

Sw buf_parse_tag (Buf *buf, Tag *dest)
{
  Sw r;
  if (form_ahead_take(buf, dest, &r))
    return r;
  TagFailures *failures = TagFailures::open(buf);
  if (failures && failures->failed(TagFailures::FORM, buf->rpos, &r))
    return r;
  ParseDepth depth;
  if (depth.refused("buf_parse_tag"))
    return -1;
  // Held while the comments after the form are skipped, so that a
  // refill keeps the form's text, as the level's save does.
  ParseSave save(buf);
  if (buf->rpos < buf->wpos && starts_value(buf->ptr[buf->rpos]) &&
      (r = parse_literal_direct(buf, dest)) > 0)
    return r;
  std::optional<TagFailures> outermost;
  if (! failures)
    failures = &outermost.emplace(buf, &save.save);
  // Fast path: before a literal there is no comment to skip and no
  // brace to choose on.
  if (buf->rpos < buf->wpos && starts_literal(buf->ptr[buf->rpos])) {
    // The operand is read at the primary level, one level deeper, as
    // parse_expression would read it.
    Tag form = {};
    {
      ParseDepth primary;
      r = primary.refused("buf_parse_tag_primary") ? -1
        : parse_literal(buf, &form);
    }
    if (r > 0 && (r = parse_operand_rest(buf, &form, r)) > 0) {
      Sw t = parse_comments(buf);
      if (t > 0)
        r += t;
    }
    if (r > 0)
      *dest = form;
  }
  else
    // "{" reads an operator expression whose first operand is a
    // tuple, else a tuple, else a block.
    r = parse_levels(buf, dest, &level_tag, 1, &level_tag_brace);
  // A level refused inside makes the whole form fail, whatever the
  // readers around it made of the failure (an operator expression cut
  // short, a callable read as a name).
  bool refusing = parse_depth_refusing();
  if (r > 0 && refusing) {
    tag_clean(dest);
    return save.fail(-1);
  }
  if (r <= 0) {
    if (! refusing)
      failures->note(TagFailures::FORM, save.save.rpos, r);
    return save.fail(r);
  }
  return r;
}

Sw buf_parse_tag_primary (Buf *buf, Tag *dest)
{
  ParseDepth depth;
  if (depth.refused("buf_parse_tag_primary"))
    return -1;
  // Fast path: a literal leaves every reader before the dispatch with
  // nothing to read; "{" too, though it needs the level's skip.
  if (buf->rpos < buf->wpos) {
    U8 byte = buf->ptr[buf->rpos];
    if (starts_literal(byte))
      return parse_literal(buf, dest);
    if (byte == '{')
      return parse_primary(buf, dest, 3);
  }
  IdentAhead ahead(buf);
  // Fast path: a name no symbol has (a negative number, "%" before a
  // map) goes to the dispatch; "(" may begin an "(Ident)" cast, which
  // index and member access read.
  if (buf->rpos < buf->wpos && buf->ptr[buf->rpos] != '(' &&
      unknown_name_here(buf))
    return parse_primary(buf, dest, 3);
  return parse_primary(buf, dest, 0);
}

Sw buf_parse_tag_primary_2 (Buf *buf, Tag *dest)
{
  IdentAhead ahead(buf);
  return parse_primary_nested(buf, dest, 1);
}

Sw buf_parse_tag_primary_3 (Buf *buf, Tag *dest)
{
  return parse_primary_nested(buf, dest, 2);
}

Sw buf_parse_tag_primary_4 (Buf *buf, Tag *dest)
{
  return parse_primary_nested(buf, dest, 3);
}

Sw buf_parse_new_tag (Buf *buf, Tag **dest)
{
  Tag *tag = tag_new();
  if (! tag) {
    *dest = nullptr;
    return -1;
  }
  Sw r = buf_parse_tag(buf, tag);
  if (r < 0) {
    tag_delete(tag);
    *dest = nullptr;
    return r;
  }
  *dest = tag;
  return r;
}

// A form whose string literal with interpolations stays its text: the
// call such a literal reads as is read again as a plain literal.
Sw buf_parse_static_tag (Buf *buf, Tag *dest)
{
  ParseSave save(buf);
  Tag tmp = {};
  Sw r = buf_parse_tag(buf, &tmp);
  if (r <= 0)
    return r;
  const Call *call = tmp.type == TAG_PCALL ? tmp.data.pcall : nullptr;
  if (call && (! call->ident.module || call->ident.module == &g_sym_TYX) &&
      call->ident.sym == &g_sym_str && call->arguments &&
      call->arguments->tag.type == TAG_PLIST) {
    tag_clean(&tmp);
    save.restore();
    Str str;
    if ((r = buf_parse_str(buf, &str)) > 0) {
      *dest = Tag{};
      dest->type = TAG_STR;
      dest->data.str = str;
    }
    return r;
  }
  *dest = tmp;
  return r;
}
