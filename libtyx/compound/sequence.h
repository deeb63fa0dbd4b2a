/* tyx: Sequence, one scene of a window. The window library keeps an
 * array of them, runs one at a time, calls its callbacks and keeps its
 * clock fields; the demo libraries fill them. */
#ifndef TYX_SEQUENCE_H
#define TYX_SEQUENCE_H

#include <time.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

typedef bool (*f_sequence) (Sequence *sequence);
typedef bool (*f_sequence_button) (Sequence *sequence, U8 button,
                                   S64 x, S64 y);

/* The window library's scene array is an array of these: the field
 * order and types are shared with it. */
struct sequence {
  Tag tag;                    /* the scene's state, owned */
  F64 dt;                     /* seconds between the latest two frames */
  F64 duration;               /* seconds; 0 or less: no limit */
  U64 frame;                  /* frames drawn since the scene started */
  F64 t;                      /* seconds from the start to the latest frame */
  struct timespec t0;         /* the clock at the start */
  const char *title;          /* not owned */
  Window *window;             /* the owner, not owned */
  f_sequence load;
  f_sequence render;
  f_sequence unload;
  f_sequence_button button;   /* set by the owner after sequence_init */
  void *reserved;
};

/* Every field zero, then tag Void and the given fields. */
TYX_API Sequence * sequence_init (Sequence *sequence, F64 duration,
                                  const char *title, f_sequence load,
                                  f_sequence render, f_sequence unload,
                                  Window *window);
/* Releases tag; nothing else is owned. */
TYX_API void       sequence_clean (Sequence *sequence);

TYX_EXTERN_C_END

#endif
