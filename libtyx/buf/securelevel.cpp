// The process-wide security level, 0 to 3, only ever raised.
#include <atomic>
#include "libtyx/buf/securelevel.h"
#include "libtyx/buf/securelevel_internal.h"

std::atomic<U8> g_securelevel {0};

U8 securelevel (U8 level)
{
  if (level > 3)
    level = 3;
  U8 current = g_securelevel.load();
  while (level > current &&
         ! g_securelevel.compare_exchange_weak(current, level))
    ;
  return g_securelevel.load();
}
