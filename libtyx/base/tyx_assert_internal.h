/* tyx: what an assertion report asks of the environment layer, which
 * hands it over when the library is loaded (env/env_hooks.cpp).
 * Internal: C++ only. */
#ifndef TYX_ASSERT_INTERNAL_H
#define TYX_ASSERT_INTERNAL_H

#include "libtyx/base/types.h"

/* The name the program was started as; NULL when there is no
 * environment or it was given none. */
using AssertProgram = const char * (*) ();
void tyx_assert_program_set (AssertProgram program);

#endif
