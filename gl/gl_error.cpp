// Names of OpenGL ES error codes, and the debug build's check that no
// error is pending around a call.
#include <cstdio>
#include "gl/gl_call.h"
#include "gl/gl_error.h"

const char * gl_error_string (U32 code)
{
  switch (code) {
  case GL_NO_ERROR:          return "GL_NO_ERROR";
  case GL_INVALID_ENUM:      return "GL_INVALID_ENUM";
  case GL_INVALID_VALUE:     return "GL_INVALID_VALUE";
  case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
  case GL_OUT_OF_MEMORY:     return "GL_OUT_OF_MEMORY";
  default:                   return "Unknown GL error";
  }
}

#ifdef TYX_DEBUG
void gl_debug_check (const char *file, Sw line, const char *function,
                     const char *call, const char *when)
{
  GLenum code = glGetError();
  if (code == GL_NO_ERROR)
    return;
  char what[512];
  snprintf(what, sizeof(what), "%s %s: %s pending", when, call,
           gl_error_string(code));
  tyx_assert_report(file, line, function, what);
}
#endif
