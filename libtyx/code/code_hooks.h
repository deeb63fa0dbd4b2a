/* tyx: what the functions ask of the environment layer, which hands it
 * over when the library is loaded (env/env_hooks.cpp): copying and
 * cleaning the frame a closure captured. A copy left NULL fails; a
 * clean left NULL releases only the record. Internal: C++ only. */
#ifndef TYX_CODE_HOOKS_H
#define TYX_CODE_HOOKS_H

#include "libtyx/base/types.h"

struct FnFrames {
  /* The contracts of frame_new_copy and frame_clean. */
  Frame * (*copy) (const Frame *src);
  Frame * (*clean) (Frame *frame);
};

void fn_frames_set (const FnFrames &frames);

#endif
