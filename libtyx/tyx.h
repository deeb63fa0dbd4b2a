/* tyx: the runtime library. */
#ifndef TYX_H
#define TYX_H

#include "types.h"
#include "tyx_assert.h"
#include "alloc.h"
#include "buf.h"
#include "buf_file.h"
#include "buf_save.h"
#include "bool.h"
#include "cast_needed.h"
#include "character.h"
#include "compare.h"
#include "env.h"
#include "hash.h"
#include "io.h"
#include "list.h"
#include "list_init.h"
#include "pretty.h"
#include "quote.h"
#include "str.h"
#include "sym.h"
#include "sym_type.h"
#include "tag.h"
#include "tag_op.h"
#include "tag_init.h"
#include "tag_ops.h"
#include "unquote.h"
#include "void.h"

#endif
