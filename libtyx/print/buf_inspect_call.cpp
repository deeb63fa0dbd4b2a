// Calls printed back in the shape they were read in: access,
// conditionals, match, interpolated strings, casts, indexing,
// parentheses, prefix and infix operators, special operators and
// plain calls with their arguments.
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/code/call.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/read/op_table.h"
#include "libtyx/read/read_hooks.h"
#include "libtyx/buf/pretty.h"
#include "libtyx/text/character.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

namespace {

// The operator entry for (sym, arity), when the table has one.
struct Entry {
  bool found;
  bool valid;
  const Sym *sym;
  U8 precedence;
};

Entry entry_of (const Sym *sym, Uw arity)
{
  Entry e = {};
  Ops *ops = read_ops();
  if (! ops || ! arity || arity > 255)
    return e;
  Tag t;
  if (! ops_get_tag(ops, sym, static_cast<U8>(arity), &t))
    return e;
  e.found = true;
  const Struct *st = t.type == TAG_PSTRUCT ? t.data.pstruct : nullptr;
  if (st && st->pstruct_type && st->pstruct_type->module == &g_sym_TYX_Op &&
      st->data) {
    const Op *op = static_cast<const Op *>(st->data);
    e.valid = true;
    e.sym = op->sym;
    e.precedence = op->precedence;
  }
  tag_clean(&t);
  return e;
}

Sw report (Sink &s, const char *printer, const char *twin)
{
  err_puts(s.counting() ? twin : printer);
  return -1;
}

const Tag * arg (const Call *call, Uw i)
{
  const List *l = call->arguments;
  while (l && i--)
    l = list_next(l);
  return l ? &l->tag : nullptr;
}

Sw ident_of (Sink &s, const Ident *id)
{
  return s.buf ? buf_inspect_ident(s.buf, id)
    : buf_inspect_ident_size(s.pretty, id);
}

Sw str_piece (Sink &s, const Str *str)
{
  return s.buf ? buf_inspect_str_reserved(s.buf, str, false)
    : buf_inspect_str_reserved_size(s.pretty, str, false);
}

Sw args (Sink &s, const List *list)
{
  Sw total = 0;
  if (! add(&total, s.write_1("(")))
    return total;
  for (const List *l = list; l; l = list_next(l)) {
    if (l != list && ! add(&total, s.write_1(", ")))
      return total;
    if (! add(&total, inspect_tag(s, &l->tag)))
      return total;
  }
  add(&total, s.write_1(")"));
  return total;
}

Sw call_paren (Sink &s, const Call *call)
{
  Sw total = 0;
  const Tag *a = arg(call, 0);
  if (add(&total, s.write_1("(")) && add(&total, inspect_tag(s, a)))
    add(&total, s.write_1(")"));
  return total;
}

Sw call_brackets (Sink &s, const Call *call)
{
  Sw total = 0;
  if (! add(&total, inspect_tag(s, arg(call, 0))))
    return total;
  const Tag *indexes = arg(call, 1);
  if (indexes && indexes->type == TAG_PLIST) {
    for (const List *l = indexes->data.plist; l; l = list_next(l))
      if (! add(&total, s.write_1("[")) ||
          ! add(&total, inspect_tag(s, &l->tag)) ||
          ! add(&total, s.write_1("]")))
        return total;
  }
  else if (indexes) {
    if (add(&total, s.write_1("[")) && add(&total, inspect_tag(s, indexes)))
      add(&total, s.write_1("]"));
  }
  return total;
}

Sw call_access (Sink &s, const Call *call)
{
  Sw total = 0;
  if (! add(&total, inspect_tag(s, arg(call, 0))))
    return total;
  const Tag *keys = arg(call, 1);
  bool valid = keys && keys->type == TAG_PLIST;
  for (const List *l = valid ? keys->data.plist : nullptr; l;
       l = list_next(l))
    if (l->tag.type != TAG_PSYM)
      valid = false;
  if (! valid) {
    err_write_1("buf_inspect_call_access: invalid key: ");
    if (keys)
      err_inspect_tag(keys);
    else
      err_write_1("NULL");
    err_write_1("\n");
    return -1;
  }
  for (const List *l = keys->data.plist; l; l = list_next(l))
    if (! add(&total, s.write_1(".")) ||
        ! add(&total, inspect_ident_sym(s, l->tag.data.psym)))
      return total;
  return total;
}

// The forms of a block, each on a line of its own below the current
// base column.
Sw block_lines (Sink &s, const Tag *block, Sw *total)
{
  if (block->type != TAG_DO_BLOCK) {
    add(total, s.write_1("\n")) && add(total, inspect_tag(s, block));
    return *total;
  }
  const Block *b = &block->data.do_block;
  for (Uw i = 0; i < b->count; i++)
    if (! add(total, s.write_1("\n")) || ! add(total, inspect_tag(s, b->tag + i)))
      return *total;
  return *total;
}

// A block's forms as a block body prints them.
Sw block_inner (Sink &s, const Tag *block, Sw *total)
{
  if (block->type != TAG_DO_BLOCK)
    return block_lines(s, block, total);
  add(total, inspect_do_block_inner(s, &block->data.do_block));
  return *total;
}

Sw call_if_then_else (Sink &s, const Call *call)
{
  if (call->ident.module != &g_sym_TYX ||
      call->ident.sym != &g_sym_if_then_else || call_arity(call) != 3)
    return -2;
  Sw total = 0;
  if (! add(&total, s.write_1("if ")) ||
      ! add(&total, inspect_tag(s, arg(call, 0))))
    return total;
  {
    SinkIndent indent(s);
    if (! add(&total, s.write_1(" do")))
      return total;
    pretty_indent(s.pretty, 2);
    if (block_lines(s, arg(call, 1), &total) < 0)
      return total;
  }
  const Tag *else_ = arg(call, 2);
  if (else_->type != TAG_VOID) {
    if (! add(&total, s.write_1("\nelse")))
      return total;
    SinkIndent indent(s);
    pretty_indent(s.pretty, 2);
    if (block_inner(s, else_, &total) < 0)
      return total;
  }
  add(&total, s.write_1("\nend"));
  return total;
}

bool is_str_call (const Call *call)
{
  const Tag *first = arg(call, 0);
  return (! call->ident.module || call->ident.module == &g_sym_TYX) &&
    call->ident.sym == &g_sym_str && first && first->type == TAG_PLIST;
}

// Stops at a failed or empty piece, with that piece's result.
bool piece (Sw *total, Sw r)
{
  if (r <= 0) {
    *total = r;
    return false;
  }
  *total += r;
  return true;
}

// A form inside "#{" "}" is read back from the literal's decoded text,
// which ends at the first bare double quote: the form's own quotes and
// backslashes are escaped, as in the text around it. It is laid out
// where it stands, so its line ends carry their spaces already and
// are written as they are.
Sw interpolated (Sink &s, const Tag *form)
{
  Pretty at = *s.pretty;
  Sw size = buf_inspect_tag_size(&at, form);
  if (size <= 0)
    return size;
  Buf text;
  if (! buf_init_alloc(&text, static_cast<Uw>(size)))
    return -1;
  text.pretty = *s.pretty;
  Sw r = buf_inspect_tag(&text, form);
  if (r != size) {
    buf_clean(&text);
    return r < 0 ? r : -1;
  }
  Sw base = s.pretty->base_column;
  s.pretty->base_column = 0;
  const char *p = reinterpret_cast<const char *>(text.ptr);
  Uw n = static_cast<Uw>(size);
  Uw start = 0;
  Sw total = 0;
  for (Uw i = 0; i <= n && total >= 0; i++) {
    if (i < n && p[i] != '"' && p[i] != '\\')
      continue;
    if (i > start && ! add(&total, s.write_text(p + start, i - start)))
      break;
    if (i < n && ! add(&total, s.write_1(p[i] == '"' ? "\\\"" : "\\\\")))
      break;
    start = i + 1;
  }
  s.pretty->base_column = base;
  buf_clean(&text);
  return total;
}

Sw str_eval (Sink &s, const List *pieces)
{
  Sw total = 0;
  if (! piece(&total, s.write_1("\"")))
    return total;
  for (const List *l = pieces; l; l = list_next(l)) {
    const Tag *p = &l->tag;
    if (p->type == TAG_STR) {
      if (! piece(&total, str_piece(s, &p->data.str)))
        return total;
      continue;
    }
    if (tag_is_cast(p, &g_sym_Str) && arg(p->data.pcall, 1))
      p = arg(p->data.pcall, 1);
    if (! piece(&total, s.write_1("#{")) ||
        ! piece(&total, interpolated(s, p)) ||
        ! piece(&total, s.write_1("}")))
      return total;
  }
  piece(&total, s.write_1("\""));
  return total;
}

Sw call_str (Sink &s, const Call *call)
{
  if (! is_str_call(call))
    return report(s, "buf_inspect_call_str: invalid call",
                  "buf_inspect_call_str_size: invalid call");
  return str_eval(s, arg(call, 0)->data.plist);
}

// Whether a call named cast has the shape the cast reader gives: its
// type as module and as first argument, then the value. A call so
// named in any other shape (a call of cast with no module, or of
// Mod.cast with other arguments) prints as a plain call, as it was
// read; so does a cast to Ident, whose "(Ident)" the reader takes as
// the opening of an identifier.
bool is_cast_shape (const Call *call);

// Types whose parenthesised name the reader takes, before any cast,
// as the prefix of the number that follows it.
bool reads_number_after (const Sym *type)
{
  static const Sym *const types[] = {
    &g_sym_Integer, &g_sym_S8, &g_sym_S16, &g_sym_S32, &g_sym_S64,
    &g_sym_Sw, &g_sym_U8, &g_sym_U16, &g_sym_U32, &g_sym_U64, &g_sym_Uw,
    &g_sym_F32, &g_sym_F64, &g_sym_Ptr, &g_sym_PtrFree,
  };
  for (const Sym *t : types)
    if (type == t)
      return true;
  return false;
}

// Whether a call prints as an infix operator expression, which the
// cast reader, reading one primary, would not take whole.
bool prints_infix (const Call *call)
{
  const Ident *id = &call->ident;
  if (call_arity(call) != 2 || is_str_call(call) ||
      (id->module == &g_sym_TYX &&
       (id->sym == &g_sym_access || id->sym == &g_sym_if_then_else ||
        id->sym == &g_sym_match || id->sym == &g_sym__brackets)) ||
      (id->sym == &g_sym_cast && is_cast_shape(call)))
    return false;
  Entry e = entry_of(id->sym, 2);
  return e.found && e.valid && e.sym != &g_sym__brackets && e.precedence;
}

// Whether a call named cast has the shape the cast reader gives: its
// type as module and as first argument, then a value the cast reader
// reads back. A call so named in any other shape (a call of cast with
// no module, or of Mod.cast with other arguments) prints as a plain
// call, as it was read; so do a cast to Ident, whose "(Ident)" the
// reader takes as the opening of an identifier, a cast of an operator
// expression, a cast to a number type of a number of another type,
// which would read back as a number literal, a cast of a variable of
// any type ("?"), which would read back as a variable of the cast's
// type ((S) ? is that variable, S.cast(S, ?) the cast), and a cast of
// a cell, which would read back as a cell of the cast's type.
// Whether a name reads back whole as a module name: words of letters
// and digits, each beginning upper-case, joined by dots.
bool reads_as_module_name (const Sym *sym)
{
  Str cursor = *sym;
  Character c;
  bool head = true;
  Sw r;
  while ((r = str_read_character_utf8(&cursor, &c)) > 0) {
    if (head ? ! character_is_uppercase(c)
        : c != '.' && ! character_is_alphanum(c))
      return false;
    head = c == '.';
  }
  return ! r && ! cursor.size && ! head;
}

bool is_cast_shape (const Call *call)
{
  const Sym *type = call->ident.module;
  const Tag *first = arg(call, 0);
  if (! type || type == &g_sym_Ident || call_arity(call) != 2 ||
      first->type != TAG_PSYM || first->data.psym != type)
    return false;
  const Tag *value = arg(call, 1);
  if (value->type == TAG_PVAR)
    return ! value->data.pvar || value->data.pvar->type != &g_sym_Tag ||
      ! reads_as_module_name(type);
  if (value->type == TAG_PCOW)
    return false;
  if (value->type == TAG_PCALL)
    return value->data.pcall && ! prints_infix(value->data.pcall);
  const Sym *value_type;
  return ! (reads_number_after(type) && tag_is_number(value) &&
            tag_type(value, &value_type) && value_type != type);
}

Sw cast (Sink &s, const Call *call)
{
  if (! call->ident.module)
    return -1;
  Sw total = 0;
  const Tag *value = arg(call, 1);
  // "(T)?" is the cast of the variable, "(T) ?" a variable of type T:
  // a type that is no module name has no call form to fall back on.
  bool var = value && value->type == TAG_PVAR && value->data.pvar &&
    value->data.pvar->type == &g_sym_Tag;
  if (! add(&total, inspect_paren_sym(s, call->ident.module)) ||
      (! var && ! add(&total, s.write_1(" "))))
    return total;
  const Sym *previous = g_buf_inspect_type;
  const Sym *type = nullptr;
  if (! value || ! tag_type(value, &type))
    return -1;
  // Only the type the prefix states goes without saying: a value of
  // another type keeps its own prefix.
  g_buf_inspect_type = type == call->ident.module ? type : nullptr;
  add(&total, inspect_tag(s, value));
  g_buf_inspect_type = previous;
  return total;
}

// Whether an operand must be wrapped: a call whose operator binds
// less than the enclosing one. -1 for an invalid entry.
int needs_parens (Sink &s, const Tag *operand, U8 precedence,
                  const char *side_printer, const char *side_twin)
{
  if (operand->type != TAG_PCALL)
    return 0;
  const Call *c = operand->data.pcall;
  Entry e = entry_of(c->ident.sym, call_arity(c));
  if (! e.found)
    return 0;
  if (! e.valid)
    return report(s, side_printer, side_twin);
  return e.precedence < precedence;
}

Sw operand (Sink &s, const Tag *tag, int wrap, Sw *total)
{
  if (wrap && ! add(total, s.write_1("(")))
    return *total;
  if (! add(total, inspect_tag(s, tag)))
    return *total;
  if (wrap)
    add(total, s.write_1(")"));
  return *total;
}

Sw call_op (Sink &s, const Call *call, U8 precedence)
{
  const Tag *left = arg(call, 0);
  const Tag *right = arg(call, 1);
  if (! left || ! right)
    return -1;
  int wrap = needs_parens(s, left, precedence,
    "buf_inspect_call_op: left: ops_get did not return a valid %TYX.Op{}",
    "buf_inspect_call_op_size: left: ops_get did not return a valid"
    " %TYX.Op{}");
  if (wrap < 0)
    return -1;
  Sw total = 0;
  if (operand(s, left, wrap, &total) < 0 ||
      ! add(&total, s.write_1(" ")) ||
      ! add(&total, ident_of(s, &call->ident)) ||
      ! add(&total, s.write_1(" ")))
    return total;
  const char *right_message =
    "buf_inspect_call_op: right: ops_get did not return a valid %TYX.Op{}";
  if ((wrap = needs_parens(s, right, precedence, right_message,
                           right_message)) < 0)
    return -1;
  operand(s, right, wrap, &total);
  return total;
}

Sw call_op_unary (Sink &s, const Call *call)
{
  Entry e = entry_of(call->ident.sym, 1);
  if (! e.found)
    return -1;
  if (! e.valid) {
    err_puts("buf_inspect_call_op: right: ops_get did not return a valid"
             " %TYX.Op{}");
    return -1;
  }
  if (e.sym == &g_sym__paren)
    return call_paren(s, call);
  Ident bare = {nullptr, e.sym};
  Sw total = 0;
  if (add(&total, ident_of(s, &bare)) && add(&total, s.write_1(" ")))
    add(&total, inspect_tag(s, arg(call, 0)));
  return total;
}

// Whether a value prints beginning with a prefix operator, which
// would continue the form before it as a binary operator ("x - 1"
// read as a subtraction); an infix expression begins as its left
// operand does.
bool prints_prefix_first (const Tag *tag)
{
  if (tag->type != TAG_PCALL || ! tag->data.pcall)
    return false;
  const Call *call = tag->data.pcall;
  Uw arity = call_arity(call);
  if (arity == 1 && ! is_str_call(call) && call->ident.module != &g_sym_TYX) {
    Entry e = entry_of(call->ident.sym, 1);
    return e.found && e.valid && e.sym != &g_sym__paren;
  }
  return prints_infix(call) && prints_prefix_first(arg(call, 0));
}

Sw call_special_operator (Sink &s, const Call *call)
{
  bool special = false;
  if (! read_is_special_operator(&call->ident, &special) || ! special)
    return report(s,
      "buf_inspect_call_special_operator: not a special operator",
      "buf_inspect_call_special_operator_size: not a special operator");
  U8 arity = read_special_operator_arity(&call->ident);
  if (arity >= 128 || arity != call_arity(call))
    return report(s, "buf_inspect_call_special_operator: invalid arity",
                  "buf_inspect_call_special_operator_size: invalid arity");
  Sw total = 0;
  if (! add(&total, ident_of(s, &call->ident)))
    return total;
  // An argument after the first that begins with a prefix operator
  // would join the one before it: the call then prints in brackets,
  // which read as the same call.
  if (call->arguments)
    for (const List *l = list_next(call->arguments); l; l = list_next(l))
      if (prints_prefix_first(&l->tag)) {
        add(&total, args(s, call->arguments));
        return total;
      }
  for (const List *l = call->arguments; l; l = list_next(l))
    if (! add(&total, s.write_1(" ")) ||
        ! add(&total, inspect_tag(s, &l->tag)))
      return total;
  return total;
}

} // namespace

Sw inspect_call (Sink &s, const Call *call)
{
  const Ident *id = &call->ident;
  if (id->module == &g_sym_TYX) {
    if (id->sym == &g_sym_access)
      return call_access(s, call);
    if (id->sym == &g_sym_if_then_else)
      return call_if_then_else(s, call);
    if (id->sym == &g_sym_match)
      return inspect_match(s, call);
    // The reader makes index calls itself, operator or none.
    if (id->sym == &g_sym__brackets && call_arity(call) == 2)
      return call_brackets(s, call);
  }
  if (is_str_call(call))
    return call_str(s, call);
  if (id->sym == &g_sym_cast && is_cast_shape(call))
    return cast(s, call);
  Uw arity = call_arity(call);
  if (arity == 1 || arity == 2) {
    Entry e = entry_of(id->sym, arity);
    if (e.found) {
      if (! e.valid)
        return report(s,
          "buf_inspect_call: ops_get did not return a valid %TYX.Op{}",
          "buf_inspect_call_size: ops_get did not return a valid"
          " %TYX.Op{}");
      if (e.sym == &g_sym__brackets)
        return call_brackets(s, call);
      if (arity == 1)
        return call_op_unary(s, call);
      if (e.precedence) {
        Sw r = call_op(s, call, e.precedence);
        if (r < 0)
          err_puts(s.counting() ? "buf_inspect_call_size: buf_inspect_call_op"
                   : "buf_inspect_call: buf_inspect_call_op");
        return r;
      }
    }
  }
  bool special = false;
  if (! read_is_special_operator(id, &special))
    return -1;
  // A special operator given another count of arguments than its own
  // was read as a plain call, and prints as one.
  if (special && read_special_operator_arity(id) == arity)
    return call_special_operator(s, call);
  Sw total = 0;
  if (add(&total, ident_of(s, id)))
    add(&total, args(s, call->arguments));
  return total;
}

TYX_TWINS(buf_inspect_call, inspect_call(s, v), const Call *v)
TYX_TWINS(buf_inspect_call_access, call_access(s, v), const Call *v)
TYX_TWINS(buf_inspect_call_if_then_else, call_if_then_else(s, v),
          const Call *v)
TYX_TWINS(buf_inspect_call_str, call_str(s, v), const Call *v)
TYX_TWINS(buf_inspect_cast, cast(s, v), const Call *v)
TYX_TWINS(buf_inspect_call_brackets, call_brackets(s, v), const Call *v)
TYX_TWINS(buf_inspect_call_paren, call_paren(s, v), const Call *v)
TYX_TWINS(buf_inspect_call_op_unary, call_op_unary(s, v), const Call *v)
TYX_TWINS(buf_inspect_call_special_operator, call_special_operator(s, v),
          const Call *v)
TYX_TWINS(buf_inspect_call_args, args(s, v), const List *v)
TYX_TWINS(buf_inspect_str_eval, str_eval(s, v), const List *v)

TYX_TWINS(buf_inspect_call_op, call_op(s, call, precedence),
          const Call *call, U8 precedence)
