// The wait hook: returns at once.
#include "libtyx/buf/wait.h"

void _tyx_wait (void)
{
}
