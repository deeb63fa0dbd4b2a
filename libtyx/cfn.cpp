/*
 * Sets up and releases the description of a native function. After a successful cfn_init the Cfn
 * owns arg_types, which cfn_clean deletes.
 */
#include <cstdlib>
#include <cstring>
#include "cfn.h"
#include "io.h"
#include "list.h"

Cfn * cfn_init (Cfn *cfn, const Sym *c_name, List *arg_types,
                const Sym *result_type)
{
  Sw arity = list_length(arg_types);
  // The arity is stored in a U8, so 256 would wrap to 0.
  if (arity > 255) {
    err_puts("cfn_init: arity > 255");
    return nullptr;
  }
  memset(cfn, 0, sizeof(Cfn));
  cfn->c_name = c_name;
  cfn->arg_types = arg_types;
  cfn->arity = static_cast<U8>(arity);
  cfn->result_type = result_type;
  return cfn;
}

void cfn_clean (Cfn *cfn)
{
  list_delete_all(cfn->arg_types);
  if (cfn->cif.nargs)
    free(cfn->cif.arg_types);
}

void cfn_delete (Cfn *cfn)
{
  cfn_clean(cfn);
  free(cfn);
}
