// The orthographic 2-D renderer: one program, a white texture so that
// plain and textured rectangles share the shader, and a unit square
// scaled into every rectangle through the model matrix.
#include <cstring>
#include "gl/gl_call.h"
#include "gl/gl_error.h"
#include "gl/gl_internal.h"
#include "gl/ortho.h"

// The literal opens directly with #version because GLSL ES accepts that directive only ahead of
// everything else; a newline after R"( would break the shader. The product works from right to
// left: iPos goes through the model matrix, then the view, then the projection. The uniform names
// are looked up as strings in gl_ortho_init, so a rename here must be repeated there.
const char *g_gl_ortho_vertex_shader_src = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 iPos;
layout(location = 1) in vec3 iNormal;
layout(location = 2) in vec2 iTexCoord;
uniform mat4 uProjectionMatrix;
uniform mat4 uViewMatrix;
uniform mat4 uModelMatrix;
out vec3 ioFragNormal;
out vec2 ioTexCoord;
void main () {
  ioFragNormal = mat3(uModelMatrix) * iNormal;
  ioTexCoord = iTexCoord;
  gl_Position = uProjectionMatrix * uViewMatrix * uModelMatrix *
    vec4(iPos, 1.0);
}
)";

// The two in variables must match the vertex shader's out variables in name and type, or linking
// fails. The texture is sampled whichever branch is taken, and the result is used when
// uEnableTex2D is set. Texel and colour are multiplied per channel, alpha included: a texel alpha
// of 0.5 under a colour alpha of 0.5 gives 0.25.
const char *g_gl_ortho_fragment_shader_src = R"(#version 300 es
precision highp float;
in vec3 ioFragNormal;
in vec2 ioTexCoord;
uniform vec4 uColor;
uniform bool uEnableTex2D;
uniform sampler2D uTex2D;
out vec4 oFragColor;
void main () {
  vec4 texColor = texture(uTex2D, ioTexCoord);
  if (uEnableTex2D)
    oFragColor = texColor * uColor;
  else
    oFragColor = uColor;
}
)";

namespace {

// glUniform calls write to the program in use, so the caller must have selected the renderer's
// program first.
void upload (GLint loc, const Mat4 *m)
{
  GL_CALL(glUniformMatrix4fv(loc, 1, GL_FALSE, m->m));
}

} // namespace

GLOrtho * gl_ortho_init (GLOrtho *ortho)
{
  TYX_ASSERT(ortho);
  // The square comes first because it is the one step that can make this function fail: returning
  // here leaves no texture or program behind.
  if (! gl_square_init(&ortho->square, 2, 2))
    return nullptr;
  // mat4_ortho multiplies into what the matrix already holds, so it needs the identity first. The
  // bounds -1 to 1 leave x and y unchanged until gl_ortho_resize is called.
  mat4_ortho(mat4_init_identity(&ortho->projection_matrix), -1, 1, -1, 1, 0,
             1);
  ortho->position = {0, 0, 0};
  ortho->rotation = {0, 0, 0};
  ortho->scale = {1, 1, 1};
  mat4_init_identity(&ortho->view_matrix);
  mat4_init_identity(&ortho->model_matrix);
  GL_CALL(glGenTextures(1, &ortho->gl_white_texture));
  GL_CALL(glBindTexture(GL_TEXTURE_2D, ortho->gl_white_texture));
  const U8 white[4] = {255, 255, 255, 255};
  GL_CALL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, white));
  GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
  GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
  GL_CALL(glBindTexture(GL_TEXTURE_2D, 0));
  const char *failed = "gl_ortho_init: shader compilation failed: ";
  GLuint vertex = gl_shader_compile(GL_VERTEX_SHADER,
                                    g_gl_ortho_vertex_shader_src, failed);
  GLuint fragment = gl_shader_compile(GL_FRAGMENT_SHADER,
                                      g_gl_ortho_fragment_shader_src, failed);
  gl_program_link(&ortho->gl_shader_program, vertex, fragment,
                  "gl_ortho_init: program linking failed: ");
  // A linked program keeps its own executable, so the shader objects can go now. One that is still
  // attached is merely marked and disappears with the program.
  if (vertex)
    GL_CALL(glDeleteShader(vertex));
  if (fragment)
    GL_CALL(glDeleteShader(fragment));
  GLuint p = ortho->gl_shader_program;
  // A program that did not link cannot be selected: its locations are
  // all -1 and it draws nothing.
  GLint linked = GL_FALSE;
  GL_CALL(glGetProgramiv(p, GL_LINK_STATUS, &linked));
  if (linked)
    GL_CALL(glUseProgram(p));
  // A name that is not an active uniform gives -1, which gl_ortho_render reports for the
  // projection matrix.
  ortho->projection_matrix_loc = glGetUniformLocation(p, "uProjectionMatrix");
  ortho->view_matrix_loc = glGetUniformLocation(p, "uViewMatrix");
  ortho->model_matrix_loc = glGetUniformLocation(p, "uModelMatrix");
  ortho->enable_tex2d_loc = glGetUniformLocation(p, "uEnableTex2D");
  ortho->tex2d_loc = glGetUniformLocation(p, "uTex2D");
  ortho->color_loc = glGetUniformLocation(p, "uColor");
  // Reading locations of an unlinked program is an error of its own.
  if (! linked)
    glGetError();
  GL_CALL(glUseProgram(0));
  return ortho;
}

GLOrtho * gl_ortho_new (void)
{
  GLOrtho *ortho =
    gl_record_new<GLOrtho>("gl_ortho_new: failed to allocate memory");
  // Plain free is enough here: gl_ortho_init fails before it creates its texture or program, and a
  // failed gl_square_init releases its own object.
  if (ortho && ! gl_ortho_init(ortho)) {
    free(ortho);
    return nullptr;
  }
  return ortho;
}

void gl_ortho_clean (GLOrtho *ortho)
{
  TYX_ASSERT(ortho);
  if (ortho->gl_white_texture)
    GL_CALL(glDeleteTextures(1, &ortho->gl_white_texture));
  if (ortho->gl_shader_program)
    GL_CALL(glDeleteProgram(ortho->gl_shader_program));
  // Zeroed names make a second clean skip both deletions; otherwise it could delete an object to
  // which GL has since given the same name.
  ortho->gl_white_texture = 0;
  ortho->gl_shader_program = 0;
  gl_square_clean(&ortho->square);
}

void gl_ortho_delete (GLOrtho *ortho)
{
  gl_ortho_clean(ortho);
  free(ortho);
}

// Changes the stored matrix alone; the GPU sees it at the next gl_ortho_render. Starting from the
// identity keeps successive resizes from compounding. With left 0 and right 800, x = 400 lands at
// 2 * 400 / 800 - 1 = 0, the middle of the view.
void gl_ortho_resize (GLOrtho *ortho, F32 left, F32 right, F32 bottom,
                      F32 top, F32 near, F32 far)
{
  TYX_ASSERT(ortho);
  mat4_ortho(mat4_init_identity(&ortho->projection_matrix), left, right,
             bottom, top, near, far);
}

// Puts the program into a known state for the frame: the stored matrices, the white texture with
// texturing off, the colour white and the full depth range. A colour or texture set before this
// call is therefore lost.
void gl_ortho_render (GLOrtho *ortho)
{
  TYX_ASSERT(ortho);
  GL_CALL(glUseProgram(ortho->gl_shader_program));
  if (ortho->projection_matrix_loc < 0) {
    err_write_1("gl_ortho_render: invalid projection_matrix_loc: ");
    err_inspect_s32_decimal(ortho->projection_matrix_loc);
    err_write_u8('\n');
    err_flush();
  }
  // Called without GL_CALL so that an error can be reported under the name of this particular
  // upload.
  glUniformMatrix4fv(ortho->projection_matrix_loc, 1, GL_FALSE,
                     ortho->projection_matrix.m);
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    err_write_1("gl_ortho_render: glUniformMatrix4fv(projection): ");
    err_puts(gl_error_string(error));
  }
  upload(ortho->view_matrix_loc, &ortho->view_matrix);
  upload(ortho->model_matrix_loc, &ortho->model_matrix);
  GL_CALL(glUniform1i(ortho->enable_tex2d_loc, 0));
  GL_CALL(glActiveTexture(GL_TEXTURE0));
  GL_CALL(glBindTexture(GL_TEXTURE_2D, ortho->gl_white_texture));
  // A sampler uniform takes the number of a texture unit, not a texture name: 0 stands for
  // GL_TEXTURE0, made active above.
  GL_CALL(glUniform1i(ortho->tex2d_loc, 0));
  GL_CALL(glUniform4f(ortho->color_loc, 1, 1, 1, 1));
  GL_CALL(glDepthRangef(0, 1));
}

void gl_ortho_render_end (GLOrtho *ortho)
{
  TYX_ASSERT(ortho);
  (void) ortho;
  GL_CALL(glUseProgram(0));
}

// The colour stays in the program for every later rectangle until it is set again or
// gl_ortho_render resets it to white. With a texture bound it tints: (1, 0, 0, 1) keeps just the
// red of each texel.
void gl_ortho_color (GLOrtho *ortho, F32 r, F32 g, F32 b, F32 a)
{
  TYX_ASSERT(ortho);
  const F32 color[4] = {r, g, b, a};
  GL_CALL(glUseProgram(ortho->gl_shader_program));
  GL_CALL(glUniform4fv(ortho->color_loc, 1, color));
}

void gl_ortho_bind_texture (GLOrtho *ortho, U32 texture)
{
  TYX_ASSERT(ortho);
  GL_CALL(glUseProgram(ortho->gl_shader_program));
  GL_CALL(glActiveTexture(GL_TEXTURE0));
  // Texture 0 falls back to the white texel, so the sampler still has a texture to read while
  // uEnableTex2D is off.
  GL_CALL(glBindTexture(GL_TEXTURE_2D,
                        texture ? texture : ortho->gl_white_texture));
  GL_CALL(glUniform1i(ortho->enable_tex2d_loc, texture ? 1 : 0));
  GL_CALL(glUniform1i(ortho->tex2d_loc, 0));
}

void gl_ortho_rect (GLOrtho *ortho, F32 x, F32 y, F32 w, F32 h)
{
  TYX_ASSERT(ortho);
  Mat4 saved = ortho->model_matrix;
  // Each operation acts on a vertex before what the matrix already holds, so the square is scaled
  // first, then moved, then put through the caller's transform. For the rectangle (10, 20, 30, 40)
  // the corner (1, 1) becomes (30, 40), then (40, 60). With the two calls swapped it would land at
  // (330, 840).
  mat4_translate(&ortho->model_matrix, x, y, 0);
  mat4_scale(&ortho->model_matrix, w, h, 1);
  GL_CALL(glUseProgram(ortho->gl_shader_program));
  upload(ortho->model_matrix_loc, &ortho->model_matrix);
  gl_square_render(&ortho->square);
  // Restoring the copy is exact and works even when w or h is 0, where the scale has no inverse.
  // The upload keeps the GPU's matrix equal to the field.
  ortho->model_matrix = saved;
  upload(ortho->model_matrix_loc, &ortho->model_matrix);
}

// Needed after the caller changes model_matrix and draws with something other than gl_ortho_rect,
// which uploads the matrix itself.
void gl_ortho_update_model_matrix (GLOrtho *ortho)
{
  TYX_ASSERT(ortho);
  GL_CALL(glUseProgram(ortho->gl_shader_program));
  upload(ortho->model_matrix_loc, &ortho->model_matrix);
}

void gl_ortho_update_view_matrix (GLOrtho *ortho)
{
  TYX_ASSERT(ortho);
  // Rebuilt from the identity on each call, so direct edits of view_matrix are lost. The calls
  // take effect in reverse: a point is scaled, turned about z, then y, then x (in radians), and
  // moved by position last. With position.x 5, scale 2 and no rotation, x = 1 becomes 2, then 7.
  Mat4 *view = mat4_init_identity(&ortho->view_matrix);
  mat4_translate(view, ortho->position.x, ortho->position.y,
                 ortho->position.z);
  const Vec3 x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
  mat4_rotate_axis(view, ortho->rotation.x, &x);
  mat4_rotate_axis(view, ortho->rotation.y, &y);
  mat4_rotate_axis(view, ortho->rotation.z, &z);
  mat4_scale(view, ortho->scale.x, ortho->scale.y, ortho->scale.z);
  GL_CALL(glUseProgram(ortho->gl_shader_program));
  upload(ortho->view_matrix_loc, &ortho->view_matrix);
}

void gl_ortho_text_render (GLOrtho *ortho, const GLText *text)
{
  TYX_ASSERT(ortho && text);
  // The text is tinted by the current colour, which the caller sets beforehand. The second bind
  // switches texturing off again, so the next gl_ortho_rect is plain.
  gl_ortho_bind_texture(ortho, text->texture);
  gl_ortho_rect(ortho, 0, 0, text->pt_w, text->pt_h);
  gl_ortho_bind_texture(ortho, 0);
}

void gl_ortho_vtext_render (GLOrtho *ortho, const GLVText *text)
{
  TYX_ASSERT(ortho && text);
  gl_ortho_bind_texture(ortho, text->texture);
  gl_ortho_rect(ortho, 0, -text->pt_h, text->pt_w, text->pt_h);
  gl_ortho_bind_texture(ortho, 0);
}

void gl_ortho_text_render_outline (GLOrtho *ortho, const GLText *text,
                                   F64 x, F64 y, const Vec3 *outline_color,
                                   const Vec3 *text_color)
{
  TYX_ASSERT(ortho && text && outline_color && text_color);
  GL_CALL(glEnable(GL_BLEND));
  // Alpha has its own factors so that drawing over an opaque target keeps it opaque: source alpha
  // 0.5 over 1 gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
  GL_CALL(glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                              GL_ONE_MINUS_SRC_ALPHA));
  gl_ortho_bind_texture(ortho, text->texture);
  gl_ortho_color(ortho, outline_color->x, outline_color->y,
                 outline_color->z, 1);
  Mat4 saved = ortho->model_matrix;
  // The eight neighbours of (x, y), one model-space unit away; the centre is left out because the
  // text itself is drawn there.
  const int around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0},
                            {-1, 1}, {0, 1}, {1, 1}};
  for (const auto &d : around)
    gl_ortho_rect(ortho, F32(x + d[0]), F32(y + d[1]), text->pt_w,
                  text->pt_h);
  // The text must come last: blending follows drawing order, and an outline copy drawn later would
  // cover it.
  gl_ortho_color(ortho, text_color->x, text_color->y, text_color->z, 1);
  gl_ortho_rect(ortho, F32(x), F32(y), text->pt_w, text->pt_h);
  ortho->model_matrix = saved;
  gl_ortho_update_model_matrix(ortho);
}
