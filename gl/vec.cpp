// Small vectors. Each writer reads all its inputs into locals before it
// stores anything, so that a destination may alias an input.
#include <cmath>
#include "gl/gl_internal.h"
#include "gl/mat.h"

// The init functions fill storage the caller provides and return it, so calls can be nested. The
// new functions allocate a record, fill it through the matching init and return null if allocation
// fails.
Vec2 * vec2_init (Vec2 *p, F32 x, F32 y)
{
  TYX_ASSERT(p);
  p->x = x;
  p->y = y;
  return p;
}

Vec2 * vec2_init_copy (Vec2 *p, const Vec2 *src)
{
  TYX_ASSERT(p && src);
  *p = *src;
  return p;
}

Vec2 * vec2_init_zero (Vec2 *p)
{
  TYX_ASSERT(p);
  *p = Vec2{};
  return p;
}

// Treats s as a point with third coordinate 1. The matrix is stored by columns, so the translation
// is in e[6] and e[7]; elements 2, 5 and 8 are not read, and there is no division by a third
// coordinate. Scale 2 with translation (10, 20) takes (3, 4) to (16, 28).
Vec2 * vec2_init_product (Vec2 *p, const Mat3 *m, const Vec2 *s)
{
  TYX_ASSERT(p && m && s);
  const F32 *e = m->m;
  F32 x = s->x * e[0] + s->y * e[3] + e[6];
  F32 y = s->x * e[1] + s->y * e[4] + e[7];
  p->x = x;
  p->y = y;
  return p;
}

Vec2 * vec2_new (F32 x, F32 y)
{
  Vec2 *p = gl_record_new<Vec2>("vec2_new: failed to allocate memory");
  return p ? vec2_init(p, x, y) : nullptr;
}

Vec2 * vec2_new_copy (const Vec2 *src)
{
  TYX_ASSERT(src);
  Vec2 *p = gl_record_new<Vec2>("vec2_new: failed to allocate memory");
  return p ? vec2_init_copy(p, src) : nullptr;
}

// The record is returned just as gl_record_new made it, so the zero components depend on that
// helper clearing the memory.
Vec2 * vec2_new_zero (void)
{
  return gl_record_new<Vec2>("vec2_new: failed to allocate memory");
}

// Only for records from the new functions; a vector filled in place by an init function must not
// be passed.
void vec2_delete (Vec2 *p)
{
  TYX_ASSERT(p);
  free(p);
}

Vec3 * vec3_init (Vec3 *p, F32 x, F32 y, F32 z)
{
  TYX_ASSERT(p);
  p->x = x;
  p->y = y;
  p->z = z;
  return p;
}

Vec3 * vec3_init_copy (Vec3 *p, const Vec3 *src)
{
  TYX_ASSERT(p && src);
  *p = *src;
  return p;
}

Vec3 * vec3_init_zero (Vec3 *p)
{
  TYX_ASSERT(p);
  *p = Vec3{};
  return p;
}

// Scales by the reciprocal of the length: (3, 0, 4) has length 5 and becomes about (0.6, 0, 0.8).
// The source must not be the zero vector, for which k is infinite and the components become NaN.
Vec3 * vec3_init_normalize (Vec3 *p, const Vec3 *src)
{
  TYX_ASSERT(p && src);
  F32 k = 1.0f / vec3_norm(src);
  F32 x = src->x * k, y = src->y * k, z = src->z * k;
  p->x = x;
  p->y = y;
  p->z = z;
  return p;
}

Vec3 * vec3_new (F32 x, F32 y, F32 z)
{
  Vec3 *p = gl_record_new<Vec3>("vec3_new: failed to allocate memory");
  return p ? vec3_init(p, x, y, z) : nullptr;
}

Vec3 * vec3_new_copy (const Vec3 *src)
{
  TYX_ASSERT(src);
  Vec3 *p = gl_record_new<Vec3>("vec3_new: failed to allocate memory");
  return p ? vec3_init_copy(p, src) : nullptr;
}

Vec3 * vec3_new_zero (void)
{
  return gl_record_new<Vec3>("vec3_new: failed to allocate memory");
}

void vec3_delete (Vec3 *p)
{
  TYX_ASSERT(p);
  free(p);
}

F32 vec3_norm (const Vec3 *p)
{
  TYX_ASSERT(p);
  return std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z);
}

// Source and destination are the same record, which works because vec3_init_normalize computes all
// three components before storing.
void vec3_normalize (Vec3 *p)
{
  vec3_init_normalize(p, p);
}

// t is not clamped: between 2 and 10, 0.25 gives 4 and 2 extrapolates to 18. At t = 0 finite
// inputs give a itself, while at t = 1 rounding may leave a result slightly off b.
Vec3 * vec3_interpolate (const Vec3 *a, const Vec3 *b, F32 t, Vec3 *dest)
{
  TYX_ASSERT(a && b && dest);
  F32 x = a->x + (b->x - a->x) * t;
  F32 y = a->y + (b->y - a->y) * t;
  F32 z = a->z + (b->z - a->z) * t;
  dest->x = x;
  dest->y = y;
  dest->z = z;
  return dest;
}

DVec2 * dvec2_init (DVec2 *p, F64 x, F64 y)
{
  TYX_ASSERT(p);
  p->x = x;
  p->y = y;
  return p;
}

DVec2 * dvec2_init_copy (DVec2 *p, const DVec2 *src)
{
  TYX_ASSERT(p && src);
  *p = *src;
  return p;
}

DVec2 * dvec2_init_zero (DVec2 *p)
{
  TYX_ASSERT(p);
  *p = DVec2{};
  return p;
}

// Same column layout as vec2_init_product, but the matrix is a bare array, from which elements up
// to index 7 are read.
DVec2 * dvec2_init_product (DVec2 *p, const F64 *m, const DVec2 *s)
{
  TYX_ASSERT(p && m && s);
  F64 x = s->x * m[0] + s->y * m[3] + m[6];
  F64 y = s->x * m[1] + s->y * m[4] + m[7];
  p->x = x;
  p->y = y;
  return p;
}

DVec2 * dvec2_new (F64 x, F64 y)
{
  DVec2 *p = gl_record_new<DVec2>("dvec2_new: failed to allocate memory");
  return p ? dvec2_init(p, x, y) : nullptr;
}

DVec2 * dvec2_new_copy (const DVec2 *src)
{
  TYX_ASSERT(src);
  DVec2 *p = gl_record_new<DVec2>("dvec2_new: failed to allocate memory");
  return p ? dvec2_init_copy(p, src) : nullptr;
}

DVec2 * dvec2_new_zero (void)
{
  return gl_record_new<DVec2>("dvec2_new: failed to allocate memory");
}

void dvec2_delete (DVec2 *p)
{
  TYX_ASSERT(p);
  free(p);
}

DVec3 * dvec3_init (DVec3 *p, F64 x, F64 y, F64 z)
{
  TYX_ASSERT(p);
  p->x = x;
  p->y = y;
  p->z = z;
  return p;
}

DVec3 * dvec3_init_copy (DVec3 *p, const DVec3 *src)
{
  TYX_ASSERT(p && src);
  *p = *src;
  return p;
}

DVec3 * dvec3_init_zero (DVec3 *p)
{
  TYX_ASSERT(p);
  *p = DVec3{};
  return p;
}

// As in single precision, a zero vector has no direction and yields NaN components.
DVec3 * dvec3_init_normalize (DVec3 *p, const DVec3 *src)
{
  TYX_ASSERT(p && src);
  F64 k = 1.0 / dvec3_norm(src);
  F64 x = src->x * k, y = src->y * k, z = src->z * k;
  p->x = x;
  p->y = y;
  p->z = z;
  return p;
}

// Here the matrix is read by rows, unlike the 2D products: the translation sits in e[3], e[7] and
// e[11]. The point's fourth coordinate is taken as 1 and the last row is ignored, so a perspective
// matrix gets no division. With an identity matrix whose e[3] is 5, (1, 2, 3) becomes (6, 2, 3).
DVec3 * dvec3_init_product (DVec3 *p, const DMat4 *m, const DVec3 *s)
{
  TYX_ASSERT(p && m && s);
  const F64 *e = m->m;
  F64 x = e[0] * s->x + e[1] * s->y + e[2] * s->z + e[3];
  F64 y = e[4] * s->x + e[5] * s->y + e[6] * s->z + e[7];
  F64 z = e[8] * s->x + e[9] * s->y + e[10] * s->z + e[11];
  p->x = x;
  p->y = y;
  p->z = z;
  return p;
}

DVec3 * dvec3_new (F64 x, F64 y, F64 z)
{
  DVec3 *p = gl_record_new<DVec3>("dvec3_new: failed to allocate memory");
  return p ? dvec3_init(p, x, y, z) : nullptr;
}

DVec3 * dvec3_new_copy (const DVec3 *src)
{
  TYX_ASSERT(src);
  DVec3 *p = gl_record_new<DVec3>("dvec3_new: failed to allocate memory");
  return p ? dvec3_init_copy(p, src) : nullptr;
}

DVec3 * dvec3_new_zero (void)
{
  return gl_record_new<DVec3>("dvec3_new: failed to allocate memory");
}

DVec3 * dvec3_new_product (const DMat4 *m, const DVec3 *s)
{
  TYX_ASSERT(m && s);
  DVec3 *p = gl_record_new<DVec3>("dvec3_new: failed to allocate memory");
  return p ? dvec3_init_product(p, m, s) : nullptr;
}

void dvec3_delete (DVec3 *p)
{
  TYX_ASSERT(p);
  free(p);
}

// The same product with the destination last, as in dvec3_add and its neighbours; null checks are
// left to dvec3_init_product.
DVec3 * dvec3_transform (const DVec3 *p, const DMat4 *m, DVec3 *dest)
{
  return dvec3_init_product(dest, m, p);
}

F64 dvec3_norm (const DVec3 *p)
{
  TYX_ASSERT(p);
  return std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z);
}

DVec3 * dvec3_normalize (const DVec3 *p, DVec3 *dest)
{
  return dvec3_init_normalize(dest, p);
}

DVec3 * dvec3_add (const DVec3 *a, const DVec3 *b, DVec3 *dest)
{
  TYX_ASSERT(a && b && dest);
  F64 x = a->x + b->x, y = a->y + b->y, z = a->z + b->z;
  dest->x = x;
  dest->y = y;
  dest->z = z;
  return dest;
}

// The result points from b to a, so swapping the operands reverses it.
DVec3 * dvec3_sub (const DVec3 *a, const DVec3 *b, DVec3 *dest)
{
  TYX_ASSERT(a && b && dest);
  F64 x = a->x - b->x, y = a->y - b->y, z = a->z - b->z;
  dest->x = x;
  dest->y = y;
  dest->z = z;
  return dest;
}

// The order of operands sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
// gives (0, 0, -1). Parallel inputs give zero apart from rounding, which must not then be
// normalized.
DVec3 * dvec3_cross (const DVec3 *a, const DVec3 *b, DVec3 *dest)
{
  TYX_ASSERT(a && b && dest);
  F64 x = a->y * b->z - a->z * b->y;
  F64 y = a->z * b->x - a->x * b->z;
  F64 z = a->x * b->y - a->y * b->x;
  dest->x = x;
  dest->y = y;
  dest->z = z;
  return dest;
}

// The product of both lengths and the cosine of the angle between them: 0 for perpendicular
// vectors, negative beyond a right angle. A vector with itself gives its squared length, without
// the square root of dvec3_norm.
F64 dvec3_dot (const DVec3 *a, const DVec3 *b)
{
  TYX_ASSERT(a && b);
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
