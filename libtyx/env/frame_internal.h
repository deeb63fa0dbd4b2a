/* tyx: frame bindings that take a value over instead of copying it,
 * and the filter of names ever bound. Internal C++ header, not
 * exported. */
#ifndef TYX_FRAME_INTERNAL_H
#define TYX_FRAME_INTERNAL_H

#include <atomic>
#include <cstdint>
#include "libtyx/base/types.h"
#include "libtyx/env/env.h"

/* frame_replace with the value moved into the binding: on success
 * `value` is left void, as if copied and then cleaned; on failure it
 * is still the caller's. */
Frame * frame_replace_move (Frame *frame, const Sym *name, Tag *value);

/* The names ever bound, one bit per hashed symbol address: every
 * call of a bare name searches the frames, and most such names
 * (operators, module functions) are never bound in one. Shared by all
 * threads, so the bits are atomic; binding_init sets them, nothing
 * clears them. */
constexpr Uw BINDING_NAME_BITS = 8192;
extern std::atomic<U64> g_binding_names[BINDING_NAME_BITS / 64];

/* Moves whenever a bit of g_binding_names is set: what was resolved
 * past the frames for a name holds while it stays. */
extern std::atomic<U64> g_binding_names_moved;

inline Uw binding_name_bit (const Sym *name)
{
  uintptr_t h = reinterpret_cast<uintptr_t>(name);
  return ((h >> 4) ^ (h >> 17)) & (BINDING_NAME_BITS - 1);
}

/* Whether a binding may carry `name`: false means that no binding
 * made by binding_init ever did, so that a frame search for it can
 * stop at once. */
inline bool binding_name_maybe_used (const Sym *name)
{
  Uw bit = binding_name_bit(name);
  return g_binding_names[bit / 64].load(std::memory_order_relaxed) &
    (U64{1} << (bit & 63));
}

/* env_frames_get inline, for the evaluator's hot paths: the filter
 * read once, then the frames from the innermost outwards, then the
 * global frame. Needs the layouts of Env, Frame and Binding. */
inline const Tag * frames_lookup (const Env *env, const Sym *name)
{
  if (! binding_name_maybe_used(name))
    return nullptr;
  for (const Frame *f = env->frame; f; f = f->next)
    for (const Binding *b = f->bindings; b; b = b->next)
      if (b->name == name)
        return &b->value;
  for (const Frame *f = env->global_frame; f; f = f->next)
    for (const Binding *b = f->bindings; b; b = b->next)
      if (b->name == name)
        return &b->value;
  return nullptr;
}

#endif
