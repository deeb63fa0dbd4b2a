/* tyx_gl: small vectors, Vec2 and Vec3 in F32, DVec2 and DVec3 in F64.
 * Plain records: the _init functions fill memory the caller holds and
 * return it; the _new functions return a zero-filled record from alloc
 * that the caller releases with the matching _delete, or NULL after a
 * message. Every result is computed from the inputs before anything is
 * stored, so a destination may be one of the inputs. */
#ifndef TYX_GL_VEC_H
#define TYX_GL_VEC_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

typedef struct vec2  { F32 x; F32 y; } Vec2;
typedef struct vec3  { F32 x; F32 y; F32 z; } Vec3;
typedef struct dvec2 { F64 x; F64 y; } DVec2;
typedef struct dvec3 { F64 x; F64 y; F64 z; } DVec3;

/* The matrices read by element number (gl/mat.h lays them out). */
typedef struct mat3  Mat3;
typedef struct dmat4 DMat4;

TYX_API Vec2 *  vec2_init (Vec2 *p, F32 x, F32 y);
TYX_API Vec2 *  vec2_init_copy (Vec2 *p, const Vec2 *src);
TYX_API Vec2 *  vec2_init_zero (Vec2 *p);
/* p = (s.x m[0] + s.y m[3] + m[6], s.x m[1] + s.y m[4] + m[7]). */
TYX_API Vec2 *  vec2_init_product (Vec2 *p, const Mat3 *m, const Vec2 *s);
TYX_API Vec2 *  vec2_new (F32 x, F32 y);
TYX_API Vec2 *  vec2_new_copy (const Vec2 *src);
TYX_API Vec2 *  vec2_new_zero (void);
TYX_API void    vec2_delete (Vec2 *p);

TYX_API Vec3 *  vec3_init (Vec3 *p, F32 x, F32 y, F32 z);
TYX_API Vec3 *  vec3_init_copy (Vec3 *p, const Vec3 *src);
TYX_API Vec3 *  vec3_init_zero (Vec3 *p);
/* A zero vector normalises to NaN components. */
TYX_API Vec3 *  vec3_init_normalize (Vec3 *p, const Vec3 *src);
TYX_API Vec3 *  vec3_new (F32 x, F32 y, F32 z);
TYX_API Vec3 *  vec3_new_copy (const Vec3 *src);
TYX_API Vec3 *  vec3_new_zero (void);
TYX_API void    vec3_delete (Vec3 *p);
TYX_API F32     vec3_norm (const Vec3 *p);
/* In place. */
TYX_API void    vec3_normalize (Vec3 *p);
/* dest = a + (b - a) t; t outside 0 to 1 extrapolates. */
TYX_API Vec3 *  vec3_interpolate (const Vec3 *a, const Vec3 *b, F32 t,
                                  Vec3 *dest);

TYX_API DVec2 * dvec2_init (DVec2 *p, F64 x, F64 y);
TYX_API DVec2 * dvec2_init_copy (DVec2 *p, const DVec2 *src);
TYX_API DVec2 * dvec2_init_zero (DVec2 *p);
/* m: nine F64 in the element order of a Mat3. */
TYX_API DVec2 * dvec2_init_product (DVec2 *p, const F64 *m, const DVec2 *s);
TYX_API DVec2 * dvec2_new (F64 x, F64 y);
TYX_API DVec2 * dvec2_new_copy (const DVec2 *src);
TYX_API DVec2 * dvec2_new_zero (void);
TYX_API void    dvec2_delete (DVec2 *p);

TYX_API DVec3 * dvec3_init (DVec3 *p, F64 x, F64 y, F64 z);
TYX_API DVec3 * dvec3_init_copy (DVec3 *p, const DVec3 *src);
TYX_API DVec3 * dvec3_init_zero (DVec3 *p);
TYX_API DVec3 * dvec3_init_normalize (DVec3 *p, const DVec3 *src);
/* p = the rows 0 to 2 of m applied to (s, 1): element 4i + j is row i,
 * column j, so the offsets lie in elements 3, 7 and 11 and elements
 * 12 to 15 are not read. */
TYX_API DVec3 * dvec3_init_product (DVec3 *p, const DMat4 *m,
                                    const DVec3 *s);
TYX_API DVec3 * dvec3_new (F64 x, F64 y, F64 z);
TYX_API DVec3 * dvec3_new_copy (const DVec3 *src);
TYX_API DVec3 * dvec3_new_zero (void);
TYX_API DVec3 * dvec3_new_product (const DMat4 *m, const DVec3 *s);
TYX_API void    dvec3_delete (DVec3 *p);
/* dest = dvec3_init_product of (m, p). */
TYX_API DVec3 * dvec3_transform (const DVec3 *p, const DMat4 *m,
                                 DVec3 *dest);
TYX_API F64     dvec3_norm (const DVec3 *p);
/* dest = p normalised; p itself is left as it is. */
TYX_API DVec3 * dvec3_normalize (const DVec3 *p, DVec3 *dest);
TYX_API DVec3 * dvec3_add (const DVec3 *a, const DVec3 *b, DVec3 *dest);
TYX_API DVec3 * dvec3_sub (const DVec3 *a, const DVec3 *b, DVec3 *dest);
TYX_API DVec3 * dvec3_cross (const DVec3 *a, const DVec3 *b, DVec3 *dest);
TYX_API F64     dvec3_dot (const DVec3 *a, const DVec3 *b);

TYX_EXTERN_C_END

#endif
