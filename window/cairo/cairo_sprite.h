/* tyx: CairoSprite, a PNG sprite sheet cut into frames of their own.
 *
 * Ownership: the record lives in the caller's memory. cairo_sprite_init
 * makes the path strings and one ARGB32 surface per frame over a pixel
 * buffer the sprite owns; cairo_sprite_clean destroys the surfaces and
 * frees their buffers and the table, and leaves the strings. A failed
 * init writes why on the error output, releases what it made and
 * returns NULL. */
#ifndef TYX_CAIRO_SPRITE_H
#define TYX_CAIRO_SPRITE_H

#include <cairo.h>
#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

typedef struct cairo_sprite {
  Str path;                   /* as given */
  Str real_path;              /* the file found along the search path */
  U64 total_w;                /* the whole sheet, in pixels */
  U64 total_h;
  U64 dim_x;                  /* frames across */
  U64 dim_y;                  /* frames down */
  U64 frame_count;            /* at most dim_x * dim_y */
  U64 frame_w;                /* total_w / dim_x */
  U64 frame_h;                /* total_h / dim_y */
  cairo_surface_t **surface;  /* frame_count frames */
} CairoSprite;

/* Frames are cut row by row from the top, left to right, numbered from
 * 0; a frame_count of 0 cuts the whole grid and a larger one is cut to
 * it. dim_x and dim_y are at least 1. */
TYX_API CairoSprite * cairo_sprite_init (CairoSprite *sprite,
                                         const char *path, U64 dim_x,
                                         U64 dim_y, U64 frame_count);
/* Fills the rectangle x, y, frame_w, frame_h with frame
 * (frame mod frame_count) anchored at the user-space origin, then sets
 * the source back to opaque black: place a sprite by transforming the
 * context and passing 0, 0. */
TYX_API void          cairo_sprite_blit (const CairoSprite *sprite,
                                         U64 frame, cairo_t *cr, U64 x,
                                         U64 y);
TYX_API void          cairo_sprite_clean (CairoSprite *sprite);

TYX_EXTERN_C_END

#endif
