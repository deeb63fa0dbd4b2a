/* tyx: the journal of a facts database: a text sink on the journal
 * file and, optionally, one on a companion file. */
#ifndef TYX_LOG_H
#define TYX_LOG_H

#include "libtyx/base/types.h"
#include "libtyx/buf/buf.h"

TYX_EXTERN_C_BEGIN

struct log {
  Buf buf;
  Str path;
  Buf binary_buf;
  Str binary_path;
};

#define LOG_BUF_SIZE 65536

TYX_API Log * log_init (Log *log);
TYX_API Log * log_new (void);
TYX_API Log * log_open (Log *log, FILE *fp, const Str *path);
TYX_API Log * log_open_binary (Log *log, FILE *fp, const Str *path);
TYX_API void  log_close (Log *log);
TYX_API void  log_clean (Log *log);
TYX_API void  log_delete (Log *log);
TYX_API Str * log_path_to_binary_path (const Str *path, Str *dest);

TYX_EXTERN_C_END

#endif
