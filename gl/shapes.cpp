// Ready-made meshes, line sets and the ray-sphere test. Box, sphere and
// square are built in a zeroed record and copied to the caller's only
// once whole, so a failure leaves the caller's record as it was.
#include <cmath>
#include <cstring>
#include "gl/gl_call.h"
#include "gl/gl_internal.h"
#include "gl/shapes.h"

namespace {

// Valid once gl_object_allocate has succeeded. The pointer is unchecked, so the loops that fill it
// must write exactly the number of vertices passed to build.
GLVertex * vertices (GLObject *o)
{
  return static_cast<GLVertex *>(o->vertex.data);
}

GLTriangle * triangles (GLObject *o)
{
  return static_cast<GLTriangle *>(o->triangle.data);
}

// An initialised object with its arrays, or false with the object
// released again (the reports are gl_object's).
bool build (GLObject *o, Uw vertex_count, Uw triangle_count)
{
  if (! gl_object_init(o))
    return false;
  if (! gl_object_allocate(o, vertex_count, triangle_count)) {
    gl_object_clean(o);
    return false;
  }
  return true;
}

// The two triangles of every cell of a face of rows x cols cells whose
// vertices start at base; the next free triangle slot is returned.
GLTriangle * face_triangles (GLTriangle *t, U32 base, U32 rows, U32 cols)
{
  // A row of cols cells has cols + 1 vertices, which is the step from one row to the next. A
  // single cell at base 0 gives {0, 1, 2} and {3, 2, 1}: the shared edge runs in opposite
  // directions, so both triangles wind the same way.
  U32 w = cols + 1;
  for (U32 j = 0; j < rows; j++)
    for (U32 k = 0; k < cols; k++) {
      *t++ = {base + j * w + k, base + j * w + k + 1, base + (j + 1) * w + k};
      *t++ = {base + (j + 1) * w + k + 1, base + (j + 1) * w + k,
              base + j * w + k + 1};
    }
  return t;
}

template <typename T>
T * shape_new (const char *message, T * (*init) (T *, U32, U32), U32 u,
               U32 v)
{
  T *shape = gl_record_new<T>(message);
  // Only the record is freed: an init function that fails has already released its object. Any
  // function passed as init must keep to that.
  if (shape && ! init(shape, u, v)) {
    free(shape);
    return nullptr;
  }
  return shape;
}

} // namespace

GLBox * gl_box_init (GLBox *box, U32 segments_x, U32 segments_y,
                     U32 segments_z)
{
  TYX_ASSERT(box);
  GLBox tmp;
  memset(&tmp, 0, sizeof(tmp));
  // A count of 0 is raised to 1, which also keeps the divisions below from dividing by zero.
  U32 sx = tmp.segments_x = segments_x ? segments_x : 1;
  U32 sy = tmp.segments_y = segments_y ? segments_y : 1;
  U32 sz = tmp.segments_z = segments_z ? segments_z : 1;
  // Faces share no vertices, since each needs its own normal and texture coordinates at an edge.
  // Each term covers two opposite faces: a 1 x 1 x 1 box has 3 * 8 = 24 vertices and 4 * 3 = 12
  // triangles.
  Uw vertex_count = Uw(2 * sx + 2) * (sy + 1) + Uw(2 * sy + 2) * (sz + 1) +
    Uw(2 * sz + 2) * (sx + 1);
  Uw triangle_count = 4 * (Uw(sx) * sy + Uw(sy) * sz + Uw(sz) * sx);
  if (! build(&tmp.object, vertex_count, triangle_count))
    return nullptr;
  GLVertex *v = vertices(&tmp.object);
  // Three families of two faces: i = 0 the negative side, 1 the
  // positive; sigma mirrors the grid so both faces wind outwards.
  for (int i = 0; i < 2; i++) {
    // For i = 0 the face lies at -0.5 with normal -1, for i = 1 at 0.5 with normal 1, so the box
    // has edge 1 and is centred on the origin. This pair faces along z, the next along x and the
    // last along y.
    F32 sigma = i ? -1 : 1, n = F32(2 * i - 1), at = F32(i) - 0.5f;
    for (U32 j = 0; j <= sy; j++)
      for (U32 k = 0; k <= sx; k++)
        *v++ = {sigma * (F32(k) / sx - 0.5f), F32(j) / sy - 0.5f, at,
                0, 0, n, F32(k) / sx, F32(j) / sy};
  }
  for (int i = 0; i < 2; i++) {
    F32 sigma = i ? -1 : 1, n = F32(2 * i - 1), at = F32(i) - 0.5f;
    for (U32 j = 0; j <= sz; j++)
      for (U32 k = 0; k <= sy; k++)
        *v++ = {at, sigma * (F32(k) / sy - 0.5f), F32(j) / sz - 0.5f,
                n, 0, 0, F32(k) / sy, F32(j) / sz};
  }
  for (int i = 0; i < 2; i++) {
    F32 sigma = i ? -1 : 1, n = F32(2 * i - 1), at = F32(i) - 0.5f;
    for (U32 j = 0; j <= sx; j++)
      for (U32 k = 0; k <= sz; k++)
        *v++ = {F32(j) / sx - 0.5f, at, sigma * (F32(k) / sz - 0.5f),
                0, n, 0, F32(k) / sz, F32(j) / sx};
  }
  GLTriangle *t = triangles(&tmp.object);
  U32 base = 0;
  // Rows and columns of each family, in the order in which the loops above wrote the vertices;
  // changing one order without the other would join vertices of different faces. base skips the
  // grid just used: with one segment each way it runs 0, 4, 8 up to 20.
  const U32 faces[3][2] = {{sy, sx}, {sz, sy}, {sx, sz}};
  for (const auto &f : faces)
    for (int i = 0; i < 2; i++) {
      t = face_triangles(t, base, f[0], f[1]);
      base += (f[0] + 1) * (f[1] + 1);
    }
  *box = tmp;
  return box;
}

GLBox * gl_box_new (U32 segments_x, U32 segments_y, U32 segments_z)
{
  // Spelled out because shape_new takes init functions with two counts, and a box has three.
  GLBox *box = gl_record_new<GLBox>("gl_box_new: failed to allocate memory");
  if (box && ! gl_box_init(box, segments_x, segments_y, segments_z)) {
    free(box);
    return nullptr;
  }
  return box;
}

void gl_box_render (const GLBox *box)
{
  TYX_ASSERT(box);
  gl_object_render(&box->object);
}

void gl_box_render_points (const GLBox *box)
{
  TYX_ASSERT(box);
  gl_object_render_points(&box->object, S32(box->object.vertex.count));
}

// As many whole triangles as the vertex buffer holds read as a plain
// list: never a vertex past its end.
void gl_box_render_triangles (const GLBox *box)
{
  TYX_ASSERT(box);
  // An unsegmented box has 24 vertices, so this asks for 8 triangles, not the 12 of its index
  // list.
  gl_object_render_triangles(&box->object,
                             S32(box->object.vertex.count / 3));
}

void gl_box_render_wireframe (const GLBox *box)
{
  TYX_ASSERT(box);
  gl_object_render_wireframe(&box->object);
}

void gl_box_clean (GLBox *box)
{
  TYX_ASSERT(box);
  gl_object_clean(&box->object);
}

// For a box from gl_box_new; one initialised in the caller's own storage takes gl_box_clean alone.
void gl_box_delete (GLBox *box)
{
  gl_box_clean(box);
  free(box);
}

GLSphere * gl_sphere_init (GLSphere *sphere, U32 segments_u, U32 segments_v)
{
  TYX_ASSERT(sphere);
  GLSphere tmp;
  memset(&tmp, 0, sizeof(tmp));
  // Fewer than three segments around would enclose no volume. segments_v counts the rings between
  // the poles, so at least one is kept.
  U32 u = tmp.segments_u = segments_u < 3 ? 3 : segments_u;
  U32 v = tmp.segments_v = segments_v ? segments_v : 1;
  // There are v + 2 rings because each pole is a full ring of coinciding vertices, and u + 1
  // vertices per ring because the seam is stored twice: the same point needs texture coordinate 1
  // at j = 0 and 0 at j = u. The smallest sphere, 3 by 1, has 4 * 3 = 12 vertices and 2 * 3 * 2 =
  // 12 triangles.
  if (! build(&tmp.object, Uw(u + 1) * (v + 2), 2 * Uw(u) * (v + 1)))
    return nullptr;
  GLVertex *p = vertices(&tmp.object);
  for (U32 i = 0; i <= v + 1; i++) {
    // theta runs from 0 at the pole z = 1 to pi at z = -1; with v = 1 the rings lie at 0, pi / 2
    // and pi. The radius is 1, so each position also serves as its own normal.
    F64 theta = i * M_PI / (v + 1);
    for (U32 j = 0; j <= u; j++) {
      F64 phi = 2 * M_PI * j / u;
      F32 x = F32(cos(phi) * sin(theta));
      F32 y = F32(sin(phi) * sin(theta));
      F32 z = F32(cos(theta));
      *p++ = {x, y, z, x, y, z, F32(F64(u - j) / u), F32(F64(i) / (v + 1))};
    }
  }
  GLTriangle *t = triangles(&tmp.object);
  U32 w = u + 1;
  // Two triangles per cell, counter-clockwise seen from outside; the first cell of the 3 by 1
  // sphere gives {0, 4, 5} and {0, 5, 1}. In the cells touching a pole one of the two collapses to
  // practically no area, which keeps the index pattern uniform.
  for (U32 i = 0; i <= v; i++)
    for (U32 j = 0; j < u; j++) {
      *t++ = {i * w + j, (i + 1) * w + j, (i + 1) * w + j + 1};
      *t++ = {i * w + j, (i + 1) * w + j + 1, i * w + j + 1};
    }
  *sphere = tmp;
  return sphere;
}

GLSphere * gl_sphere_new (U32 segments_u, U32 segments_v)
{
  return shape_new<GLSphere>("gl_sphere_new: failed to allocate memory",
                             gl_sphere_init, segments_u, segments_v);
}

void gl_sphere_render (const GLSphere *sphere)
{
  TYX_ASSERT(sphere);
  gl_object_render(&sphere->object);
}

void gl_sphere_clean (GLSphere *sphere)
{
  TYX_ASSERT(sphere);
  gl_object_clean(&sphere->object);
}

void gl_sphere_delete (GLSphere *sphere)
{
  gl_sphere_clean(sphere);
  free(sphere);
}

GLSquare * gl_square_init (GLSquare *square, U32 segments_u, U32 segments_v)
{
  TYX_ASSERT(square);
  GLSquare tmp;
  memset(&tmp, 0, sizeof(tmp));
  // Here the counts are vertices per side, not cells: 2 by 2 gives 4 vertices and one cell of two
  // triangles. The minimum of 2 also keeps the divisors u - 1 and v - 1 from being zero.
  U32 u = tmp.segments_u = segments_u < 2 ? 2 : segments_u;
  U32 v = tmp.segments_v = segments_v < 2 ? 2 : segments_v;
  if (! build(&tmp.object, Uw(u) * v, 2 * Uw(u - 1) * (v - 1)))
    return nullptr;
  GLVertex *p = vertices(&tmp.object);
  // The square spans 0 to 1 with a corner at the origin, and its texture coordinates equal its
  // positions. gl_ortho_rect relies on this: scaling by (w, h) and moving by (x, y) gives exactly
  // the wanted rectangle.
  for (U32 j = 0; j < v; j++) {
    F32 y = F32(j) / F32(v - 1);
    for (U32 i = 0; i < u; i++) {
      F32 x = F32(i) / F32(u - 1);
      *p++ = {x, y, 0, 0, 0, 1, x, y};
    }
  }
  GLTriangle *t = triangles(&tmp.object);
  for (U32 j = 0; j + 1 < v; j++)
    for (U32 i = 0; i + 1 < u; i++) {
      *t++ = {j * u + i, (j + 1) * u + i, (j + 1) * u + i + 1};
      *t++ = {j * u + i, (j + 1) * u + i + 1, j * u + i + 1};
    }
  // Done before the record is handed over, so gl_ortho_rect can go straight to gl_square_render
  // with no update of its own.
  gl_object_update(&tmp.object);
  *square = tmp;
  return square;
}

GLSquare * gl_square_new (U32 segments_u, U32 segments_v)
{
  return shape_new<GLSquare>("gl_square_new: failed to allocate memory",
                             gl_square_init, segments_u, segments_v);
}

void gl_square_render (const GLSquare *square)
{
  TYX_ASSERT(square);
  gl_object_render(&square->object);
}

void gl_square_render_wireframe (const GLSquare *square)
{
  TYX_ASSERT(square);
  gl_object_render_wireframe(&square->object);
}

void gl_square_clean (GLSquare *square)
{
  TYX_ASSERT(square);
  gl_object_clean(&square->object);
}

void gl_square_delete (GLSquare *square)
{
  gl_square_clean(square);
  free(square);
}

GLCylinder * gl_cylinder_init (GLCylinder *cylinder, U32 segments_u,
                               U32 segments_v)
{
  // Unlike the shapes above, zero counts are not raised to a minimum: both are divisors below, so
  // the caller must pass at least 1.
  TYX_ASSERT(cylinder && segments_u && segments_v);
  U32 u = cylinder->segments_u = segments_u;
  U32 v = cylinder->segments_v = segments_v;
  if (! gl_object_init(&cylinder->object))
    return nullptr;
  if (! gl_object_allocate(&cylinder->object, Uw(u) * v + 2,
                           (6 * Uw(u) + 6) * (v + 2)))
    return nullptr;
  GLVertex *p = vertices(&cylinder->object);
  for (U32 i = 0; i < v; i++)
    for (U32 j = 0; j < u; j++) {
      F64 a = 2 * M_PI * j / u;
      GLVertex &q = p[Uw(i) * u + j];
      q.pos_x = F32(cos(a));
      q.pos_y = F32(sin(a));
      q.pos_z = F32(F64(i) / v);
    }
  return cylinder;
}

void gl_cylinder_render (const GLCylinder *cylinder)
{
  TYX_ASSERT(cylinder);
  (void) cylinder;
}

void gl_cylinder_clean (GLCylinder *cylinder)
{
  TYX_ASSERT(cylinder);
  gl_object_clean(&cylinder->object);
}

// Creates the buffer name but no vertices. The order of use is gl_lines_allocate, filling
// vertex.data, gl_lines_update, then gl_lines_render. The zeroing matters because the first
// gl_lines_allocate cleans the array found here.
GLLines * gl_lines_init (GLLines *lines)
{
  TYX_ASSERT(lines);
  GLLines tmp;
  memset(&tmp, 0, sizeof(tmp));
  GL_CALL(glGenBuffers(1, &tmp.gl_vbo));
  *lines = tmp;
  return lines;
}

GLLines * gl_lines_allocate (GLLines *lines, U32 lines_count)
{
  TYX_ASSERT(lines);
  // Two end points per line, so 3 lines take 6 vertices; widening before doubling keeps a large
  // count from wrapping in 32 bits.
  Uw count = 2 * Uw(lines_count);
  // Made aside: a failure leaves the lines as they were, and allocating
  // again releases the vertices allocated before.
  Array vertex;
  if (! array_init(&vertex, sym_1("GL.Vertex[]"), 1, &count))
    return nullptr;
  if (! array_allocate(&vertex)) {
    array_clean(&vertex);
    return nullptr;
  }
  // The old array goes once its replacement exists, so earlier pointers into vertex.data become
  // invalid. The assignment hands the new storage to lines, and the local must not be cleaned
  // afterwards. The GPU still holds the old vertices until gl_lines_update.
  array_clean(&lines->vertex);
  lines->vertex = vertex;
  return lines;
}

Bool gl_lines_update (GLLines *lines, U32 n)
{
  TYX_ASSERT(lines && lines->gl_vbo && lines->vertex.data);
  // n counts lines and is cut to what was allocated, so the upload cannot read past the array.
  if (n > lines->vertex.count / 2)
    n = U32(lines->vertex.count / 2);
  GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, lines->gl_vbo));
  // Replaces the buffer's whole storage, so afterwards it holds just these n lines. A later
  // gl_lines_render should ask for no more than that, as its own limit is the allocated count.
  GL_CALL(glBufferData(GL_ARRAY_BUFFER, 2 * Uw(n) * sizeof(GLVertex),
                       lines->vertex.data, GL_DYNAMIC_DRAW));
  gl_vertex_attrib();
  return true;
}

void gl_lines_render (const GLLines *lines, U32 n)
{
  TYX_ASSERT(lines);
  if (n > lines->vertex.count / 2)
    n = U32(lines->vertex.count / 2);
  GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, lines->gl_vbo));
  // The pointer refers to the buffer bound at this moment, hence the bind first. Attribute 0 is
  // the position, the first three floats of a GLVertex, and the stride steps over the rest. No
  // program is selected here; the caller's stays in use.
  GL_CALL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GLVertex),
                                nullptr));
  GL_CALL(glEnableVertexAttribArray(0));
  GL_CALL(glDrawArrays(GL_LINES, 0, GLsizei(2 * n)));
}

void gl_lines_clean (GLLines *lines)
{
  TYX_ASSERT(lines);
  array_clean(&lines->vertex);
  if (lines->gl_vbo)
    GL_CALL(glDeleteBuffers(1, &lines->gl_vbo));
  // A zero name makes a second clean skip the deletion and trips the assertion in gl_lines_update.
  lines->gl_vbo = 0;
}

// Returns the distance along the ray to the nearest hit in front of the origin, or 0 for none.
// direction must have length 1, because the quadratic is solved with a leading coefficient of 1.
// For a sphere of radius 1 centred 5 ahead, b = 5 and det = 25 - 25 + 1 = 1, so the result is 5 -
// 1 = 4.
F64 pt_sphere_intersect (const PtSphere *sphere, const PtRay *ray)
{
  TYX_ASSERT(sphere && ray);
  // Hits nearer than this are ignored, so that a ray starting on the surface does not meet it
  // again through rounding.
  const F64 eps = 1e-4;
  DVec3 op;
  dvec3_sub(&sphere->center, &ray->origin, &op);
  F64 b = dvec3_dot(&op, &ray->direction);
  F64 det = b * b - dvec3_dot(&op, &op) + sphere->radius * sphere->radius;
  if (det < 0)
    return 0;
  det = sqrt(det);
  F64 t;
  // The nearer root is tried first. From the centre of a sphere of radius 1 the roots are -1 and
  // 1, so the second test returns the exit point; for a sphere wholly behind the origin both are
  // negative and the result is 0.
  if ((t = b - det) > eps)
    return t;
  if ((t = b + det) > eps)
    return t;
  return 0;
}

void * pt (void *image, void *scene)
{
  (void) scene;
  return image;
}
