/* tyx_gl: the perspective camera. It owns one GLSL ES 3.00 program
 * with Blinn-Phong lighting (no ambient term) and an optional texture;
 * the holder sets the plain fields between frames and releases the
 * program with gl_camera_clean (a camera from gl_camera_new with
 * gl_camera_delete). Per frame: gl_camera_render, optionally
 * gl_camera_bind_texture, the meshes, gl_camera_render_end. Every call
 * needs the caller's current OpenGL ES context. */
#ifndef TYX_GL_CAMERA_H
#define TYX_GL_CAMERA_H

#include "libtyx/tyx.h"
#include "gl/mat.h"
#include "gl/vec.h"

TYX_EXTERN_C_BEGIN

#define GL_CAMERA_LIGHT_MAX 16

typedef struct gl_camera {
  F32 aspect_ratio;
  F32 clip_z_far;
  F32 clip_z_near;
  F32 fov;                 /* handed to mat4_perspective as it is */
  Vec3 position;
  Vec3 rotation;           /* radians about x, y and z */
  Mat4 projection_matrix;  /* rebuilt by every gl_camera_render */
  Mat4 view_matrix;        /* rebuilt by every gl_camera_render */
  Mat4 model_matrix;
  U32 light_count;         /* 0 to 16; more counts as 16 */
  F32 light_pos[GL_CAMERA_LIGHT_MAX][4];   /* w 0: a direction */
  Vec3 light_intensity[GL_CAMERA_LIGHT_MAX];
  S32 projection_matrix_loc;
  S32 view_matrix_loc;
  S32 model_matrix_loc;
  S32 color_loc;
  S32 enable_tex2d_loc;
  S32 tex2d_loc;
  S32 light_count_loc;
  U32 gl_shader_program;
} GLCamera;

TYX_API extern const char *g_gl_camera_vertex_shader_src;
TYX_API extern const char *g_gl_camera_fragment_shader_src;

TYX_API GLCamera * gl_camera_init (GLCamera *camera, U64 width, U64 height);
TYX_API GLCamera * gl_camera_new (U64 width, U64 height);
TYX_API GLCamera * gl_camera_set_aspect_ratio (GLCamera *camera, U64 width,
                                               U64 height);
TYX_API void       gl_camera_render (GLCamera *camera);
TYX_API void       gl_camera_render_end (GLCamera *camera);
TYX_API void       gl_camera_bind_texture (GLCamera *camera, U32 texture);
TYX_API void       gl_camera_clean (GLCamera *camera);
TYX_API void       gl_camera_delete (GLCamera *camera);

TYX_EXTERN_C_END

#endif
