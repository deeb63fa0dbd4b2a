// The language's definition, module and library builtins, thin gates in
// front of the environment's definitions, counters, module loading,
// native libraries and environment dumps.
#include <cstdlib>
#include <cstring>
#include "libtyx/env/counter.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_dlopen.h"
#include "libtyx/env/env_dump.h"
#include "libtyx/env/env_def.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/env/env_module.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/compound/struct.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/builtins/tyx_def.h"

namespace {

// A refused builtin shows where it was called from, then why, and
// ends the process.
void refuse_above (U8 limit, const char *text)
{
  // Passing 0 can't raise the level, so this only reads it. The limit itself is still allowed:
  // with limit 1, levels 0 and 1 pass while 2 and 3 end the process.
  if (securelevel(0) > limit) {
    err_stacktrace();
    err_puts(text);
    abort();
  }
}

// The gate shared by the defining builtins. They call it first, so a refused definition has
// evaluated and changed nothing.
void refuse_above_1 (const char *text)
{
  refuse_above(1, text);
}

} // namespace

Tag * tyx_def (Call **call, Tag *dest)
{
  refuse_above_1("tyx_def: cannot use def with securelevel > 1");
  return env_tyx_def(env_global(), *call, dest);
}

Tag * tyx_defcounter (Call **call, Tag *dest)
{
  refuse_above_1("tyx_def: cannot use defcounter with securelevel > 1");
  return env_tyx_defcounter(env_global(), *call, dest);
}

Tag * tyx_defmodule (const Sym **name, const Block *body, Tag *dest)
{
  refuse_above_1("tyx_defmodule: cannot use def with securelevel > 1");
  return env_defmodule(env_global(), name, body, dest);
}

Tag * tyx_defoperator (Tag *op, Tag *dest)
{
  refuse_above_1("tyx_defoperator: cannot use defoperator with"
                 " securelevel > 1");
  // The order matters: the tag type is checked before the union is read as a struct, and each
  // pointer before it is followed. The module is compared by Sym address, not by its text.
  if (op->type != TAG_PSTRUCT || ! op->data.pstruct ||
      ! op->data.pstruct->pstruct_type ||
      op->data.pstruct->pstruct_type->module != &g_sym_TYX_Op) {
    err_puts("tyx_defoperator: not a %TYX.Op{}");
    return nullptr;
  }
  // The operand is still a form. Its evaluated struct goes into a tag built by hand, so that dest
  // is written only after the operator has been defined.
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  tmp.type = TAG_PSTRUCT;
  if (! env_eval_struct(env_global(), op->data.pstruct,
                        &tmp.data.pstruct)) {
    err_puts("tyx_defoperator: env_eval_struct");
    return nullptr;
  }
  // On success tmp is handed to the caller through dest, so it is released here only on failure.
  if (! env_defoperator(env_global(), &tmp)) {
    err_puts("tyx_defoperator: env_defoperator 1");
    tag_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

Tag * tyx_defspecial_operator (Tag *form, Tag *dest)
{
  refuse_above_1("tyx_defspecial_operator: cannot use defspecial_operator"
                 " with securelevel > 1");
  return env_defspecial_operator(env_global(), form, dest);
}

Tag * tyx_defstruct (List **spec, Tag *dest)
{
  refuse_above_1("tyx_defstruct: cannot use defstruct with securelevel > 1");
  Env *env = env_global();
  Tag value;
  // The specification is evaluated first, and its result need not be a list, hence the type check
  // before plist is read.
  if (! env_eval_list(env, *spec, &value))
    return nullptr;
  if (value.type != TAG_PLIST) {
    tag_clean(&value);
    return nullptr;
  }
  const Sym *module = env_defstruct(env, value.data.plist);
  // The evaluated list is needed only for the call above, so releasing it before the result is
  // tested covers both outcomes.
  tag_clean(&value);
  if (! module)
    return nullptr;
  memset(dest, 0, sizeof(Tag));
  dest->type = TAG_PSYM;
  dest->data.psym = module;
  return dest;
}

Tag * tyx_require (const Sym **module, Tag *dest)
{
  if (! env_module_ensure_loaded(env_global(), *module)) {
    err_write_1("tyx_require: ");
    err_inspect_sym(*module);
    err_puts(": env_module_ensure_loaded");
    return nullptr;
  }
  // The answer is the module's own name as a Sym tag; dest is left untouched when loading fails.
  memset(dest, 0, sizeof(Tag));
  dest->type = TAG_PSYM;
  dest->data.psym = *module;
  return dest;
}

bool tyx_load (const Str *path)
{
  return env_load(env_global(), path);
}

bool tyx_maybe_reload (const Str *path)
{
  return env_maybe_reload(env_global(), path);
}

void ** tyx_dlopen (const Str *path, void **dest)
{
  // Stricter than the defining builtins: with limit 0, level 1 is already enough to end the
  // process.
  refuse_above(0, "tyx_dlopen: cannot dlopen with securelevel > 0");
  return env_dlopen(env_global(), path, dest);
}

Sw tyx_dump (const Str *path)
{
  return env_dump(env_global(), path);
}
