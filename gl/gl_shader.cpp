// Shader programs of the camera and the 2-D renderer: compiling and
// linking with the logs reported in the callers' words.
#include "gl/gl_call.h"
#include "gl/gl_internal.h"

namespace {

void report_log (const char *message, const char *log)
{
  err_write_1(message);
  err_write_1(log);
  err_write_u8('\n');
  err_flush();
}

} // namespace

unsigned gl_shader_compile (unsigned type, const char *source,
                            const char *message)
{
  // Called outside GL_CALL, which expands to a statement and cannot yield the new name.
  GLuint shader = glCreateShader(type);
  GL_CALL(glShaderSource(shader, 1, &source, nullptr));
  GL_CALL(glCompileShader(shader));
  GLint ok = GL_FALSE;
  GL_CALL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
  if (! ok) {
    char log[512] = "";
    GL_CALL(glGetShaderInfoLog(shader, sizeof(log), nullptr, log));
    report_log(message, log);
    // A failed shader is deleted here, so the caller has a shader to release only when the result
    // is not 0.
    GL_CALL(glDeleteShader(shader));
    return 0;
  }
  return shader;
}

bool gl_program_link (unsigned *program, unsigned vertex, unsigned fragment,
                      const char *message)
{
  // Stored before linking, so that the caller holds the name and can delete the program even when
  // this function answers false.
  GLuint p = *program = glCreateProgram();
  if (vertex)
    GL_CALL(glAttachShader(p, vertex));
  if (fragment)
    GL_CALL(glAttachShader(p, fragment));
  // Attribute bindings take effect at the next link, so they must come before glLinkProgram. They
  // match the indices gl_vertex_attrib feeds.
  GL_CALL(glBindAttribLocation(p, 0, "iPos"));
  GL_CALL(glBindAttribLocation(p, 1, "iNormal"));
  GL_CALL(glBindAttribLocation(p, 2, "iTexCoord"));
  GL_CALL(glLinkProgram(p));
  GLint ok = GL_FALSE;
  GL_CALL(glGetProgramiv(p, GL_LINK_STATUS, &ok));
  if (! ok) {
    char log[512] = "";
    GL_CALL(glGetProgramInfoLog(p, sizeof(log), nullptr, log));
    report_log(message, log);
    return false;
  }
  return true;
}
