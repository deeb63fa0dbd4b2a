/* tyx_gl: the names of OpenGL ES error codes, for messages. The texts
 * are constants the caller must not free. */
#ifndef TYX_GL_ERROR_H
#define TYX_GL_ERROR_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

/* "GL_NO_ERROR", "GL_INVALID_ENUM", "GL_INVALID_VALUE",
 * "GL_INVALID_OPERATION", "GL_OUT_OF_MEMORY", else "Unknown GL
 * error". */
TYX_API const char * gl_error_string (U32 code);

TYX_EXTERN_C_END

#endif
