// The checks every scene of the library shares in its debug build.
#include <cstdio>
#include <cstdlib>
#include "gl/gl_error.h"
#include "window/demo/demo_internal.h"

#ifdef TYX_DEBUG
void demo_gl_check (const char *function, const char *call,
                    const char *when)
{
  GLenum e = glGetError();
  if (e == GL_NO_ERROR)
    return;
  fprintf(stderr, "%s: %s %s: %s\n", function, when, call,
          gl_error_string(e));
  abort();
}

void demo_require (bool condition, const char *message)
{
  if (condition)
    return;
  err_puts(message);
  abort();
}
#endif
