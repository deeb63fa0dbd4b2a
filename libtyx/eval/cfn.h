/* tyx: native functions reached by symbol name: the libffi call
 * interface built from the declared type symbols, the address found
 * with dlsym over every loaded image, and the call with its argument
 * and result conversions. */
#ifndef TYX_CFN_H
#define TYX_CFN_H

#include "libtyx/base/types.h"
#include "libtyx/code/cfn.h"

TYX_EXTERN_C_BEGIN

/* Preparation: the call interface, then the address. */
TYX_API Cfn * cfn_prep_cif (Cfn *cfn);
TYX_API Cfn * cfn_link (Cfn *cfn);
TYX_API bool  cfn_eval (Cfn *cfn);

/* The call. The arguments stay the caller's. */
TYX_API Tag * cfn_apply (Cfn *cfn, List *args, Tag *dest);

TYX_EXTERN_C_END

#endif
