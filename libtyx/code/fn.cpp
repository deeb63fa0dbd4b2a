// Language functions, a chain of clauses each with its patterns and
// body, and the captured frame of a closure.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/code/code_hooks.h"
#include "libtyx/code/do_block.h"
#include "libtyx/code/fn.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/text/str.h"

namespace {

// Creates, copies, names and releases language functions. A function owns its chain of clauses and
// its captured frame, and a copy duplicates both. Frames are handled through the two hooks stored
// here, which fn_frames_set must supply before a function with a frame can be copied. Copies are
// built in a local record first, so a failed one leaves the destination untouched.
FnFrames g_frames = {};

} // namespace

void fn_frames_set (const FnFrames &frames)
{
  g_frames = frames;
}

Fn * fn_init (Fn *fn, const Sym *module)
{
  memset(fn, 0, sizeof(Fn));
  fn->module = module;
  return fn;
}

Fn * fn_new (const Sym *module)
{
  Fn *fn = static_cast<Fn *>(alloc(sizeof(Fn)));
  if (! fn)
    return nullptr;
  return fn_init(fn, module);
}

Fn * fn_init_copy (Fn *fn, const Fn *src)
{
  Fn tmp;
  // Zeroes the local record, so clauses and frame are NULL until copied and fn_clean can run on it
  // at any later step.
  fn_init(&tmp, src->module);
  tmp.macro = src->macro;
  tmp.special_operator = src->special_operator;
  tmp.name = src->name;
  if (src->clauses && ! (tmp.clauses = fn_clause_new_copy(src->clauses)))
    return nullptr;
  // A function without a frame copies even when no hook is set; one with a frame fails then, and
  // the clauses already copied are released.
  if (src->frame &&
      ! (g_frames.copy && (tmp.frame = g_frames.copy(src->frame)))) {
    fn_clean(&tmp);
    return nullptr;
  }
  *fn = tmp;
  return fn;
}

Fn * fn_new_copy (const Fn *src)
{
  Fn *fn = static_cast<Fn *>(alloc(sizeof(Fn)));
  if (! fn)
    return nullptr;
  if (! fn_init_copy(fn, src)) {
    free(fn);
    return nullptr;
  }
  return fn;
}

void fn_clean (Fn *fn)
{
  fn_clause_delete_all(fn->clauses);
  fn->clauses = nullptr;
  if (fn->frame) {
    if (fn->frame->next)
      err_puts("fn_clean: frame has next");
    // The hook cleans what the frame holds; the record itself is freed below in either case.
    if (g_frames.clean)
      g_frames.clean(fn->frame);
    free(fn->frame);
    fn->frame = nullptr;
  }
}

void fn_delete (Fn *fn)
{
  fn_clean(fn);
  free(fn);
}

S8 fn_arity (const Fn *fn)
{
  // The first clause speaks for the whole chain; without clauses there is no arity to give.
  if (! fn->clauses)
    return -1;
  if (fn->clauses->arity >= 128) {
    err_puts("fn_arity: invalid arity");
    return -1;
  }
  return static_cast<S8>(fn->clauses->arity);
}

Fn * fn_set_name (Fn *fn, const Ident *name)
{
  fn->name = *name;
  return fn;
}

Fn * fn_set_name_if_null (Fn *fn, const Ident *name)
{
  if (! fn->name.sym)
    fn->name = *name;
  return fn;
}

// The chain is copied in order; a failure half-way releases every
// clause copied so far.
FnClause * fn_clause_new_copy (const FnClause *clause)
{
  FnClause *first = nullptr;
  // Points at the link to fill next: first the head, then the next field of the last copy, which
  // keeps the order without a special case for the first clause.
  FnClause **tail = &first;
  for (; clause; clause = clause->next) {
    FnClause *copy = fn_clause_new(clause->arity);
    if (! copy) {
      fn_clause_delete_all(first);
      return nullptr;
    }
    if ((clause->pattern &&
         ! (copy->pattern = list_new_copy_all(clause->pattern))) ||
        ! do_block_init_copy(&copy->body, &clause->body)) {
      // This copy is not linked yet, so deleting the chain would miss it. Its body needs no
      // cleaning, because a failed do_block_init_copy stores nothing there.
      list_delete_all(copy->pattern);
      free(copy);
      fn_clause_delete_all(first);
      return nullptr;
    }
    *tail = copy;
    tail = &copy->next;
  }
  return first;
}
