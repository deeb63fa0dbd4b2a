/* tyx: cells as native-call arguments and results. */
#ifndef TYX_TAG_FFI_H
#define TYX_TAG_FFI_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API bool  tag_to_ffi_pointer (Tag *tag, const Sym *type, void **dest);

TYX_EXTERN_C_END

#endif
