/* tyx: the security level read inline, for the checks the evaluator
 * makes on every form. Internal C++ header, not exported. */
#ifndef TYX_SECURELEVEL_INTERNAL_H
#define TYX_SECURELEVEL_INTERNAL_H

#include <atomic>
#include "libtyx/base/types.h"

/* Shared by all threads; raised from any of them, through
 * securelevel() only. */
extern std::atomic<U8> g_securelevel;

/* securelevel(0) without the call. */
inline U8 securelevel_read ()
{
  return g_securelevel.load();
}

#endif
