/* tyx: the runtime library. */
#ifndef TYX_H
#define TYX_H

#include "types.h"
#include "tyx_assert.h"
#include "alloc.h"
#include "buf.h"
#include "buf_fd.h"
#include "buf_file.h"
#include "buf_getc.h"
#include "buf_getchar.h"
#include "buf_read.h"
#include "buf_rw.h"
#include "buf_save.h"
#include "character.h"
#include "env.h"
#include "file.h"
#include "io.h"
#include "pretty.h"
#include "str.h"
#include "sym.h"
#include "tag.h"
#include "integer.h"
#include "ratio.h"
#include "complex.h"
#include "fixed_width.h"
#include "f32.h"
#include "f64.h"
#include "abs.h"
#include "sign.h"
#include "ceiling.h"

#endif
