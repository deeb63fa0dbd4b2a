/* tyx: a named block pushed and popped on an environment already at
 * hand, for the evaluator's every function call. Internal C++ header,
 * not exported. */
#ifndef TYX_NAMED_BLOCK_INTERNAL_H
#define TYX_NAMED_BLOCK_INTERNAL_H

#include "libtyx/env/env.h"
#include "libtyx/env/named_block.h"

/* block_init on `env`. The jump buffer is written by the setjmp that
 * follows: clearing it would cost more than the rest of a short
 * function call. */
inline NamedBlock * block_push (Env *env, NamedBlock *block,
                                const Sym *name)
{
  block->value = Tag{};
  block->name = name;
  block->next = env->block;
  env->block = block;
  return block;
}

/* block_clean on `env`. */
inline void block_pop (Env *env, NamedBlock *block)
{
  env->block = block->next;
}

#endif
