/* tyx: the journal of a facts database. */
#include <cstdlib>
#include <cstring>
#include "libtyx/buf/log.h"
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_file.h"
#include "libtyx/text/str.h"

// Sets up and tears down the storage behind a journal: log_init allocates the text buffer,
// log_open attaches a file to it, and log_open_binary adds an optional companion buffer and file.
// Each works on a local copy stored into the caller's Log only on success. A non-zero
// binary_path.size tells log_close and log_clean that there is a companion. log_clean does not
// call log_close, so callers close first.
Log * log_init (Log *log)
{
  Log tmp;
  memset(&tmp, 0, sizeof(Log));
  if (! buf_init_alloc(&tmp.buf, LOG_BUF_SIZE))
    return nullptr;
  *log = tmp;
  return log;
}

Log * log_new (void)
{
  Log *log = static_cast<Log *>(alloc(sizeof(Log)));
  if (! log)
    return nullptr;
  if (! log_init(log)) {
    free(log);
    return nullptr;
  }
  return log;
}

Log * log_open (Log *log, FILE *fp, const Str *path)
{
  Log tmp = *log;
  if (! buf_file_open_w(&tmp.buf, fp))
    return nullptr;
  if (! str_init_copy(&tmp.path, path)) {
    buf_file_close(&tmp.buf);
    return nullptr;
  }
  *log = tmp;
  return log;
}

Log * log_open_binary (Log *log, FILE *fp, const Str *path)
{
  Log tmp = *log;
  if (! buf_init_alloc(&tmp.binary_buf, LOG_BUF_SIZE))
    return nullptr;
  if (! buf_file_open_w(&tmp.binary_buf, fp)) {
    buf_clean(&tmp.binary_buf);
    return nullptr;
  }
  if (! str_init_copy(&tmp.binary_path, path)) {
    // Undone in reverse order, the file before the buffer it writes from.
    buf_file_close(&tmp.binary_buf);
    buf_clean(&tmp.binary_buf);
    return nullptr;
  }
  *log = tmp;
  return log;
}

void log_close (Log *log)
{
  buf_file_close(&log->buf);
  if (log->binary_path.size)
    buf_file_close(&log->binary_buf);
}

void log_clean (Log *log)
{
  buf_clean(&log->buf);
  str_clean(&log->path);
  if (log->binary_path.size) {
    buf_clean(&log->binary_buf);
    str_clean(&log->binary_path);
  }
}

void log_delete (Log *log)
{
  log_clean(log);
  free(log);
}

Str * log_path_to_binary_path (const Str *path, Str *dest)
{
  // Appended to the whole path, extension included: the 7 bytes of "a.facts" plus 10 give the 17
  // of "a.facts.bin.facts".
  static const char suffix[] = ".bin.facts";
  const Uw suffix_size = sizeof(suffix) - 1;
  Str tmp;
  if (! str_init_alloc(&tmp, path->size + suffix_size))
    return nullptr;
  char *p = static_cast<char *>(tmp.free);
  if (path->size)
    memcpy(p, path->ptr, path->size);
  memcpy(p + path->size, suffix, suffix_size);
  *dest = tmp;
  return dest;
}
