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
#include "env.h"
#include "fact.h"
#include "facts.h"
#include "facts_with.h"
#include "ht.h"
#include "io.h"
#include "log.h"
#include "map.h"
#include "pretty.h"
#include "set.h"
#include "skiplist.h"
#include "str.h"
#include "sym.h"
#include "tag.h"
#include "tuple.h"

#endif
