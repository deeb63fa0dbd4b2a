// Void, the value without a payload.
#include "libtyx/value/void.h"

void * void_init_cast (void *dest, const Sym **type, const Tag *src)
{
  (void) type;
  (void) src;
  return dest;
}
