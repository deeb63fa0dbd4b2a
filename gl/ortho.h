/* tyx_gl: the orthographic 2-D renderer: filled or textured rectangles
 * and text textures, horizontal, vertical or outlined. It owns one
 * GLSL ES 3.00 program, a 1 x 1 white texture and a unit square,
 * released with gl_ortho_clean (a renderer from gl_ortho_new with
 * gl_ortho_delete); texts are the caller's and only read. Per frame:
 * gl_ortho_render, drawing operations, gl_ortho_render_end. Every call
 * needs the caller's current OpenGL ES context. */
#ifndef TYX_GL_ORTHO_H
#define TYX_GL_ORTHO_H

#include "libtyx/tyx.h"
#include "gl/font.h"
#include "gl/mat.h"
#include "gl/shapes.h"
#include "gl/vec.h"

TYX_EXTERN_C_BEGIN

typedef struct gl_ortho {
  Vec3 position;           /* these three take effect only through */
  Vec3 rotation;           /* gl_ortho_update_view_matrix */
  Vec3 scale;
  Mat4 projection_matrix;
  S32 projection_matrix_loc;
  Mat4 view_matrix;
  S32 view_matrix_loc;
  Mat4 model_matrix;       /* the caller's current model transform */
  S32 model_matrix_loc;
  S32 enable_tex2d_loc;
  S32 tex2d_loc;
  S32 color_loc;
  U32 gl_shader_program;
  U32 gl_white_texture;
  GLSquare square;
} GLOrtho;

TYX_API extern const char *g_gl_ortho_vertex_shader_src;
TYX_API extern const char *g_gl_ortho_fragment_shader_src;

/* NULL only when the unit square cannot be built; a shader that does
 * not compile or link is reported and leaves a program that draws
 * nothing. */
TYX_API GLOrtho * gl_ortho_init (GLOrtho *ortho);
TYX_API GLOrtho * gl_ortho_new (void);
TYX_API void      gl_ortho_clean (GLOrtho *ortho);
TYX_API void      gl_ortho_delete (GLOrtho *ortho);
TYX_API void      gl_ortho_resize (GLOrtho *ortho, F32 left, F32 right,
                                   F32 bottom, F32 top, F32 near, F32 far);
TYX_API void      gl_ortho_render (GLOrtho *ortho);
TYX_API void      gl_ortho_render_end (GLOrtho *ortho);
TYX_API void      gl_ortho_color (GLOrtho *ortho, F32 r, F32 g, F32 b, F32 a);
/* 0: the white texture, untextured. */
TYX_API void      gl_ortho_bind_texture (GLOrtho *ortho, U32 texture);
/* (x, y) to (x + w, y + h) in model space; model_matrix is left as it
 * was. */
TYX_API void      gl_ortho_rect (GLOrtho *ortho, F32 x, F32 y, F32 w, F32 h);
TYX_API void      gl_ortho_update_model_matrix (GLOrtho *ortho);
TYX_API void      gl_ortho_update_view_matrix (GLOrtho *ortho);
/* From (0, 0) to (pt_w, pt_h). */
TYX_API void      gl_ortho_text_render (GLOrtho *ortho, const GLText *text);
/* From (0, -pt_h) to (pt_w, 0): the column hangs below the origin. */
TYX_API void      gl_ortho_vtext_render (GLOrtho *ortho,
                                         const GLVText *text);
/* At (x, y) in the text colour over a one-pixel outline; leaves
 * blending on, the text's texture bound and the text colour set. */
TYX_API void      gl_ortho_text_render_outline (GLOrtho *ortho,
                                                const GLText *text,
                                                F64 x, F64 y,
                                                const Vec3 *outline_color,
                                                const Vec3 *text_color);

TYX_EXTERN_C_END

#endif
