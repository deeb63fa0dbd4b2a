// What values ask of the environment: the copy mode and the struct
// types of modules, through the callbacks it hands over.
#include <cstring>
#include "libtyx/value/sym_type.h"
#include "libtyx/value/value_hooks.h"

namespace {

ValueHooks g_hooks = {};

} // namespace

void value_hooks_set (const ValueHooks &hooks)
{
  g_hooks = hooks;
}

bool copy_mode ()
{
  return g_hooks.copy_mode && g_hooks.copy_mode();
}

StructType ** pstruct_type_find (const Sym *module, StructType **dest)
{
  if (! g_hooks.struct_type_find) {
    *dest = nullptr;
    return dest;
  }
  return g_hooks.struct_type_find(module, dest);
}

bool * struct_type_exists (const Sym *module, bool *dest)
{
  if (! g_hooks.struct_type_exists) {
    *dest = false;
    return dest;
  }
  return g_hooks.struct_type_exists(module, dest);
}
