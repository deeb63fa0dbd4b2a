// The err_* helpers write to the current environment's error Buf, the
// io_* helpers to its output Buf.
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_hooks.h"
#include "libtyx/buf/io.h"

namespace {

IoBuf g_err = nullptr;
IoBuf g_out = nullptr;

// A report made while the error Buf itself is being written (its sink
// failing, say) would recurse; it is dropped instead.
thread_local int g_err_depth = 0;

struct ErrGuard {
  ErrGuard () { g_err_depth++; }
  ~ErrGuard () { g_err_depth--; }
};

Buf * err_buf ()
{
  if (g_err_depth > 1 || ! g_err)
    return nullptr;
  return g_err();
}

Buf * out_buf ()
{
  return g_out ? g_out() : nullptr;
}

// A write that wrote something is flushed at once.
Sw flushed (Buf *buf, Sw r)
{
  if (r > 0)
    buf_flush(buf);
  return r;
}

Sw to_write_1 (Buf *buf, const char *text)
{
  if (! buf)
    return -1;
  return flushed(buf, buf_write_1(buf, text));
}

Sw to_write (Buf *buf, const void *data, Uw size)
{
  if (! buf)
    return -1;
  return flushed(buf, buf_write(buf, data, size));
}

Sw to_write_str (Buf *buf, const Str *str)
{
  if (! buf)
    return -1;
  return flushed(buf, buf_write_str(buf, str));
}

Sw to_write_u8 (Buf *buf, U8 byte)
{
  if (! buf)
    return -1;
  return flushed(buf, buf_write_u8(buf, byte));
}

Sw to_puts (Buf *buf, const char *text)
{
  if (! buf)
    return -1;
  Sw r = buf_write_1(buf, text);
  if (r < 0)
    return r;
  Sw nl = buf_write_u8(buf, '\n');
  if (nl < 0)
    return nl;
  // The raw newline ends the line: values printed on the next lines
  // align from the margin, not from where this line ended.
  buf->pretty.column = 0;
  buf_flush(buf);
  return r + nl;
}

Sw to_flush (Buf *buf)
{
  return buf ? buf_flush(buf) : -1;
}

} // namespace

void io_bufs_set (IoBuf err, IoBuf out)
{
  g_err = err;
  g_out = out;
}

Sw err_write_1 (const char *text)          { ErrGuard g; return to_write_1(err_buf(), text); }
Sw io_write_1 (const char *text)           { return to_write_1(out_buf(), text); }
Sw err_write (const void *data, Uw size)   { ErrGuard g; return to_write(err_buf(), data, size); }
Sw io_write (const void *data, Uw size)    { return to_write(out_buf(), data, size); }
Sw err_write_str (const Str *str)          { ErrGuard g; return to_write_str(err_buf(), str); }
Sw io_write_str (const Str *str)           { return to_write_str(out_buf(), str); }
Sw err_write_u8 (U8 byte)                  { ErrGuard g; return to_write_u8(err_buf(), byte); }
Sw io_write_u8 (U8 byte)                   { return to_write_u8(out_buf(), byte); }
Sw err_puts (const char *text)             { ErrGuard g; return to_puts(err_buf(), text); }
Sw io_puts (const char *text)              { return to_puts(out_buf(), text); }
Sw err_flush (void)                        { ErrGuard g; return to_flush(err_buf()); }
Sw io_flush (void)                         { return to_flush(out_buf()); }
