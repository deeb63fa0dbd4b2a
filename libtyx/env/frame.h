/* tyx: frames of local bindings, searched from the innermost frame
 * outwards, and the bindings they hold, newest first. */
#ifndef TYX_FRAME_H
#define TYX_FRAME_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Binding lists. A binding linked into a frame gets its name through
 * binding_init (or the constructors built on it): frame searches skip
 * names that no binding was ever made for that way. */
TYX_API Binding *  binding_init (Binding *binding, const Sym *name,
                                 Binding *next);
TYX_API Binding *  binding_new (const Sym *name, Binding *next);
TYX_API Binding *  binding_new_copy (const Binding *src);
TYX_API Binding *  binding_delete (Binding *binding);
TYX_API void       binding_delete_all (Binding *binding);
TYX_API const Tag * binding_get (const Binding *binding, const Sym *name);
TYX_API Tag *      binding_get_w (Binding *binding, const Sym *name);
TYX_API Binding ** binding_find (Binding **link, const Sym *name);

/* Frames. */
TYX_API Frame *    frame_init (Frame *frame, Frame *next);
TYX_API Frame *    frame_new (Frame *next);
TYX_API Frame *    frame_clean (Frame *frame);
TYX_API Frame *    frame_delete (Frame *frame);
TYX_API void       frame_delete_all (Frame *frame);
TYX_API const Tag * frame_get (const Frame *frame, const Sym *name);
TYX_API Tag *      frame_get_w (Frame *frame, const Sym *name);
TYX_API Frame *    frame_init_copy (Frame *frame, const Frame *src);
TYX_API Frame *    frame_new_copy (const Frame *src);
TYX_API Frame *    frame_new_ref (Frame *frame);
TYX_API Tag *      frame_binding_new_void (Frame *frame, const Sym *name);
TYX_API Frame *    frame_binding_new (Frame *frame, const Sym *name,
                                      const Tag *value);
TYX_API Frame *    frame_binding_new_copy (Frame *frame,
                                           const Binding *src);
TYX_API Tag *      frame_binding_new_var (Binding **link);
TYX_API Frame *    frame_binding_replace (Frame *frame, const Sym *name,
                                          const Tag *value);
TYX_API Frame *    frame_replace (Frame *frame, const Sym *name,
                                  const Tag *value);
TYX_API Frame *    frame_binding_delete (Frame *frame, const Sym *name);
TYX_API const Tag * env_frames_get (const Env *env, const Sym *name);

/* The Frame slot: the same chain, or a deep copy in copy mode. */
TYX_API Frame **   pframe_init_copy (Frame **dest, Frame * const *src);

TYX_EXTERN_C_END

#endif
