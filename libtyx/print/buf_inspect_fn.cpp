// Printing code: blocks, callables, parenthesised lists, quote,
// unquote and match.
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_fn.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/code/call.h"
#include "libtyx/print/print_hooks.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/sym.h"

namespace {

// Turns code values back into source text through a Sink, which either writes into a Buf or only
// counts. A piece's result goes through add, which sums the sizes or leaves a negative result in
// total for the printer to return. Callables split into native functions and clause functions; a
// clause prints its pattern and then its block, whose forms go back to inspect_tag, so nested code
// recurses. Indentation lives in the Pretty's base column: a newline is followed by that many
// spaces, so the base must be moved before the newline is written.
Sw inspect_do_block_forms (Sink &s, const Block *block)
{
  const char *separator = block->short_form ? "; " : "\n";
  Sw total = 0;
  for (Uw i = 0; i < block->count; i++) {
    // Separators go between forms and not after the last: short forms a and b give "a; b".
    if (i && ! add(&total, s.write_1(separator)))
      return total;
    if (! add(&total, inspect_tag(s, block->tag + i)))
      return total;
  }
  return total;
}

// A null list gives "()". A next that is not a list ends the walk as a tail: cells 1 and 2 with 3
// as the last next print as "(1, 2 | 3)".
Sw inspect_list_paren (Sink &s, const List *list)
{
  Sw total = 0;
  if (! add(&total, s.write_1("(")))
    return total;
  for (const List *l = list; l; ) {
    if (! add(&total, inspect_tag(s, &l->tag)))
      return total;
    if (l->next.type != TAG_PLIST) {
      if (! add(&total, s.write_1(" | ")) ||
          ! add(&total, inspect_tag(s, &l->next)))
        return total;
      break;
    }
    l = l->next.data.plist;
    if (l && ! add(&total, s.write_1(", ")))
      return total;
  }
  // The last piece needs no check, since add has already put either the sum or the error in total.
  add(&total, s.write_1(")"));
  return total;
}

Sw inspect_cfn (Sink &s, const Cfn *cfn)
{
  Sw total = 0;
  Sw r;
  // The prefix is left out when there is no module or it is the one print_defmodule answers.
  if (cfn->name.module && cfn->name.module != print_defmodule()) {
    if ((r = inspect_sym(s, cfn->name.module)) <= 0)
      return r;
    total += r;
    if ((r = s.write_1(".")) <= 0)
      return r;
    total += r;
  }
  if (! add(&total, s.write_1("cfn ")) ||
      ! add(&total, inspect_sym(s, cfn->result_type)) ||
      ! add(&total, s.write_1(" ")) ||
      ! add(&total, inspect_str(s, cfn->c_name)) ||
      ! add(&total, s.write_1(" ")) ||
      ! add(&total, inspect_list_paren(s, cfn->arg_types)))
    return total;
  return total;
}

Sw inspect_fn_pattern (Sink &s, const List *pattern)
{
  Sw total = 0;
  if (! add(&total, s.write_1("(")))
    return total;
  for (const List *l = pattern; l; l = list_next(l)) {
    if (l != pattern && ! add(&total, s.write_1(", ")))
      return total;
    if (! add(&total, inspect_tag(s, &l->tag)))
      return total;
  }
  add(&total, s.write_1(")"));
  return total;
}

// A captured binding whose value is the function itself (a recursive
// closure) prints as the function's name.
bool is_self (const Fn *fn, const Tag *value)
{
  // Without a name there is nothing to print in place of the value, so an unnamed function does
  // not match.
  if (! fn->name.sym || value->type != TAG_PVAR || ! value->data.pvar)
    return false;
  const Var *var = value->data.pvar;
  if (! var->bound || var->value.type != TAG_PCALLABLE)
    return false;
  const Callable *callable = var->value.data.pcallable;
  // Identity is by name: module and symbol pointers are compared, not function addresses, so a
  // separate Callable carrying the same name matches too.
  return callable && callable->type == CALLABLE_FN &&
    callable->data.fn.name.module == fn->name.module &&
    callable->data.fn.name.sym == fn->name.sym;
}

} // namespace

Sw inspect_do_block (Sink &s, const Block *block)
{
  bool short_form = block->short_form;
  if (! block->count)
    return s.write_1(short_form ? "{}" : "do end");
  Sw total = 0;
  {
    SinkIndent indent(s);
    // The base moves before "do\n" because that newline emits the base column's spaces; moved
    // later, the first form would start two columns too far left.
    pretty_indent(s.pretty, 2);
    if (! add(&total, s.write_1(short_form ? "{ " : "do\n")) ||
        ! add(&total, inspect_do_block_forms(s, block)))
      return total;
  }
  // SinkIndent has put the base back by now, so with a base of 4 the forms start at column 6 and
  // "end" at 4.
  add(&total, s.write_1(short_form ? " }" : "\nend"));
  return total;
}

// Gives the forms without delimiters and leaves the base column alone, so indentation is up to the
// caller. An empty block adds nothing and answers 0.
Sw inspect_do_block_inner (Sink &s, const Block *block)
{
  if (! block->count)
    return 0;
  Sw total = 0;
  if (! add(&total, s.write_1(block->short_form ? " " : "\n")))
    return total;
  add(&total, inspect_do_block_forms(s, block));
  return total;
}

Sw inspect_fn_clause (Sink &s, const FnClause *clause)
{
  Sw total = 0;
  if (! add(&total, inspect_fn_pattern(s, clause->pattern)) ||
      ! add(&total, s.write_1(" ")) ||
      ! add(&total, inspect_do_block(s, &clause->body)))
    return total;
  return total;
}

Sw inspect_fn (Sink &s, const Fn *fn)
{
  SinkIndent indent(s);
  if (! fn->clauses) {
    err_puts(s.counting() ? "buf_inspect_fn_size: no clause"
             : "buf_inspect_fn: no clause");
    return -1;
  }
  Ident keyword = {fn->module, fn->macro ? &g_sym_macro : &g_sym_fn};
  Sw total = 0;
  if (! add(&total, inspect_ident(s, &keyword)) ||
      ! add(&total, s.write_1(" ")))
    return total;
  // A single clause follows the keyword directly; several are grouped in braces, one after another
  // on new lines.
  if (! fn->clauses->next) {
    if (! add(&total, inspect_fn_clause(s, fn->clauses)))
      return total;
  }
  else {
    if (! add(&total, s.write_1("{\n")))
      return total;
    for (const FnClause *c = fn->clauses; c; c = c->next)
      if (! add(&total, s.write_1("  ")) ||
          ! add(&total, inspect_fn_clause(s, c)) ||
          ! add(&total, s.write_1("\n")))
        return total;
    if (! add(&total, s.write_1("}")))
      return total;
  }
  if (fn->frame && fn->frame->bindings) {
    if (! add(&total, s.write_1(" [")))
      return total;
    // The column just after " [" becomes the base, so ",\n" puts each later binding under the
    // first.
    pretty_indent_from_column(s.pretty, 0);
    for (const Binding *b = fn->frame->bindings; b; b = b->next) {
      if (b != fn->frame->bindings && ! add(&total, s.write_1(",\n")))
        return total;
      if (! add(&total, inspect_ident_sym(s, b->name)) ||
          ! add(&total, s.write_1(": ")))
        return total;
      // Printing the name keeps the printer from descending into the same function again through
      // its own capture.
      Sw r = is_self(fn, &b->value) ? inspect_ident(s, &fn->name)
        : inspect_tag(s, &b->value);
      if (! add(&total, r))
        return total;
    }
    add(&total, s.write_1("]"));
  }
  return total;
}

Sw inspect_callable (Sink &s, const Callable *callable)
{
  switch (callable->type) {
  case CALLABLE_CFN: return inspect_cfn(s, &callable->data.cfn);
  case CALLABLE_FN:  return inspect_fn(s, &callable->data.fn);
  case CALLABLE_VOID:
    err_puts(s.counting() ? "buf_inspect_callable_size: CALLABLE_VOID"
             : "buf_inspect_callable: CALLABLE_VOID");
    return -1;
  default:
    err_puts(s.counting() ?
             "buf_inspect_callable_size: unknown callable type"
             : "buf_inspect_callable: unknown callable type");
    return -1;
  }
}

namespace {

// quote and unquote: all or nothing.
Sw inspect_quoted (Sink &s, const char *keyword, const Tag *tag)
{
  // On failure the write position goes back, so no lone keyword stays in the Buf, while total
  // still carries the error.
  SinkSave save(s);
  Sw total = 0;
  if (! add(&total, s.write_1(keyword)) ||
      ! add(&total, inspect_tag(s, tag))) {
    save.restore();
    return total;
  }
  return total;
}

} // namespace

Sw inspect_quote (Sink &s, const Quote *quote)
{
  return inspect_quoted(s, "quote ", quote->tag);
}

Sw inspect_unquote (Sink &s, const Unquote *unquote)
{
  return inspect_quoted(s, "unquote ", unquote->tag);
}

Sw inspect_match (Sink &s, const Call *call)
{
  const List *args = call->arguments;
  // Both shape checks come before the first write, so a call they reject adds no text. A length of
  // 2 also guarantees the second cell read below.
  if (list_length(args) != 2) {
    err_puts("buf_inspect_match: invalid arity");
    return -1;
  }
  const Tag *map_tag = &list_next(args)->tag;
  if (map_tag->type != TAG_MAP) {
    err_puts("buf_inspect_match: invalid match: not a Map");
    return -1;
  }
  const Map *map = &map_tag->data.map;
  SinkIndent indent(s);
  // Patterns and "end" are placed relative to the column of "match", even when it starts in the
  // middle of a line.
  pretty_indent_from_column(s.pretty, 0);
  Sw total = 0;
  // "do" after the subject, so that the printed match reads back.
  if (! add(&total, s.write_1("match ")) ||
      ! add(&total, inspect_tag(s, &args->tag)) ||
      ! add(&total, s.write_1(" do")))
    return total;
  pretty_indent(s.pretty, 2);
  if (! add(&total, s.write_1("\n")))
    return total;
  for (Uw i = 0; i < map->count; i++) {
    bool last = i + 1 == map->count;
    if (! add(&total, inspect_tag(s, map->key + i)))
      return total;
    // With "match" at column 4, the base is 6 for patterns and 8 for bodies, then returns to 6 for
    // the next pattern or to 4 for "end".
    pretty_indent(s.pretty, 2);
    if (! add(&total, s.write_1(" \xE2\x86\x92\n")))
      return total;
    if (map->value[i].type != TAG_DO_BLOCK) {
      err_puts("buf_inspect_match: invalid match: not a Block");
      return -1;
    }
    const Block *block = &map->value[i].data.do_block;
    // Body forms go one to a line without delimiters, even when the block is marked short_form.
    for (Uw j = 0; j < block->count; j++) {
      if (! add(&total, inspect_tag(s, block->tag + j)))
        return total;
      // The newline after the last form waits until the base has moved back; written here, it
      // would indent the next pattern like a body.
      if (j + 1 < block->count && ! add(&total, s.write_1("\n")))
        return total;
    }
    // An empty body leaves its line empty.
    pretty_indent(s.pretty, last ? -4 : -2);
    if (! add(&total, s.write_1("\n")))
      return total;
  }
  add(&total, s.write_1("end"));
  return total;
}

// In these lines s is the Sink the macro declares and v the parameter, so a change to a printer
// reaches its size twin as well.
TYX_TWINS(buf_inspect_do_block, inspect_do_block(s, v), const Block *v)
TYX_TWINS(buf_inspect_do_block_inner, inspect_do_block_inner(s, v),
          const Block *v)
TYX_TWINS(buf_inspect_callable, inspect_callable(s, v), const Callable *v)
TYX_TWINS(buf_inspect_pcallable, inspect_callable(s, *v), Callable * const *v)
TYX_TWINS(buf_inspect_cfn, inspect_cfn(s, v), const Cfn *v)
TYX_TWINS(buf_inspect_fn, inspect_fn(s, v), const Fn *v)
TYX_TWINS(buf_inspect_fn_clause, inspect_fn_clause(s, v), const FnClause *v)
TYX_TWINS(buf_inspect_fn_pattern, inspect_fn_pattern(s, v), const List *v)
TYX_TWINS(buf_inspect_list_paren, inspect_list_paren(s, v), const List *v)
TYX_TWINS(buf_inspect_quote, inspect_quote(s, v), const Quote *v)
TYX_TWINS(buf_inspect_unquote, inspect_unquote(s, v), const Unquote *v)

Sw buf_inspect_match (Buf *buf, const Call *call)
{
  // Written by hand because TYX_TWINS would also define a _size function.
  Sink s(buf);
  return inspect_match(s, call);
}
