// The facts text format: dumps, journal lines, facts files and their
// companion logs. A file is only ever replaced whole: a new text is
// written to a temporary file beside it, synced, then renamed over it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "libtyx/buf/buf_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_file.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/read/read_hooks.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/code/callable.h"
#include "libtyx/code/cfn.h"
#include "libtyx/compound/list.h"
#include "libtyx/facts/fact.h"
#include "libtyx/facts/facts.h"
#include "libtyx/facts/facts_file.h"
#include "libtyx/facts/facts_hooks.h"
#include "libtyx/facts/facts_with.h"
#include "libtyx/buf/file.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/buf/log.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/cell/var.h"

namespace {

const char header[] = "%{module: TYX.Facts.Dump,\n  version: 1}\n";
const Uw buf_size = 65536;

void trace (const char *who, const Str *path, const char *tail)
{
  if (! facts_env_tracing())
    return;
  err_write_1(who);
  err_write_1(": ");
  err_inspect_str(path);
  err_puts(tail);
}

// A NUL-terminated copy of a path, for the system calls.
struct CPath {
  char *text = nullptr;
  explicit CPath (const Str *path)
  {
    text = static_cast<char *>(alloc(path->size + 1));
    if (text)
      memcpy(text, path->ptr, path->size);
  }
  ~CPath () { free(text); }
  CPath (const CPath &) = delete;
  CPath & operator= (const CPath &) = delete;
};

// A new file written beside `path` under a temporary name; commit()
// syncs it and renames it over `path`, else it is removed.
struct Replacement {
  char *tmp = nullptr;
  char *target = nullptr;
  FILE *fp = nullptr;
  bool committed = false;

  explicit Replacement (const Str *path)
  {
    static const char suffix[] = ".tmp.XXXXXX";
    target = static_cast<char *>(alloc(path->size + 1));
    tmp = static_cast<char *>(alloc(path->size + sizeof(suffix)));
    if (! target || ! tmp)
      return;
    memcpy(target, path->ptr, path->size);
    memcpy(tmp, path->ptr, path->size);
    memcpy(tmp + path->size, suffix, sizeof(suffix));
    int fd = mkstemp(tmp);
    if (fd < 0) {
      err_write_1("file_open: ");
      err_write_1(strerror(errno));
      err_write_1(": ");
      err_puts(tmp);
      return;
    }
    if (! (fp = fdopen(fd, "wb"))) {
      close(fd);
      unlink(tmp);
    }
  }
  ~Replacement ()
  {
    if (! committed) {
      if (fp)
        fclose(fp);
      if (tmp)
        unlink(tmp);
    }
    free(tmp);
    free(target);
  }
  // The file stays open (its stream is handed over) on success.
  bool commit ()
  {
    if (fflush(fp) || fsync(fileno(fp)) || rename(tmp, target)) {
      err_write_1("facts_file: replace: ");
      err_write_1(strerror(errno));
      err_write_1(": ");
      err_puts(target);
      return false;
    }
    committed = true;
    return true;
  }
  Replacement (const Replacement &) = delete;
  Replacement & operator= (const Replacement &) = delete;
};

// A 64 KiB buffer over an open file.
struct FileBuf {
  Buf buf;
  bool ok = false;
  FileBuf (FILE *fp, bool write)
  {
    if (! buf_init_alloc_unfilled(&buf, buf_size))
      return;
    if (! (write ? buf_file_open_w(&buf, fp) : buf_file_open_r(&buf, fp))) {
      buf_clean(&buf);
      return;
    }
    ok = true;
  }
  ~FileBuf ()
  {
    if (ok) {
      buf_file_close(&buf);
      buf_clean(&buf);
    }
  }
  FileBuf (const FileBuf &) = delete;
  FileBuf & operator= (const FileBuf &) = delete;
};

// Comments and white space inside a fact.
Sw gaps (Buf *buf)
{
  return parse_gaps(buf, nullptr, 0);
}

bool ascii_upper (U8 c) { return c >= 'A' && c <= 'Z'; }
bool ascii_lower (U8 c) { return c >= 'a' && c <= 'z'; }
bool ascii_alnum (U8 c)
{
  return ascii_upper(c) || ascii_lower(c) || (c >= '0' && c <= '9');
}

// The end of a run of letters and digits (and "_" when `underscore`)
// from `at` in the block.
Uw ascii_name_end (const Buf *buf, Uw at, bool underscore)
{
  while (at < buf->wpos && (ascii_alnum(buf->ptr[at]) ||
                            (underscore && buf->ptr[at] == '_')))
    at++;
  return at;
}

const Sym * block_sym (const Buf *buf, Uw from, Uw to)
{
  Str text;
  str_init(&text, nullptr, static_cast<U32>(to - from),
           reinterpret_cast<const char *>(buf->ptr + from));
  return str_to_sym(&text);
}

// Names longer than this go to the reader.
constexpr Uw plain_max = 256;

// The text `(U8) ` of an arity.
constexpr char u8_cast[] = "(U8) ";
constexpr Uw u8_cast_size = sizeof(u8_cast) - 1;

// Fast path: a native function as a facts file of the module library
// writes it, `cfn Type "c_name" (Type, ...)`, in ASCII with one space
// between its parts, the C name a plain identifier, ended at once by
// "," or "}": the callable the reader would make. At a security level
// above 0, when `cfn` names a special operator, and for any other
// text, the reader reads it (0).
Sw parse_plain_cfn (Buf *buf, Tag *dest)
{
  const U8 *p = buf->ptr;
  Uw at = buf->rpos;
  if (buf->wpos - at < 4 || memcmp(p + at, "cfn ", 4) || securelevel(0))
    return 0;
  Uw result = at + 4;
  Uw i = result;
  if (i >= buf->wpos || ! ascii_upper(p[i]))
    return 0;
  i = ascii_name_end(buf, i, false);
  Uw result_end = i;
  if (i + 1 >= buf->wpos || p[i] != ' ' || p[i + 1] != '"')
    return 0;
  Uw name = i + 2;
  i = ascii_name_end(buf, name, true);
  Uw name_end = i;
  if (i == name || i + 2 >= buf->wpos || p[i] != '"' || p[i + 1] != ' ' ||
      p[i + 2] != '(')
    return 0;
  // The argument types, as the reader's list of type names reads them.
  Uw types = i + 3;
  for (i = types; ; ) {
    if (i >= buf->wpos || ! ascii_upper(p[i]))
      return 0;
    i = ascii_name_end(buf, i, false);
    while (i + 1 < buf->wpos && p[i] == '.' && ascii_upper(p[i + 1]))
      i = ascii_name_end(buf, i + 1, false);
    if (i >= buf->wpos || (p[i] != ',' && p[i] != ')'))
      return 0;
    if (p[i++] == ')')
      break;
    while (i < buf->wpos && p[i] == ' ')
      i++;
  }
  Uw end = i;
  if (end >= buf->wpos || (p[end] != ',' && p[end] != '}') ||
      end - at > plain_max)
    return 0;
  // As the reader asks, without interning: `cfn` names nothing while
  // it is no symbol.
  Str text;
  str_init(&text, nullptr, 3, reinterpret_cast<const char *>(p + at));
  Ident keyword = {nullptr, sym_find(&text)};
  bool special = false;
  if (keyword.sym && (! read_is_special_operator(&keyword, &special) ||
                      special))
    return 0;
  const Sym *result_type = block_sym(buf, result, result_end);
  const Sym *c_name = block_sym(buf, name, name_end);
  if (! result_type || ! c_name)
    return 0;
  List *arg_types = nullptr;
  List **tail = &arg_types;
  for (i = types; ; ) {
    Uw start = i;
    i = ascii_name_end(buf, i, false);
    while (p[i] == '.')
      i = ascii_name_end(buf, i + 1, false);
    const Sym *type = block_sym(buf, start, i);
    List *node = type ? list_new(nullptr) : nullptr;
    if (! node) {
      list_delete_all(arg_types);
      return 0;
    }
    node->tag.type = TAG_PSYM;
    node->tag.data.psym = type;
    *tail = node;
    tail = &node->next.data.plist;
    if (p[i++] == ')')
      break;
    while (p[i] == ' ')
      i++;
  }
  Cfn cfn;
  Callable *callable = nullptr;
  if (! cfn_init(&cfn, c_name, arg_types, result_type) ||
      ! (callable = callable_new())) {
    list_delete_all(arg_types);
    return 0;
  }
  callable->type = CALLABLE_CFN;
  callable->data.cfn = cfn;
  while (buf->rpos < end)
    parse_skip_ascii(buf, p[buf->rpos]);
  *dest = Tag{};
  dest->type = TAG_PCALLABLE;
  dest->data.pcallable = callable;
  return static_cast<Sw>(end - at);
}

// Fast path: most values of a facts file are a symbol (":is_a"), a
// module name ("TYX.Facts"), a name in a module ("TYX.def") or an
// arity ("(U8) 2") in ASCII, ended at once by "," or "}", and read
// here as the reader reads them without trying its other forms first.
// A name in a module that is a special operator, an arity above 255 or
// written with a leading zero, any other value, and a value the block
// cuts go to the reader (0).
Sw parse_plain_value (Buf *buf, Tag *dest)
{
  Uw at = buf->rpos;
  if (at >= buf->wpos)
    return 0;
  const U8 *p = buf->ptr;
  Uw end;
  Tag tmp = {};
  if (p[at] == '(') {
    if (buf->wpos - at <= u8_cast_size ||
        memcmp(p + at, u8_cast, u8_cast_size))
      return 0;
    Uw digits = at + u8_cast_size;
    Uw value = 0;
    for (end = digits; end < buf->wpos && end - digits < 4 &&
           p[end] >= '0' && p[end] <= '9'; end++)
      value = value * 10 + (p[end] - '0');
    if (end == digits || end >= buf->wpos ||
        (p[end] != ',' && p[end] != '}') || end - digits > 3 ||
        value > 255 || (p[digits] == '0' && end - digits > 1))
      return 0;
    tmp.type = TAG_U8;
    tmp.data.u8 = static_cast<U8>(value);
  }
  else if (p[at] == ':') {
    if (at + 1 >= buf->wpos || ! ascii_lower(p[at + 1]))
      return 0;
    end = ascii_name_end(buf, at + 1, true);
    if (end >= buf->wpos || (p[end] != ',' && p[end] != '}') ||
        end - at > plain_max)
      return 0;
    tmp.type = TAG_PSYM;
    if (! (tmp.data.psym = block_sym(buf, at + 1, end)))
      return 0;
  }
  else if (ascii_upper(p[at])) {
    Uw module_end = ascii_name_end(buf, at, false);
    while (module_end + 1 < buf->wpos && p[module_end] == '.' &&
           ascii_upper(p[module_end + 1]))
      module_end = ascii_name_end(buf, module_end + 1, false);
    end = module_end;
    if (end + 1 < buf->wpos && p[end] == '.' && ascii_lower(p[end + 1]))
      end = ascii_name_end(buf, end + 1, true);
    if (end >= buf->wpos || (p[end] != ',' && p[end] != '}') ||
        end - at > plain_max)
      return 0;
    const Sym *module = block_sym(buf, at, module_end);
    if (! module)
      return 0;
    if (end == module_end) {
      tmp.type = TAG_PSYM;
      tmp.data.psym = module;
    }
    else {
      Ident ident = {module, block_sym(buf, module_end + 1, end)};
      bool special = true;
      if (! ident.sym || ! read_is_special_operator(&ident, &special) ||
          special)
        return 0;
      tmp.type = TAG_IDENT;
      tmp.data.ident = ident;
    }
  }
  else
    return 0;
  while (buf->rpos < end)
    parse_skip_ascii(buf, p[buf->rpos]);
  *dest = tmp;
  return static_cast<Sw>(end - at);
}

Sw parse_fact_tags (Buf *buf, Tag *s, Tag *p, Tag *o)
{
  ParseSave save(buf);
  Tag *slots[3] = {s, p, o};
  int read = 0;
  // Every failure gives back the values read so far.
  auto fail = [&] (Sw r) {
    for (int j = 0; j < read; j++) {
      tag_clean(slots[j]);
      tag_init_void(slots[j]);
    }
    return save.fail(r);
  };
  Sw r = buf_read_1(buf, "{");
  if (r <= 0)
    return r;
  Sw total = r;
  for (int i = 0; i < 3; i++) {
    if ((r = gaps(buf)) < 0)
      return fail(r);
    total += r;
    Tag value = {};
    if (! (r = parse_plain_value(buf, &value)) &&
        ! (r = parse_plain_cfn(buf, &value)) &&
        (r = buf_parse_static_tag(buf, &value)) <= 0)
      return fail(r);
    *slots[read++] = value;
    total += r;
    if ((r = gaps(buf)) < 0)
      return fail(r);
    total += r;
    if (i < 2) {
      if ((r = buf_read_1(buf, ",")) < 0)
        return fail(r);
      total += r;
    }
  }
  if ((r = buf_read_1(buf, "}")) <= 0)
    return fail(r);
  return total + r;
}

void err_line (const char *what, const Buf *buf, const Str *path)
{
  err_write_1("facts_load: ");
  err_write_1(what);
  err_write_1(" line ");
  err_inspect_sw_decimal(buf->line);
  err_write_1(": ");
  err_write_str(path);
  err_puts("");
}

// Brings the rest of the input into the block; false when it does not
// fit there whole.
bool rest_in_block (Buf *buf)
{
  if (buf->read_only || ! buf->refill)
    return true;
  for (;;) {
    if (buf_refill_compact(buf, 0) < 0 || buf->wpos == buf->size)
      return false;
    Uw have = buf->wpos - buf->rpos;
    Sw r = buf_refill(buf, static_cast<Sw>(have + 1));
    if (r < 0 || static_cast<Uw>(r) <= have)
      return true;
  }
}

// The source of a copy of the rest of the input: it has nothing more
// to give, and notes that the reader asked.
Sw note_end (Buf *buf)
{
  *static_cast<bool *>(buf->user_ptr) = true;
  return 0;
}

const char * const verbs[] = {"add ", "remove ", "replace "};

// Reads one whole line, verb, fact and newline, from a line start;
// nothing is applied and nothing is consumed.
bool reads_line (Buf *buf)
{
  ParseSave save(buf);
  for (const char *verb : verbs) {
    Sw r = buf_read_1(buf, verb);
    if (r < 0)
      return false;
    if (! r)
      continue;
    FactW w;
    if (buf_parse_fact_w(buf, &w) <= 0)
      break;
    fact_w_clean(&w);
    bool whole = buf_read_1(buf, "\n") > 0;
    save.restore();
    return whole;
  }
  save.restore();
  return false;
}

// Sets a copy of the rest of the input to be read from `at`: a read
// may have compacted it.
void rewind_copy (Buf *copy, const U8 *rest, Uw size, Uw at)
{
  memcpy(copy->ptr, rest, size);
  copy->rpos = at;
  copy->wpos = size;
}

// Whether the line at the start of `rest` can only be finished by more
// input: the reader, given a copy of the rest, asks past its end.
bool ends_early (const U8 *rest, Uw size)
{
  Buf copy;
  bool ended = false;
  if (! buf_init_alloc(&copy, size))
    return false;
  rewind_copy(&copy, rest, size, 0);
  copy.refill = note_end;
  copy.user_ptr = &ended;
  Sw r = 0;
  for (const char *verb : verbs)
    if ((r = buf_read_1(&copy, verb)))
      break;
  FactW w;
  if (r > 0 && buf_parse_fact_w(&copy, &w) > 0) {
    fact_w_clean(&w);
    buf_read_1(&copy, "\n");
  }
  // No whole line may follow: a line damaged before the end is no cut.
  for (Uw i = 0; ended && i < size; i++)
    if (rest[i] == '\n') {
      rewind_copy(&copy, rest, size, i + 1);
      ended = ! reads_line(&copy);
    }
  buf_clean(&copy);
  return ended;
}

// Whether the input from the start of a line on is that line cut short
// by a crash, a change that never completed: text with no newline, or
// a line that only more input could finish, with no whole line after
// it. The read position is kept.
bool cut_short (Buf *buf, BufSave *line)
{
  ParseSave here(buf);
  buf_save_restore_rpos(buf, line);
  bool cut = false;
  if (rest_in_block(buf)) {
    Uw size = buf->wpos - buf->rpos;
    const U8 *rest = buf->ptr + buf->rpos;
    cut = ! memchr(rest, '\n', size) || ends_early(rest, size);
  }
  here.restore();
  return cut;
}

// Whether every byte of the input was read; a last line cut short
// counts as read.
bool at_end (Buf *buf)
{
  U8 c;
  Sw r = buf_peek_u8(buf, &c);
  if (r <= 0)
    return r < 0;
  ParseSave line(buf);
  return cut_short(buf, &line.save);
}

Sw dump_to (Facts *facts, FILE *fp)
{
  FileBuf out(fp, true);
  if (! out.ok)
    return -1;
  Sw r = facts_dump(facts, &out.buf);
  if (r >= 0 && buf_flush(&out.buf) < 0)
    r = -1;
  return r;
}

// Gives the database a log, when it has none, whose text side appends
// to the open file.
bool attach_log (Facts *facts, FILE *fp, const Str *path)
{
  Log *log = facts->log;
  bool made = false;
  if (! log) {
    if (! (log = log_new()))
      return false;
    made = true;
  }
  else if (FILE *old = buf_file_fp(&log->buf)) {
    buf_file_close(&log->buf);
    fclose(old);
  }
  str_clean(&log->path);
  log->path = Str{};
  if (! log_open(log, fp, path)) {
    if (made)
      log_delete(log);
    return false;
  }
  facts->log = log;
  return true;
}

bool add_piece (Sw *total, Sw r)
{
  if (r < 0) {
    *total = r;
    return false;
  }
  *total += r;
  return true;
}

} // namespace

Sw buf_parse_fact (Buf *buf, Fact *dest)
{
  Tag *s = tag_new(), *p = tag_new(), *o = tag_new();
  if (! s || ! p || ! o) {
    if (s) tag_delete(s);
    if (p) tag_delete(p);
    if (o) tag_delete(o);
    return -1;
  }
  Sw r = parse_fact_tags(buf, s, p, o);
  if (r <= 0) {
    tag_delete(s);
    tag_delete(p);
    tag_delete(o);
    return r;
  }
  dest->subject = s;
  dest->predicate = p;
  dest->object = o;
  dest->id = 0;
  return r;
}

Sw buf_parse_fact_w (Buf *buf, FactW *dest)
{
  FactW tmp = {};
  Sw r = parse_fact_tags(buf, &tmp.subject, &tmp.predicate, &tmp.object);
  if (r <= 0)
    return r;
  *dest = tmp;
  return r;
}

Fact * fact_init_1 (Fact *fact, const char *text)
{
  Buf buf;
  Uw size = strlen(text);
  buf_init_const(&buf, size, reinterpret_cast<const U8 *>(text));
  Fact tmp = {};
  Sw r = buf_parse_fact(&buf, &tmp);
  buf_clean(&buf);
  if (r <= 0)
    return nullptr;
  if (static_cast<Uw>(r) != size) {
    fact_clean_all(&tmp);
    return nullptr;
  }
  *fact = tmp;
  return fact;
}

Sw buf_inspect_facts_spec (Buf *buf, FactsSpec spec)
{
  if (! spec)
    return 0;
  Sw total = 0;
  if (! add_piece(&total, buf_write_1(buf, "{")) ||
      ! add_piece(&total, buf_inspect_tag(buf, spec[0])))
    return total;
  Uw i = 0;
  while (spec[i] || spec[i + 1]) {
    i++;
    if (! add_piece(&total, buf_write_1(buf, ", ")) ||
        ! add_piece(&total, spec[i] ? buf_inspect_tag(buf, spec[i])
                    : buf_write_1(buf, "NULL")))
      return total;
  }
  if (! add_piece(&total, buf_write_1(buf, ", NULL}")))
    return total;
  return total;
}

namespace {

Sw log_line (Log *log, const char *verb, const char *who, const Fact *fact)
{
  Sw total = 0;
  Sw r;
  Buf *sides[2] = {&log->buf,
                   log->binary_path.size ? &log->binary_buf : nullptr};
  for (Buf *buf : sides) {
    if (! buf)
      continue;
    if ((r = buf_write_1(buf, verb)) < 0 ||
        (total += r, r = buf_inspect_fact(buf, fact)) < 0 ||
        (total += r, r = buf_write_1(buf, "\n")) < 0) {
      err_write_1(who);
      err_puts(": error");
      return r;
    }
    total += r;
  }
  return total;
}

} // namespace

Sw facts_log_add (Log *log, const Fact *fact)
{
  return log_line(log, "add ", "facts_log_add", fact);
}

Sw facts_log_remove (Log *log, const Fact *fact)
{
  return log_line(log, "remove ", "facts_log_remove", fact);
}

Sw facts_dump (Facts *facts, Buf *buf)
{
  Var *s = var_new(&g_sym_Tag);
  Var *p = var_new(&g_sym_Tag);
  Var *o = var_new(&g_sym_Tag);
  Sw result = buf_write_1(buf, header);
  if (result >= 0) {
    FactsCursor cursor;
    if (! s || ! p || ! o || ! facts_with_0_id(facts, &cursor, s, p, o))
      result = -1;
    else {
      for (;;) {
        Fact *fact = nullptr;
        if (! facts_cursor_next(&cursor, &fact)) {
          facts_cursor_clean(&cursor);
          result = -1;
          break;
        }
        if (! fact)
          break;
        Sw r;
        if ((r = buf_write_1(buf, "add ")) < 0 ||
            (result += r, r = buf_inspect_fact(buf, fact)) < 0 ||
            (result += r, r = buf_write_1(buf, "\n")) < 0) {
          facts_cursor_clean(&cursor);
          result = r;
          break;
        }
        result += r;
      }
    }
  }
  if (s) var_delete(s);
  if (p) var_delete(p);
  if (o) var_delete(o);
  return result;
}

Sw facts_dump_file (Facts *facts, const Str *path)
{
  trace("facts_dump_file", path, "");
  Sw r = -1;
  {
    Replacement file(path);
    if (file.fp && (r = dump_to(facts, file.fp)) >= 0 && ! file.commit())
      r = -1;
    if (file.committed)
      fclose(file.fp);
  }
  trace("facts_dump_file", path, r > 0 ? ": OK" : ": ERROR");
  return r;
}

Sw facts_load (Facts *facts, Buf *buf, const Str *path)
{
  trace("facts_load", path, "");
  Sw total = buf_read_1(buf, header);
  if (total <= 0) {
    err_write_1("facts_load: invalid or missing header: ");
    err_write_str(path);
    err_puts("");
    return -1;
  }
  for (;;) {
    ParseSave line(buf);
    Sw r = buf_read_1(buf, "replace ");
    if (r < 0)
      break;
    bool replace = r > 0;
    if (! replace && (r = buf_read_1(buf, "add ")) <= 0)
      break;
    FactW w;
    Sw f = buf_parse_fact_w(buf, &w);
    Sw n = 0;
    if (f > 0 && (n = buf_read_1(buf, "\n")) <= 0)
      fact_w_clean(&w);
    // A last line cut short by a crash never completed its change:
    // like a log line, it is left unread.
    if ((f <= 0 || n <= 0) && cut_short(buf, &line.save)) {
      line.restore();
      break;
    }
    if (f <= 0) {
      err_line("invalid fact", buf, path);
      err_inspect_buf(buf);
      err_puts("");
      return -1;
    }
    if (n <= 0) {
      err_line("missing newline", buf, path);
      err_inspect_buf(buf);
      err_puts("");
      return -1;
    }
    total += r + f + n;
    if (! facts_env_eval(&w)) {
      fact_w_clean(&w);
      err_line("fact_w_eval", buf, path);
      return -1;
    }
    Fact fact;
    fact_init_fact_w(&fact, &w);
    Fact *done = replace ? facts_replace_fact(facts, &fact)
      : facts_add_fact(facts, &fact);
    fact_w_clean(&w);
    if (! done) {
      err_line(replace ? "failed to replace fact" : "failed to add fact",
               buf, path);
      return -1;
    }
  }
  trace("facts_load", path, ": OK");
  return total;
}

Sw facts_open_log (Facts *facts, Buf *buf)
{
  Sw total = 0;
  for (;;) {
    // A line that cannot be read whole is given back, nothing of it
    // applied.
    ParseSave line(buf);
    FactW w;
    Sw verb = buf_read_1(buf, "add ");
    if (verb < 0)
      break;
    bool adding = verb > 0;
    if (! adding && (verb = buf_read_1(buf, "remove ")) <= 0)
      break;
    Sw f = buf_parse_fact_w(buf, &w);
    if (f <= 0) {
      line.restore();
      break;
    }
    Sw n = buf_read_1(buf, "\n");
    if (n <= 0) {
      fact_w_clean(&w);
      line.restore();
      break;
    }
    Fact fact;
    fact_init_fact_w(&fact, &w);
    bool ok;
    if (adding)
      ok = facts_add_fact(facts, &fact) != nullptr;
    else {
      bool removed;
      ok = facts_remove_fact(facts, &fact, &removed) != nullptr;
    }
    fact_w_clean(&w);
    if (! ok)
      return -1;
    total += verb + f + n;
  }
  return total;
}

Sw facts_open_buf (Facts *facts, Buf *buf, const Str *path)
{
  Sw load = facts_load(facts, buf, path);
  if (load <= 0)
    return load;
  Sw log = facts_open_log(facts, buf);
  if (log < 0)
    return log;
  return load + log;
}

Sw facts_load_file (Facts *facts, const Str *path)
{
  FILE *fp = file_open(path, "rb");
  if (! fp)
    return -1;
  Sw r;
  {
    FileBuf in(fp, false);
    if (! in.ok)
      r = -1;
    else if ((r = facts_open_buf(facts, &in.buf, path)) > 0 &&
             ! at_end(&in.buf)) {
      err_line("unread input after", &in.buf, path);
      err_inspect_buf(&in.buf);
      err_puts("");
      r = -1;
    }
  }
  fclose(fp);
  return r;
}

namespace {

Sw open_file_create (Facts *facts, const Str *path)
{
  Replacement file(path);
  if (! file.fp)
    return -1;
  Sw r = dump_to(facts, file.fp);
  if (r < 0)
    return r;
  if (! file.commit())
    return -1;
  if (! attach_log(facts, file.fp, path)) {
    fclose(file.fp);
    return -1;
  }
  return r;
}

// Removes the temporary files that a rewrite of `path` killed before
// its rename left beside it: names of the pattern of Replacement
// ("<name>.tmp." and six letters or digits), regular files owned by
// this user. Nothing else in the folder is touched.
void remove_stale_replacements (const char *path)
{
  const char *slash = strrchr(path, '/');
  const char *base = slash ? slash + 1 : path;
  Uw base_size = strlen(base);
  if (! base_size)
    return;
  char *dir_text = nullptr;
  if (slash) {
    Uw n = slash == path ? 1 : static_cast<Uw>(slash - path);
    if (! (dir_text = static_cast<char *>(alloc(n + 1))))
      return;
    memcpy(dir_text, path, n);
  }
  DIR *dir = opendir(dir_text ? dir_text : ".");
  free(dir_text);
  if (! dir)
    return;
  static const char infix[] = ".tmp.";
  const Uw infix_size = sizeof(infix) - 1;
  const Uw random_size = 6;
  uid_t uid = getuid();
  while (const dirent *e = readdir(dir)) {
    const char *name = e->d_name;
    if (strlen(name) != base_size + infix_size + random_size ||
        memcmp(name, base, base_size) ||
        memcmp(name + base_size, infix, infix_size))
      continue;
    bool pattern = true;
    for (Uw i = 0; i < random_size; i++) {
      char c = name[base_size + infix_size + i];
      pattern = pattern && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                            (c >= 'A' && c <= 'Z'));
    }
    struct stat st;
    if (pattern &&
        ! fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) &&
        S_ISREG(st.st_mode) && st.st_uid == uid)
      unlinkat(dirfd(dir), name, 0);
  }
  closedir(dir);
}

} // namespace

Sw facts_open_file (Facts *facts, const Str *path)
{
  CPath cpath(path);
  if (! cpath.text)
    return -1;
  remove_stale_replacements(cpath.text);
  FILE *fp = fopen(cpath.text, "rb");
  if (! fp) {
    if (errno == ENOENT)
      return open_file_create(facts, path);
    return -1;
  }
  Sw r;
  {
    FileBuf in(fp, false);
    if (! in.ok)
      r = -1;
    else if ((r = facts_open_buf(facts, &in.buf, path)) > 0 &&
             ! at_end(&in.buf)) {
      // Rewriting now would lose what was not read.
      err_write_1("facts_open_file: unread input line ");
      err_inspect_sw_decimal(in.buf.line);
      err_write_1(": ");
      err_write_str(path);
      err_puts("");
      err_inspect_buf(&in.buf);
      err_puts("");
      r = -1;
    }
  }
  fclose(fp);
  if (r <= 0)
    return r ? r : -1;
  // The log part is folded into a fresh dump.
  Replacement file(path);
  if (! file.fp || dump_to(facts, file.fp) < 0 || ! file.commit())
    return -1;
  if (! attach_log(facts, file.fp, path)) {
    fclose(file.fp);
    return -1;
  }
  return r;
}

Sw facts_open_file_binary (Facts *facts, const Str *path)
{
  CPath cpath(path);
  if (! cpath.text)
    return -1;
  FILE *fp = fopen(cpath.text, "rb");
  Sw r = 0;
  if (! fp) {
    if (errno != ENOENT || ! (fp = file_open(path, "wb")))
      return -1;
    bool made = false;
    if (! facts->log) {
      if (! (facts->log = log_new())) {
        fclose(fp);
        return -1;
      }
      made = true;
    }
    if (! log_open_binary(facts->log, fp, path)) {
      fclose(fp);
      if (made) {
        log_delete(facts->log);
        facts->log = nullptr;
      }
      return -1;
    }
    r = buf_write_1(&facts->log->binary_buf, header);
    if (r < 0 || buf_flush(&facts->log->binary_buf) < 0)
      return -1;
    return r;
  }
  {
    FileBuf in(fp, false);
    r = in.ok ? facts_open_buf(facts, &in.buf, path) : -1;
  }
  fclose(fp);
  if (r < 0)
    return r;
  if (! (fp = file_open(path, "ab")))
    return -1;
  if (! facts->log && ! (facts->log = log_new())) {
    fclose(fp);
    err_puts("facts_open_file_binary: log_new");
    return -1;
  }
  if (! log_open_binary(facts->log, fp, path)) {
    fclose(fp);
    err_puts("facts_open_file_binary: log_open_binary");
    return -1;
  }
  return r;
}

Sw facts_save_file (Facts *facts, const Str *path)
{
  trace("facts_save_file", path, "");
  Replacement file(path);
  Sw r = file.fp ? dump_to(facts, file.fp) : -1;
  if (r >= 0 && ! file.commit())
    r = -1;
  if (r >= 0 && ! attach_log(facts, file.fp, path)) {
    fclose(file.fp);
    r = -1;
  }
  trace("facts_save_file", path, r >= 0 ? ": OK" : ": ERROR");
  return r;
}

void facts_close (Facts *facts)
{
  // The log's streams are the database's to close.
  FILE *text = buf_file_fp(&facts->log->buf);
  FILE *binary = facts->log->binary_path.size ?
    buf_file_fp(&facts->log->binary_buf) : nullptr;
  log_close(facts->log);
  if (text)
    fclose(text);
  if (binary)
    fclose(binary);
  log_delete(facts->log);
  facts->log = nullptr;
}
