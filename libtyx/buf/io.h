/* tyx: the err_* helpers write to the current environment's error
 * Buf, the io_* helpers to its output Buf; each flushes what it
 * wrote. */
#ifndef TYX_IO_H
#define TYX_IO_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Sw err_write_1 (const char *text);
TYX_API Sw io_write_1 (const char *text);
TYX_API Sw err_write (const void *data, Uw size);
TYX_API Sw io_write (const void *data, Uw size);
TYX_API Sw err_write_str (const Str *str);
TYX_API Sw io_write_str (const Str *str);
TYX_API Sw err_write_u8 (U8 byte);
TYX_API Sw io_write_u8 (U8 byte);
TYX_API Sw err_puts (const char *text);
TYX_API Sw io_puts (const char *text);
TYX_API Sw err_flush (void);
TYX_API Sw io_flush (void);

TYX_EXTERN_C_END

#endif
