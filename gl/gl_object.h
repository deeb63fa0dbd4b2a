/* tyx_gl: meshes. A GLObject holds a vertex array and a triangle array
 * (Arrays of the runtime, typed GL.Vertex[] and GL.Triangle[]) and
 * mirrors them in an OpenGL ES vertex buffer and element buffer. The
 * holder owns both arrays and both buffers and releases them with
 * gl_object_clean, which leaves the record empty. The element sizes come from the struct types
 * GL.Vertex and GL.Triangle of the language's library, which must be
 * loaded before the first gl_object_allocate. Every OpenGL ES call
 * needs the caller's current context; the library keeps no state.
 *
 * The release build reads glGetError only after the three checked
 * draws and reports "<function>: <call>: <error name>"; the debug build
 * aborts when an error is pending before or after any OpenGL ES call. */
#ifndef TYX_GL_OBJECT_H
#define TYX_GL_OBJECT_H

#include "libtyx/tyx.h"
#include "gl/mat.h"

TYX_EXTERN_C_BEGIN

/* One vertex, laid out alike in memory and in the vertex buffer
 * (stride 32): attribute 0 the position, 1 the normal, 2 the texture
 * coordinate, all GL_FLOAT, not normalised. */
typedef struct gl_vertex {
  F32 pos_x;
  F32 pos_y;
  F32 pos_z;
  F32 normal_x;
  F32 normal_y;
  F32 normal_z;
  F32 tex_coord_x;
  F32 tex_coord_y;
} GLVertex;

/* One triangle: three indices into the vertex array, drawn a, b, c
 * (GL_UNSIGNED_INT in the element buffer). */
typedef struct gl_triangle {
  U32 a;
  U32 b;
  U32 c;
} GLTriangle;

typedef struct gl_object {
  Array vertex;      /* GL.Vertex[], one dimension */
  Array triangle;    /* GL.Triangle[], one dimension */
  U32 gl_vbo;        /* vertex buffer name, 0 when none */
  U32 gl_ebo;        /* element buffer name, 0 when none */
} GLObject;

/* Zeroes the record and names its two buffers; NULL (the record left
 * as it was, nothing reported) when OpenGL ES gives no name. */
TYX_API GLObject * gl_object_init (GLObject *object);
/* Both arrays with that many zero-filled elements; NULL after the
 * runtime's report (a count of 0: "alloc: zero size"). An array made
 * before the failure stays for gl_object_clean. */
TYX_API GLObject * gl_object_allocate (GLObject *object, Uw vertex_count,
                                       Uw triangle_count);
/* Sends both whole arrays to their buffers (GL_DYNAMIC_DRAW) and sets
 * the vertex attributes; after any change of the arrays, again. */
TYX_API Bool       gl_object_update (GLObject *object);
/* The triangles, indexed. A mesh without triangles is reported
 * ("gl_object_render: triangle count is 0!") and not drawn. */
TYX_API void       gl_object_render (const GLObject *object);
/* The first count vertices as points. */
TYX_API void       gl_object_render_points (const GLObject *object,
                                            S32 count);
/* The first 3 count vertices as a plain triangle list. */
TYX_API void       gl_object_render_triangles (const GLObject *object,
                                               S32 count);
/* Every triangle index in order as one closed line loop. */
TYX_API void       gl_object_render_wireframe (const GLObject *object);
/* gl_vertex_transform of every vertex, on the CPU side only. */
TYX_API void       gl_object_transform (GLObject *object, const Mat4 *m);
/* Deletes the buffers and releases the arrays; the record is left
 * empty, as zeroed. */
TYX_API void       gl_object_clean (GLObject *object);

TYX_API GLTriangle * gl_triangle_init (GLTriangle *triangle, U32 a, U32 b,
                                       U32 c);

/* Sets and enables the three attributes for the buffer bound to
 * GL_ARRAY_BUFFER. */
TYX_API void       gl_vertex_attrib (void);
/* The position and the normal through mat4_mult_vec3, the normal then
 * normalised: it is taken as a point, so a translation turns it. */
TYX_API void       gl_vertex_transform (GLVertex *vertex, const Mat4 *m);
/* "%GL.Vertex{pos_x: (F32) 1.0, pos_y: ..., pos_z: ...}": the position
 * only; the bytes written, or the first negative write result. */
TYX_API Sw         buf_inspect_gl_vertex (Buf *buf, const GLVertex *vertex);
/* The same on the current environment's error Buf. */
TYX_API Sw         err_inspect_gl_vertex (const GLVertex *vertex);

TYX_EXTERN_C_END

#endif
