/* tyx: the native function record: a C name, the type symbols of its
 * arguments and result, the name it is bound to, and its copies. */
#ifndef TYX_CODE_CFN_H
#define TYX_CODE_CFN_H

#include <ffi.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A native function reached by symbol name through libffi. Begins with
 * the same two flags as Fn. It holds libffi's call interface by value,
 * which is why this header includes ffi.h. */
struct cfn {
  bool macro;
  bool special_operator;
  const Sym *c_name;
  Ident name;
  void (*ptr) (void);
  U8 arity;
  const Sym *result_type;
  bool arg_result;
  List *arg_types;
  ffi_cif cif;
  bool ready;
};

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
