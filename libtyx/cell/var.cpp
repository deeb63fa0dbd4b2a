// Var, a typed single-assignment variable shared by a reference count.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_internal.h"
#include "libtyx/cell/var.h"

// Creates, shares, binds and releases a variable that accepts one value until it is reset. A
// variable starts unbound with a count of 1; var_new_ref adds a holder, and var_delete cleans and
// frees it when the last one leaves. The bound flag tells whether value holds something to clean,
// so every path that fills or empties value must keep the two in step.
Var * var_init (Var *var, const Sym *type)
{
  if (! type || ! sym_is_module(type)) {
    err_write_1("var_init: invalid type: ");
    if (type)
      err_write_sym(type);
    err_puts("");
    return nullptr;
  }
  Var tmp;
  memset(&tmp, 0, sizeof(Var));
  tmp.ref_count = 1;
  tmp.type = type;
  *var = tmp;
  return var;
}

Var * var_new (const Sym *type)
{
  Var *var = static_cast<Var *>(alloc(sizeof(Var)));
  if (! var)
    return nullptr;
  if (! var_init(var, type)) {
    free(var);
    return nullptr;
  }
  return var;
}

// The copy is a separate variable with its own count of 1 and its own copy of the value; the name
// is not carried over. It is built in tmp, so a failure leaves var untouched.
Var * var_init_copy (Var *var, const Var *src)
{
  Var tmp;
  if (! var_init(&tmp, src->type))
    return nullptr;
  if (src->bound) {
    if (! tag_init_copy(&tmp.value, &src->value))
      return nullptr;
    tmp.bound = true;
  }
  *var = tmp;
  return var;
}

Var * var_new_copy (const Var *src)
{
  Var *var = static_cast<Var *>(alloc(sizeof(Var)));
  if (! var)
    return nullptr;
  if (! var_init_copy(var, src)) {
    free(var);
    return nullptr;
  }
  return var;
}

Var * var_new_ref (Var *var)
{
  // A count of zero or less means the variable was already released or never set up, so the
  // process stops here.
  if (var->ref_count <= 0) {
    err_puts("var_new_ref: invalid reference count");
    abort();
  }
  var->ref_count++;
  return var;
}

void var_delete (Var *var)
{
  if (var->ref_count <= 0) {
    err_puts("var_delete: invalid reference count");
    abort();
  }
  if (--var->ref_count == 0) {
    var_clean(var);
    free(var);
  }
}

// Releases the value but neither clears bound nor frees var; use var_reset when the variable is to
// be used again.
void var_clean (Var *var)
{
  if (var->bound)
    tag_clean(&var->value);
}

Var * var_set (Var *var, const Tag *value)
{
  if (var->bound) {
    err_puts("var_set: var is already bound");
    return nullptr;
  }
  // A variable of type Tag takes a value of any type. Otherwise the type symbols must be the same
  // pointer, with no conversion.
  if (var->type != &g_sym_Tag) {
    const Sym *type = nullptr;
    if (! tag_type(value, &type) || ! type)
      return nullptr;
    if (type != var->type) {
      err_write_1("var_set: type mismatch: ");
      err_write_sym(var->type);
      err_write_1(" != ");
      err_write_sym(type);
      err_puts("");
      return nullptr;
    }
  }
  // Copying into tmp first keeps the variable unbound when the copy fails.
  Tag tmp;
  if (! tag_init_copy(&tmp, value))
    return nullptr;
  var->value = tmp;
  var->bound = true;
  // Naming a callable bound here after the variable's own name comes
  // with callables.
  return var;
}

Tag * var_assign (Var *var, const Tag *value, Tag *dest)
{
  if (! var_set(var, value))
    return nullptr;
  return tag_init_copy(dest, value);
}

Var * var_reset (Var *var)
{
  if (var->bound)
    tag_clean(&var->value);
  // Void replaces the released value so that the next var_set starts from an empty cell.
  tag_init_void(&var->value);
  var->bound = false;
  return var;
}

Bool * var_is_unbound (const Var *var, Bool *dest)
{
  *dest = ! var->bound;
  return dest;
}

Var * var_set_name (Var *var, const Ident *name)
{
  var->name = *name;
  return var;
}

// The first name wins: later calls leave it as it is and still return var.
Var * var_set_name_if_null (Var *var, const Ident *name)
{
  if (! var->name.sym)
    var->name = *name;
  return var;
}
