// Calls written without parentheses: infix expressions read by
// precedence climbing over the operator table, prefix operators and
// special operators; and type names in parentheses.
#include <cstdio>
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/code/call.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/read/op_table.h"
#include "libtyx/read/op_table_internal.h"
#include "libtyx/read/read_hooks.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

constexpr Uw paren_sym_max = 64;

struct OpInfo {
  const Sym *sym;
  U8 arity;
  U8 precedence;
  U8 associativity;
};

// The operator (sym, arity) of the current environment's table; a name
// that is no symbol is no operator.
bool op_lookup (const Sym *sym, U8 arity, OpInfo *dest)
{
  Ops *ops = read_ops();
  if (! sym || ! ops)
    return false;
  const Op *op = ops_find(ops, sym, arity);
  if (! op)
    return false;
  *dest = {op->sym, op->arity, op->precedence, op->associativity};
  return true;
}

} // namespace

bool parse_no_operator_here (const Buf *buf)
{
  if (buf->rpos >= buf->wpos)
    return false;
  U8 byte = buf->ptr[buf->rpos];
  if (byte >= 0x80 || byte == '_' || g_parse_ascii.uppercase[byte])
    return false;
  // A byte that begins no identifier begins no operator's name.
  if (g_parse_ascii.ident_first_reserved[byte])
    return true;
  Ops *ops = read_ops();
  return ! ops || ! read_ops_ready() || ! ops_name_may_start(ops, byte);
}

namespace {

// An operator called with a module not seen yet ("M.-"), peeked at
// the read position: the module is interned then, so that such an
// operator reads the same whether or not its module's name was met
// before. Answers as peek_ident_find, or 0 where no such operator is.
Sw peek_operator_of_new_module (Buf *buf, Ident *dest)
{
  if (buf->rpos >= buf->wpos)
    return 0;
  U8 byte = buf->ptr[buf->rpos];
  if (byte < 0x80 && ! g_parse_ascii.uppercase[byte])
    return 0;
  Ident known = {};
  Sw r = buf_peek_ident(buf, &known);
  OpInfo op;
  if (r <= 0 || ! known.sym || ! known.module ||
      ! (op_lookup(known.sym, 1, &op) || op_lookup(known.sym, 2, &op)))
    return 0;
  *dest = known;
  return r;
}

// The next identifier when it may name an operator: answers as
// peek_ident_find, or 0 where no operator can be.
Sw peek_operator (Buf *buf, Ident *dest)
{
  if (parse_no_operator_here(buf))
    return 0;
  Sw r = peek_ident_find(buf, dest);
  if (r > 0 && ! dest->sym) {
    Sw k = peek_operator_of_new_module(buf, dest);
    if (k > 0)
      return k;
  }
  return r;
}

Tag * left_of (Call *call) { return &call->arguments->tag; }
Tag * right_of (Call *call) { return &call->arguments->next.data.plist->tag; }

// The left and right arguments of w become one call of sym, which
// becomes the left argument; answers that call, or NULL.
Call * fold (Call *w, const Sym *sym)
{
  Call f;
  if (! call_init_op(&f))
    return nullptr;
  f.ident.sym = sym;
  Call *p = parse_to_heap(&f);
  if (! p) {
    call_clean(&f);
    return nullptr;
  }
  *left_of(p) = *left_of(w);
  *right_of(p) = *right_of(w);
  *right_of(w) = Tag{};
  left_of(w)->type = TAG_PCALL;
  left_of(w)->data.pcall = p;
  return p;
}

// Peeks the next character; false at the end of input, on an error or
// at a newline.
bool continues (Buf *buf)
{
  Character c;
  return buf_peek_character_utf8(buf, &c) > 0 && c != '\n';
}

void special_report (const Ident *ident, const char *what)
{
  err_write_1("buf_parse_special_operator: ");
  err_inspect_ident(ident);
  err_write_1(": ");
  err_puts(what);
}

} // namespace

Sw buf_parse_call_op_rec (Buf *buf, Call *call, U8 min_precedence)
{
  // Operators that group to the right nest a step in each other.
  ParseDepth depth;
  if (depth.refused("buf_parse_call_op_rec"))
    return -1;
  ParseSave entry(buf);
  Call w;
  if (! call_init_op(&w))
    return entry.fail(-1);
  // The caller's left operand moves into w, and back on failure: the
  // first fold buries it one call deep, where later folds leave it.
  *left_of(&w) = *left_of(call);
  *left_of(call) = Tag{};
  Call *first_fold = nullptr;
  ParseSave after(buf);
  Sw total = 0;
  // The white space before the next operator, counted once the
  // operator is taken.
  Sw gap = 0;
  Sw r, s;
  Ident id;
  OpInfo current = {};
  OpInfo next;
  bool first = true;
  if ((r = peek_operator(buf, &id)) <= 0)
    goto fail;
  if (! op_lookup(id.sym, 2, &next)) {
    r = 0;
    goto fail;
  }
  // An operator that binds less than the minimum leaves the caller's
  // call as it was.
  if (next.precedence < min_precedence) {
    r = 0;
    goto fail;
  }
  while (next.precedence >= min_precedence) {
    total += gap;
    gap = 0;
    if ((r = parse_ident_find(buf, &id)) <= 0)
      goto fail;
    total += r;
    if (! op_lookup(id.sym, 2, &next)) {
      r = 0;
      goto fail;
    }
    if (! first) {
      Call *folded = fold(&w, current.sym);
      if (! folded) {
        r = -1;
        goto fail;
      }
      if (! first_fold)
        first_fold = folded;
    }
    first = false;
    current = next;
    w.ident.module = nullptr;
    w.ident.sym = current.sym;
    if ((r = parse_spaces(buf)) < 0)
      goto fail;
    total += r;
    if ((r = buf_parse_tag_primary(buf, right_of(&w))) <= 0)
      goto fail;
    total += r;
    after.update();
    if ((s = parse_spaces_but_newline(buf)) < 0 || ! continues(buf) ||
        peek_operator(buf, &id) <= 0)
      goto finish;
    if (! op_lookup(id.sym, 2, &next) && ! op_lookup(id.sym, 1, &next))
      goto finish;
    gap = s;
    while ((next.arity == 2 && next.precedence > current.precedence) ||
           (next.associativity == 2 &&
            next.precedence == current.precedence)) {
      Call t;
      if (! call_init_op(&t)) {
        r = -1;
        goto fail;
      }
      *left_of(&t) = *right_of(&w);
      *right_of(&w) = Tag{};
      U8 min = next.precedence > current.precedence ?
        current.precedence + 1 : current.precedence;
      if ((r = buf_parse_call_op_rec(buf, &t, min)) <= 0) {
        *right_of(&w) = *left_of(&t);
        *left_of(&t) = Tag{};
        call_clean(&t);
        goto finish;
      }
      total += gap + r;
      gap = 0;
      Call *p = parse_to_heap(&t);
      if (! p) {
        call_clean(&t);
        r = -1;
        goto fail;
      }
      right_of(&w)->type = TAG_PCALL;
      right_of(&w)->data.pcall = p;
      after.update();
      if ((s = parse_spaces_but_newline(buf)) < 0 || ! continues(buf) ||
          peek_operator(buf, &id) <= 0 || ! op_lookup(id.sym, 2, &next))
        goto finish;
      gap = s;
    }
  }
 finish:
  after.restore();
  call_clean(call);
  *call = w;
  return total;
 fail:
  {
    Tag *origin = first_fold ? left_of(first_fold) : left_of(&w);
    *left_of(call) = *origin;
    *origin = Tag{};
  }
  call_clean(&w);
  return entry.fail(r);
}

namespace {

// After a first operand, read and moved out of *left: the rest of an
// operator expression when a binary operator follows. Answers its
// bytes with the whole call in *dest, or 0 with the operand back in
// *left and the read position after it.
Sw op_tail (Buf *buf, Tag *left, Call **dest)
{
  // Fast path: right after the operand, a byte that begins no
  // operator's name (and no white space before one) ends the form.
  if (buf->rpos < buf->wpos && buf->ptr[buf->rpos] < 0x80 &&
      ! g_parse_ascii.space[buf->ptr[buf->rpos]] &&
      parse_no_operator_here(buf))
    return 0;
  ParseSave save(buf);
  Sw s = parse_spaces_but_newline(buf);
  Ident id;
  OpInfo op;
  if (s < 0 || peek_operator(buf, &id) <= 0 || ! op_lookup(id.sym, 2, &op))
    return save.fail(0);
  Call call;
  if (! call_init_op(&call))
    return save.fail(-1);
  *left_of(&call) = *left;
  *left = Tag{};
  Sw r = buf_parse_call_op_rec(buf, &call, 0);
  if (r <= 0) {
    *left = *left_of(&call);
    *left_of(&call) = Tag{};
    call_clean(&call);
    return save.fail(0);
  }
  Call *p = parse_to_heap(&call);
  if (! p) {
    call_clean(&call);
    return save.fail(-1);
  }
  *dest = p;
  return s + r;
}

} // namespace

Sw parse_operand_rest (Buf *buf, Tag *form, Sw r)
{
  Call *call;
  Sw t = op_tail(buf, form, &call);
  if (t < 0) {
    tag_clean(form);
    return t;
  }
  if (t > 0) {
    form->type = TAG_PCALL;
    form->data.pcall = call;
  }
  return r + t;
}

Sw parse_expression (Buf *buf, Tag *dest)
{
  ParseSave save(buf);
  Tag form = {};
  Sw r = buf_parse_tag_primary(buf, &form);
  if (r <= 0)
    return save.fail(r);
  if ((r = parse_operand_rest(buf, &form, r)) < 0)
    return save.fail(r);
  *dest = form;
  return r;
}

Sw buf_parse_pcall_op (Buf *buf, Call **dest)
{
  ParseSave save(buf);
  Tag left = {};
  Sw r = buf_parse_tag_primary(buf, &left);
  if (r <= 0)
    return save.fail(r);
  Sw t = op_tail(buf, &left, dest);
  if (t <= 0) {
    tag_clean(&left);
    return save.fail(t);
  }
  return r + t;
}

Sw buf_parse_pcall_op_unary (Buf *buf, Call **dest)
{
  ParseSave save(buf);
  Ident ident;
  OpInfo op;
  Sw r = parse_ident_find(buf, &ident);
  if (r > 0 && ! ident.sym) {
    save.restore();
    if (peek_operator_of_new_module(buf, &ident) > 0)
      r = parse_ident_find(buf, &ident);
  }
  if (r <= 0 || ! op_lookup(ident.sym, 1, &op))
    return save.fail(0);
  // The same prefix call read before in this form is taken again as
  // it was read, without reading its operand again.
  save.restore();
  Sw taken;
  if (parse_prefix_taken(buf, dest, &taken))
    return taken;
  r = parse_ident_find(buf, &ident);
  Call call;
  if (! call_init_op_unary(&call))
    return save.fail(-1);
  call.ident = ident;
  Sw total = r;
  if ((r = parse_spaces(buf)) < 0) {
    call_clean(&call);
    return save.fail(r);
  }
  total += r;
  if ((r = buf_parse_tag(buf, left_of(&call))) <= 0) {
    call_clean(&call);
    return save.fail(r);
  }
  total += r;
  r = parse_keep(save, &call, call_clean, dest, total);
  if (r > 0)
    parse_prefix_note(buf, save.save.rpos, *dest);
  return r;
}

Sw buf_parse_special_operator (Buf *buf, Call **dest)
{
  ParseSave save(buf);
  Call call;
  call_init(&call);
  Sw r = parse_ident_find(buf, &call.ident);
  if (r <= 0)
    return save.fail(r);
  // A name that is no symbol yet names nothing.
  if (! call.ident.sym)
    return save.fail(0);
  Sw total = r;
  bool special = false;
  if (! read_is_special_operator(&call.ident, &special)) {
    special_report(&call.ident, "ident_is_special_operator");
    return save.fail(-1);
  }
  if (! special)
    return save.fail(0);
  U8 arity = read_special_operator_arity(&call.ident);
  if (arity >= 128) {
    special_report(&call.ident, "arity not found");
    return save.fail(-1);
  }
  List **tail = &call.arguments;
  for (U8 i = 0; i < arity; i++) {
    // Comments and white space before each argument, at least one
    // character of them.
    Sw gap = 0;
    for (;;) {
      Sw c = parse_comments(buf);
      if (c < 0) {
        special_report(&call.ident, "buf_parse_comments");
        call_clean(&call);
        return save.fail(c);
      }
      Sw s = parse_spaces(buf);
      if (s < 0) {
        special_report(&call.ident, "buf_ignore_spaces < 0");
        call_clean(&call);
        return save.fail(s);
      }
      if (! c && ! s)
        break;
      gap += c + s;
    }
    if (! gap) {
      call_clean(&call);
      return save.fail(0);
    }
    total += gap;
    Tag arg;
    if ((r = buf_parse_tag(buf, &arg)) <= 0) {
      special_report(&call.ident, r ? "buf_parse_tag < 0"
                     : "buf_parse_tag = 0");
      call_clean(&call);
      return save.fail(r ? r : -1);
    }
    total += r;
    if (! parse_list_append(&tail, &arg)) {
      tag_clean(&arg);
      call_clean(&call);
      return save.fail(-1);
    }
  }
  return parse_keep(save, &call, call_clean, dest, total);
}

Sw buf_parse_paren_sym (Buf *buf, const Sym **dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  const Sym *name;
  if ((r = parse_read_text(buf, "(")) <= 0)
    return save.fail(0);
  total += r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(0);
  total += r;
  if ((r = buf_parse_sym(buf, &name)) <= 0)
    return save.fail(0);
  total += r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(0);
  total += r;
  char text[paren_sym_max];
  if (name->size >= sizeof(text))
    return save.fail(0);
  Uw length = name->size;
  memcpy(text, name->ptr, length);
  while ((r = parse_read_text(buf, "[")) > 0) {
    Uw n;
    Sw d = buf_parse_uw(buf, &n);
    Sw e;
    if (d <= 0 || (e = parse_read_text(buf, "]")) <= 0)
      return save.fail(0);
    int w = snprintf(text + length, sizeof(text) - length, "[%lu]",
                     static_cast<unsigned long>(n));
    if (w < 0 || static_cast<Uw>(w) >= sizeof(text) - length)
      return save.fail(0);
    length += static_cast<Uw>(w);
    total += r + d + e;
  }
  if (r < 0 || (r = parse_read_text(buf, ")")) <= 0)
    return save.fail(0);
  total += r;
  if (length != name->size) {
    Str str;
    str_init(&str, nullptr, static_cast<U32>(length), text);
    if (! (name = str_to_sym(&str)))
      return save.fail(0);
  }
  *dest = name;
  return total;
}
