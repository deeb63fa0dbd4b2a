/* tyx_gl: sprite sheets. A PNG or JPEG file found on the runtime's
 * search path, cut into dim_x by dim_y equal frames, each uploaded as
 * a mipmapped texture of its own (rows bottom-up). The holder's record
 * owns both path strings, the texture table and the textures, released
 * with gl_sprite_clean in the OpenGL ES context that was current at
 * load time. A failed load reports, answers NULL and leaves the record
 * as it was; a damaged file is refused, never ends the process. */
#ifndef TYX_GL_SPRITE_H
#define TYX_GL_SPRITE_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

typedef struct gl_sprite {
  U64 dim_x;
  U64 dim_y;
  U64 frame_count;
  Str path;
  U64 pix_w;        /* total_w / dim_x */
  U64 pix_h;        /* total_h / dim_y */
  F32 pt_w;         /* pix_w x points per pixel */
  F32 pt_h;
  Str real_path;
  U32 *texture;     /* frame_count names */
  U64 total_w;
  U64 total_h;
} GLSprite;

/* The format from the file's first bytes; frame_count 0 means the
 * whole grid. Frames run left to right, then top to bottom. */
TYX_API GLSprite * gl_sprite_init (GLSprite *sprite, const char *path,
                                   U64 dim_x, U64 dim_y, U64 frame_count,
                                   F32 point_per_pixel);
TYX_API GLSprite * gl_sprite_init_png (GLSprite *sprite, const char *path,
                                       U64 dim_x, U64 dim_y,
                                       U64 frame_count,
                                       F32 point_per_pixel);
TYX_API GLSprite * gl_sprite_init_jpeg (GLSprite *sprite, const char *path,
                                        U64 dim_x, U64 dim_y,
                                        U64 frame_count,
                                        F32 point_per_pixel);
/* The texture of frame index modulo frame_count. */
TYX_API U32        gl_sprite_texture (const GLSprite *sprite, U64 frame);
TYX_API void       gl_sprite_clean (GLSprite *sprite);
/* The OpenGL ES format, internal format, type and components of a PNG
 * colour type (0, 2, 4, 6) and bit depth (8, 16); false otherwise. */
TYX_API Bool       png_info_to_gl_info (S32 color_type, S32 bit_depth,
                                        U32 *format, S32 *internal_format,
                                        U32 *type, U8 *components);

TYX_EXTERN_C_END

#endif
