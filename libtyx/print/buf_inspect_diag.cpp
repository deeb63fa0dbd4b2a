// Printers for reports: where a reader stands in a Buf, the call
// stack, frames and bindings.
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/compound/list.h"
#include "libtyx/text/str.h"

namespace {

// Most bytes quoted on each side of the read position. It bounds the source bytes, so escapes can
// make the printed text longer.
constexpr Uw excerpt_max = 1000;

Sw inspect_buf (Sink &s, const Buf *src)
{
  Uw r = src->rpos;
  Uw w = src->wpos;
  // Keeps r at or below w, since w - r is unsigned and would wrap to a huge length.
  if (r > w)
    r = w;
  // With r = 1500 and w = 1800, start is 500 and end is 1800: 1000 bytes before the mark, 300
  // after. Comparing differences avoids overflow in r + excerpt_max.
  Uw start = r > excerpt_max ? r - excerpt_max : 0;
  Uw end = w - r > excerpt_max ? r + excerpt_max : w;
  Str before;
  Str after;
  str_init(&before, nullptr, r - start, src->ptr + start);
  str_init(&after, nullptr, end - r, src->ptr + r);
  Sw total = 0;
  Sw piece;
  // Zero stops the report as a negative result does, and the caller gets that result instead of
  // the sum so far.
  if ((piece = inspect_str(s, &before)) <= 0)
    return piece;
  total += piece;
  if ((piece = s.write_1("\n---HERE---\n")) <= 0)
    return piece;
  total += piece;
  if ((piece = inspect_str(s, &after)) <= 0)
    return piece;
  total += piece;
  if ((piece = s.write_1("\n")) <= 0)
    return piece;
  return total + piece;
}

// The head of the list is the callee and the rest its arguments: a list of f, 1, 2 prints as f(1,
// 2). A null list prints as "()".
Sw inspect_entry (Sink &s, const Tag *entry)
{
  if (entry->type != TAG_PLIST)
    return s.write_1("???\n");
  const List *list = entry->data.plist;
  Sw total = 0;
  if (list && ! add(&total, inspect_tag(s, &list->tag)))
    return total;
  if (! add(&total, s.write_1("(")))
    return total;
  for (const List *arg = list ? list_next(list) : nullptr; arg;
       arg = list_next(arg)) {
    if (! add(&total, inspect_tag(s, &arg->tag)))
      return total;
    if (list_next(arg) && ! add(&total, s.write_1(", ")))
      return total;
  }
  add(&total, s.write_1(")\n"));
  return total;
}

Sw inspect_stacktrace (Sink &s, const List *stacktrace)
{
  // Only the most recent calls are shown, the oldest of them first.
  const List *entries[10];
  Sw n = 0;
  for (const List *l = stacktrace; l && n < 10; l = list_next(l))
    entries[n++] = l;
  // An empty trace writes nothing, not even the heading, so 0 is no failure here.
  if (! n)
    return 0;
  SinkIndent indent(s);
  pretty_indent_at_column(s.pretty, 0);
  Sw total = 0;
  if (! add(&total, s.write_1("Stacktrace:\n")))
    return total;
  // entries[0] is the most recent call, so the numbers count down to 0. Of 12 calls, 9 to 0 are
  // printed and the two oldest are left out.
  for (Sw i = n - 1; i >= 0; i--) {
    if (! add(&total, inspect_sw_decimal(s, i)) ||
        ! add(&total, s.write_1(": ")) ||
        ! add(&total, inspect_entry(s, &entries[i]->tag)))
      return total;
  }
  return total;
}

Sw inspect_binding (Sink &s, const Binding *binding)
{
  SinkIndent indent(s);
  Sw total = 0;
  if (! add(&total, s.write_1("[")))
    return total;
  // Set once "[" is written, so that later names line up under the first one and not under the
  // bracket.
  pretty_indent_from_column(s.pretty, 0);
  for (const Binding *b = binding; b; b = b->next) {
    if (! add(&total, inspect_ident_sym(s, b->name)) ||
        ! add(&total, s.write_1(": ")) ||
        ! add(&total, inspect_tag(s, &b->value)))
      return total;
    if (b->next && ! add(&total, s.write_1(",\n")))
      return total;
  }
  add(&total, s.write_1("]"));
  return total;
}

Sw inspect_frame (Sink &s, const Frame *frame)
{
  SinkIndent indent(s);
  Sw total = 0;
  if (! add(&total, s.write_1("[")))
    return total;
  pretty_indent_from_column(s.pretty, 0);
  for (const Frame *f = frame; f; f = f->next) {
    // A frame without bindings still prints "[]", so each nesting level stays visible.
    if (! add(&total, inspect_binding(s, f->bindings)))
      return total;
    if (f->next && ! add(&total, s.write_1(",\n")))
      return total;
  }
  add(&total, s.write_1("]"));
  return total;
}

} // namespace

TYX_TWINS(buf_inspect_buf, inspect_buf(s, v), const Buf *v)

Sw buf_inspect_stacktrace (Buf *buf, const List *stacktrace)
{
  Sink s(buf);
  return inspect_stacktrace(s, stacktrace);
}

Sw buf_inspect_frame (Buf *buf, const Frame *frame)
{
  Sink s(buf);
  return inspect_frame(s, frame);
}

// Prints the whole chain from this binding on; null gives "[]".
Sw buf_inspect_binding (Buf *buf, const Binding *binding)
{
  Sink s(buf);
  return inspect_binding(s, binding);
}
