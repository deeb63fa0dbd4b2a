/* tyx: what the files of the TLS library share. Internal C++ header. */
#ifndef TYX_TLS_INTERNAL_H
#define TYX_TLS_INTERNAL_H

#include <signal.h>
#include "libtyx/base/tyx_assert.h"
#include "libtyx/buf/io.h"

/* The handle in a cell, or NULL after "<fn>: NULL <what>" when the cell
 * was cleared (a free clears it): a freed handle is refused in both
 * builds. A missing cell is a caller's fault, and the debug build
 * stops on it. */
template <typename T>
T * tls_handle (T **cell, const char *fn, const char *what)
{
  TYX_ASSERT(cell);
  if (cell && *cell)
    return *cell;
  err_write_1(fn);
  err_write_1(": NULL ");
  err_puts(what);
  return nullptr;
}

/* Writes prefix and libtls's reason (which may be missing) as a line. */
void tls_report (const char *prefix, const char *reason);

/* A write to a peer that has gone raises SIGPIPE, which would end the
 * process: libtls writes with plain write(), so every call that may
 * write runs between these two, which block the signal on this thread
 * and take back one that the call raised. */
struct SigpipeBlock {
  sigset_t old;
  bool pending;
};
void sigpipe_block (SigpipeBlock *b);
void sigpipe_restore (SigpipeBlock *b);

#endif
