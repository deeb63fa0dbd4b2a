// Meshes: the vertex and triangle arrays, their upload into two
// OpenGL ES buffers, the four ways of drawing them, the transform on
// the CPU side and the text form of a vertex.
#include <cstdint>
#include <cstring>
#include "gl/gl_call.h"
#include "gl/gl_error.h"
#include "gl/gl_object.h"

namespace {

// Eight F32 fields of 4 bytes each give the 32 bytes from one vertex to the next. The uploads size
// their data with these same two types, and the 12 bytes of a triangle are what make 3 * count a
// right number of indices.
constexpr GLsizei vertex_stride = sizeof(GLVertex);
static_assert(sizeof(GLVertex) == 32 && sizeof(GLTriangle) == 12,
              "the buffer layout is binding");

// OpenGL ES takes a byte offset into the bound buffer through a pointer parameter, so the number
// is only dressed as a pointer and never dereferenced.
const void * attrib_offset (size_t offset)
{
  return reinterpret_cast<const void *>(static_cast<uintptr_t>(offset));
}

// The call ties the attribute to whichever buffer is bound to GL_ARRAY_BUFFER at that moment, so
// the mesh's vertex buffer must be bound first.
void attrib_pointer (GLuint index, GLint size, size_t offset)
{
  GL_CALL(glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE,
                                vertex_stride, attrib_offset(offset)));
}

// The offsets come to 0, 12 and 24 bytes. The attributes are not enabled here; callers do that
// themselves.
void attrib_pointers ()
{
  attrib_pointer(0, 3, offsetof(GLVertex, pos_x));
  attrib_pointer(1, 3, offsetof(GLVertex, normal_x));
  attrib_pointer(2, 2, offsetof(GLVertex, tex_coord_x));
}

// The release build's one check after a draw: "<function>: <call>: "
// and the error's name.
void report_draw_error (const char *prefix)
{
  // Reading the error also clears it. In the release build it may stem from a call before the
  // draw, since nothing between was checked.
  GLenum code = glGetError();
  if (code != GL_NO_ERROR) {
    err_write_1(prefix);
    err_puts(gl_error_string(code));
  }
}

// A count of vertices to draw, kept within the vertices the mesh has:
// OpenGL ES may fetch past the end of a buffer otherwise.
GLsizei within (S32 count, Uw limit)
{
  // A negative count passes through unchanged, and OpenGL ES refuses it with GL_INVALID_VALUE.
  // With a limit of 36, a count of 100 becomes 36 and a count of 10 stays 10.
  if (count > 0 && static_cast<Uw>(count) > limit)
    return static_cast<GLsizei>(limit);
  return count;
}

Array * array_new_1 (Array *array, const char *type, Uw count)
{
  if (! array_init(array, sym_1(type), 1, &count))
    return nullptr;
  return array_allocate(array);
}

} // namespace

// The names are gathered in a local and copied at the end, so a failure leaves the caller's record
// alone. Old contents are overwritten without being released: a record in use must go through
// gl_object_clean first.
GLObject * gl_object_init (GLObject *object)
{
  TYX_ASSERT(object);
  GLObject tmp;
  memset(&tmp, 0, sizeof(tmp));
  GL_CALL(glGenBuffers(1, &tmp.gl_vbo));
  if (! tmp.gl_vbo)
    return nullptr;
  GL_CALL(glGenBuffers(1, &tmp.gl_ebo));
  // The vertex buffer's name would be lost with the local, so it is given back here.
  if (! tmp.gl_ebo) {
    GL_CALL(glDeleteBuffers(1, &tmp.gl_vbo));
    return nullptr;
  }
  *object = tmp;
  return object;
}

GLObject * gl_object_allocate (GLObject *object, Uw vertex_count,
                               Uw triangle_count)
{
  TYX_ASSERT(object);
  // Vertices come first, and the triangles are not tried when they fail.
  if (! array_new_1(&object->vertex, "GL.Vertex[]", vertex_count) ||
      ! array_new_1(&object->triangle, "GL.Triangle[]", triangle_count))
    return nullptr;
  return object;
}

// Both arrays must have been allocated. OpenGL ES copies the data during the call, so later
// changes to the arrays stay invisible until the next update. For 4 vertices and 2 triangles, 128
// and 24 bytes are sent.
Bool gl_object_update (GLObject *object)
{
  TYX_ASSERT(object && object->gl_vbo && object->gl_ebo);
  TYX_ASSERT(object->vertex.data && object->triangle.data);
  GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, object->gl_vbo));
  GL_CALL(glBufferData(GL_ARRAY_BUFFER,
                       object->vertex.count * sizeof(GLVertex),
                       object->vertex.data, GL_DYNAMIC_DRAW));
  // Must follow the binding of the vertex buffer, which the attribute pointers capture.
  gl_vertex_attrib();
  GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object->gl_ebo));
  GL_CALL(glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                       object->triangle.count * sizeof(GLTriangle),
                       object->triangle.data, GL_DYNAMIC_DRAW));
  return true;
}

void gl_object_render (const GLObject *object)
{
  TYX_ASSERT(object);
  if (! object->triangle.count) {
    err_puts("gl_object_render: triangle count is 0!");
    return;
  }
  GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, object->gl_vbo));
  // Set again at each draw, because drawing another mesh in between leaves the pointers on that
  // mesh's buffer.
  attrib_pointers();
  for (GLuint i = 0; i < 3; i++)
    GL_CALL(glEnableVertexAttribArray(i));
  GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object->gl_ebo));
  // The count is in indices, not triangles: 2 triangles draw 6. It is read from the CPU array, so
  // the arrays and the buffers must agree in size.
  GL_CALL(glDrawElements(GL_TRIANGLES,
                         static_cast<GLsizei>(3 * object->triangle.count),
                         GL_UNSIGNED_INT, attrib_offset(0)));
  report_draw_error("gl_object_render: glDrawElements: ");
}

// Points need positions alone, so only attribute 0 is set up; attributes 1 and 2 keep the state
// they had.
void gl_object_render_points (const GLObject *object, S32 count)
{
  TYX_ASSERT(object);
  GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, object->gl_vbo));
  attrib_pointer(0, 3, offsetof(GLVertex, pos_x));
  GL_CALL(glEnableVertexAttribArray(0));
  GL_CALL(glDrawArrays(GL_POINTS, 0, within(count, object->vertex.count)));
  report_draw_error("gl_object_render_points: glDrawArrays: ");
}

void gl_object_render_triangles (const GLObject *object, S32 count)
{
  TYX_ASSERT(object);
  GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, object->gl_vbo));
  attrib_pointers();
  for (GLuint i = 0; i < 3; i++)
    GL_CALL(glEnableVertexAttribArray(i));
  // The limit is in whole triangles: 10 vertices hold 3, so a count of 5 draws 9 vertices. A count
  // of zero or less is handed on without being multiplied.
  GLsizei n = within(count, object->vertex.count / 3);
  GL_CALL(glDrawArrays(GL_TRIANGLES, 0, n > 0 ? 3 * n : n));
  report_draw_error("gl_object_render_triangles: glDrawArrays: ");
}

void gl_object_render_wireframe (const GLObject *object)
{
  TYX_ASSERT(object);
  GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, object->gl_vbo));
  attrib_pointer(0, 3, offsetof(GLVertex, pos_x));
  GL_CALL(glEnableVertexAttribArray(0));
  GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object->gl_ebo));
  // The loop runs on from one triangle to the next. Triangles (0, 1, 2) and (2, 3, 0) give the
  // path 0, 1, 2, 2, 3, 0 and back to the first.
  GL_CALL(glDrawElements(GL_LINE_LOOP,
                         static_cast<GLsizei>(3 * object->triangle.count),
                         GL_UNSIGNED_INT, attrib_offset(0)));
}

// Changes the vertices in place, so repeated calls accumulate; gl_object_update must follow before
// a draw shows the result.
void gl_object_transform (GLObject *object, const Mat4 *m)
{
  TYX_ASSERT(object && m);
  GLVertex *vertex = static_cast<GLVertex *>(object->vertex.data);
  for (Uw i = 0; i < object->vertex.count; i++)
    gl_vertex_transform(vertex + i, m);
}

void gl_object_clean (GLObject *object)
{
  TYX_ASSERT(object);
  // Zero names are skipped, so cleaning an already emptied record makes no OpenGL ES call.
  if (object->gl_vbo)
    GL_CALL(glDeleteBuffers(1, &object->gl_vbo));
  if (object->gl_ebo)
    GL_CALL(glDeleteBuffers(1, &object->gl_ebo));
  array_clean(&object->vertex);
  array_clean(&object->triangle);
  // Emptied, so that a second clean, or the release of the language's
  // struct that holds the record, finds nothing left to free.
  memset(object, 0, sizeof(*object));
}

GLTriangle * gl_triangle_init (GLTriangle *triangle, U32 a, U32 b, U32 c)
{
  TYX_ASSERT(triangle);
  triangle->a = a;
  triangle->b = b;
  triangle->c = c;
  return triangle;
}

void gl_vertex_attrib (void)
{
  GL_CALL(glEnableVertexAttribArray(0));
  attrib_pointer(0, 3, offsetof(GLVertex, pos_x));
  GL_CALL(glEnableVertexAttribArray(1));
  attrib_pointer(1, 3, offsetof(GLVertex, normal_x));
  GL_CALL(glEnableVertexAttribArray(2));
  attrib_pointer(2, 2, offsetof(GLVertex, tex_coord_x));
}

void gl_vertex_transform (GLVertex *vertex, const Mat4 *m)
{
  TYX_ASSERT(vertex && m);
  Vec3 pos = {vertex->pos_x, vertex->pos_y, vertex->pos_z};
  Vec3 normal = {vertex->normal_x, vertex->normal_y, vertex->normal_z};
  // Source and destination may be the same because mat4_mult_vec3 computes all three results
  // before it stores one.
  mat4_mult_vec3(m, &pos, &pos);
  mat4_mult_vec3(m, &normal, &normal);
  vec3_normalize(&normal);
  vertex->pos_x = pos.x;
  vertex->pos_y = pos.y;
  vertex->pos_z = pos.z;
  vertex->normal_x = normal.x;
  vertex->normal_y = normal.y;
  vertex->normal_z = normal.z;
}

Sw buf_inspect_gl_vertex (Buf *buf, const GLVertex *vertex)
{
  TYX_ASSERT(buf && vertex);
  Sw total = 0;
  Sw r;
  const struct { const char *text; F32 value; } parts[] = {
    {"%GL.Vertex{pos_x: ", vertex->pos_x},
    {", pos_y: ", vertex->pos_y},
    {", pos_z: ", vertex->pos_z},
  };
  for (const auto &p : parts) {
    // The comma expression adds the label's bytes to the total before r is reused for the number.
    // On a failure the text already written stays in the buffer.
    if ((r = buf_write_1(buf, p.text)) < 0 ||
        (total += r, r = buf_inspect_f32(buf, p.value)) < 0)
      return r;
    total += r;
  }
  if ((r = buf_write_1(buf, "}")) < 0)
    return r;
  total += r;
  buf_flush(buf);
  return total;
}

Sw err_inspect_gl_vertex (const GLVertex *vertex)
{
  Env *env = env_global();
  TYX_ASSERT(env);
  return buf_inspect_gl_vertex(env->err, vertex);
}
