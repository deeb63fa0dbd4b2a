/* tyx_gl: matrices, Mat4 (4x4 F32), Mat3 (3x3 F32) and DMat4 (4x4
 * F64), read by element number. Plain records: the _init functions and
 * the in-place operations fill memory the caller holds and return it;
 * the _new functions return a record from alloc that the caller
 * releases with the matching _delete, or NULL after a message.
 *
 * The convention every user relies on:
 * - a Mat4 goes to OpenGL ES with transpose false, so the GPU reads
 *   element 4c + r as row r of column c;
 * - product(a, b)[4i + j] = sum over k of a[4i + k] b[4k + j], which
 *   the GPU reads as b a: a first, then b;
 * - every in-place 4x4 operation builds its matrix t and replaces m by
 *   product(t, m): t acts on a vertex before what m already holds, and
 *   a translation lies in elements 12, 13 and 14;
 * - mat4_init_translate and mat4_mult_vec3 (and the DVec3 products)
 *   read element 4i + j as row i, column j instead: that translation
 *   lies in elements 3, 7 and 11;
 * - a Mat3 reads element 3c + r as row r of column c: its products are
 *   a b, mat3_mult_vec2 applies m to (x, y, 1) with the offsets in
 *   elements 6 and 7, and the in-place 3x3 operations replace m by t m,
 *   mat3_translate writing its offsets into elements 2 and 5.
 * Degenerate arguments (a zero width, a zero axis) give infinities or
 * NaN without a report. */
#ifndef TYX_GL_MAT_H
#define TYX_GL_MAT_H

#include "libtyx/tyx.h"
#include "gl/vec.h"

TYX_EXTERN_C_BEGIN

typedef struct mat4  { F32 m[16]; } Mat4;
struct mat3          { F32 m[9]; };
struct dmat4         { F64 m[16]; };

TYX_API Mat4 *  mat4_init_zero (Mat4 *m);
TYX_API Mat4 *  mat4_init_identity (Mat4 *m);
TYX_API Mat4 *  mat4_init_copy (Mat4 *m, const Mat4 *src);
TYX_API Mat4 *  mat4_init_scale (Mat4 *m, F32 x, F32 y, F32 z);
TYX_API Mat4 *  mat4_init_translate (Mat4 *m, F32 x, F32 y, F32 z);
TYX_API Mat4 *  mat4_init_ortho (Mat4 *m, F32 left, F32 right, F32 bottom,
                                 F32 top, F32 near, F32 far);
/* m must be neither a nor b. */
TYX_API Mat4 *  mat4_init_product (Mat4 *m, const Mat4 *a, const Mat4 *b);
/* dest may be a or b. */
TYX_API Mat4 *  mat4_mult_mat4 (const Mat4 *a, const Mat4 *b, Mat4 *dest);
TYX_API Vec3 *  mat4_mult_vec3 (const Mat4 *m, const Vec3 *v, Vec3 *dest);
TYX_API Mat4 *  mat4_translate (Mat4 *m, F32 x, F32 y, F32 z);
TYX_API Mat4 *  mat4_scale (Mat4 *m, F32 x, F32 y, F32 z);
/* Right-handed, by angle radians about the axis, which is normalised
 * into a local and left as it is. */
TYX_API Mat4 *  mat4_rotate_axis (Mat4 *m, F32 angle, const Vec3 *axis);
TYX_API Mat4 *  mat4_ortho (Mat4 *m, F32 left, F32 right, F32 bottom,
                            F32 top, F32 near, F32 far);
/* fov: the vertical field of view in radians; aspect: width / height. */
TYX_API Mat4 *  mat4_perspective (Mat4 *m, F32 fov, F32 aspect, F32 near,
                                  F32 far);
TYX_API Mat4 *  mat4_new_zero (void);
TYX_API Mat4 *  mat4_new_copy (const Mat4 *src);
TYX_API Mat4 *  mat4_new_product (const Mat4 *a, const Mat4 *b);
TYX_API void    mat4_delete (Mat4 *m);
/* Four lines, line r holding the elements r, 4 + r, 8 + r, 12 + r:
 * the bytes written, or the negative result of the first write that
 * failed. */
TYX_API Sw      mat4_buf_inspect (Buf *buf, const Mat4 *m);

TYX_API Mat3 *  mat3_init_zero (Mat3 *m);
TYX_API Mat3 *  mat3_init_identity (Mat3 *m);
TYX_API Mat3 *  mat3_init_copy (Mat3 *m, const Mat3 *src);
TYX_API Mat3 *  mat3_init_scale (Mat3 *m, F32 x, F32 y);
TYX_API Mat3 *  mat3_init_translate (Mat3 *m, F32 x, F32 y);
/* m must be neither a nor b. */
TYX_API Mat3 *  mat3_init_product (Mat3 *m, const Mat3 *a, const Mat3 *b);
TYX_API Mat3 *  mat3_mult_mat3 (const Mat3 *a, const Mat3 *b, Mat3 *dest);
TYX_API Vec2 *  mat3_mult_vec2 (const Mat3 *m, const Vec2 *v, Vec2 *dest);
TYX_API Mat3 *  mat3_translate (Mat3 *m, F32 x, F32 y);
TYX_API Mat3 *  mat3_scale (Mat3 *m, F32 x, F32 y);
TYX_API Mat3 *  mat3_rotate (Mat3 *m, F32 angle);
TYX_API Mat3 *  mat3_new_zero (void);
TYX_API Mat3 *  mat3_new_copy (const Mat3 *src);
TYX_API Mat3 *  mat3_new_product (const Mat3 *a, const Mat3 *b);
TYX_API void    mat3_delete (Mat3 *m);
TYX_API Sw      mat3_buf_inspect (Buf *buf, const Mat3 *m);

TYX_API DMat4 * dmat4_init_zero (DMat4 *m);
TYX_API DMat4 * dmat4_init_identity (DMat4 *m);
TYX_API DMat4 * dmat4_init_copy (DMat4 *m, const DMat4 *src);
TYX_API DMat4 * dmat4_init_scale (DMat4 *m, F64 x, F64 y, F64 z);
/* m must be neither a nor b. */
TYX_API DMat4 * dmat4_init_product (DMat4 *m, const DMat4 *a,
                                    const DMat4 *b);
/* m = product(m, b). */
TYX_API DMat4 * dmat4_product (DMat4 *m, const DMat4 *b);
TYX_API DMat4 * dmat4_translate (DMat4 *m, F64 x, F64 y, F64 z);
TYX_API DMat4 * dmat4_scale (DMat4 *m, F64 x, F64 y, F64 z);
TYX_API DMat4 * dmat4_rotate_axis (DMat4 *m, F64 angle, const DVec3 *axis);
TYX_API DMat4 * dmat4_ortho (DMat4 *m, F64 left, F64 right, F64 bottom,
                             F64 top, F64 near, F64 far);
TYX_API DMat4 * dmat4_perspective (DMat4 *m, F64 fov, F64 aspect, F64 near,
                                   F64 far);
TYX_API DMat4 * dmat4_new_zero (void);
TYX_API DMat4 * dmat4_new_copy (const DMat4 *src);
TYX_API DMat4 * dmat4_new_product (const DMat4 *a, const DMat4 *b);
TYX_API void    dmat4_delete (DMat4 *m);
TYX_API Sw      dmat4_buf_inspect (Buf *buf, const DMat4 *m);

TYX_EXTERN_C_END

#endif
