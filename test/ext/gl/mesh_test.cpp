// Vertices, triangles and meshes: the text form of a vertex, the names
// of error codes, the struct types of the module library against the
// records, the transform on the CPU side, allocation failures, and
// meshes drawn in a headless OpenGL ES context with a test shader that
// colours each pixel by the vertex attributes, so that a picture shows
// the attribute layout too. The PNGs go to the build folder's png/.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include "ext_library.h"
#include "gl/gl_error.h"
#include "gl/gl_object.h"
#include "gles_context.h"
#include "struct_layout.h"

namespace {

class Meshes : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    install("libtyx_gl",
            {"vec2.tyx", "vec3.tyx", "dvec2.tyx", "dvec3.tyx", "mat4.tyx",
             "gl/vertex.tyx", "gl/triangle.tyx", "gl/object.tyx"},
            {"Vec2", "DVec2", "DVec3", "GL.Object"});
  }

  static GLVertex vertex (F32 x, F32 y, F32 z, F32 nx = 0, F32 ny = 0,
                          F32 nz = 1, F32 u = 0, F32 v = 0)
  {
    return {x, y, z, nx, ny, nz, u, v};
  }

  static GLVertex * vertices (GLObject *o)
  {
    return static_cast<GLVertex *>(o->vertex.data);
  }

  static GLTriangle * triangles (GLObject *o)
  {
    return static_cast<GLTriangle *>(o->triangle.data);
  }
};

TEST_F(Meshes, StructTypesMatchTheRecords)
{
  const Layout records[] = {
    {"GL.Vertex", sizeof(GLVertex), alignof(GLVertex),
     {{"pos_x", 0}, {"pos_y", 4}, {"pos_z", 8}, {"normal_x", 12},
      {"normal_y", 16}, {"normal_z", 20}, {"tex_coord_x", 24},
      {"tex_coord_y", 28}}},
    {"GL.Triangle", sizeof(GLTriangle), alignof(GLTriangle),
     {{"a", 0}, {"b", 4}, {"c", 8}}},
    {"Vec2", sizeof(Vec2), alignof(Vec2), {{"x", 0}, {"y", 4}}},
    {"Vec3", sizeof(Vec3), alignof(Vec3), {{"x", 0}, {"y", 4}, {"z", 8}}},
    {"DVec2", sizeof(DVec2), alignof(DVec2), {{"x", 0}, {"y", 8}}},
    {"DVec3", sizeof(DVec3), alignof(DVec3),
     {{"x", 0}, {"y", 8}, {"z", 16}}},
  };
  for (const Layout &r : records)
    expect_layout(env_, r);
  // The language aligns an array member by its elements (4 here), the
  // C record by the Array's pointers: size and offsets agree all the
  // same, which is what a record held in place needs.
  const Sym *module = sym_1("GL.Object");
  StructType *st = nullptr;
  ASSERT_TRUE(env_pstruct_type_find(env_, module, &st));
  ASSERT_TRUE(st);
  EXPECT_EQ(st->size, sizeof(GLObject));
  const std::pair<const char *, Uw> members[] = {
    {"vertex", offsetof(GLObject, vertex)},
    {"triangle", offsetof(GLObject, triangle)},
    {"gl_vbo", offsetof(GLObject, gl_vbo)},
    {"gl_ebo", offsetof(GLObject, gl_ebo)},
  };
  for (const auto &[name, offset] : members) {
    const Sym *key = sym_1(name);
    Uw found = 0;
    ASSERT_TRUE(tyx_offsetof(&module, &key, &found)) << name;
    EXPECT_EQ(found, offset) << name;
  }
}

TEST_F(Meshes, VertexText)
{
  GLVertex v = vertex(1, 2, 3, 0.5f, -1, 7, 9, 10);
  Buf *buf = buf_new_alloc(256);
  const std::string text =
    "%GL.Vertex{pos_x: (F32) 1.0, pos_y: (F32) 2.0, pos_z: (F32) 3.0}";
  EXPECT_EQ(buf_inspect_gl_vertex(buf, &v), Sw(text.size()));
  EXPECT_EQ(buf_text(buf), text);
  buf_delete(buf);
  EXPECT_EQ(err_inspect_gl_vertex(&v), Sw(text.size()));
  EXPECT_EQ(err(), text);
  // A Buf too small: the first failed write's result, the rest unwritten.
  U8 block[24];
  Buf small;
  buf_init(&small, false, sizeof(block), block);
  EXPECT_LT(buf_inspect_gl_vertex(&small, &v), 0);
  EXPECT_EQ(buf_text(&small).rfind("%GL.Vertex{pos_x: ", 0), 0u);
  err();
}

TEST_F(Meshes, ErrorNames)
{
  const std::pair<U32, const char *> names[] = {
    {0, "GL_NO_ERROR"}, {0x500, "GL_INVALID_ENUM"},
    {0x501, "GL_INVALID_VALUE"}, {0x502, "GL_INVALID_OPERATION"},
    {0x505, "GL_OUT_OF_MEMORY"}, {0x506, "Unknown GL error"},
    {0x503, "Unknown GL error"}, {1, "Unknown GL error"},
  };
  for (const auto &[code, name] : names)
    EXPECT_STREQ(gl_error_string(code), name) << code;
}

TEST_F(Meshes, TransformOnTheCpuSide)
{
  GLObject o = {};
  ASSERT_EQ(gl_object_allocate(&o, 2, 1), &o) << err();
  vertices(&o)[0] = vertex(1, 2, 3, 0, 0, 1);
  vertices(&o)[1] = vertex(-1, 0, 0.5f, 1, 0, 0, 0.25f, 0.75f);
  Mat4 m;
  gl_object_transform(&o, mat4_init_scale(&m, 2, 2, 2));
  const GLVertex *v = vertices(&o);
  EXPECT_EQ(v[0].pos_x, 2);
  EXPECT_EQ(v[0].pos_y, 4);
  EXPECT_EQ(v[0].pos_z, 6);
  EXPECT_EQ(v[0].normal_z, 1);
  EXPECT_EQ(v[1].pos_x, -2);
  EXPECT_EQ(v[1].normal_x, 1);
  EXPECT_EQ(v[1].tex_coord_x, 0.25f);
  EXPECT_EQ(v[1].tex_coord_y, 0.75f);

  // A translation moves the positions and, the normal being taken as a
  // point, turns every normal but one along it.
  gl_object_transform(&o, mat4_init_translate(&m, 0, 0, 1));
  EXPECT_EQ(v[0].pos_z, 7);
  EXPECT_EQ(v[1].pos_z, 2);
  EXPECT_EQ(v[0].normal_z, 1);
  EXPECT_NEAR(v[1].normal_x, 1 / std::sqrt(2.0), 1e-6);
  EXPECT_EQ(v[1].normal_y, 0);
  EXPECT_NEAR(v[1].normal_z, 1 / std::sqrt(2.0), 1e-6);
  gl_object_clean(&o);
  // Cleaning empties the record: a second clean frees nothing twice.
  gl_object_clean(&o);
  EXPECT_EQ(o.vertex.data, nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(Meshes, AllocationFailures)
{
  GLObject o = {};
  EXPECT_EQ(gl_object_allocate(&o, 0, 1), nullptr);
  EXPECT_EQ(err(), "alloc: zero size\n");
  gl_object_clean(&o);
  // The vertex array made before the triangle array failed stays, for
  // gl_object_clean.
  EXPECT_EQ(gl_object_allocate(&o, 3, 0), nullptr);
  EXPECT_EQ(err(), "alloc: zero size\n");
  EXPECT_NE(o.vertex.data, nullptr);
  gl_object_clean(&o);
}

// Without the module library's struct types there is no element size.
class Unloaded : public ControlTest {};

TEST_F(Unloaded, AllocationNeedsTheStructTypes)
{
  GLObject o = {};
  EXPECT_EQ(gl_object_allocate(&o, 3, 1), nullptr);
  EXPECT_EQ(err(), "sym_type_size: unknown type: GL.Vertex\n");
  gl_object_clean(&o);
}

// A test shader: positions through the model matrix uModel, uploaded
// as the library's convention says (transpose false); each pixel
// coloured (normal x, normal y, texture v), so a vertex with normal
// (1, 0, 0) and texture coordinate (0, 1) draws magenta.
const char *vertex_shader = R"(#version 300 es
layout(location = 0) in vec3 iPos;
layout(location = 1) in vec3 iNormal;
layout(location = 2) in vec2 iTexCoord;
uniform mat4 uModel;
out vec4 vColour;
void main () {
  gl_Position = uModel * vec4(iPos, 1.0);
  gl_PointSize = 1.0;
  vColour = vec4(iNormal.x, iNormal.y, iTexCoord.y, 1.0);
}
)";

const char *fragment_shader = R"(#version 300 es
precision mediump float;
in vec4 vColour;
out vec4 oColour;
void main () {
  oColour = vColour;
}
)";

constexpr Rgba black = {0, 0, 0, 255};
constexpr Rgba magenta = {255, 0, 255, 255};

class Drawn : public Meshes {
protected:
  void SetUp () override
  {
    Meshes::SetUp();
    std::string why;
    ASSERT_TRUE(gles_.open(64, 64, &why)) << why;
    std::string log;
    ASSERT_TRUE(program_ = gles_.program(vertex_shader, fragment_shader,
                                         &log)) << log;
    glUseProgram(program_);
    Mat4 identity;
    model(mat4_init_identity(&identity));
    gles_.clear(black);
  }

  void TearDown () override
  {
    if (program_)
      glDeleteProgram(program_);
    gles_.close();
    Meshes::TearDown();
  }

  void model (const Mat4 *m)
  {
    glUniformMatrix4fv(glGetUniformLocation(program_, "uModel"), 1,
                       GL_FALSE, m->m);
  }

  // A mesh of the given vertices (normal (1, 0, 0), texture (0, 1))
  // and triangles, uploaded.
  void mesh (GLObject *o, std::initializer_list<std::pair<F32, F32>> points,
             std::initializer_list<GLTriangle> tris)
  {
    ASSERT_EQ(gl_object_init(o), o);
    ASSERT_EQ(gl_object_allocate(o, points.size(), tris.size()), o) << err();
    Uw i = 0;
    for (auto [x, y] : points)
      vertices(o)[i++] = vertex(x, y, 0, 1, 0, 0, 0, 1);
    i = 0;
    for (const GLTriangle &t : tris)
      gl_triangle_init(triangles(o) + i++, t.a, t.b, t.c);
    EXPECT_TRUE(gl_object_update(o));
  }

  // Pixels whose centre lies more than a pixel inside the triangle
  // (given in normalised device coordinates) have the colour, those
  // more than a pixel outside it the background: the count of those
  // that do not.
  int off_triangle (const Image &image, const float (&p)[3][2],
                    Rgba colour) const
  {
    float px[3][2];
    for (int i = 0; i < 3; i++) {
      px[i][0] = (p[i][0] + 1) / 2 * image.width;
      px[i][1] = (1 - p[i][1]) / 2 * image.height;
    }
    int wrong = 0;
    for (int y = 0; y < image.height; y++)
      for (int x = 0; x < image.width; x++) {
        float cx = x + 0.5f, cy = y + 0.5f;
        float inside = 1e9f;
        float area = (px[1][0] - px[0][0]) * (px[2][1] - px[0][1]) -
          (px[1][1] - px[0][1]) * (px[2][0] - px[0][0]);
        for (int e = 0; e < 3; e++) {
          const float *a = px[e], *b = px[(e + 1) % 3];
          float len = std::hypot(b[0] - a[0], b[1] - a[1]);
          float d = ((b[0] - a[0]) * (cy - a[1]) - (b[1] - a[1]) * (cx - a[0])) /
            len * (area > 0 ? 1 : -1);
          inside = std::min(inside, d);
        }
        if (inside > 1 && ! near(image.at(x, y), colour))
          wrong++;
        if (inside < -1 && ! near(image.at(x, y), black))
          wrong++;
      }
    return wrong;
  }

  static long coloured (const Image &image)
  {
    long n = 0;
    for (int y = 0; y < image.height; y++)
      for (int x = 0; x < image.width; x++)
        if (! near(image.at(x, y), black))
          n++;
    return n;
  }

  void save (const Image &image, const char *name)
  {
    EXPECT_TRUE(image.write_png(png_path(name))) << name;
  }

  GlesContext gles_;
  GLuint program_ = 0;
};

TEST_F(Drawn, OneTriangleColoursItsInsideOnly)
{
  GLObject o;
  mesh(&o, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, {{0, 1, 2}});
  gl_object_render(&o);
  Image image = gles_.read();
  save(image, "triangle");
  const float at[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
  EXPECT_EQ(off_triangle(image, at, magenta), 0);
  EXPECT_GT(image.share(28, 34, 36, 44, magenta), 0.99);

  // The model matrix from the in-place translation moves it on the GPU
  // by a quarter of the width: elements 12 to 14 are the GPU's offsets.
  Mat4 m;
  mat4_translate(mat4_init_identity(&m), 0.5f, 0, 0);
  model(&m);
  gles_.clear(black);
  gl_object_render(&o);
  image = gles_.read();
  save(image, "triangle_moved");
  const float moved[3][2] = {{0, -0.5f}, {1, -0.5f}, {0.5f, 0.5f}};
  EXPECT_EQ(off_triangle(image, moved, magenta), 0);
  gl_object_clean(&o);
  EXPECT_EQ(err(), "");
}

// One square of two triangles drawn the four ways.
TEST_F(Drawn, FourWaysOfDrawing)
{
  GLObject o;
  mesh(&o, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}},
       {{0, 1, 2}, {0, 2, 3}});
  gl_object_render(&o);
  Image image = gles_.read();
  save(image, "square");
  EXPECT_GT(image.share(17, 17, 47, 47, magenta), 0.99);
  EXPECT_EQ(coloured(image), 32 * 32);

  // The vertices as a plain list: the first three only, however many
  // triangles are asked for (there are no more vertices to read).
  for (S32 count : {1, 5}) {
    gles_.clear(black);
    gl_object_render_triangles(&o, count);
    image = gles_.read();
    save(image, count == 1 ? "square_triangles_1" : "square_triangles_5");
    const float lower_right[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f},
                                     {0.5f, 0.5f}};
    EXPECT_EQ(off_triangle(image, lower_right, magenta), 0) << count;
  }

  gles_.clear(black);
  gl_object_render_points(&o, 4);
  image = gles_.read();
  save(image, "square_points");
  EXPECT_GE(coloured(image), 4);
  EXPECT_LE(coloured(image), 16);
  EXPECT_TRUE(near(image.at(32, 32), black));

  // The wireframe is one loop through 0 1 2 0 2 3: the outline and the
  // diagonal from the lower left to the upper right, the inside off
  // them untouched.
  gles_.clear(black);
  gl_object_render_wireframe(&o);
  image = gles_.read();
  save(image, "square_wireframe");
  EXPECT_GT(coloured(image), 4 * 28);
  EXPECT_LT(coloured(image), 6 * 34);
  EXPECT_TRUE(near(image.at(24, 24), black));
  EXPECT_TRUE(near(image.at(40, 40), black));
  int crossings = 0;
  for (int x = 20; x < 44; x++)
    crossings += ! near(image.at(x, 32), black);
  EXPECT_GE(crossings, 1);
  EXPECT_LE(crossings, 2);
  EXPECT_FALSE(near(image.at(20, 43), black));
  gl_object_clean(&o);
  EXPECT_EQ(err(), "");
}

TEST_F(Drawn, AMeshWithoutTrianglesIsReportedAndNotDrawn)
{
  GLObject o;
  ASSERT_EQ(gl_object_init(&o), &o);
  EXPECT_NE(o.gl_vbo, 0u);
  EXPECT_NE(o.gl_ebo, 0u);
  gl_object_render(&o);
  EXPECT_EQ(err(), "gl_object_render: triangle count is 0!\n");
  gl_object_render_wireframe(&o);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(coloured(gles_.read()), 0);
  gl_object_clean(&o);
}

// Two uploads in a row leave what one leaves.
TEST_F(Drawn, UpdateSendsBothWholeArrays)
{
  GLObject o;
  mesh(&o, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, {{2, 0, 1}});
  EXPECT_TRUE(gl_object_update(&o));
  auto buffer = [] (GLenum target, GLuint name, GLsizeiptr size) {
    glBindBuffer(target, name);
    std::string bytes(size, '\0');
    if (void *p = glMapBufferRange(target, 0, size, GL_MAP_READ_BIT)) {
      memcpy(bytes.data(), p, size);
      glUnmapBuffer(target);
    }
    GLint stored = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &stored);
    EXPECT_EQ(stored, size);
    return bytes;
  };
  EXPECT_EQ(buffer(GL_ARRAY_BUFFER, o.gl_vbo, 3 * 32),
            std::string(static_cast<char *>(o.vertex.data), 3 * 32));
  EXPECT_EQ(buffer(GL_ELEMENT_ARRAY_BUFFER, o.gl_ebo, 12),
            std::string(static_cast<char *>(o.triangle.data), 12));
  gl_object_clean(&o);
}

// An error left pending by an unchecked call: the release build reports
// it after the next checked draw under that draw's name; the debug
// build aborts at the first call that finds it.
TEST_F(Drawn, PendingError)
{
  GLObject o;
  mesh(&o, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, {{0, 1, 2}});
#ifdef TYX_DEBUG
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  err_to_stderr();
  EXPECT_DEATH({
      glEnable(0xFFFF);
      gl_object_render(&o);
    }, "assertion failed.*gl_object_render: before glBindBuffer.*"
       "GL_INVALID_ENUM pending");
#else
  glEnable(0xFFFF);
  gl_object_render(&o);
  EXPECT_EQ(err(), "gl_object_render: glDrawElements: GL_INVALID_ENUM\n");
  glEnable(0xFFFF);
  gl_object_render_points(&o, 3);
  EXPECT_EQ(err(),
            "gl_object_render_points: glDrawArrays: GL_INVALID_ENUM\n");
  glEnable(0xFFFF);
  gl_object_render_triangles(&o, 1);
  EXPECT_EQ(err(),
            "gl_object_render_triangles: glDrawArrays: GL_INVALID_ENUM\n");
#endif
  gl_object_clean(&o);
}

} // namespace
