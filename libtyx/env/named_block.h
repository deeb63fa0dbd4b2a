/* tyx: named blocks, the targets of returns. The owner calls setjmp
 * on the block's buffer after block_init. */
#ifndef TYX_NAMED_BLOCK_H
#define TYX_NAMED_BLOCK_H

#include <setjmp.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A named exit point; a return lands in `jump_buf` with the value
 * moved into `value`. */
struct named_block {
  jmp_buf jump_buf;
  const Sym *name;
  Tag value;
  NamedBlock *next;
};

TYX_API NamedBlock *  block_init (NamedBlock *block, const Sym *name);
TYX_API void          block_clean (NamedBlock *block);
TYX_API NamedBlock ** block_find (const Sym *name);
TYX_API void          block_jump (NamedBlock *block)
  __attribute__((noreturn));
TYX_API void          block_return (NamedBlock *block, Tag *value)
  __attribute__((noreturn));
TYX_API void          block_return_from (const Sym *name, Tag *value)
  __attribute__((noreturn));

TYX_EXTERN_C_END

#endif
