// Ready-made meshes, line sets and the ray-sphere test, and the struct
// types of the module library against every record of the renderers.
// The meshes need names from a headless OpenGL ES context.
#include <cmath>
#include <cstring>
#include <utility>
#include "ext_library.h"
#include "gl/camera.h"
#include "gl/font.h"
#include "gl/ortho.h"
#include "gl/shapes.h"
#include "gl/sprite.h"
#include "gles_context.h"
#include "struct_layout.h"

namespace {

// Every module file of the library, for the fixtures of the renderers.
#define GL_MODULE_FILES                                                 \
  "vec2.tyx", "vec3.tyx", "dvec2.tyx", "dvec3.tyx", "mat4.tyx",          \
  "gl/vertex.tyx", "gl/triangle.tyx", "gl/object.tyx", "gl/sphere.tyx",  \
  "gl/camera.tyx", "gl/ortho.tyx", "gl/sprite.tyx", "gl/font.tyx",       \
  "gl/text.tyx", "gl/vtext.tyx"

// Each test gets a fresh fixture, and so its own library install and its own 16 by 16 context. The
// tests check counts, coordinates and buffer sizes rather than pixels, so the small size is
// enough.
class Shapes : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    install("libtyx_gl", {GL_MODULE_FILES},
            {"GL.Sphere", "GL.Camera", "GL.Ortho", "GL.Sprite"});
    std::string why;
    ASSERT_TRUE(gles_.open(16, 16, &why)) << why;
  }

  // Undoes SetUp in reverse order. It also runs after a fatal failure in SetUp, so it is reached
  // even when opening the context failed.
  void TearDown () override
  {
    gles_.close();
    ExtLibrary::TearDown();
  }

  // The array's data is untyped, so the cast holds only for a mesh whose elements are GLVertex.
  // The pointer leads into the mesh's own array and must not be used after the mesh is deleted.
  static const GLVertex * vertices (const GLObject *o)
  {
    return static_cast<const GLVertex *>(o->vertex.data);
  }

  static const GLTriangle * triangles (const GLObject *o)
  {
    return static_cast<const GLTriangle *>(o->triangle.data);
  }

  // Compares the corners position by position: (0, 2, 3) and (2, 3, 0) are the same triangle with
  // the same winding, yet count as different here.
  static void expect_triangle (const GLTriangle &t, U32 a, U32 b, U32 c)
  {
    EXPECT_EQ(t.a, a);
    EXPECT_EQ(t.b, b);
    EXPECT_EQ(t.c, c);
  }

  GlesContext gles_;
};

TEST_F(Shapes, StructTypesMatchTheRecords)
{
  // A row gives the type's name, size, alignment and a choice of its fields. A field that is not
  // listed, such as aspect_ratio of GLCamera, is covered only indirectly, when a change to it
  // moves a later field or the size.
  const Layout records[] = {
    // The language aligns a mesh by its arrays' elements (4), the C
    // record by the Array's pointers (8): sizes and offsets agree.
    {"GL.Sphere", sizeof(GLSphere), 4,
     {{"object", offsetof(GLSphere, object)},
      {"segments_u", offsetof(GLSphere, segments_u)},
      {"segments_v", offsetof(GLSphere, segments_v)}}},
    {"GL.Camera", sizeof(GLCamera), alignof(GLCamera),
     {{"fov", offsetof(GLCamera, fov)},
      {"position", offsetof(GLCamera, position)},
      {"rotation", offsetof(GLCamera, rotation)},
      {"projection_matrix", offsetof(GLCamera, projection_matrix)},
      {"model_matrix", offsetof(GLCamera, model_matrix)},
      {"light_count", offsetof(GLCamera, light_count)},
      {"light_pos", offsetof(GLCamera, light_pos)},
      {"light_intensity", offsetof(GLCamera, light_intensity)},
      {"projection_matrix_loc", offsetof(GLCamera, projection_matrix_loc)},
      {"light_count_loc", offsetof(GLCamera, light_count_loc)},
      {"gl_shader_program", offsetof(GLCamera, gl_shader_program)}}},
    {"GL.Ortho", sizeof(GLOrtho), 4,
     {{"scale", offsetof(GLOrtho, scale)},
      {"projection_matrix", offsetof(GLOrtho, projection_matrix)},
      {"projection_matrix_loc", offsetof(GLOrtho, projection_matrix_loc)},
      {"view_matrix", offsetof(GLOrtho, view_matrix)},
      {"model_matrix", offsetof(GLOrtho, model_matrix)},
      {"model_matrix_loc", offsetof(GLOrtho, model_matrix_loc)},
      {"color_loc", offsetof(GLOrtho, color_loc)},
      {"gl_white_texture", offsetof(GLOrtho, gl_white_texture)},
      {"square", offsetof(GLOrtho, square)}}},
    {"GL.Sprite", sizeof(GLSprite), alignof(GLSprite),
     {{"frame_count", offsetof(GLSprite, frame_count)},
      {"path", offsetof(GLSprite, path)},
      {"pix_w", offsetof(GLSprite, pix_w)},
      {"pt_w", offsetof(GLSprite, pt_w)},
      {"pt_h", offsetof(GLSprite, pt_h)},
      {"real_path", offsetof(GLSprite, real_path)},
      {"texture", offsetof(GLSprite, texture)},
      {"total_h", offsetof(GLSprite, total_h)}}},
    {"GL.Font", sizeof(GLFont), alignof(GLFont),
     {{"path", offsetof(GLFont, path)},
      {"point_per_pixel", offsetof(GLFont, point_per_pixel)},
      {"real_path", offsetof(GLFont, real_path)}}},
    {"GL.Text", sizeof(GLText), alignof(GLText),
     {{"pix_w", offsetof(GLText, pix_w)}, {"pt_w", offsetof(GLText, pt_w)},
      {"pt_h", offsetof(GLText, pt_h)}, {"str", offsetof(GLText, str)},
      {"texture", offsetof(GLText, texture)}}},
    {"GL.VText", sizeof(GLVText), alignof(GLVText),
     {{"pt_h", offsetof(GLVText, pt_h)}, {"str", offsetof(GLVText, str)},
      {"texture", offsetof(GLVText, texture)}}},
  };
  for (const Layout &r : records)
    expect_layout(env_, r);
}

TEST_F(Shapes, Box)
{
  // (0, 0, 0) is the box of one cell per face.
  for (U32 s : {0u, 1u}) {
    GLBox *box = gl_box_new(s, s, s);
    ASSERT_TRUE(box) << err();
    EXPECT_EQ(box->object.vertex.count, 24u);
    EXPECT_EQ(box->object.triangle.count, 12u);
    EXPECT_EQ(box->segments_x, 1u);
    const GLVertex &v = vertices(&box->object)[0];
    // Position, normal, then texture coordinates: the first face is the one at z = -0.5. The
    // comparison is bytewise, so a -0.0 in place of a 0 would fail it.
    const GLVertex first = {-0.5f, -0.5f, -0.5f, 0, 0, -1, 0, 0};
    EXPECT_EQ(memcmp(&v, &first, sizeof(v)), 0);
    gl_box_delete(box);
  }
  // Two cells along x give the z and y faces 3 * 2 = 6 vertices and 4 triangles each, the x faces
  // 4 and 2. That makes 12 + 8 + 12 = 32 vertices and 8 + 4 + 8 = 20 triangles.
  GLBox *box = gl_box_new(2, 1, 1);
  ASSERT_TRUE(box);
  const GLObject &o = box->object;
  ASSERT_EQ(o.vertex.count, 32u);
  ASSERT_EQ(o.triangle.count, 20u);
  // The y faces start at vertices 20 and 26; their triangles after
  // the 8 of the z faces and the 4 of the x faces.
  expect_triangle(triangles(&o)[12], 20, 21, 22);
  expect_triangle(triangles(&o)[19], 31, 30, 29);
  // Every normal is a unit vector pointing out of its face, and every
  // vertex lies on the face its normal names.
  bool u_varies = false, v_varies = false;
  for (Uw i = 0; i < o.vertex.count; i++) {
    const GLVertex &v = vertices(&o)[i];
    const F32 n[3] = {v.normal_x, v.normal_y, v.normal_z};
    const F32 p[3] = {v.pos_x, v.pos_y, v.pos_z};
    // Stays -1 for a zero normal, and the assertion below then ends the test before n[-1] could be
    // read.
    int axis = -1;
    for (int a = 0; a < 3; a++)
      if (n[a] != 0)
        axis = a;
    ASSERT_GE(axis, 0) << i;
    EXPECT_EQ(std::fabs(n[axis]), 1.0f) << i;
    // The box has side 1 around the origin, so a normal of +1 along an axis belongs to the face at
    // +0.5 and one of -1 to the face at -0.5.
    EXPECT_EQ(p[axis], n[axis] / 2) << i;
    // From vertex 20 on come the y faces. Their texture coordinates must change in both
    // directions; a constant one would smear a single row or column of the texture over the face.
    if (i >= 20) {
      u_varies |= v.tex_coord_x != vertices(&o)[20].tex_coord_x;
      v_varies |= v.tex_coord_y != vertices(&o)[20].tex_coord_y;
    }
  }
  EXPECT_TRUE(u_varies && v_varies);
  // Every triangle index lies within the vertices.
  for (Uw i = 0; i < o.triangle.count; i++) {
    EXPECT_LT(triangles(&o)[i].a, 32u);
    EXPECT_LT(triangles(&o)[i].b, 32u);
    EXPECT_LT(triangles(&o)[i].c, 32u);
  }
  EXPECT_TRUE(gl_object_update(&box->object));
  // No pixels are compared for these draws; they only have to leave err() empty, which is checked
  // after the delete so that its messages count too.
  gl_box_render(box);
  gl_box_render_points(box);
  gl_box_render_triangles(box);
  gl_box_render_wireframe(box);
  gl_box_delete(box);
  EXPECT_EQ(err(), "");
}

TEST_F(Shapes, Sphere)
{
  // The counts follow (u + 1) * (v + 2) vertices and 2 * u * (v + 1) triangles: 4 * 3 = 12 and 2 *
  // 3 * 2 = 12. Zero segments are raised to the minimum of 3 by 1 and give the same mesh.
  for (auto [u, v] : {std::pair<U32, U32>{3, 1}, {0, 0}}) {
    GLSphere *s = gl_sphere_new(u, v);
    ASSERT_TRUE(s);
    const GLObject &o = s->object;
    EXPECT_EQ(o.vertex.count, 12u);
    EXPECT_EQ(o.triangle.count, 12u);
    EXPECT_EQ(s->segments_u, 3u);
    EXPECT_EQ(s->segments_v, 1u);
    const GLVertex &top = vertices(&o)[0], &bottom = vertices(&o)[11];
    EXPECT_EQ(top.pos_x, 0);
    EXPECT_EQ(top.pos_z, 1);
    // The lower pole gets a tolerance in x and y, where rounding may leave a tiny remainder
    // instead of an exact 0.
    EXPECT_NEAR(bottom.pos_x, 0, 1e-6);
    EXPECT_NEAR(bottom.pos_y, 0, 1e-6);
    EXPECT_EQ(bottom.pos_z, -1);
    // On a sphere of radius 1 around the origin the outward unit normal equals the position.
    for (Uw i = 0; i < o.vertex.count; i++) {
      const GLVertex &p = vertices(&o)[i];
      EXPECT_EQ(p.normal_x, p.pos_x);
      EXPECT_EQ(p.normal_y, p.pos_y);
      EXPECT_EQ(p.normal_z, p.pos_z);
    }
    gl_sphere_delete(s);
  }
  GLSphere *s = gl_sphere_new(200, 100);
  ASSERT_TRUE(s);
  // 201 * 102 = 20502 vertices and 2 * 200 * 101 = 40400 triangles.
  EXPECT_EQ(s->object.vertex.count, 20502u);
  EXPECT_EQ(s->object.triangle.count, 40400u);
  const GLTriangle &last = triangles(&s->object)[40399];
  EXPECT_LT(std::max({last.a, last.b, last.c}), 20502u);
  gl_sphere_delete(s);
}

TEST_F(Shapes, SquareAndCylinder)
{
  // Unlike the box, the square's segments count the points along a side: 2 by 2 is a single cell
  // with four corners, stored with x running fastest.
  GLSquare *sq = gl_square_new(2, 2);
  ASSERT_TRUE(sq);
  const GLVertex *v = vertices(&sq->object);
  const F32 corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(v[i].pos_x, corners[i][0]);
    EXPECT_EQ(v[i].pos_y, corners[i][1]);
    EXPECT_EQ(v[i].tex_coord_x, corners[i][0]);
    EXPECT_EQ(v[i].normal_z, 1);
  }
  ASSERT_EQ(sq->object.triangle.count, 2u);
  // The two triangles share the diagonal from 0 to 3 and turn the same way, clockwise seen from
  // +z, so face culling would treat them alike.
  expect_triangle(triangles(&sq->object)[0], 0, 2, 3);
  expect_triangle(triangles(&sq->object)[1], 0, 3, 1);
  gl_square_delete(sq);
  // A side needs two points, so 0 becomes 2: 2 * 5 = 10 vertices and 1 * 4 cells of two triangles.
  sq = gl_square_new(0, 5);
  ASSERT_TRUE(sq);
  EXPECT_EQ(sq->segments_u, 2u);
  EXPECT_EQ(sq->object.vertex.count, 10u);
  EXPECT_EQ(sq->object.triangle.count, 8u);
  gl_square_delete(sq);

  GLCylinder c = {};
  ASSERT_EQ(gl_cylinder_init(&c, 4, 2), &c);
  // Two rings of 4 vertices plus 2 more at the end, which stay all zero. Vertex 1 is a quarter
  // turn along the first ring, and vertex 4 starts the second ring at z = 0.5.
  ASSERT_EQ(c.object.vertex.count, 10u);
  v = vertices(&c.object);
  EXPECT_NEAR(v[1].pos_x, 0, 1e-6);
  EXPECT_EQ(v[1].pos_y, 1);
  EXPECT_EQ(v[4].pos_x, 1);
  EXPECT_EQ(v[4].pos_z, 0.5f);
  const GLVertex zero = {};
  EXPECT_EQ(memcmp(v + 8, &zero, sizeof(zero)), 0);
  EXPECT_EQ(memcmp(v + 9, &zero, sizeof(zero)), 0);
  gl_cylinder_render(&c);
  gl_cylinder_clean(&c);
  EXPECT_EQ(err(), "");
}

TEST_F(Shapes, LinesUploadAndDrawAtMostTheirSegments)
{
  GLLines lines;
  ASSERT_EQ(gl_lines_init(&lines), &lines);
  EXPECT_NE(lines.gl_vbo, 0u);
  // The refused request leaves the record usable: the allocation of 2 segments after it succeeds.
  // Reading err() also empties it, so the check at the end sees only later messages.
  EXPECT_EQ(gl_lines_allocate(&lines, 0), nullptr);
  EXPECT_EQ(err(), "alloc: zero size\n");
  ASSERT_EQ(gl_lines_allocate(&lines, 2), &lines);
  EXPECT_EQ(lines.vertex.count, 4u);
  GLVertex *v = static_cast<GLVertex *>(lines.vertex.data);
  v[1].pos_x = 1;
  // Asks OpenGL for the size of the buffer it really holds. The query applies to the bound buffer,
  // hence the bind first; -1 remains if the query fails.
  auto stored = [&] {
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, lines.gl_vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    return size;
  };
  // A segment is two vertices of 32 bytes, so 1 gives 64. The 9 is cut to the 2 allocated
  // segments, 128 bytes, and 0 leaves an empty buffer that can still be drawn without an error.
  for (auto [n, bytes] : {std::pair<U32, GLint>{1, 64}, {9, 128}, {0, 0}}) {
    EXPECT_TRUE(gl_lines_update(&lines, n));
    EXPECT_EQ(stored(), bytes) << n;
    gl_lines_render(&lines, n);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  gl_lines_clean(&lines);
  EXPECT_EQ(err(), "");
}

TEST_F(Shapes, RaySphereIntersection)
{
  // The sphere meets the z axis at 4 and 6. The directions are unit vectors, so t is a distance; 0
  // means no hit, which is why a start on the surface must yield the other crossing. From z = 7
  // both crossings lie at negative t, -1 and -3, and are dropped.
  const PtSphere sphere = {{0, 0, 5}, 1};
  const struct { DVec3 origin, direction; F64 t; } cases[] = {
    {{0, 0, 0}, {0, 0, 1}, 4},   // the near side
    {{0, 0, 5}, {0, 0, 1}, 1},   // from inside: the far side
    {{0, 0, 0}, {0, 1, 0}, 0},   // a miss
    {{0, 0, 4}, {0, 0, 1}, 2},   // on the surface: not the hit at 0
    {{0, 0, 7}, {0, 0, 1}, 0},   // behind the origin
  };
  for (const auto &c : cases) {
    const PtRay ray = {c.origin, c.direction};
    EXPECT_DOUBLE_EQ(pt_sphere_intersect(&sphere, &ray), c.t)
      << c.origin.z << " " << c.direction.y;
  }
  int image = 0;
  EXPECT_EQ(pt(&image, nullptr), &image);
}

} // namespace
