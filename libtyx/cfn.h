/* tyx: Cfn, a native function reached by its symbol name. */
#ifndef TYX_CFN_H
#define TYX_CFN_H

#include "types.h"

TYX_EXTERN_C_BEGIN

TYX_API Cfn * cfn_init (Cfn *cfn, const Sym *c_name, List *arg_types,
                        const Sym *result_type);
TYX_API void  cfn_clean (Cfn *cfn);
TYX_API void  cfn_delete (Cfn *cfn);

TYX_EXTERN_C_END

#endif
