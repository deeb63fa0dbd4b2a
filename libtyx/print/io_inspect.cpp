// One value printed as program text to the current environment's error
// (err_) or output (io_) Buf, which is flushed when the printer
// succeeded.
#include "libtyx/buf/buf.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/print/print_hooks.h"

namespace {

// T is given explicitly at each call, so the printer and the value have to agree on one exact
// type.
template <typename T>
Sw print (Buf *buf, Sw (*printer) (Buf *, T), T v)
{
  // With no Buf the answer is -1, the same sign a failing printer gives, so callers test one
  // condition.
  if (! buf)
    return -1;
  Sw r = printer(buf, v);
  // A result of 0 still flushes; on a negative one, whatever the printer already wrote stays in
  // the Buf unflushed.
  if (r >= 0)
    buf_flush(buf);
  return r;
}

Sw stacktrace (Buf *buf)
{
  return print<const List *>(buf, buf_inspect_stacktrace,
                             print_stacktrace());
}

} // namespace

#define TYX_IO_INSPECT_DEFINE(kind, T)                                  \
  Sw err_inspect_ ## kind (T v)                                         \
  { return print<T>(print_err(), buf_inspect_ ## kind, v); }            \
  Sw io_inspect_ ## kind (T v)                                          \
  { return print<T>(print_out(), buf_inspect_ ## kind, v); }
TYX_IO_INSPECTS(TYX_IO_INSPECT_DEFINE)
#undef TYX_IO_INSPECT_DEFINE

Sw err_inspect (const Tag *tag)
{
  return err_inspect_tag(tag);
}

Sw io_inspect (const Tag *tag)
{
  // This does not go through print, because the newline has to be in the Buf before the flush.
  Buf *buf = print_out();
  if (! buf)
    return -1;
  Sw r = buf_inspect_tag(buf, tag);
  if (r < 0)
    return r;
  Sw nl = buf_write_u8(buf, '\n');
  if (nl < 0)
    return nl;
  buf_flush(buf);
  // The newline is counted: a printer result of 3 and a newline write of 1 give 4.
  return r + nl;
}

Sw err_stacktrace (void)
{
  return stacktrace(print_err());
}

Sw io_stacktrace (void)
{
  return stacktrace(print_out());
}
