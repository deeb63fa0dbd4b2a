// Reading code: callable literals, blocks, match, quote and unquote.
// Nothing is evaluated here; bodies and patterns are kept as read.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_compound.h"
#include "libtyx/read/buf_parse_fn.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/read/read_hooks.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/code/cfn.h"
#include "libtyx/code/do_block.h"
#include "libtyx/code/fn.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_read.h"
#include "libtyx/value/tag.h"

namespace {

// Whether the last match end test stopped on the word "end" (and not
// before the next clause); read by the match reader right after the
// clause body, whose last end test is the one that stopped it.
thread_local bool g_match_ended_on_end = false;

void refuse (const char *message)
{
  err_puts(message);
  err_flush();
  abort();
}

// A report line, the excerpt of the Buf and a line end.
void report_at (Buf *buf, const char *message)
{
  err_puts(message);
  parse_report_excerpt(buf);
  err_write_1("\n");
}

// At least one white-space character: its count, 0 when there is none.
Sw spaces_required (Buf *buf)
{
  Sw r = parse_spaces(buf);
  return r;
}

// The binding list after a one-clause function, as a frame of its
// own; only name-value pairs are accepted.
Sw bindings_to_frame (const List *list, Frame **dest)
{
  for (const List *l = list; l; l = list_next(l)) {
    const Tag *item = &l->tag;
    if (item->type != TAG_TUPLE || item->data.tuple.count != 2 ||
        item->data.tuple.tag[0].type != TAG_PSYM) {
      err_write_1("buf_parse_fn: invalid binding: ");
      err_inspect_tag(item);
      err_write_1("\n");
      return -1;
    }
  }
  Frame *frame = read_frame_of_bindings(list);
  if (! frame)
    return -1;
  *dest = frame;
  return 1;
}

// Whether the identifier just read from start, found with a module
// that is not interned, ends in ".fn" or ".macro": a name that follows
// a module name holds no ".", so that is the keyword with a prefix.
bool module_keyword_read (const Buf *buf, Uw start)
{
  const char *text = reinterpret_cast<const char *>(buf->ptr) + start;
  Uw size = buf->rpos - start;
  auto ends_with = [&] (const char *suffix, Uw n) {
    return size > n && ! memcmp(text + size - n, suffix, n);
  };
  return ends_with(".fn", 3) || ends_with(".macro", 6);
}

// Appends a copy-free node holding tag (moved) at *tail.
bool append (List ***tail, Tag *tag)
{
  List *node = list_new(nullptr);
  if (! node)
    return false;
  node->tag = *tag;
  **tail = node;
  *tail = reinterpret_cast<List **>(&node->next.data.plist);
  node->next.type = TAG_PLIST;
  return true;
}

// The failures noted while the outermost function form on a Buf is
// read: function forms and the rests of pattern lists, each by where
// it starts. Patterns without brackets run to the first ")", and a
// pattern may be a function form, which tries its own patterns up to
// that ")"; without the notes, each form of a chain such as
// "a - fn b - fn b ..." would try every later one again, doubling the
// time with each. Positions are kept from a saved position (the
// anchor), which a refill moves with the text.
class FnFailures {
public:
  enum Kind { FORM, PATTERNS };
  explicit FnFailures (Buf *buf)
    : buf_(buf), outer_(g_fn_failures), anchor_(buf)
  {
    g_fn_failures = this;
  }
  ~FnFailures () { g_fn_failures = outer_; }
  FnFailures (const FnFailures &) = delete;
  FnFailures & operator= (const FnFailures &) = delete;
  // The notes open on the Buf, if any.
  static FnFailures * open (const Buf *buf)
  {
    return g_fn_failures && g_fn_failures->buf_ == buf ? g_fn_failures
      : nullptr;
  }
  Sw key (Kind kind, Uw rpos) const
  {
    return (static_cast<Sw>(rpos) - static_cast<Sw>(anchor_.save.rpos)) * 2 +
      kind;
  }
  // Whether what starts at rpos failed already; *result its answer.
  bool failed (Kind kind, Uw rpos, Sw *result) const
  {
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
private:
  static thread_local FnFailures *g_fn_failures;
  Buf *buf_;
  FnFailures *outer_;
  ParseSave anchor_;
  std::unordered_map<Sw, Sw> seen_;
};

thread_local FnFailures *FnFailures::g_fn_failures = nullptr;

// A function form after its keyword and white space.
Sw parse_fn_rest (Buf *buf, const Ident &keyword, Sw total, Fn *dest);

// The argument types of a native as they are almost always written,
// "(A, B.C, D)" within the bytes at hand: each name read as the symbol
// the general reader makes of it, without its trials of every other
// form of value first. 0 leaves anything else to the general reader.
Sw parse_type_list (Buf *buf, List **dest)
{
  constexpr Uw name_max = 1024;
  const U8 *p = buf->ptr;
  Uw i = buf->rpos;
  Uw end = buf->wpos;
  if (i >= end || p[i] != '(')
    return 0;
  i++;
  List *list = nullptr;
  List **tail = &list;
  for (;;) {
    // Names of ASCII letters and digits, each part after a dot
    // starting with a capital as the first does.
    Uw start = i;
    for (;;) {
      if (i >= end || p[i] < 'A' || p[i] > 'Z') {
        list_delete_all(list);
        return 0;
      }
      while (i < end && g_parse_runs.alphanum[p[i]])
        i++;
      if (i < end && p[i] == '.') {
        i++;
        continue;
      }
      break;
    }
    if (i >= end || (p[i] != ',' && p[i] != ')') || i - start > name_max) {
      list_delete_all(list);
      return 0;
    }
    Str text;
    str_init(&text, nullptr, static_cast<U32>(i - start),
             reinterpret_cast<const char *>(p + start));
    const Sym *sym = str_to_sym(&text);
    List *node = sym ? list_new(nullptr) : nullptr;
    if (! node) {
      list_delete_all(list);
      return -1;
    }
    // The new node's cell is empty.
    node->tag.type = TAG_PSYM;
    node->tag.data.psym = sym;
    *tail = node;
    tail = &node->next.data.plist;
    if (p[i++] == ')')
      break;
    while (i < end && p[i] == ' ')
      i++;
  }
  Sw total = static_cast<Sw>(i - buf->rpos);
  parse_skip_ascii_line(buf, i);
  *dest = list;
  return total;
}

} // namespace

Sw buf_parse_pcallable (Buf *buf, Callable **dest)
{
  Callable read = {};
  Sw r;
  if ((r = buf_parse_cfn(buf, &read.data.cfn)) > 0) {
    if (securelevel(0) != 0)
      refuse("buf_parse_pcallable: cannot parse Cfn with securelevel > 0");
    read.type = CALLABLE_CFN;
  }
  else if ((r = buf_parse_fn(buf, &read.data.fn)) > 0) {
    if (securelevel(0) > 1)
      refuse("buf_parse_pcallable: cannot parse Fn with securelevel > 1");
    read.type = CALLABLE_FN;
  }
  else
    // An error inside a callable literal makes it no match.
    return 0;
  Callable *callable = callable_new();
  if (! callable) {
    if (read.type == CALLABLE_CFN)
      cfn_clean(&read.data.cfn);
    else
      fn_clean(&read.data.fn);
    return -1;
  }
  callable->type = read.type;
  callable->data = read.data;
  *dest = callable;
  return r;
}

Sw buf_parse_cfn (Buf *buf, Cfn *dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  if ((r = parse_read_text(buf, "cfn")) <= 0)
    return save.fail(r);
  total += r;
  bool macro = false;
  if ((r = parse_read_text(buf, "_macro")) < 0)
    return save.fail(r);
  if (r > 0) {
    macro = true;
    total += r;
  }
  if ((r = spaces_required(buf)) <= 0)
    return save.fail(r);
  total += r;
  if (securelevel(0) != 0)
    refuse("buf_parse_cfn: cannot parse Cfn with securelevel > 0");
  const Sym *result_type = nullptr;
  if ((r = buf_parse_sym(buf, &result_type)) <= 0)
    return save.fail(r);
  total += r;
  if ((r = spaces_required(buf)) <= 0)
    return save.fail(r);
  total += r;
  const Sym *c_name = nullptr;
  if ((r = parse_str_sym(buf, &c_name)) <= 0)
    return save.fail(r);
  total += r;
  if ((r = spaces_required(buf)) <= 0)
    return save.fail(r);
  total += r;
  List *arg_types = nullptr;
  if ((r = parse_type_list(buf, &arg_types)) == 0)
    r = buf_parse_plist_paren(buf, &arg_types);
  if (r <= 0)
    return save.fail(r);
  total += r;
  Cfn tmp;
  if (! cfn_init(&tmp, c_name, arg_types, result_type)) {
    list_delete_all(arg_types);
    return save.fail(-1);
  }
  tmp.macro = macro;
  *dest = tmp;
  return total;
}

Sw buf_parse_fn (Buf *buf, Fn *dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  // Looked up, never interned: any name is tried here.
  Ident keyword = {};
  if ((r = parse_ident_find(buf, &keyword)) <= 0)
    return save.fail(r);
  if (! keyword.sym && module_keyword_read(buf, save.save.rpos)) {
    // A module not interned yet: the keyword is known by its text, and
    // the module is interned now that the form is a function.
    save.restore();
    if ((r = buf_parse_ident(buf, &keyword)) <= 0)
      return save.fail(r);
  }
  if (keyword.sym != &g_sym_fn && keyword.sym != &g_sym_macro)
    return save.fail(0);
  total += r;
  if ((r = spaces_required(buf)) <= 0)
    return save.fail(r);
  total += r;
  if (securelevel(0) > 1)
    refuse("buf_parse_fn: cannot parse Fn with securelevel > 1");
  FnFailures *failures = FnFailures::open(buf);
  std::optional<FnFailures> outermost;
  if (! failures)
    failures = &outermost.emplace(buf);
  Uw start = save.save.rpos;
  if (failures->failed(FnFailures::FORM, start, &r))
    return save.fail(r);
  if ((r = parse_fn_rest(buf, keyword, total, dest)) <= 0) {
    failures->note(FnFailures::FORM, start, r);
    return save.fail(r);
  }
  return r;
}

namespace {

Sw parse_fn_rest (Buf *buf, const Ident &keyword, Sw total, Fn *dest)
{
  ParseSave save(buf);
  Sw r;
  Fn tmp;
  fn_init(&tmp, keyword.module);
  FnClause **tail = &tmp.clauses;
  if ((r = parse_read_text(buf, "{")) < 0)
    return save.fail(r);
  if (r > 0) {
    total += r;
    if ((r = spaces_required(buf)) <= 0)
      return save.fail(r);
    total += r;
    for (;;) {
      FnClause *clause = fn_clause_new(0);
      if (! clause) {
        fn_clean(&tmp);
        return save.fail(-1);
      }
      if ((r = buf_parse_fn_clause(buf, clause)) <= 0) {
        free(clause);
        fn_clean(&tmp);
        return save.fail(r);
      }
      total += r;
      *tail = clause;
      tail = &clause->next;
      if ((r = parse_spaces(buf)) < 0) {
        fn_clean(&tmp);
        return save.fail(r);
      }
      total += r;
      if ((r = parse_read_text(buf, "}")) < 0) {
        fn_clean(&tmp);
        return save.fail(r);
      }
      if (r > 0) {
        total += r;
        break;
      }
    }
  }
  else {
    FnClause *clause = fn_clause_new(0);
    if (! clause)
      return save.fail(-1);
    if ((r = buf_parse_fn_clause(buf, clause)) <= 0) {
      free(clause);
      return save.fail(r);
    }
    total += r;
    tmp.clauses = clause;
    // The binding list; without one the white space before it is
    // given back.
    ParseSave bindings(buf);
    Sw s = parse_spaces_but_newline(buf);
    List *list = nullptr;
    Sw l = buf_parse_plist(buf, &list);
    if (l > 0) {
      if (list) {
        Sw b = bindings_to_frame(list, &tmp.frame);
        list_delete_all(list);
        if (b < 0) {
          fn_clean(&tmp);
          return save.fail(b);
        }
      }
      total += (s > 0 ? s : 0) + l;
    }
    else
      bindings.restore();
  }
  tmp.macro = keyword.sym == &g_sym_macro;
  *dest = tmp;
  return total;
}

} // namespace

Sw buf_parse_fn_clause (Buf *buf, FnClause *dest)
{
  ParseSave save(buf);
  Sw total = 0;
  List *pattern = nullptr;
  Sw r = buf_parse_fn_pattern(buf, &pattern);
  if (r <= 0) {
    report_at(buf, "buf_parse_fn_clause: invalid pattern");
    return save.fail(r);
  }
  total += r;
  Sw arity = list_length(pattern);
  if (arity < 0 || arity > 255) {
    err_puts("buf_parse_fn_clause: invalid arity");
    list_delete_all(pattern);
    return save.fail(-1);
  }
  if ((r = parse_spaces(buf)) < 0) {
    list_delete_all(pattern);
    return save.fail(r);
  }
  total += r;
  Block body;
  if ((r = buf_parse_do_block(buf, &body)) <= 0) {
    report_at(buf, "buf_parse_fn_clause: invalid program");
    list_delete_all(pattern);
    return save.fail(r);
  }
  total += r;
  dest->arity = static_cast<U8>(arity);
  dest->pattern = pattern;
  dest->body = body;
  return total;
}

Sw buf_parse_fn_pattern (Buf *buf, List **dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  if ((r = parse_read_text(buf, "(")) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(r);
  total += r;
  List *patterns = nullptr;
  List **tail = &patterns;
  if ((r = parse_read_text(buf, ")")) != 0) {
    if (r < 0)
      return save.fail(r);
    *dest = nullptr;
    return total + r;
  }
  // Where each pattern starts: when the list fails, the rest of a
  // list from any of them fails the same way.
  FnFailures *failures = FnFailures::open(buf);
  std::vector<Uw> starts;
  for (;;) {
    if (failures) {
      if (failures->failed(FnFailures::PATTERNS, buf->rpos, &r))
        break;
      starts.push_back(buf->rpos - save.save.rpos);
    }
    Tag pattern = {};
    if ((r = buf_parse_tag_primary_2(buf, &pattern)) <= 0)
      break;
    total += r;
    if (! append(&tail, &pattern)) {
      tag_clean(&pattern);
      r = -1;
      break;
    }
    if ((r = parse_spaces(buf)) < 0)
      break;
    total += r;
    if ((r = parse_read_text(buf, ",")) < 0)
      break;
    if (r > 0) {
      total += r;
      if ((r = parse_spaces(buf)) < 0)
        break;
      total += r;
      continue;
    }
    if ((r = parse_read_text(buf, ")")) < 0)
      break;
    if (r > 0) {
      *dest = patterns;
      return total + r;
    }
  }
  list_delete_all(patterns);
  if (failures)
    for (Uw offset : starts)
      failures->note(FnFailures::PATTERNS, save.save.rpos + offset, r);
  return save.fail(r);
}

Sw buf_parse_do_block (Buf *buf, Block *dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Block tmp = {};
  f_buf_parse_end end = buf_parse_do_block_inner_end;
  Sw r = buf_read_sym(buf, &g_sym_do);
  if (r < 0)
    return save.fail(r);
  if (r == 0) {
    if ((r = parse_read_text(buf, "{")) <= 0)
      return save.fail(r);
    end = buf_parse_do_block_inner_end_short;
    tmp.short_form = true;
  }
  total += r;
  if ((r = parse_comments(buf)) < 0) {
    err_puts("buf_parse_do_block: buf_parse_comments");
    return save.fail(r);
  }
  total += r;
  if ((r = parse_spaces(buf)) < 0) {
    err_puts("buf_parse_do_block: buf_ignore_spaces");
    return save.fail(r);
  }
  total += r;
  if ((r = buf_parse_do_block_inner(buf, end, &tmp)) <= 0) {
    if (r < 0)
      err_puts("buf_parse_do_block: buf_parse_do_block_inner < 0");
    return save.fail(r);
  }
  *dest = tmp;
  return total + r;
}

Sw buf_parse_do_block_inner (Buf *buf, f_buf_parse_end end_test,
                             Block *dest)
{
  ParseSave save(buf);
  Sw total = 0;
  List *forms = nullptr;
  List **tail = &forms;
  Uw count = 0;
  Sw r;
  bool end = false;
  auto fail = [&] (Sw result) {
    list_delete_all(forms);
    return save.fail(result);
  };
  for (;;) {
    if ((r = end_test(buf, &end)) < 0)
      return fail(r);
    total += r;
    if (end)
      break;
    Tag form = {};
    if ((r = buf_parse_tag(buf, &form)) < 0) {
      report_at(buf, "buf_parse_do_block_inner: buf_parse_tag");
      return fail(r);
    }
    if (r > 0) {
      total += r;
      if (! append(&tail, &form)) {
        tag_clean(&form);
        err_puts("buf_parse_do_block_inner: list_new");
        return fail(-1);
      }
      count++;
    }
    if ((r = parse_comments(buf)) < 0) {
      report_at(buf, "buf_parse_do_block_inner: buf_parse_comments 1");
      return fail(r);
    }
    total += r;
    if ((r = parse_spaces_but_newline(buf)) < 0) {
      report_at(buf,
                "buf_parse_do_block_inner: buf_ignore_spaces_but_newline 1");
      return fail(r);
    }
    total += r;
    if ((r = end_test(buf, &end)) < 0)
      return fail(r);
    total += r;
    if (end)
      break;
    if ((r = parse_read_text(buf, "\n")) == 0)
      r = parse_read_text(buf, ";");
    if (r <= 0) {
      err_write_1("buf_parse_do_block_inner: line ");
      err_inspect_sw_decimal(buf->line);
      err_puts(": missing separator: ");
      parse_report_excerpt(buf);
      err_write_1("\n");
      return fail(r);
    }
    total += r;
    if ((r = parse_comments(buf)) < 0) {
      err_puts("buf_parse_do_block_inner: buf_parse_comments 2");
      return fail(r);
    }
    total += r;
    if ((r = parse_spaces_but_newline(buf)) < 0) {
      err_puts("buf_parse_do_block_inner: buf_ignore_spaces_but_newline 2");
      return fail(r);
    }
    total += r;
  }
  bool short_form = dest->short_form;
  Block block;
  if (! do_block_init(&block, count))
    return fail(-1);
  Uw i = 0;
  for (List *l = forms; l; l = list_next(l)) {
    block.tag[i++] = l->tag;
    l->tag = Tag{};
  }
  list_delete_all(forms);
  block.short_form = short_form;
  *dest = block;
  return total;
}

Sw buf_parse_do_block_inner_end (Buf *buf, bool *end)
{
  Sw r = buf_read_sym(buf, &g_sym_end);
  if (r < 0) {
    report_at(buf, "buf_parse_do_block_inner_end: buf_read_sym :end");
    return r;
  }
  *end = r > 0;
  return r;
}

Sw buf_parse_do_block_inner_end_short (Buf *buf, bool *end)
{
  Sw r = parse_read_text(buf, "}");
  if (r < 0) {
    report_at(buf, "buf_parse_do_block_inner_end_short: buf_read_1 \"}\"");
    return r;
  }
  *end = r > 0;
  return r;
}

Sw buf_parse_match_end (Buf *buf, bool *end)
{
  *end = false;
  // Only the whole word ends a match: a body or pattern may begin with
  // a name such as endpoint.
  Sw r = buf_read_sym(buf, &g_sym_end);
  if (r != 0) {
    g_match_ended_on_end = r > 0;
    *end = r > 0;
    return r;
  }
  // The form read to test for a pattern is given back: it is the next
  // pattern or the next body form, read from the same place.
  ParseSave save(buf);
  Tag pattern = {};
  FormMark mark(buf);
  r = buf_parse_tag(buf, &pattern);
  mark.end(r);
  if (r > 0 && ! mark.give_back(&pattern))
    tag_clean(&pattern);
  if (r >= 0)
    r = parse_spaces(buf);
  if (r >= 0) {
    Sw a = parse_read_text(buf, "->");
    if (a == 0)
      a = parse_read_text(buf, "\xE2\x86\x92");
    if (a > 0)
      *end = true;
    r = a < 0 ? a : 0;
  }
  g_match_ended_on_end = false;
  return save.fail(r);
}

Sw buf_parse_match (Buf *buf, Call **dest)
{
  // Fast path: a first byte in the block other than the word's.
  if (buf->rpos < buf->wpos && buf->wpos <= buf->size &&
      buf->ptr[buf->rpos] != 'm')
    return 0;
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  if ((r = parse_read_text(buf, "match")) <= 0)
    return save.fail(r);
  total += r;
  // Holds the forms the end test of each body reads ahead.
  FormAhead ahead(buf);
  if ((r = spaces_required(buf)) <= 0)
    return save.fail(r);
  total += r;
  Call *call = nullptr;
  if (! pcall_init(&call))
    return save.fail(-1);
  List *keys = nullptr;
  List *values = nullptr;
  auto fail = [&] (Sw result) {
    list_delete_all(keys);
    list_delete_all(values);
    call_delete(call);
    return save.fail(result);
  };
  call->ident.module = &g_sym_TYX;
  call->ident.sym = &g_sym_match;
  List *subject = list_new(nullptr);
  if (! subject)
    return fail(-1);
  call->arguments = subject;
  List *second = list_new(nullptr);
  if (! second)
    return fail(-1);
  subject->next.type = TAG_PLIST;
  subject->next.data.plist = second;
  if ((r = buf_parse_tag(buf, &subject->tag)) <= 0)
    return fail(r);
  total += r;
  if ((r = spaces_required(buf)) <= 0)
    return fail(r);
  total += r;
  if ((r = parse_read_text(buf, "do")) <= 0)
    return fail(r);
  total += r;
  if ((r = spaces_required(buf)) <= 0)
    return fail(r);
  total += r;
  List **key_tail = &keys;
  List **value_tail = &values;
  for (;;) {
    Tag pattern = {};
    if ((r = buf_parse_tag(buf, &pattern)) <= 0)
      return fail(-1);
    total += r;
    if (! append(&key_tail, &pattern)) {
      tag_clean(&pattern);
      return fail(-1);
    }
    if ((r = parse_spaces(buf)) < 0)
      return fail(-1);
    total += r;
    if ((r = parse_read_text(buf, "->")) == 0)
      r = parse_read_text(buf, "\xE2\x86\x92");
    if (r <= 0)
      return fail(-1);
    total += r;
    if ((r = parse_spaces(buf)) < 0)
      return fail(-1);
    total += r;
    Tag body = {};
    body.data.do_block.short_form = false;
    if ((r = buf_parse_do_block_inner(buf, buf_parse_match_end,
                                      &body.data.do_block)) <= 0)
      return fail(-1);
    total += r;
    body.type = TAG_DO_BLOCK;
    bool complete = g_match_ended_on_end;
    if (! append(&value_tail, &body)) {
      tag_clean(&body);
      return fail(-1);
    }
    if (complete)
      break;
  }
  second->tag.type = TAG_MAP;
  if (! map_init_from_lists(&second->tag.data.map, keys, values)) {
    second->tag.type = TAG_VOID;
    return fail(-1);
  }
  list_delete_all(keys);
  list_delete_all(values);
  *dest = call;
  return total;
}

namespace {

// A keyword, white space and one form kept in a new cell at *dest.
// `comments`: comments may stand before the white space; `report`
// (or none) is the line written when the form does not read.
Sw parse_keyword_form (Buf *buf, const char *keyword, bool comments,
                       const char *report, Tag **dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  if ((r = parse_read_text(buf, keyword)) <= 0)
    return save.fail(r);
  total += r;
  if (comments) {
    if ((r = parse_comments(buf)) < 0)
      return save.fail(r);
    total += r;
  }
  if ((r = spaces_required(buf)) <= 0)
    return save.fail(r);
  total += r;
  Tag *tag = tag_new();
  if (! tag)
    return save.fail(-2);
  if ((r = buf_parse_tag(buf, tag)) <= 0) {
    if (report)
      report_at(buf, report);
    free(tag);
    return save.fail(r);
  }
  *dest = tag;
  return total + r;
}

} // namespace

Sw buf_parse_quote (Buf *buf, Quote *dest)
{
  return parse_keyword_form(buf, "quote", false,
                            "buf_parse_quote: buf_parse_tag", &dest->tag);
}

Sw buf_parse_unquote (Buf *buf, Unquote *dest)
{
  return parse_keyword_form(buf, "unquote", true, nullptr, &dest->tag);
}

TYX_PARSE_TAG(pcallable, buf_parse_pcallable, pcallable, TAG_PCALLABLE)
TYX_PARSE_TAG(do_block, buf_parse_do_block, do_block, TAG_DO_BLOCK)
TYX_PARSE_TAG(match, buf_parse_match, pcall, TAG_PCALL)
TYX_PARSE_TAG(quote, buf_parse_quote, quote, TAG_QUOTE)
TYX_PARSE_TAG(unquote, buf_parse_unquote, unquote, TAG_UNQUOTE)
