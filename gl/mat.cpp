// Matrices. Mat4 and DMat4 share one body per operation (a template
// over the element type); the in-place operations build their matrix t
// on the stack and replace m by product(t, m), so nothing but the _new
// functions allocates.
#include <cmath>
#include <cstring>
#include "gl/gl_internal.h"
#include "gl/mat.h"

namespace {

// p[4i + j] = sum over k of a[4i + k] b[4k + j]. Computed into a local
// that cannot alias the inputs, which lets the compiler take a row of
// four at once, then copied out.
template <typename T>
void product4 (T *p, const T *a, const T *b)
{
  T r[16];
  for (int i = 0; i < 4; i++) {
    const T *ai = a + 4 * i;
    for (int j = 0; j < 4; j++)
      r[4 * i + j] = ai[0] * b[j] + ai[1] * b[4 + j] + ai[2] * b[8 + j] +
        ai[3] * b[12 + j];
  }
  // Copying only at the end is what lets apply4, mat4_mult_mat4 and dmat4_product pass a
  // destination that is also an input.
  memcpy(p, r, sizeof(r));
}

// m = product(t, m).
template <typename T>
void apply4 (T *m, const T *t)
{
  // With elements 12 to 14 read as the translation, as the GPU does, the newest operation acts
  // first on a vertex. Translating an identity by 10 in x and then scaling by 2 leaves element 0
  // at 2 and element 12 at 10, so x = 1 goes to 12, not 22.
  product4(m, t, m);
}

template <typename T>
void identity4 (T *m)
{
  // The diagonal of a 4 by 4 array sits at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; i++)
    m[i] = (i % 5 == 0) ? 1 : 0;
}

template <typename T>
void translate4 (T *m, T x, T y, T z)
{
  T t[16];
  identity4(t);
  // Through apply4 this changes only elements 12 to 15 of m: they gain x times the first four, y
  // times the next four and z times the third four.
  t[12] = x;
  t[13] = y;
  t[14] = z;
  apply4(m, t);
}

template <typename T>
void scale4 (T *m, T x, T y, T z)
{
  T t[16];
  identity4(t);
  // Through apply4 this multiplies elements 0 to 3 by x, 4 to 7 by y and 8 to 11 by z; 12 to 15
  // stay, so an earlier translation is not scaled.
  t[0] = x;
  t[5] = y;
  t[10] = z;
  apply4(m, t);
}

// The orthographic matrix; its three scales are computed in F64 for
// either element type.
template <typename T>
void ortho4 (T *m, T left, T right, T bottom, T top, T near, T far)
{
  // Each extent is a divisor, so left and right, bottom and top, and near and far must differ.
  T w = right - left, h = top - bottom, d = far - near;
  memset(m, 0, 16 * sizeof(T));
  m[0] = static_cast<T>(2.0 / static_cast<F64>(w));
  m[5] = static_cast<T>(2.0 / static_cast<F64>(h));
  m[10] = static_cast<T>(-2.0 / static_cast<F64>(d));
  // Moves the middle of the range to 0. For left 0 and right 800, m[0] is 0.0025 and m[12] is -1,
  // so x = 0 lands on -1 and x = 800 on 1.
  m[12] = -(left + right) / w;
  m[13] = -(top + bottom) / h;
  m[14] = -(far + near) / d;
  m[15] = 1;
}

// The perspective matrix, f = cot(fov / 2) from the F64 cosine and
// sine of fov / 2 taken in T.
template <typename T>
void perspective4 (T *t, T fov, T aspect, T near, T far)
{
  // The angle is in radians and must not be 0, where the sine that divides vanishes. A fov of pi /
  // 2 gives f = 1.
  T half = fov / 2;
  T f = static_cast<T>(std::cos(static_cast<F64>(half)) /
                       std::sin(static_cast<F64>(half)));
  // Negative when far exceeds near. With near 1 and far 3, t[10] is -2 and t[14] is -3: z = -1
  // gives depth -1 over w = 1, and z = -3 gives 3 over w = 3, so the range maps to -1 through 1.
  T d = near - far;
  memset(t, 0, 16 * sizeof(T));
  t[0] = f / aspect;
  t[5] = f;
  t[10] = (near + far) / d;
  // Makes w equal to -z, so the GPU's division by w shrinks what lies farther down the negative z
  // axis.
  t[11] = -1;
  t[14] = static_cast<T>(2.0 * static_cast<F64>(near) *
                         static_cast<F64>(far) / static_cast<F64>(d));
}

// The rotation by angle about the unit axis (x, y, z), given cos and
// sin of -angle: right-handed in the GPU reading.
template <typename T>
void rotation4 (T *r, T x, T y, T z, T c, T s)
{
  // The formula holds for an axis of length 1 only, which is why the callers normalise first. For
  // the z axis and a quarter turn, c is 0 and s is -1, so r[1] is 1 and r[4] is -1: the x axis
  // turns onto y.
  T t = 1 - c;
  r[0] = x * x * t + c;
  r[1] = x * y * t - z * s;
  r[2] = x * z * t + y * s;
  r[3] = 0;
  r[4] = x * y * t + z * s;
  r[5] = y * y * t + c;
  r[6] = y * z * t - x * s;
  r[7] = 0;
  r[8] = x * z * t - y * s;
  r[9] = y * z * t + x * s;
  r[10] = z * z * t + c;
  r[11] = r[12] = r[13] = r[14] = 0;
  r[15] = 1;
}

// p[3c + r] = a[r] b[3c] + a[3 + r] b[3c + 1] + a[6 + r] b[3c + 2],
// written straight into p, which must be neither a nor b.
void product3 (F32 *p, const F32 *a, const F32 *b)
{
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++)
      p[3 * c + r] = a[r] * b[3 * c] + a[3 + r] * b[3 * c + 1] +
        a[6 + r] * b[3 * c + 2];
}

void apply3 (F32 *m, const F32 *t)
{
  // product3 writes its result while still reading its inputs, so m cannot be the destination
  // directly.
  F32 tmp[9];
  product3(tmp, t, m);
  memcpy(m, tmp, sizeof(tmp));
}

void identity3 (F32 *m)
{
  // The diagonal of a 3 by 3 array sits at 0, 4 and 8.
  for (int i = 0; i < 9; i++)
    m[i] = (i % 4 == 0) ? 1 : 0;
}

// The overloads let the one template below pick the writer that fits the element type.
Sw inspect (Buf *buf, F32 x) { return buf_inspect_f32(buf, x); }
Sw inspect (Buf *buf, F64 x) { return buf_inspect_f64(buf, x); }

// The text form: an opening in the width of the continuation indent,
// then one line per GPU row r (elements r, n + r, 2n + r, ...).
template <typename T>
Sw buf_inspect_matrix (Buf *buf, const T *m, int n, const char *open)
{
  Sw total = 0;
  Sw r;
  if ((r = buf_write_1(buf, open)) < 0)
    return r;
  total += r;
  for (int row = 0; row < n; row++) {
    for (int col = 0; col < n; col++) {
      // Walks down the storage by columns: for n = 4 the first line shows elements 0, 4, 8 and 12.
      if ((r = inspect(buf, m[n * col + row])) < 0)
        return r;
      total += r;
      // A comma within a line, a comma with a line break and seven spaces after a line, and the
      // closing brace after the last element. The seven spaces match the length of "(F32) {" and
      // "(F64) {"; an opening of another length would need another indent.
      const char *after = col < n - 1 ? ", " :
        row < n - 1 ? ",\n       " : "}\n";
      if ((r = buf_write_1(buf, after)) < 0)
        return r;
      total += r;
    }
  }
  return total;
}

} // namespace

Mat4 * mat4_init_zero (Mat4 *m)
{
  TYX_ASSERT(m);
  *m = Mat4{};
  return m;
}

Mat4 * mat4_init_identity (Mat4 *m)
{
  TYX_ASSERT(m);
  identity4(m->m);
  return m;
}

Mat4 * mat4_init_copy (Mat4 *m, const Mat4 *src)
{
  TYX_ASSERT(m && src);
  *m = *src;
  return m;
}

Mat4 * mat4_init_scale (Mat4 *m, F32 x, F32 y, F32 z)
{
  TYX_ASSERT(m);
  *m = Mat4{};
  m->m[0] = x;
  m->m[5] = y;
  m->m[10] = z;
  m->m[15] = 1;
  return m;
}

Mat4 * mat4_init_translate (Mat4 *m, F32 x, F32 y, F32 z)
{
  TYX_ASSERT(m);
  identity4(m->m);
  // Elements 3, 7 and 11 are the ones mat4_mult_vec3 adds. Built with (10, 0, 0), the matrix takes
  // the point (1, 2, 3) to (11, 2, 3) there.
  m->m[3] = x;
  m->m[7] = y;
  m->m[11] = z;
  return m;
}

Mat4 * mat4_init_ortho (Mat4 *m, F32 left, F32 right, F32 bottom, F32 top,
                        F32 near, F32 far)
{
  // Replaces whatever m held, while mat4_ortho multiplies the same matrix onto the current one.
  TYX_ASSERT(m);
  ortho4(m->m, left, right, bottom, top, near, far);
  return m;
}

Mat4 * mat4_init_product (Mat4 *m, const Mat4 *a, const Mat4 *b)
{
  TYX_ASSERT(m && a && b && m != a && m != b);
  product4(m->m, a->m, b->m);
  return m;
}

// Unlike mat4_init_product, dest may be a or b here.
Mat4 * mat4_mult_mat4 (const Mat4 *a, const Mat4 *b, Mat4 *dest)
{
  TYX_ASSERT(a && b && dest);
  product4(dest->m, a->m, b->m);
  return dest;
}

Vec3 * mat4_mult_vec3 (const Mat4 *m, const Vec3 *v, Vec3 *dest)
{
  TYX_ASSERT(m && v && dest);
  const F32 *e = m->m;
  // Treats v as a point with a fourth coordinate of 1. Elements 12 to 15 are not read, so there is
  // no division by w. All three sums are finished before dest is written, so dest may be v.
  F32 x = e[0] * v->x + e[1] * v->y + e[2] * v->z + e[3];
  F32 y = e[4] * v->x + e[5] * v->y + e[6] * v->z + e[7];
  F32 z = e[8] * v->x + e[9] * v->y + e[10] * v->z + e[11];
  dest->x = x;
  dest->y = y;
  dest->z = z;
  return dest;
}

Mat4 * mat4_translate (Mat4 *m, F32 x, F32 y, F32 z)
{
  TYX_ASSERT(m);
  translate4(m->m, x, y, z);
  return m;
}

Mat4 * mat4_scale (Mat4 *m, F32 x, F32 y, F32 z)
{
  TYX_ASSERT(m);
  scale4(m->m, x, y, z);
  return m;
}

Mat4 * mat4_rotate_axis (Mat4 *m, F32 angle, const Vec3 *axis)
{
  TYX_ASSERT(m && axis);
  Vec3 a;
  vec3_init_normalize(&a, axis);
  F32 r[16];
  // rotation4 expects the cosine and sine of the negated angle; passing the plain angle would turn
  // the other way. The angle is in radians.
  rotation4(r, a.x, a.y, a.z, cosf(-angle), sinf(-angle));
  apply4(m->m, r);
  return m;
}

Mat4 * mat4_ortho (Mat4 *m, F32 left, F32 right, F32 bottom, F32 top,
                   F32 near, F32 far)
{
  TYX_ASSERT(m);
  F32 t[16];
  ortho4(t, left, right, bottom, top, near, far);
  apply4(m->m, t);
  return m;
}

Mat4 * mat4_perspective (Mat4 *m, F32 fov, F32 aspect, F32 near, F32 far)
{
  TYX_ASSERT(m);
  F32 t[16];
  perspective4(t, fov, aspect, near, far);
  apply4(m->m, t);
  return m;
}

Mat4 * mat4_new_zero (void)
{
  // The record comes zero-filled from calloc, which is already the zero matrix.
  return gl_record_new<Mat4>("mat4_new: failed to allocate memory");
}

Mat4 * mat4_new_copy (const Mat4 *src)
{
  TYX_ASSERT(src);
  Mat4 *m = gl_record_new<Mat4>("mat4_new: failed to allocate memory");
  return m ? mat4_init_copy(m, src) : nullptr;
}

Mat4 * mat4_new_product (const Mat4 *a, const Mat4 *b)
{
  TYX_ASSERT(a && b);
  Mat4 *m = gl_record_new<Mat4>("mat4_new: failed to allocate memory");
  // The fresh record cannot be a or b, so the aliasing assertion of mat4_init_product holds.
  return m ? mat4_init_product(m, a, b) : nullptr;
}

void mat4_delete (Mat4 *m)
{
  TYX_ASSERT(m);
  // Pairs with the calloc of the _new functions; a matrix that lives on the stack or inside
  // another record must not come here.
  free(m);
}

Sw mat4_buf_inspect (Buf *buf, const Mat4 *m)
{
  TYX_ASSERT(buf && m);
  return buf_inspect_matrix(buf, m->m, 4, "(F32) {");
}

Mat3 * mat3_init_zero (Mat3 *m)
{
  TYX_ASSERT(m);
  *m = Mat3{};
  return m;
}

Mat3 * mat3_init_identity (Mat3 *m)
{
  TYX_ASSERT(m);
  identity3(m->m);
  return m;
}

Mat3 * mat3_init_copy (Mat3 *m, const Mat3 *src)
{
  TYX_ASSERT(m && src);
  *m = *src;
  return m;
}

Mat3 * mat3_init_scale (Mat3 *m, F32 x, F32 y)
{
  TYX_ASSERT(m);
  *m = Mat3{};
  m->m[0] = x;
  m->m[4] = y;
  m->m[8] = 1;
  return m;
}

Mat3 * mat3_init_translate (Mat3 *m, F32 x, F32 y)
{
  TYX_ASSERT(m);
  identity3(m->m);
  m->m[6] = x;
  m->m[7] = y;
  return m;
}

Mat3 * mat3_init_product (Mat3 *m, const Mat3 *a, const Mat3 *b)
{
  // The inputs must be distinct from m because product3 writes into it as it goes; mat3_mult_mat3
  // uses a temporary and has no such limit.
  TYX_ASSERT(m && a && b && m != a && m != b);
  product3(m->m, a->m, b->m);
  return m;
}

Mat3 * mat3_mult_mat3 (const Mat3 *a, const Mat3 *b, Mat3 *dest)
{
  TYX_ASSERT(a && b && dest);
  Mat3 tmp;
  product3(tmp.m, a->m, b->m);
  *dest = tmp;
  return dest;
}

Vec2 * mat3_mult_vec2 (const Mat3 *m, const Vec2 *v, Vec2 *dest)
{
  return vec2_init_product(dest, m, v);
}

Mat3 * mat3_translate (Mat3 *m, F32 x, F32 y)
{
  TYX_ASSERT(m);
  F32 t[9];
  identity3(t);
  t[2] = x;
  t[5] = y;
  apply3(m->m, t);
  return m;
}

Mat3 * mat3_scale (Mat3 *m, F32 x, F32 y)
{
  TYX_ASSERT(m);
  F32 t[9];
  identity3(t);
  t[0] = x;
  t[4] = y;
  // Multiplies elements 0, 3 and 6 of m by x and 1, 4 and 7 by y. Elements 6 and 7 are scaled too,
  // unlike the translation under mat4_scale: a 10 in element 6 becomes 20 for x = 2.
  apply3(m->m, t);
  return m;
}

Mat3 * mat3_rotate (Mat3 *m, F32 angle)
{
  TYX_ASSERT(m);
  F32 c = cosf(angle), s = sinf(angle);
  // The angle is in radians. Each stored triple (p, q, r) of m becomes (c p + s q, c q - s p, r).
  const F32 t[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  apply3(m->m, t);
  return m;
}

Mat3 * mat3_new_zero (void)
{
  return gl_record_new<Mat3>("mat3_new: failed to allocate memory");
}

Mat3 * mat3_new_copy (const Mat3 *src)
{
  TYX_ASSERT(src);
  Mat3 *m = gl_record_new<Mat3>("mat3_new: failed to allocate memory");
  return m ? mat3_init_copy(m, src) : nullptr;
}

Mat3 * mat3_new_product (const Mat3 *a, const Mat3 *b)
{
  TYX_ASSERT(a && b);
  Mat3 *m = gl_record_new<Mat3>("mat3_new: failed to allocate memory");
  return m ? mat3_init_product(m, a, b) : nullptr;
}

void mat3_delete (Mat3 *m)
{
  TYX_ASSERT(m);
  free(m);
}

Sw mat3_buf_inspect (Buf *buf, const Mat3 *m)
{
  TYX_ASSERT(buf && m);
  return buf_inspect_matrix(buf, m->m, 3, "(F32) {");
}

DMat4 * dmat4_init_zero (DMat4 *m)
{
  TYX_ASSERT(m);
  *m = DMat4{};
  return m;
}

DMat4 * dmat4_init_identity (DMat4 *m)
{
  TYX_ASSERT(m);
  identity4(m->m);
  return m;
}

DMat4 * dmat4_init_copy (DMat4 *m, const DMat4 *src)
{
  TYX_ASSERT(m && src);
  *m = *src;
  return m;
}

DMat4 * dmat4_init_scale (DMat4 *m, F64 x, F64 y, F64 z)
{
  TYX_ASSERT(m);
  *m = DMat4{};
  m->m[0] = x;
  m->m[5] = y;
  m->m[10] = z;
  m->m[15] = 1;
  return m;
}

DMat4 * dmat4_init_product (DMat4 *m, const DMat4 *a, const DMat4 *b)
{
  TYX_ASSERT(m && a && b && m != a && m != b);
  product4(m->m, a->m, b->m);
  return m;
}

DMat4 * dmat4_product (DMat4 *m, const DMat4 *b)
{
  TYX_ASSERT(m && b);
  // Here m is the left factor, the opposite side from apply4, which the in-place operations use. b
  // may be m itself, which squares it.
  product4(m->m, m->m, b->m);
  return m;
}

DMat4 * dmat4_translate (DMat4 *m, F64 x, F64 y, F64 z)
{
  TYX_ASSERT(m);
  translate4(m->m, x, y, z);
  return m;
}

DMat4 * dmat4_scale (DMat4 *m, F64 x, F64 y, F64 z)
{
  TYX_ASSERT(m);
  scale4(m->m, x, y, z);
  return m;
}

DMat4 * dmat4_rotate_axis (DMat4 *m, F64 angle, const DVec3 *axis)
{
  TYX_ASSERT(m && axis);
  DVec3 a;
  dvec3_init_normalize(&a, axis);
  F64 r[16];
  // The F64 overloads keep the full precision of the angle; the sign is negated as in
  // mat4_rotate_axis.
  rotation4(r, a.x, a.y, a.z, std::cos(-angle), std::sin(-angle));
  apply4(m->m, r);
  return m;
}

DMat4 * dmat4_ortho (DMat4 *m, F64 left, F64 right, F64 bottom, F64 top,
                     F64 near, F64 far)
{
  TYX_ASSERT(m);
  F64 t[16];
  ortho4(t, left, right, bottom, top, near, far);
  apply4(m->m, t);
  return m;
}

DMat4 * dmat4_perspective (DMat4 *m, F64 fov, F64 aspect, F64 near,
                           F64 far)
{
  TYX_ASSERT(m);
  F64 t[16];
  perspective4(t, fov, aspect, near, far);
  apply4(m->m, t);
  return m;
}

DMat4 * dmat4_new_zero (void)
{
  return gl_record_new<DMat4>("dmat4_new: failed to allocate memory");
}

DMat4 * dmat4_new_copy (const DMat4 *src)
{
  TYX_ASSERT(src);
  DMat4 *m = gl_record_new<DMat4>("dmat4_new: failed to allocate memory");
  return m ? dmat4_init_copy(m, src) : nullptr;
}

DMat4 * dmat4_new_product (const DMat4 *a, const DMat4 *b)
{
  TYX_ASSERT(a && b);
  DMat4 *m = gl_record_new<DMat4>("dmat4_new: failed to allocate memory");
  return m ? dmat4_init_product(m, a, b) : nullptr;
}

void dmat4_delete (DMat4 *m)
{
  TYX_ASSERT(m);
  free(m);
}

Sw dmat4_buf_inspect (Buf *buf, const DMat4 *m)
{
  TYX_ASSERT(buf && m);
  // Shares the F32 layout; the element type of m->m selects the F64 writer.
  return buf_inspect_matrix(buf, m->m, 4, "(F64) {");
}
