// Vectors and matrices: the results the convention fixes (products in
// both orders, where a translation lies, rotations, the projections),
// destinations that alias an input, the text form, and the release and
// debug builds' answers to a failing printer and a null record.
#include <cmath>
#include <string>
#include <utility>
#include "capture.h"
#include "gl/mat.h"

namespace {

using Vectors = Captured;
using Matrices = Captured;

constexpr F64 pi = 3.14159265358979323846;

// The do and while (0) make the three checks one statement, usable after an if without braces. The
// vector is evaluated three times, so pass a plain name; a tolerance of 0 asks for exact equality.
#define EXPECT_VEC3(v, ex, ey, ez, tol)      \
  do {                                       \
    EXPECT_NEAR((v).x, (ex), (tol));         \
    EXPECT_NEAR((v).y, (ey), (tol));         \
    EXPECT_NEAR((v).z, (ez), (tol));         \
  } while (0)

// Runs a printer on a buffer of its own and returns the text, checking on the way that the
// printer's result is the number of bytes it wrote. M follows from the printer, so one helper
// serves Mat3, Mat4 and DMat4.
template <typename M>
std::string inspect (Sw (*f) (Buf *, const M *), const M *m)
{
  Buf *buf = buf_new_alloc(2048);
  Sw n = f(buf, m);
  std::string t = buf_text(buf);
  EXPECT_EQ(n, Sw(t.size()));
  buf_delete(buf);
  return t;
}

TEST_F(Vectors, NormAndNormalize)
{
  // A 3-4-5 triangle: the norm is 5 and the unit vector (3/5, 0, 4/5).
  Vec3 v = {3, 0, 4}, n;
  EXPECT_FLOAT_EQ(vec3_norm(&v), 5);
  EXPECT_EQ(vec3_init_normalize(&n, &v), &n);
  EXPECT_VEC3(n, 0.6, 0, 0.8, 1e-6);
  vec3_normalize(&v);
  EXPECT_VEC3(v, 0.6, 0, 0.8, 1e-6);

  // dvec3_normalize leaves its argument, or writes over it as dest.
  DVec3 d = {0, 3, 4}, dn;
  EXPECT_EQ(dvec3_normalize(&d, &dn), &dn);
  EXPECT_VEC3(d, 0, 3, 4, 0);
  EXPECT_VEC3(dn, 0, 0.6, 0.8, 1e-15);
  dvec3_normalize(&d, &d);
  EXPECT_VEC3(d, 0, 0.6, 0.8, 1e-15);
  EXPECT_DOUBLE_EQ(dvec3_norm(&d), 1);

  // A zero vector has no direction: NaN, without a report.
  Vec3 zero = {0, 0, 0};
  // The division is 0 / 0, so callers that may hold a zero vector have to test for it themselves.
  vec3_normalize(&zero);
  EXPECT_TRUE(std::isnan(zero.x));
  EXPECT_EQ(err(), "");
}

TEST_F(Vectors, CrossDotAddSub)
{
  // Swapping the inputs flips the sign, as the first two rows show. The third is 3*7 - 4*6 = -3,
  // 4*5 - 2*7 = 6, 2*6 - 3*5 = -3; whole numbers this small are exact in F64, hence the tolerance
  // of 0.
  struct { DVec3 a, b, cross; } cases[] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{2, 3, 4}, {5, 6, 7}, {-3, 6, -3}},
  };
  for (const auto &c : cases) {
    DVec3 r;
    EXPECT_EQ(dvec3_cross(&c.a, &c.b, &r), &r);
    EXPECT_VEC3(r, c.cross.x, c.cross.y, c.cross.z, 0);
    // The destination may be an input.
    DVec3 a = c.a;
    // All inputs must be read before the first write. If x were stored early in the third case, y
    // would come out as 4*5 - (-3)*7 = 41 instead of 6.
    dvec3_cross(&a, &c.b, &a);
    EXPECT_VEC3(a, c.cross.x, c.cross.y, c.cross.z, 0);
  }
  DVec3 a = {2, 3, 4}, b = {5, 6, 7}, r;
  // 2*5 + 3*6 + 4*7 = 56.
  EXPECT_DOUBLE_EQ(dvec3_dot(&a, &b), 56);
  dvec3_add(&a, &b, &r);
  EXPECT_VEC3(r, 7, 9, 11, 0);
  dvec3_sub(&a, &b, &a);
  EXPECT_VEC3(a, -3, -3, -3, 0);
}

TEST_F(Vectors, Interpolate)
{
  Vec3 a = {0, 2, -4}, b = {10, 4, 4}, r;
  // t is not clamped: 2 goes as far again beyond b, 2 + 2 * (4 - 2) = 6 for y, and -1 goes back
  // before a.
  struct { F32 t; Vec3 expected; } cases[] = {
    {0, {0, 2, -4}}, {1, {10, 4, 4}}, {0.5, {5, 3, 0}}, {2, {20, 6, 12}},
    {-1, {-10, 0, -12}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(vec3_interpolate(&a, &b, c.t, &r), &r);
    EXPECT_VEC3(r, c.expected.x, c.expected.y, c.expected.z, 1e-6);
  }
  vec3_interpolate(&a, &b, 0.5, &a);
  EXPECT_VEC3(a, 5, 3, 0, 1e-6);
}

TEST_F(Vectors, ProductsReadRowsWithTheOffsetsInColumnThree)
{
  DMat4 m;
  DVec3 origin = {0, 0, 0}, r;
  dmat4_init_identity(&m);
  // Element 3 is the end of the first row, the x offset of a point. Element 12, set further down,
  // starts the fourth row, which the product does not use.
  m.m[3] = 5;
  dvec3_init_product(&r, &m, &origin);
  EXPECT_VEC3(r, 5, 0, 0, 0);
  dmat4_init_identity(&m);
  m.m[12] = 5;
  dvec3_init_product(&r, &m, &origin);
  EXPECT_VEC3(r, 0, 0, 0, 0);

  // dvec3_transform into its own argument, and from the heap.
  for (int i = 0; i < 16; i++)
    m.m[i] = i + 1;
  // With elements 1 to 16 each row gives a different sum, the first 1 - 4 + 9 + 4 = 10. The fourth
  // row would give 13 - 28 + 45 + 16 = 46, and the result is not divided by it.
  DVec3 p = {1, -2, 3}, q;
  dvec3_transform(&p, &m, &q);
  EXPECT_VEC3(q, 1 - 4 + 9 + 4, 5 - 12 + 21 + 8, 9 - 20 + 33 + 12, 0);
  dvec3_transform(&p, &m, &p);
  EXPECT_VEC3(p, q.x, q.y, q.z, 0);
  DVec3 *h = dvec3_new_product(&m, &origin);
  ASSERT_TRUE(h);
  // From the origin only the offsets remain, elements 3, 7 and 11.
  EXPECT_VEC3(*h, 4, 8, 12, 0);
  dvec3_delete(h);

  // Two-dimensional points through a Mat3: offsets in elements 6, 7.
  Mat3 t;
  mat3_init_translate(&t, 3, 4);
  Vec2 v = {1, 1};
  vec2_init_product(&v, &t, &v);
  EXPECT_FLOAT_EQ(v.x, 4);
  EXPECT_FLOAT_EQ(v.y, 5);
  // Here the elements are read by columns: x = 2*1 + 0*1 + 1 = 3 and y = 0*1 + 3*1 + 1 = 4, the
  // last term of each coming from elements 6 and 7.
  const F64 d[9] = {2, 0, 0, 0, 3, 0, 1, 1, 1};
  DVec2 w = {1, 1};
  dvec2_init_product(&w, d, &w);
  EXPECT_DOUBLE_EQ(w.x, 3);
  EXPECT_DOUBLE_EQ(w.y, 4);
}

TEST_F(Vectors, HeapRecords)
{
  Vec2 *a = vec2_new(1, 2);
  Vec3 *b = vec3_new(1, 2, 3);
  DVec2 *c = dvec2_new_zero();
  DVec3 *d = dvec3_new(4, 5, 6);
  ASSERT_TRUE(a && b && c && d);
  Vec3 *e = vec3_new_copy(b);
  DVec3 *f = dvec3_new_copy(d);
  ASSERT_TRUE(e && f);
  EXPECT_VEC3(*e, 1, 2, 3, 0);
  EXPECT_VEC3(*f, 4, 5, 6, 0);
  EXPECT_EQ(c->x + c->y, 0);
  EXPECT_EQ(a->y, 2);
  // Original and copy are deleted separately, so a copy must own its memory.
  for (Vec3 *v : {b, e})
    vec3_delete(v);
  for (DVec3 *v : {d, f})
    dvec3_delete(v);
  vec2_delete(a);
  dvec2_delete(c);
  EXPECT_EQ(err(), "");
}

TEST_F(Matrices, IdentityText)
{
  Mat4 m;
  mat4_init_identity(&m);
  EXPECT_EQ(inspect(mat4_buf_inspect, &m),
            "(F32) {(F32) 1.0, (F32) 0.0, (F32) 0.0, (F32) 0.0,\n"
            "       (F32) 0.0, (F32) 1.0, (F32) 0.0, (F32) 0.0,\n"
            "       (F32) 0.0, (F32) 0.0, (F32) 1.0, (F32) 0.0,\n"
            "       (F32) 0.0, (F32) 0.0, (F32) 0.0, (F32) 1.0}\n");
  Mat3 m3;
  mat3_init_translate(&m3, 3, -4);
  // The offsets lie in elements 6 and 7 yet end the first two lines: the printer puts elements 0,
  // 3 and 6 on one line, so the text is the transpose of the storage order.
  EXPECT_EQ(inspect(mat3_buf_inspect, &m3),
            "(F32) {(F32) 1.0, (F32) 0.0, (F32) 3.0,\n"
            "       (F32) 0.0, (F32) 1.0, (F32) -4.0,\n"
            "       (F32) 0.0, (F32) 0.0, (F32) 1.0}\n");
  DMat4 d;
  // Three different factors show which axis each one lands on.
  dmat4_init_scale(&d, 4, 2, 3);
  EXPECT_EQ(inspect(dmat4_buf_inspect, &d),
            "(F64) {(F64) 4.0, (F64) 0.0, (F64) 0.0, (F64) 0.0,\n"
            "       (F64) 0.0, (F64) 2.0, (F64) 0.0, (F64) 0.0,\n"
            "       (F64) 0.0, (F64) 0.0, (F64) 3.0, (F64) 0.0,\n"
            "       (F64) 0.0, (F64) 0.0, (F64) 0.0, (F64) 1.0}\n");
}

// A printer stops at the first write that fails and gives its result;
// what it wrote before stays.
TEST_F(Matrices, PrinterStopsAtAFailedWrite)
{
  Mat4 m;
  mat4_init_identity(&m);
  // The first line alone needs 51 bytes, 7 up to the brace and 11 for each number, so a block of
  // 40 runs out within it.
  U8 block[40];
  Buf buf;
  buf_init(&buf, false, sizeof(block), block);
  EXPECT_LT(mat4_buf_inspect(&buf, &m), 0);
  EXPECT_EQ(buf_text(&buf).rfind("(F32) {(F32) 1.0, ", 0), 0u);
  // Takes away whatever the failed write reported; the test fixes no wording for it.
  err();
}

TEST_F(Matrices, TranslationsLieWhereTheConventionSays)
{
  Mat4 m;
  mat4_init_identity(&m);
  mat4_translate(&m, 1, 2, 3);
  EXPECT_EQ(m.m[12], 1);
  EXPECT_EQ(m.m[13], 2);
  EXPECT_EQ(m.m[14], 3);
  std::string t = inspect(mat4_buf_inspect, &m);
  // Only a value at the end of a line is followed by a comma and a newline, so these find the
  // offsets in the last printed column and not the 1.0 of the diagonal.
  EXPECT_NE(t.find("(F32) 1.0,\n"), std::string::npos) << t;
  EXPECT_NE(t.find("(F32) 2.0,\n"), std::string::npos) << t;
  EXPECT_NE(t.find("(F32) 3.0,\n"), std::string::npos) << t;
  Vec3 o = {0, 0, 0}, r;
  mat4_mult_vec3(&m, &o, &r);
  // mat4_mult_vec3 takes its offsets from elements 3, 7 and 11, so those in 12 to 14 do not move
  // the point. mat4_init_translate puts them where it does read them, so the two translations
  // cannot be exchanged.
  EXPECT_VEC3(r, 0, 0, 0, 0);
  mat4_init_translate(&m, 1, 2, 3);
  mat4_mult_vec3(&m, &o, &o);
  EXPECT_VEC3(o, 1, 2, 3, 0);

  // mat3_translate writes into the row that mat3_mult_vec2 never reads.
  Mat3 m3;
  mat3_init_identity(&m3);
  mat3_translate(&m3, 3, 4);
  Vec2 p = {1, 1};
  mat3_mult_vec2(&m3, &p, &p);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 1);
  mat3_init_translate(&m3, 3, 4);
  // p is still (1, 1) after the product above, so the offsets give 4 and 5.
  mat3_mult_vec2(&m3, &p, &p);
  EXPECT_FLOAT_EQ(p.x, 4);
  EXPECT_FLOAT_EQ(p.y, 5);
}

TEST_F(Matrices, ProductOrder)
{
  Mat4 t, s, p;
  mat4_translate(mat4_init_identity(&t), 1, 0, 0);
  mat4_scale(mat4_init_identity(&s), 2, 2, 2);
  // Element 12 is the fourth row of the first matrix times the first column of the second: t then
  // s gives 1 * 2 = 2, s then t gives 1 * 1 = 1.
  EXPECT_EQ(mat4_init_product(&p, &t, &s)->m[12], 2);
  EXPECT_EQ(mat4_init_product(&p, &s, &t)->m[12], 1);
  Mat4 m;
  mat4_init_identity(&m);
  mat4_scale(&m, 2, 2, 2);
  // Translating a matrix that already scales gives the product of t and s, in that order: the new
  // offset is scaled by what was there before.
  mat4_translate(&m, 1, 0, 0);
  EXPECT_EQ(m.m[12], 2);

  // mat4_mult_mat4 into either of its inputs.
  Mat4 a = t, b = s;
  mat4_mult_mat4(&a, &s, &a);
  mat4_mult_mat4(&t, &b, &b);
  EXPECT_EQ(a.m[12], 2);
  EXPECT_EQ(b.m[12], 2);
  Mat4 *h = mat4_new_product(&s, &t);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->m[12], 1);
  Mat4 *c = mat4_new_copy(h);
  EXPECT_EQ(c->m[0], 2);
  mat4_delete(h);
  mat4_delete(c);

  // dmat4_product in place agrees with the product into a third record.
  DMat4 x, y, z;
  // Uneven values keep a swapped order, or an element overwritten too early, from matching by
  // chance. They are whole numbers, so exact comparison holds.
  for (int i = 0; i < 16; i++) {
    x.m[i] = i - 7;
    y.m[i] = (i * 5) % 11;
  }
  // The separate product comes first, because dmat4_product then overwrites x.
  dmat4_init_product(&z, &x, &y);
  dmat4_product(&x, &y);
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(x.m[i], z.m[i]) << i;

  // Mat3 products are a b in the column reading.
  Mat3 r3, t3, q3;
  mat3_rotate(mat3_init_identity(&r3), pi / 2);
  mat3_init_translate(&t3, 3, 4);
  // The translation acts first and the rotation second: the origin goes to (3, 4), then to (4,
  // -3). The other order would leave it at (3, 4).
  mat3_init_product(&q3, &r3, &t3);
  Vec2 v = {0, 0};
  mat3_mult_vec2(&q3, &v, &v);
  EXPECT_NEAR(v.x, 4, 1e-6);
  EXPECT_NEAR(v.y, -3, 1e-6);
  mat3_mult_mat3(&r3, &t3, &r3);
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(r3.m[i], q3.m[i]) << i;
}

TEST_F(Matrices, Rotations)
{
  Mat4 m;
  Vec3 z = {0, 0, 2};
  // The axis has length 2 on purpose: it must be normalized, or element 1 would be 2, and the
  // caller's vector must stay as it was.
  mat4_rotate_axis(mat4_init_identity(&m), pi / 2, &z);
  EXPECT_NEAR(m.m[1], 1, 1e-6);
  EXPECT_NEAR(m.m[4], -1, 1e-6);
  EXPECT_EQ(z.z, 2);
  Vec3 x = {1, 0, 0};
  // The product reads rows, so y is element 4 times 1 = -1: seen this way a positive angle turns x
  // towards -y.
  mat4_mult_vec3(&m, &x, &x);
  EXPECT_VEC3(x, 0, -1, 0, 1e-6);

  DMat4 d;
  DVec3 axis = {0, 0, 1};
  dmat4_rotate_axis(dmat4_init_identity(&d), pi / 2, &axis);
  EXPECT_NEAR(d.m[1], 1, 1e-15);
  EXPECT_NEAR(d.m[4], -1, 1e-15);

  Mat3 m3;
  mat3_rotate(mat3_init_identity(&m3), pi / 2);
  Vec2 p = {1, 0};
  mat3_mult_vec2(&m3, &p, &p);
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, -1, 1e-6);
}

TEST_F(Matrices, Projections)
{
  Mat4 m;
  // The cotangent of half the angle is 1. Depth uses (30 + 1) / (1 - 30) and 2 * 30 * 1 / (1 -
  // 30), with offsets in elements 12 to 14 as OpenGL stores them: z = -1 gives 31/29 - 60/29 = -1,
  // the near plane.
  mat4_perspective(mat4_init_identity(&m), pi / 2, 1, 1, 30);
  const F32 expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 31.0f / -29, -1,
                            0, 0, 60.0f / -29, 0};
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(m.m[i], expected[i], 1e-6) << i;
  DMat4 d;
  // An aspect of 2 halves the x factor alone.
  dmat4_perspective(dmat4_init_identity(&d), pi / 2, 2, 1, 30);
  EXPECT_NEAR(d.m[0], 0.5, 1e-15);
  EXPECT_NEAR(d.m[10], 31.0 / -29, 1e-15);
  EXPECT_NEAR(d.m[14], 60.0 / -29, 1e-15);

  // The orthographic box (0, 0, -1) to (800, 600, 1) onto -1 to 1.
  mat4_init_ortho(&m, 0, 800, 0, 600, -1, 1);
  // x = 0 goes to -1 and x = 800 to 800 * 2/800 - 1 = 1. Near and far lie evenly about 0, so the
  // depth offset is 0.
  const F32 ortho[16] = {2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, -1,
                         0, -1, -1, 0, 1};
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(m.m[i], ortho[i], 1e-7) << i;
  Mat4 n;
  // Applied to the identity, the multiplying form must match the init form exactly, not just
  // closely.
  mat4_ortho(mat4_init_identity(&n), 0, 800, 0, 600, -1, 1);
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(n.m[i], m.m[i]) << i;
  dmat4_ortho(dmat4_init_identity(&d), 0, 800, 0, 600, -1, 1);
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(d.m[i], ortho[i], 1e-7) << i;
}

#ifdef TYX_DEBUG
// The debug build refuses a null record; the release build does not
// look.
TEST_F(Matrices, DebugBuildAbortsOnANullRecord)
{
  // In this style the child process runs the test again from its start instead of only forking, so
  // the swap below takes place in the child as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The report goes to the real standard error, where the test reads it.
  Buf *buf = buf_new_alloc(1024);
  buf_file_open_w(buf, stderr);
  std::swap(env_->err, buf);
  EXPECT_DEATH(mat4_init_identity(nullptr), "assertion failed.*mat4_init_identity");
  EXPECT_DEATH(vec3_norm(nullptr), "assertion failed.*vec3_norm");
  // Puts the environment's own buffer back before the temporary one is deleted; otherwise
  // env_->err would point to freed memory.
  std::swap(env_->err, buf);
  buf_file_close(buf);
  buf_delete(buf);
}
#endif

} // namespace
