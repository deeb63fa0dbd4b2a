#include <cstdlib>
#include <cstring>
#include "alloc.h"
#include "fn.h"
#include "frame.h"
#include "io.h"

Fn * fn_init (Fn *fn, const Sym *module)
{
  memset(fn, 0, sizeof(Fn));
  fn->module = module;
  return fn;
}

Fn * fn_new (const Sym *module)
{
  Fn *fn = static_cast<Fn *>(alloc(sizeof(Fn)));
  return fn ? fn_init(fn, module) : nullptr;
}

void fn_clean (Fn *fn)
{
  fn_clause_delete_all(fn->clauses);
  if (fn->frame) {
    // A captured frame stands alone; one with a next frame is not ours
    // to follow.
    if (fn->frame->next)
      err_puts("fn_clean: frame has next");
    frame_delete(fn->frame);
  }
}

void fn_delete (Fn *fn)
{
  fn_clean(fn);
  free(fn);
}
