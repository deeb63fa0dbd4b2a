/* tyx: closure capture. A function literal, when evaluated, keeps a
 * frame holding every identifier of its clauses that is bound in the
 * environment's frames at that moment. */
#ifndef TYX_ENV_FRAME_CAPTURE_H
#define TYX_ENV_FRAME_CAPTURE_H

#include "libtyx/base/types.h"

/* Entry points of the capture walk: one creates the frame, and the others add to a frame the
   caller supplies, one for each kind of value that can contain identifiers. They call each other
   recursively and keep no record of what was visited, so the code given to them must not contain
   cycles. */
TYX_EXTERN_C_BEGIN

TYX_API Frame * env_frame_new_capture (Env *env, const Fn *fn);
/* Null means failure, never "nothing captured". Bindings added before the failure stay in the
   frame, which still belongs to the caller. */
TYX_API Frame * env_frame_capture_tag (Env *env, Frame *frame,
                                       const Tag *tag);
TYX_API Frame * env_frame_capture_array (Env *env, Frame *frame,
                                         const Array *array);
TYX_API Frame * env_frame_capture_call (Env *env, Frame *frame,
                                        const Call *call);
TYX_API Frame * env_frame_capture_callable (Env *env, Frame *frame,
                                            const Callable *callable);
/* An empty block leaves the frame as it was. */
TYX_API Frame * env_frame_capture_do_block (Env *env, Frame *frame,
                                            const Block *block);
TYX_API Frame * env_frame_capture_fact (Env *env, Frame *frame,
                                        const Fact *fact);
TYX_API Frame * env_frame_capture_fn (Env *env, Frame *frame,
                                      const Fn *fn);
/* The base case of the recursion; the environment is searched as it stands at the call, so later
   rebinding needs a new capture. */
TYX_API Frame * env_frame_capture_ident (Env *env, Frame *frame,
                                         const Ident *ident);
/* A null list is valid and captures nothing. */
TYX_API Frame * env_frame_capture_list (Env *env, Frame *frame,
                                        const List *list);
/* Identifiers used as keys are not captured, only those in values. */
TYX_API Frame * env_frame_capture_map (Env *env, Frame *frame,
                                       const Map *map);
TYX_API Frame * env_frame_capture_quote (Env *env, Frame *frame,
                                         const Quote *quote);
TYX_API Frame * env_frame_capture_struct (Env *env, Frame *frame,
                                          const Struct *s);
TYX_API Frame * env_frame_capture_tuple (Env *env, Frame *frame,
                                         const Tuple *tuple);
TYX_API Frame * env_frame_capture_unquote (Env *env, Frame *frame,
                                           const Unquote *unquote);
TYX_API Frame * env_frame_capture_var (Env *env, Frame *frame,
                                       const Var *var);

TYX_EXTERN_C_END

#endif
