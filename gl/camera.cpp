// The perspective camera: its lit shader program, the matrices it
// builds each frame from a few plain fields, and the lights it uploads.
#include <cmath>
#include <cstdio>
#include <cstring>
#include "gl/camera.h"
#include "gl/gl_call.h"
#include "gl/gl_internal.h"

// Builds one lit program at init, keeps its uniform locations in the record, and on each frame
// turns the record's plain fields into uniforms. Lighting is worked out in view space: the vertex
// shader moves positions and normals there, and the fragment shader brings the lights there
// through the view matrix. gl_camera_render leaves the program current, so texture binding and
// draws that follow use it until gl_camera_render_end. The stored locations belong to the linked
// program and mean nothing without it.
const char *g_gl_camera_vertex_shader_src = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 iPos;
layout(location = 1) in vec3 iNormal;
layout(location = 2) in vec2 iTexCoord;
uniform mat4 uProjectionMatrix;
uniform mat4 uViewMatrix;
uniform mat4 uModelMatrix;
out vec3 ioFragNormal;
out vec3 ioPos;
out vec2 ioTexCoord;
out mat4 ioViewMat;
void main () {
  mat4 viewModel = uViewMatrix * uModelMatrix;
  vec4 pos = viewModel * vec4(iPos, 1.0);
  ioFragNormal = mat3(viewModel) * iNormal;
  ioPos = pos.xyz;
  ioTexCoord = iTexCoord;
  ioViewMat = uViewMatrix;
  gl_Position = uProjectionMatrix * pos;
}
)";

// Without lights the colour is left as it is rather than turned black. Light scales only rgb,
// while the texture also multiplies alpha. For a fragment whose normal, light and view directions
// coincide, diffuse and specular are both 1, so a light of intensity 1 adds 2 to each channel.
const char *g_gl_camera_fragment_shader_src = R"(#version 300 es
precision highp float;
struct Light {
  vec4 position;
  vec4 intensity;
};
uniform vec4 uColor;
uniform bool uEnableTex2D;
uniform sampler2D uTex2D;
uniform Light uLight[128];
uniform int uLightCount;
in vec3 ioFragNormal;
in vec3 ioPos;
in vec2 ioTexCoord;
in mat4 ioViewMat;
out vec4 oFragColor;
void main () {
  vec3 lightColor = vec3(0.0);
  vec3 normal = normalize(ioFragNormal);
  vec4 texColor = texture(uTex2D, ioTexCoord);
  for (int i = 0; i < uLightCount; i++) {
    vec3 lightPos = (ioViewMat * vec4(uLight[i].position.xyz, 1.0)).xyz;
    vec3 lightDir;
    if (uLight[i].position.w == 0.0)
      lightDir = normalize(lightPos);
    else
      lightDir = normalize(lightPos - ioPos);
    float diffuse = max(dot(normal, lightDir), 0.0);
    vec3 viewDir = normalize(-ioPos);
    vec3 halfDir = normalize(lightDir + viewDir);
    float specular = 0.0;
    if (diffuse > 0.0)
      specular = pow(max(dot(normal, halfDir), 0.0), 16.0);
    lightColor += (diffuse + specular) * uLight[i].intensity.rgb;
  }
  oFragColor = uColor;
  if (uLightCount > 0)
    oFragColor.rgb *= lightColor;
  if (uEnableTex2D)
    oFragColor *= texColor;
}
)";

namespace {

// GL answers -1 for a name that is not active in the program, and its uniform calls silently
// ignore that location, so a missing uniform is reported at most, never fatal. A null missing
// keeps it quiet.
GLint uniform (GLuint program, const char *name, const char *missing)
{
  GLint loc = glGetUniformLocation(program, name);
  if (loc == -1 && missing)
    err_puts(missing);
  return loc;
}

// GL_FALSE means the sixteen floats are read column by column, as they lie in memory.
void upload (GLint loc, const Mat4 *m)
{
  GL_CALL(glUniformMatrix4fv(loc, 1, GL_FALSE, m->m));
}

} // namespace

// The fields are set before any GL work, and a failure returns NULL with the shaders made so far
// deleted. model_matrix is not written here: it is the holder's to fill before drawing. The
// program name is overwritten, so a camera already in use is cleaned first.
GLCamera * gl_camera_init (GLCamera *camera, U64 width, U64 height)
{
  TYX_ASSERT(camera);
  gl_camera_set_aspect_ratio(camera, width, height);
  camera->clip_z_far = 30;
  camera->clip_z_near = 1;
  camera->fov = 90;
  camera->position = {0, 0, -10};
  camera->rotation = {F32(M_PI_2), 0, 0};
  camera->light_count = 1;
  // w is 1, so this is a point light: its direction is taken anew from each fragment.
  const F32 light[4] = {-40, 0, 0, 1};
  memcpy(camera->light_pos[0], light, sizeof(light));
  camera->light_intensity[0] = {1, 1, 1};
  GLuint vertex = gl_shader_compile(GL_VERTEX_SHADER,
    g_gl_camera_vertex_shader_src,
    "gl_camera_init: vertex shader compilation failed: ");
  if (! vertex)
    return nullptr;
  GLuint fragment = gl_shader_compile(GL_FRAGMENT_SHADER,
    g_gl_camera_fragment_shader_src,
    "gl_camera_init: fragment shader compilation failed: ");
  if (! fragment) {
    // The vertex shader already exists at this point and no program holds it yet.
    GL_CALL(glDeleteShader(vertex));
    return nullptr;
  }
  bool linked = gl_program_link(&camera->gl_shader_program, vertex, fragment,
                                "gl_camera_init: program linking failed: ");
  // GL keeps a shader that is still attached until its program goes, so both names can be given up
  // now, whether linking worked or not.
  GL_CALL(glDeleteShader(vertex));
  GL_CALL(glDeleteShader(fragment));
  if (! linked) {
    // Nothing of a failed init is left behind for the caller to clean.
    GL_CALL(glDeleteProgram(camera->gl_shader_program));
    camera->gl_shader_program = 0;
    return nullptr;
  }
  GLuint p = camera->gl_shader_program;
  camera->projection_matrix_loc = uniform(p, "uProjectionMatrix",
    "gl_camera_init: uProjectionMatrix location is -1!");
  camera->view_matrix_loc = uniform(p, "uViewMatrix",
    "gl_camera_init: uViewMatrix location is -1!");
  camera->model_matrix_loc = uniform(p, "uModelMatrix",
    "gl_camera_init: uModelMatrix location is -1!");
  camera->color_loc = uniform(p, "uColor", nullptr);
  camera->enable_tex2d_loc = uniform(p, "uEnableTex2D", nullptr);
  camera->tex2d_loc = uniform(p, "uTex2D", nullptr);
  camera->light_count_loc = uniform(p, "uLightCount", nullptr);
  return camera;
}

GLCamera * gl_camera_new (U64 width, U64 height)
{
  GLCamera *camera =
    gl_record_new<GLCamera>("gl_camera_new: failed to allocate memory");
  // A failed init has released its GL objects, so only the record's memory is left to free.
  if (camera && ! gl_camera_init(camera, width, height)) {
    free(camera);
    return nullptr;
  }
  return camera;
}

GLCamera * gl_camera_set_aspect_ratio (GLCamera *camera, U64 width,
                                       U64 height)
{
  TYX_ASSERT(camera);
  // A zero side counts as 1, which keeps the division defined for a window of no height: 800 by 0
  // gives 800, and 1920 by 1080 gives about 1.78.
  camera->aspect_ratio = F32(F64(width ? width : 1) / F64(height ? height : 1));
  return camera;
}

void gl_camera_render (GLCamera *camera)
{
  TYX_ASSERT(camera);
  // Reached after gl_camera_clean; no GL state is touched then.
  if (! camera->gl_shader_program) {
    err_puts("gl_camera_render: shader program is 0!");
    return;
  }
  mat4_perspective(mat4_init_identity(&camera->projection_matrix),
                   camera->fov, camera->aspect_ratio, camera->clip_z_near,
                   camera->clip_z_far);
  Mat4 *view = mat4_init_identity(&camera->view_matrix);
  // The position is passed with its own sign, not negated, so it shifts the scene rather than
  // placing the eye. Matrix products do not commute: moving the translation or swapping two
  // rotations changes the picture.
  mat4_translate(view, camera->position.x, camera->position.y,
                 camera->position.z);
  const Vec3 x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
  mat4_rotate_axis(view, camera->rotation.x, &x);
  mat4_rotate_axis(view, camera->rotation.y, &y);
  mat4_rotate_axis(view, camera->rotation.z, &z);
  // Uniform calls act on the current program, so this comes before the uploads.
  GL_CALL(glUseProgram(camera->gl_shader_program));
  upload(camera->projection_matrix_loc, &camera->projection_matrix);
  upload(camera->view_matrix_loc, &camera->view_matrix);
  upload(camera->model_matrix_loc, &camera->model_matrix);
  // The record has 16 light slots: a larger count would read past them.
  U32 count = camera->light_count;
  if (count > GL_CAMERA_LIGHT_MAX)
    count = GL_CAMERA_LIGHT_MAX;
  // Each frame starts white and untextured, so a texture bound during the last frame has to be
  // bound again after this call.
  GL_CALL(glUniform4f(camera->color_loc, 1, 1, 1, 1));
  GL_CALL(glUniform1i(camera->enable_tex2d_loc, 0));
  GL_CALL(glUniform1i(camera->tex2d_loc, 0));
  GL_CALL(glUniform1i(camera->light_count_loc, GLint(count)));
  char name[64];
  for (U32 i = 0; i < count; i++) {
    // An array of structs has one location per member and element, asked for by its full name:
    // light 3 gives "uLight[3].position". The longest name, "uLight[15].intensity", has 20
    // characters and fits the buffer.
    snprintf(name, sizeof(name), "uLight[%d].position", int(i));
    GLint loc = glGetUniformLocation(camera->gl_shader_program, name);
    if (loc != -1)
      GL_CALL(glUniform4fv(loc, 1, camera->light_pos[i]));
    snprintf(name, sizeof(name), "uLight[%d].intensity", int(i));
    loc = glGetUniformLocation(camera->gl_shader_program, name);
    if (loc != -1) {
      const Vec3 &c = camera->light_intensity[i];
      // The shader reads only rgb of the intensity; the fourth component just fills the vec4.
      GL_CALL(glUniform4f(loc, c.x, c.y, c.z, 1.0f));
    }
  }
  // Both faces of a triangle are drawn. gl_camera_render_end does not restore this setting.
  GL_CALL(glDisable(GL_CULL_FACE));
  GL_CALL(glDepthRangef(0, 1));
}

void gl_camera_render_end (GLCamera *camera)
{
  TYX_ASSERT(camera);
  (void) camera;
  GL_CALL(glUseProgram(0));
}

// Texture 0 turns texturing off. The setting is a uniform of the program, so it holds for all
// draws until the next call here or the next gl_camera_render.
void gl_camera_bind_texture (GLCamera *camera, U32 texture)
{
  TYX_ASSERT(camera);
  GL_CALL(glUseProgram(camera->gl_shader_program));
  GL_CALL(glActiveTexture(GL_TEXTURE0));
  GL_CALL(glBindTexture(GL_TEXTURE_2D, texture));
  GL_CALL(glUniform1i(camera->enable_tex2d_loc, texture ? 1 : 0));
  // A sampler takes the number of the texture unit, not the texture's name.
  GL_CALL(glUniform1i(camera->tex2d_loc, 0));
}

void gl_camera_clean (GLCamera *camera)
{
  TYX_ASSERT(camera);
  if (camera->gl_shader_program)
    GL_CALL(glDeleteProgram(camera->gl_shader_program));
  // With the name at 0 a second clean deletes nothing and gl_camera_render refuses the camera.
  camera->gl_shader_program = 0;
}

void gl_camera_delete (GLCamera *camera)
{
  gl_camera_clean(camera);
  free(camera);
}
