/* tyx: the runtime library. */
#ifndef TYX_H
#define TYX_H

#include "types.h"
#include "tyx_assert.h"
#include "alloc.h"
#include "buf.h"
#include "buf_file.h"
#include "buf_save.h"
#include "character.h"
#include "compare.h"
#include "env.h"
#include "hash.h"
#include "io.h"
#include "pretty.h"
#include "str.h"
#include "sym.h"
#include "tag.h"
#include "tag_op.h"

#endif
