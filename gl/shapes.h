/* tyx_gl: ready-made meshes (a subdivided box, a UV sphere, a square
 * grid, the ring points of a cylinder), a set of line segments with a
 * vertex buffer of its own, and the ray-sphere test of the ray tracer.
 * Each shape is a GLObject followed by its subdivision counts; the
 * holder owns the object and releases it with the shape's _clean (a
 * record from _new with _delete). Box and sphere are built but not
 * uploaded (gl_object_update before drawing); the square is uploaded.
 * A line set owns its vertex array and its buffer (gl_lines_clean).
 * Every OpenGL ES call needs the caller's current context. */
#ifndef TYX_GL_SHAPES_H
#define TYX_GL_SHAPES_H

#include "libtyx/tyx.h"
#include "gl/gl_object.h"
#include "gl/vec.h"

TYX_EXTERN_C_BEGIN

typedef struct gl_box {
  GLObject object;
  U32 segments_x;
  U32 segments_y;
  U32 segments_z;
} GLBox;

typedef struct gl_sphere {
  GLObject object;
  U32 segments_u;
  U32 segments_v;
} GLSphere;

typedef struct gl_square {
  GLObject object;
  U32 segments_u;
  U32 segments_v;
} GLSquare;

typedef struct gl_cylinder {
  GLObject object;
  U32 segments_u;
  U32 segments_v;
} GLCylinder;

/* Segment i runs from vertex 2i to vertex 2i + 1 (GL.Vertex[]). */
typedef struct gl_lines {
  Array vertex;
  U32 gl_vbo;
} GLLines;

typedef struct pt_ray {
  DVec3 origin;
  DVec3 direction;
} PtRay;

typedef struct pt_sphere {
  DVec3 center;
  F64 radius;
} PtSphere;

/* The cube from -0.5 to 0.5 on every axis, each face a grid of
 * segments (0 counts as 1); NULL, the record untouched, on failure. */
TYX_API GLBox *      gl_box_init (GLBox *box, U32 segments_x,
                                  U32 segments_y, U32 segments_z);
TYX_API GLBox *      gl_box_new (U32 segments_x, U32 segments_y,
                                 U32 segments_z);
TYX_API void         gl_box_render (const GLBox *box);
TYX_API void         gl_box_render_points (const GLBox *box);
TYX_API void         gl_box_render_triangles (const GLBox *box);
TYX_API void         gl_box_render_wireframe (const GLBox *box);
TYX_API void         gl_box_clean (GLBox *box);
TYX_API void         gl_box_delete (GLBox *box);

/* Radius 1 around the origin, poles on the z axis: segments_u points
 * per ring (at least 3), segments_v rings between the poles (at least
 * 1). */
TYX_API GLSphere *   gl_sphere_init (GLSphere *sphere, U32 segments_u,
                                     U32 segments_v);
TYX_API GLSphere *   gl_sphere_new (U32 segments_u, U32 segments_v);
TYX_API void         gl_sphere_render (const GLSphere *sphere);
TYX_API void         gl_sphere_clean (GLSphere *sphere);
TYX_API void         gl_sphere_delete (GLSphere *sphere);

/* A grid of segments_u by segments_v vertices (each at least 2) over
 * (0, 0) to (1, 1) in the plane z = 0, uploaded. */
TYX_API GLSquare *   gl_square_init (GLSquare *square, U32 segments_u,
                                     U32 segments_v);
TYX_API GLSquare *   gl_square_new (U32 segments_u, U32 segments_v);
TYX_API void         gl_square_render (const GLSquare *square);
TYX_API void         gl_square_render_wireframe (const GLSquare *square);
TYX_API void         gl_square_clean (GLSquare *square);
TYX_API void         gl_square_delete (GLSquare *square);

/* Only the ring points: v rings of u points of radius 1 around the z
 * axis; nothing else is built and nothing is drawn. */
TYX_API GLCylinder * gl_cylinder_init (GLCylinder *cylinder, U32 segments_u,
                                       U32 segments_v);
TYX_API void         gl_cylinder_render (const GLCylinder *cylinder);
TYX_API void         gl_cylinder_clean (GLCylinder *cylinder);

TYX_API GLLines *    gl_lines_init (GLLines *lines);
/* 2 lines_count zero-filled vertices; NULL for 0 or on failure. */
TYX_API GLLines *    gl_lines_allocate (GLLines *lines, U32 lines_count);
/* The first n segments (at most all of them) uploaded / drawn. */
TYX_API Bool         gl_lines_update (GLLines *lines, U32 n);
TYX_API void         gl_lines_render (const GLLines *lines, U32 n);
TYX_API void         gl_lines_clean (GLLines *lines);

/* The distance along the ray to the nearest hit more than 1e-4 in
 * front of its origin (in units of the direction's length), or 0. */
TYX_API F64          pt_sphere_intersect (const PtSphere *sphere,
                                          const PtRay *ray);
/* The ray tracer's entry point: renders nothing yet, answers image. */
TYX_API void *       pt (void *image, void *scene);

TYX_EXTERN_C_END

#endif
