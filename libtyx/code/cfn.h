/* tyx: native function records: the C name, the declared argument and
 * result types, and the name the function is bound to. Preparing and
 * calling one is the evaluator's (eval/cfn_call.h). */
#ifndef TYX_CFN_H
#define TYX_CFN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Cfn * cfn_init (Cfn *cfn, const Sym *c_name, List *arg_types,
                        const Sym *result_type);
TYX_API Cfn * cfn_init_copy (Cfn *dest, const Cfn *src);
TYX_API Cfn * cfn_new_copy (const Cfn *src);
TYX_API void  cfn_clean (Cfn *cfn);
TYX_API void  cfn_delete (Cfn *cfn);
TYX_API Cfn * cfn_set_name (Cfn *cfn, const Ident *ident);
TYX_API Cfn * cfn_set_name_if_null (Cfn *cfn, const Ident *ident);
TYX_API S8    cfn_arity (const Cfn *cfn);

TYX_EXTERN_C_END

#endif
