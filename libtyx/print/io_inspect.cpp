// One value printed as program text to the current environment's error
// (err_) or output (io_) Buf, which is flushed when the printer
// succeeded.
#include "libtyx/buf/buf.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/env/env.h"
#include "libtyx/print/io_inspect.h"

namespace {

Env * current ()
{
  Env *env = env_global();
  return env ? env : env_default();
}

Buf * err_buf ()
{
  Env *env = current();
  return env ? env->err : nullptr;
}

Buf * out_buf ()
{
  Env *env = current();
  return env ? env->out : nullptr;
}

template <typename T>
Sw print (Buf *buf, Sw (*printer) (Buf *, T), T v)
{
  if (! buf)
    return -1;
  Sw r = printer(buf, v);
  if (r >= 0)
    buf_flush(buf);
  return r;
}

Sw stacktrace (Buf *buf)
{
  Env *env = current();
  return print<const List *>(buf, buf_inspect_stacktrace,
                             env ? env->stacktrace : nullptr);
}

} // namespace

#define TYX_IO_INSPECT(kind, T)                                         \
  Sw err_inspect_ ## kind (T v)                                         \
  { return print<T>(err_buf(), buf_inspect_ ## kind, v); }              \
  Sw io_inspect_ ## kind (T v)                                          \
  { return print<T>(out_buf(), buf_inspect_ ## kind, v); }
#define TYX_IO_INSPECT_NUMBER(t, T)                                     \
  TYX_IO_INSPECT(t, T)                                                  \
  TYX_IO_INSPECT(t ## _decimal, T)                                      \
  TYX_IO_INSPECT(t ## _hexadecimal, T)

TYX_IO_INSPECT(tag, const Tag *)
TYX_IO_INSPECT(bool, Bool)
TYX_IO_INSPECT(buf, const Buf *)
TYX_IO_INSPECT(character, Character)
TYX_IO_INSPECT(f32, F32)
TYX_IO_INSPECT(fact, const Fact *)
TYX_IO_INSPECT(frame, const Frame *)
TYX_IO_INSPECT(ident, const Ident *)
TYX_IO_INSPECT(integer, const Integer *)
TYX_IO_INSPECT(integer_decimal, const Integer *)
TYX_IO_INSPECT(integer_hexadecimal, const Integer *)
TYX_IO_INSPECT(psym, const Sym * const *)
TYX_IO_INSPECT(ratio, const Ratio *)
TYX_IO_INSPECT(stacktrace, const List *)
TYX_IO_INSPECT(str, const Str *)
TYX_IO_INSPECT(str_hex, const Str *)
TYX_IO_INSPECT(sym, const Sym *)
TYX_IO_INSPECT(tag_type, TagType)
TYX_IO_INSPECT_NUMBER(s8, S8)
TYX_IO_INSPECT_NUMBER(s16, S16)
TYX_IO_INSPECT_NUMBER(s32, S32)
TYX_IO_INSPECT_NUMBER(s64, S64)
TYX_IO_INSPECT_NUMBER(sw, Sw)
TYX_IO_INSPECT_NUMBER(u8, U8)
TYX_IO_INSPECT_NUMBER(u16, U16)
TYX_IO_INSPECT_NUMBER(u32, U32)
TYX_IO_INSPECT_NUMBER(u64, U64)
TYX_IO_INSPECT_NUMBER(uw, Uw)

Sw err_inspect (const Tag *tag)
{
  return err_inspect_tag(tag);
}

Sw io_inspect (const Tag *tag)
{
  Buf *buf = out_buf();
  if (! buf)
    return -1;
  Sw r = buf_inspect_tag(buf, tag);
  if (r < 0)
    return r;
  Sw nl = buf_write_u8(buf, '\n');
  if (nl < 0)
    return nl;
  buf_flush(buf);
  return r + nl;
}

Sw err_stacktrace (void)
{
  return stacktrace(err_buf());
}

Sw io_stacktrace (void)
{
  return stacktrace(out_buf());
}
