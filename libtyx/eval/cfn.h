/* tyx: native functions reached by symbol name: the libffi call
 * interface built from the declared type symbols, the address found
 * with dlsym over every loaded image, and the call with its argument
 * and result conversions. */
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

/* Preparation: the call interface, then the address. */
TYX_API Cfn * cfn_prep_cif (Cfn *cfn);
TYX_API Cfn * cfn_link (Cfn *cfn);
TYX_API bool  cfn_eval (Cfn *cfn);

/* The call. The arguments stay the caller's. */
TYX_API Tag * cfn_apply (Cfn *cfn, List *args, Tag *dest);

TYX_EXTERN_C_END

#endif
