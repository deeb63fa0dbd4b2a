// Names and the call forms built around them: identifiers, module
// names, calls with arguments in parentheses, parenthesised forms,
// index and member access, casts and conditionals.
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/read/read_hooks.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/code/call.h"
#include "libtyx/text/character.h"
#include "libtyx/code/do_block.h"
#include "libtyx/compound/list.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_read.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"

namespace {

constexpr Uw ident_max = 1024;

Tag psym_tag (const Sym *sym)
{
  Tag t = {};
  t.type = TAG_PSYM;
  t.data.psym = sym;
  return t;
}

} // namespace

// The helpers below are shared with the operator reader.

bool parse_list_append (List ***tail, Tag *tag)
{
  List *node = list_new(nullptr);
  if (! node)
    return false;
  node->tag = *tag;
  **tail = node;
  *tail = &node->next.data.plist;
  return true;
}

Sw buf_parse_module_name_sym_ignore (Buf *buf)
{
  Character c;
  Sw r = buf_peek_character_utf8(buf, &c);
  if (r <= 0)
    return r;
  if (! character_is_uppercase(c))
    return 0;
  Sw total = 0;
  for (;;) {
    if ((r = buf_read_character_utf8(buf, &c)) <= 0)
      return r < 0 ? r : -1;
    total += r;
    if (buf_peek_character_utf8(buf, &c) <= 0 || ! character_is_alphanum(c))
      return total;
  }
}

namespace {

// A written name made a symbol: interned, or when intern is false only
// found, so that a name read while trying leaves the symbol table as
// it was; an unknown name then answers no symbol.
const Sym * name_sym (const Str *text, bool intern)
{
  return intern ? str_to_sym(text) : sym_find(text);
}

Sw parse_module_name (Buf *buf, const Sym **dest, bool intern)
{
  ParseSave save(buf);
  Sw r = buf_parse_module_name_sym_ignore(buf);
  if (r <= 0)
    return save.fail(r);
  Sw total = r;
  for (;;) {
    ParseSave dot(buf);
    if (parse_read_text(buf, ".") <= 0)
      break;
    if ((r = buf_parse_module_name_sym_ignore(buf)) <= 0) {
      dot.restore();
      break;
    }
    total += 1 + r;
  }
  // From the saved position: a refill may have compacted the block.
  Str str;
  str_init(&str, nullptr, static_cast<U32>(buf->rpos - save.save.rpos),
           reinterpret_cast<const char *>(buf->ptr) + save.save.rpos);
  const Sym *sym = name_sym(&str, intern);
  if (! sym && intern)
    return save.fail(-1);
  *dest = sym;
  return total;
}

Sw parse_ident_sym (Buf *buf, const Sym **dest, bool intern)
{
  // Fast path: an ASCII name that ends in the block at an ASCII byte
  // that goes on no identifier, found or interned from the block itself.
  if (buf->rpos < buf->wpos) {
    const ParseAscii &ascii = g_parse_ascii;
    const U8 *p = buf->ptr;
    Uw start = buf->rpos;
    U8 first = p[start];
    if (first < 0x80 && (first != '_' || (start + 1 < buf->wpos &&
                                           p[start + 1] != '"'))) {
      if (ascii.ident_first_reserved[first])
        return 0;
      Uw end = start + 1;
      while (end < buf->wpos && g_parse_runs.ident[p[end]])
        end++;
      if (end < buf->wpos && p[end] < 0x80 && end - start <= ident_max) {
        Str str;
        str_init(&str, nullptr, static_cast<U32>(end - start),
                 reinterpret_cast<const char *>(p + start));
        const Sym *sym = name_sym(&str, intern);
        if (! sym && intern)
          return 0;
        parse_skip_ascii_line(buf, end);
        *dest = sym;
        return static_cast<Sw>(end - start);
      }
    }
  }
  ParseSave save(buf);
  Sw r = buf_peek_1(buf, "_\"");
  if (r < 0)
    return r;
  if (r > 0)
    return parse_quoted_sym(buf, save, dest, intern);
  Character c;
  if ((r = buf_peek_character_utf8(buf, &c)) <= 0)
    return r;
  if (c < 0x80 ? g_parse_ascii.ident_first_reserved[c]
      : ident_first_character_is_reserved(c))
    return 0;
  U8 bytes[ident_max];
  Buf name;
  buf_init(&name, false, sizeof(bytes), bytes);
  Sw total = parse_name_into(buf, &name, true, true);
  if (total < 0)
    return save.fail(-1);
  Str str;
  str_init(&str, nullptr, static_cast<U32>(name.wpos),
           reinterpret_cast<const char *>(bytes));
  const Sym *sym = name_sym(&str, intern);
  if (! sym && intern)
    return save.fail(0);
  *dest = sym;
  return total;
}

// An identifier; without interning, a module or a name not yet known
// leaves both symbols null.
Sw read_ident (Buf *buf, Ident *dest, bool intern)
{
  // Fast paths: an ASCII byte that starts no module name starts either
  // no identifier or a bare name.
  if (buf->rpos < buf->wpos) {
    U8 byte = buf->ptr[buf->rpos];
    const ParseAscii &ascii = g_parse_ascii;
    if (byte < 0x80 && ! ascii.uppercase[byte]) {
      if (ascii.ident_first_reserved[byte])
        return 0;
      // A name of one ASCII character, as "," or "+" between operands.
      if (byte != '_' && buf->rpos + 1 < buf->wpos) {
        U8 next = buf->ptr[buf->rpos + 1];
        if (next < 0x80 && ascii.ident_reserved[next]) {
          Str text;
          str_init(&text, nullptr, 1,
                   reinterpret_cast<const char *>(buf->ptr + buf->rpos));
          const Sym *sym = name_sym(&text, intern);
          if (! sym && intern)
            return 0;
          parse_skip_ascii(buf, byte);
          *dest = Ident{nullptr, sym};
          return 1;
        }
      }
      Ident tmp = {};
      Sw r = parse_ident_sym(buf, &tmp.sym, intern);
      if (r > 0)
        *dest = tmp;
      return r;
    }
  }
  ParseSave save(buf);
  Ident tmp = {};
  Sw total = 0;
  Sw r = parse_module_name(buf, &tmp.module, intern);
  if (r < 0)
    return save.fail(r);
  if (r > 0) {
    total += r;
    if ((r = parse_read_text(buf, ".")) <= 0)
      return save.fail(r);
    total += r;
  }
  if ((r = parse_ident_sym(buf, &tmp.sym, intern)) <= 0)
    return save.fail(r);
  if (! tmp.sym || (total && ! tmp.module))
    tmp = Ident{};
  *dest = tmp;
  return total + r;
}

// Initial-exec: the library is linked, not loaded late, and every
// identifier read reaches this.
__attribute__((tls_model("initial-exec")))
thread_local IdentAhead *g_ident_ahead = nullptr;

} // namespace

IdentAhead::IdentAhead (Buf *buf)
  : buf_(buf), outer_(g_ident_ahead), anchor_(buf)
{
  g_ident_ahead = this;
}

IdentAhead::~IdentAhead ()
{
  g_ident_ahead = outer_;
}

// The identifier at the read position, from the IdentAhead open on
// the Buf when it holds the answer for this position (a name kept as
// unknown is read again to be interned), else read and kept there.
// The identifier read and kept in a (when not null): the route of
// parse_ident past what a holds, out of line so that the answer held
// costs only its test.
__attribute__((noinline))
Sw parse_ident_read (Buf *buf, Ident *dest, bool intern, IdentAhead *a)
{
  ReadSpan span;
  if (a)
    span.begin(buf, a->anchor_.save);
  Ident ident = {};
  Sw r = read_ident(buf, &ident, intern);
  if (r > 0)
    *dest = ident;
  if (a) {
    span.finish(buf, a->anchor_.save, r);
    a->held_ = true;
    a->span_ = span;
    a->ident_ = ident;
  }
  return r;
}

Sw parse_ident (Buf *buf, Ident *dest, bool intern)
{
  IdentAhead *a = g_ident_ahead && g_ident_ahead->buf_ == buf ?
    g_ident_ahead : nullptr;
  if (a && a->held_ && a->span_.starts_here(buf, a->anchor_.save) &&
      (! intern || a->span_.result <= 0 || a->ident_.sym)) {
    if (a->span_.result > 0)
      *dest = a->ident_;
    return a->span_.replay(buf, a->anchor_.save);
  }
  return parse_ident_read(buf, dest, intern, a);
}

Sw buf_parse_module_name (Buf *buf, const Sym **dest)
{
  return parse_module_name(buf, dest, true);
}

Sw buf_parse_ident_sym (Buf *buf, const Sym **dest)
{
  return parse_ident_sym(buf, dest, true);
}

Sw buf_parse_ident (Buf *buf, Ident *dest)
{
  return parse_ident(buf, dest, true);
}

namespace {

Sw peek_ident (Buf *buf, Ident *dest, bool intern)
{
  ParseSave save(buf);
  Sw r = parse_ident(buf, dest, intern);
  save.restore();
  return r;
}

} // namespace

Sw buf_peek_ident (Buf *buf, Ident *dest)
{
  return peek_ident(buf, dest, true);
}

Sw parse_ident_find (Buf *buf, Ident *dest)
{
  return parse_ident(buf, dest, false);
}

Sw peek_ident_find (Buf *buf, Ident *dest)
{
  return peek_ident(buf, dest, false);
}

namespace {

Sw parse_ident_cast (Buf *buf, Ident *dest, bool intern)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r = parse_read_text(buf, "(Ident)");
  if (r < 0)
    return save.fail(r);
  if (r > 0) {
    total += r;
    if ((r = parse_spaces(buf)) < 0)
      return save.fail(r);
    total += r;
  }
  Ident tmp;
  if ((r = parse_ident(buf, &tmp, intern)) <= 0)
    return save.fail(r);
  *dest = tmp;
  return total + r;
}

// The tests that let the readers of index and member access refuse
// other text before interning anything, reading without interning:
// an identifier then "[" for an index; an identifier, ".", white space
// and a name for a member. Each answers 1 when the reader would go on,
// else what the reader answers (0 or the failing count), with the
// read position as it was.
Sw index_follows (Buf *buf)
{
  ParseSave save(buf);
  Ident ident;
  Sw r = parse_ident_cast(buf, &ident, false);
  if (r > 0)
    r = buf_peek_1(buf, "[") > 0;
  save.restore();
  return r;
}

Sw member_follows (Buf *buf)
{
  ParseSave save(buf);
  Ident ident;
  const Sym *name;
  Sw r = parse_ident_cast(buf, &ident, false);
  if (r > 0)
    r = parse_read_text(buf, ".");
  if (r > 0 && (r = parse_spaces(buf)) >= 0)
    r = parse_ident_sym(buf, &name, false);
  save.restore();
  return r > 0 ? 1 : r;
}

} // namespace

Sw buf_parse_ident_cast (Buf *buf, Ident *dest)
{
  return parse_ident_cast(buf, dest, true);
}

Sw buf_parse_call_args_paren (Buf *buf, Call *call)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "(");
  if (r <= 0)
    return r;
  Sw total = r;
  list_delete_all(call->arguments);
  call->arguments = nullptr;
  List **tail = &call->arguments;
  if ((r = buf_parse_gap(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, ")")) < 0)
    return save.fail(r);
  if (r > 0)
    return total + r;
  for (;;) {
    Tag arg;
    if ((r = buf_parse_tag(buf, &arg)) <= 0)
      return save.fail(r);
    total += r;
    if (! parse_list_append(&tail, &arg)) {
      tag_clean(&arg);
      return save.fail(-1);
    }
    if ((r = buf_parse_gap(buf)) < 0)
      return save.fail(r);
    total += r;
    if ((r = parse_read_text(buf, ")")) < 0)
      return save.fail(r);
    if (r > 0)
      return total + r;
    if ((r = parse_read_text(buf, ",")) <= 0)
      return save.fail(r);
    total += r;
    if ((r = buf_parse_gap(buf)) < 0)
      return save.fail(r);
    total += r;
  }
}

Sw buf_parse_pcall (Buf *buf, Call **dest)
{
  ParseSave save(buf);
  Ident ident;
  Sw r = buf_parse_ident(buf, &ident);
  if (r <= 0)
    return save.fail(r);
  // Fast path: a byte in the block after the name that opens no
  // arguments.
  if (buf->rpos < buf->wpos && buf->wpos <= buf->size &&
      buf->ptr[buf->rpos] != '(')
    return save.fail(0);
  Call call;
  call_init(&call);
  call.ident = ident;
  Sw total = r;
  if ((r = buf_parse_call_args_paren(buf, &call)) <= 0) {
    call_clean(&call);
    return save.fail(r);
  }
  total += r;
  return parse_keep(save, &call, call_clean, dest, total);
}

Sw buf_parse_pcall_paren (Buf *buf, Call **dest)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "(");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = buf_parse_gap(buf)) < 0)
    return save.fail(r);
  total += r;
  Call call;
  if (! call_init_op_unary(&call))
    return save.fail(-1);
  call.ident.sym = &g_sym__paren;
  if ((r = buf_parse_tag(buf, &call.arguments->tag)) <= 0) {
    call_clean(&call);
    return save.fail(r);
  }
  total += r;
  Sw s = buf_parse_gap(buf);
  if (s < 0 || (r = parse_read_text(buf, ")")) <= 0) {
    call_clean(&call);
    return save.fail(s < 0 ? s : r);
  }
  total += s + r;
  return parse_keep(save, &call, call_clean, dest, total);
}

Sw buf_parse_pcall_brackets (Buf *buf, Call **dest)
{
  if (index_follows(buf) <= 0)
    return 0;
  ParseSave save(buf);
  Call call;
  if (! call_init_op(&call))
    return 0;
  call.ident.module = &g_sym_TYX;
  call.ident.sym = &g_sym__brackets;
  Sw total = buf_parse_tag_ident(buf, &call.arguments->tag);
  List *indexes = nullptr;
  List **tail = &indexes;
  bool ok = total > 0;
  Uw groups = 0;
  while (ok && parse_read_text(buf, "[") > 0) {
    Sw r, s;
    Tag index;
    ok = false;
    if ((s = buf_parse_gap(buf)) < 0 || (r = buf_parse_tag(buf, &index)) <= 0)
      break;
    total += 1 + s + r;
    if (! parse_list_append(&tail, &index)) {
      tag_clean(&index);
      break;
    }
    if ((s = buf_parse_gap(buf)) < 0 || (r = parse_read_text(buf, "]")) <= 0)
      break;
    total += s + r;
    groups++;
    ok = true;
  }
  if (! ok || ! groups) {
    list_delete_all(indexes);
    call_clean(&call);
    return save.fail(0);
  }
  Tag *second = &call.arguments->next.data.plist->tag;
  second->type = TAG_PLIST;
  second->data.plist = indexes;
  return parse_keep(save, &call, call_clean, dest, total);
}

Sw buf_parse_pcall_access (Buf *buf, Call **dest)
{
  Sw r = member_follows(buf);
  if (r <= 0)
    return r;
  ParseSave save(buf);
  Call call;
  if (! call_init_op(&call))
    return -1;
  call.ident.module = &g_sym_TYX;
  call.ident.sym = &g_sym_access;
  List *names = nullptr;
  List **tail = &names;
  r = buf_parse_tag_ident(buf, &call.arguments->tag);
  Sw total = r;
  bool first = true;
  while (r > 0) {
    if ((r = parse_read_text(buf, ".")) <= 0) {
      if (! first && ! r)
        r = 1;
      break;
    }
    total += r;
    first = false;
    if ((r = parse_spaces(buf)) < 0)
      break;
    total += r;
    Tag name;
    if ((r = buf_parse_tag_ident_sym(buf, &name)) <= 0)
      break;
    total += r;
    if (! parse_list_append(&tail, &name)) {
      r = -1;
      break;
    }
  }
  if (r <= 0) {
    list_delete_all(names);
    call_clean(&call);
    return save.fail(r);
  }
  Tag *second = &call.arguments->next.data.plist->tag;
  second->type = TAG_PLIST;
  second->data.plist = names;
  return parse_keep(save, &call, call_clean, dest, total);
}

Sw buf_parse_pcall_cast (Buf *buf, Call **dest)
{
  ParseSave save(buf);
  const Sym *type;
  Sw r = buf_parse_paren_sym(buf, &type);
  if (r <= 0)
    return save.fail(r);
  Sw total = r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(parse_no_match_at_end(buf, r));
  total += r;
  Call call;
  if (! call_init_op(&call))
    return save.fail(-1);
  if (sym_is_pointer_type(type, nullptr))
    type = &g_sym_Pointer;
  call.ident.module = type;
  call.ident.sym = &g_sym_cast;
  call.arguments->tag = psym_tag(type);
  if ((r = buf_parse_tag_primary(buf, &call.arguments->next.data.plist->tag))
      <= 0) {
    call_clean(&call);
    return save.fail(parse_no_match_at_end(buf, r));
  }
  total += r;
  return parse_keep(save, &call, call_clean, dest, total);
}

namespace {

// Whether the word (a whole word) or, when brace is set, "}" ends the
// part here; consumes it and adds its bytes. *ended tells that it did.
Sw part_end (Buf *buf, const Sym *word, bool brace, bool *ended)
{
  *ended = false;
  Sw r = buf_read_sym(buf, word);
  if (r < 0)
    return r;
  if (! r && brace && (r = parse_read_text(buf, "}")) < 0)
    return r;
  *ended = r > 0;
  return r;
}

// The forms of a then-part or an else-part: separated by line ends or
// ";", up to "end" (or "}" for a then-part), or "else" for a then-part.
Sw parse_branch (Buf *buf, Tag *dest, bool then_part, bool *has_else)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  List *forms = nullptr;
  List **tail = &forms;
  Uw count = 0;
  bool ended = false;
  bool else_ = false;
  for (;;) {
    if ((r = buf_parse_gap(buf)) < 0)
      goto fail;
    total += r;
    Tag form;
    if ((r = buf_parse_tag(buf, &form)) <= 0)
      goto fail;
    total += r;
    if (! parse_list_append(&tail, &form)) {
      tag_clean(&form);
      r = -1;
      goto fail;
    }
    count++;
    for (bool separated = false; ; separated = true) {
      if ((r = parse_comments(buf)) < 0)
        goto fail;
      total += r;
      if ((r = parse_spaces_but_newline(buf)) < 0)
        goto fail;
      total += r;
      if ((r = part_end(buf, &g_sym_end, then_part, &ended)) < 0)
        goto fail;
      if (! ended && then_part) {
        if ((r = part_end(buf, &g_sym_else, false, &else_)) < 0)
          goto fail;
        ended = else_;
      }
      if (ended) {
        total += r;
        goto done;
      }
      if (separated)
        break;
      if ((r = parse_read_text(buf, "\n")) < 0)
        goto fail;
      if (! r && (r = parse_read_text(buf, ";")) < 0)
        goto fail;
      if (! r)
        goto fail;
      total += r;
      if ((r = buf_parse_gap(buf)) < 0)
        goto fail;
      total += r;
    }
  }
 done:
  {
    Block block;
    if (! do_block_init(&block, count)) {
      r = -2;
      goto fail;
    }
    Uw i = 0;
    for (List *l = forms; l; l = list_next(l)) {
      block.tag[i++] = l->tag;
      l->tag = Tag{};
    }
    list_delete_all(forms);
    dest->type = TAG_DO_BLOCK;
    dest->data.do_block = block;
    if (has_else)
      *has_else = else_;
    return total;
  }
 fail:
  list_delete_all(forms);
  return save.fail(r);
}

} // namespace

Sw buf_parse_if_then (Buf *buf, Tag *dest, bool *has_else)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r = buf_read_sym(buf, &g_sym_then);
  if (r < 0)
    return save.fail(r);
  if (! r && (r = buf_read_sym(buf, &g_sym_do)) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_branch(buf, dest, true, has_else)) <= 0)
    return save.fail(r);
  return total + r;
}

Sw buf_parse_pcall_if (Buf *buf, Call **dest)
{
  ParseSave save(buf);
  Sw r = buf_read_sym(buf, &g_sym_if);
  if (r <= 0)
    return save.fail(r);
  Sw total = r;
  Call call;
  call_init(&call);
  call.ident.module = &g_sym_TYX;
  call.ident.sym = &g_sym_if_then_else;
  Tag parts[3] = {};
  bool has_else = false;
  List *args = nullptr;
  List **tail = &args;
  Character c;
  if (buf_peek_character_utf8(buf, &c) <= 0 || ! character_is_space(c) ||
      (r = buf_parse_gap(buf)) <= 0)
    goto fail;
  total += r;
  if ((r = buf_parse_tag(buf, parts)) <= 0)
    goto fail;
  total += r;
  if ((r = buf_parse_gap(buf)) < 0)
    goto fail;
  total += r;
  // A conditional without its then-part is malformed, not a
  // conditional with a void branch.
  if ((r = buf_parse_if_then(buf, parts + 1, &has_else)) <= 0)
    goto fail;
  total += r;
  if (has_else) {
    if ((r = buf_parse_gap(buf)) < 0)
      goto fail;
    total += r;
    if ((r = parse_branch(buf, parts + 2, false, nullptr)) <= 0)
      goto fail;
    total += r;
  }
  for (Uw i = 0; i < 3; i++) {
    if (! parse_list_append(&tail, parts + i))
      goto fail;
    parts[i] = Tag{};
  }
  call.arguments = args;
  return parse_keep(save, &call, call_clean, dest, total);
 fail:
  for (Tag &t : parts)
    tag_clean(&t);
  list_delete_all(args);
  call_clean(&call);
  return save.fail(-1);
}

// Tag wrappers.

Sw buf_parse_tag_ident (Buf *buf, Tag *dest)
{
  ParseSave save(buf);
  Ident ident;
  Sw r = buf_parse_ident_cast(buf, &ident);
  if (r <= 0)
    return r;
  if (! ident.module) {
    if (const Tag *value = read_time_get(ident.sym)) {
      if (! tag_init_copy(dest, value))
        return save.fail(-1);
      return r;
    }
  }
  dest->type = TAG_IDENT;
  dest->data.ident = ident;
  return r;
}

TYX_PARSE_TAG(ident_sym, buf_parse_ident_sym, psym, TAG_PSYM)
TYX_PARSE_TAG(module_name, buf_parse_module_name, psym, TAG_PSYM)
TYX_PARSE_TAG(pcall, buf_parse_pcall, pcall, TAG_PCALL)
TYX_PARSE_TAG(pcall_paren, buf_parse_pcall_paren, pcall, TAG_PCALL)
TYX_PARSE_TAG(pcall_brackets, buf_parse_pcall_brackets, pcall, TAG_PCALL)
TYX_PARSE_TAG(pcall_access, buf_parse_pcall_access, pcall, TAG_PCALL)
TYX_PARSE_TAG(pcall_cast, buf_parse_pcall_cast, pcall, TAG_PCALL)
TYX_PARSE_TAG(pcall_if, buf_parse_pcall_if, pcall, TAG_PCALL)
TYX_PARSE_TAG(pcall_op, buf_parse_pcall_op, pcall, TAG_PCALL)
TYX_PARSE_TAG(pcall_op_unary, buf_parse_pcall_op_unary, pcall, TAG_PCALL)
TYX_PARSE_TAG(special_operator, buf_parse_special_operator, pcall, TAG_PCALL)
