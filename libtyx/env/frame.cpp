// Frames of local bindings, searched from the innermost frame outwards,
// and the bindings they hold, newest first.
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/env/env.h"
#include "libtyx/code/callable.h"
#include "libtyx/env/frame.h"
#include "libtyx/env/frame_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/base/tyx_assert.h"
#include "libtyx/cell/var.h"
#include "libtyx/value/value_hooks.h"
#include "libtyx/value/value_internal.h"

namespace {

// A callable or variable bound in a frame takes the name it is bound
// to, in the current module, unless it already has one.
void name_value (Tag *value, const Sym *name)
{
  // Other types carry no name and stay as they are.
  if (value->type != TAG_PVAR && value->type != TAG_PCALLABLE)
    return;
  Env *env = env_global();
  // Without a global environment the identifier has a null module.
  Ident ident = {env ? env->current_defmodule : nullptr, name};
  tag_set_name_if_null(value, &ident);
}

// Unlinks and deletes the binding at the head of the frame.
void drop_head (Frame *frame)
{
  frame->bindings = binding_delete(frame->bindings);
}

// Looks at one frame only, so the replacing functions never change a binding of an outer frame. Of
// two bindings with the same name the newer is found.
Binding * find_in_frame (Frame *frame, const Sym *name)
{
  for (Binding *b = frame->bindings; b; b = b->next)
    if (b->name == name)
      return b;
  return nullptr;
}

} // namespace

Frame * frame_init (Frame *frame, Frame *next)
{
  TYX_ASSERT(frame);
  frame->bindings = nullptr;
  frame->next = next;
  return frame;
}

Frame * frame_new (Frame *next)
{
  Frame *frame = static_cast<Frame *>(alloc(sizeof(Frame)));
  if (! frame)
    return nullptr;
  return frame_init(frame, next);
}

Frame * frame_clean (Frame *frame)
{
  TYX_ASSERT(frame);
  binding_delete_all(frame->bindings);
  // Emptied so that a second clean finds nothing to delete. The frame itself is not freed; that is
  // left to frame_delete or to the frame's owner.
  frame->bindings = nullptr;
  return frame->next;
}

Frame * frame_delete (Frame *frame)
{
  if (! frame)
    return nullptr;
  Frame *next = frame_clean(frame);
  free(frame);
  return next;
}

void frame_delete_all (Frame *frame)
{
  while (frame)
    frame = frame_delete(frame);
}

// Every call of a bare name walks the frames: the bindings are read
// in place here rather than through binding_get, and a name never
// bound is not searched for.
const Tag * frame_get (const Frame *frame, const Sym *name)
{
  // A symbol at address 0x1000 hashes to bit 256, which is bit 0 of word 4. If it is clear, the
  // walk is skipped; if another symbol set it, the walk runs and simply finds nothing.
  if (! binding_name_maybe_used(name))
    return nullptr;
  for (; frame; frame = frame->next)
    for (const Binding *b = frame->bindings; b; b = b->next)
      if (b->name == name)
        return &b->value;
  return nullptr;
}

Tag * frame_get_w (Frame *frame, const Sym *name)
{
  return const_cast<Tag *>(frame_get(frame, name));
}

Frame * frame_init_copy (Frame *frame, const Frame *src)
{
  if (! frame || ! src) {
    err_puts("frame_init_copy: invalid argument");
    return nullptr;
  }
  Binding *bindings = nullptr;
  // A null list is a valid copy of an empty frame, so null means failure only when the source has
  // bindings.
  if (src->bindings && ! (bindings = binding_new_copy(src->bindings)))
    return nullptr;
  frame->bindings = bindings;
  // One frame is copied, not its chain; frame_new_copy does the linking.
  frame->next = nullptr;
  return frame;
}

Frame * frame_new_copy (const Frame *src)
{
  Frame *head = nullptr;
  // `tail` is the link the next copy goes into, which keeps the innermost frame first: for A then
  // B, `head` receives the copy of A, and that copy's `next` receives the copy of B.
  Frame **tail = &head;
  for (; src; src = src->next) {
    Frame *f = frame_new(nullptr);
    if (! f || ! frame_init_copy(f, src)) {
      // `f` is not linked yet and holds no bindings after a failed copy, so a plain free is
      // enough, also when it is null. The frames already copied go with `head`.
      free(f);
      frame_delete_all(head);
      return nullptr;
    }
    *tail = f;
    tail = &f->next;
  }
  return head;
}

Frame * frame_new_ref (Frame *frame)
{
  // No count is kept: holders share one chain, and deleting it through one of them ends it for the
  // others.
  return frame;
}

Tag * frame_binding_new_void (Frame *frame, const Sym *name)
{
  TYX_ASSERT(frame);
  Binding *b = binding_new(name, frame->bindings);
  if (! b)
    return nullptr;
  // Linked at the head, so it hides an older binding of the same name in this frame and in outer
  // ones. The caller fills the returned slot.
  frame->bindings = b;
  return &b->value;
}

Frame * frame_binding_new (Frame *frame, const Sym *name, const Tag *value)
{
  Tag *slot = frame_binding_new_void(frame, name);
  if (! slot) {
    err_puts("frame_binding_new_copy: frame_binding_new");
    return nullptr;
  }
  if (! tag_init_copy(slot, value)) {
    // Voided first so that deleting the binding does not meet a half-made value; the frame is then
    // as it was before the call.
    tag_init_void(slot);
    drop_head(frame);
    err_puts("frame_binding_new_copy: tag_init_copy");
    return nullptr;
  }
  name_value(slot, name);
  return frame;
}

Frame * frame_binding_new_copy (Frame *frame, const Binding *src)
{
  for (; src; src = src->next)
    if (! frame_binding_new(frame, src->name, &src->value))
      return nullptr;
  return frame;
}

Tag * frame_binding_new_var (Binding **link)
{
  TYX_ASSERT(link);
  // The binding has no name and is reached through the returned tag. `*link` changes only once
  // both allocations have succeeded, so a failure leaves the list intact.
  Binding *b = binding_new(nullptr, *link);
  if (! b)
    return nullptr;
  Var *var = var_new(&g_sym_Tag);
  if (! var) {
    free(b);
    return nullptr;
  }
  b->value.type = TAG_PVAR;
  b->value.data.pvar = var;
  *link = b;
  return &b->value;
}

// Unlike frame_replace, this gives the value no name and copies a variable like any other value.
Frame * frame_binding_replace (Frame *frame, const Sym *name,
                               const Tag *value)
{
  TYX_ASSERT(frame);
  if (Binding *b = find_in_frame(frame, name)) {
    tag_release(&b->value);
    if (! tag_init_copy(&b->value, value)) {
      // The old value is already gone, so after a failed copy the binding stays in the frame,
      // holding void.
      tag_init_void(&b->value);
      err_puts("frame_binding_new_copy: tag_init_copy 1");
      return nullptr;
    }
    return frame;
  }
  Tag *slot = frame_binding_new_void(frame, name);
  if (! slot) {
    err_puts("frame_binding_new_copy: binding new");
    return nullptr;
  }
  if (! tag_init_copy(slot, value)) {
    tag_init_void(slot);
    drop_head(frame);
    err_puts("frame_binding_new_copy: tag_init_copy 2");
    return nullptr;
  }
  return frame;
}

Frame * frame_replace (Frame *frame, const Sym *name, const Tag *value)
{
  TYX_ASSERT(frame);
  Binding *b = find_in_frame(frame, name);
  if (! b)
    return frame_binding_new(frame, name, value);
  tag_release(&b->value);
  tag_init_void(&b->value);
  // A variable, bound or not, is shared as itself, not as its value.
  if (value->type == TAG_PVAR && value->data.pvar) {
    b->value.type = TAG_PVAR;
    // The binding takes its own reference, so a later assignment to the variable is seen by both
    // holders. It returns before name_value, which leaves the variable unnamed.
    b->value.data.pvar = var_new_ref(value->data.pvar);
    return frame;
  }
  if (! tag_init_copy(&b->value, value)) {
    tag_init_void(&b->value);
    err_puts("frame_replace: tag_init_copy");
    return nullptr;
  }
  name_value(&b->value, name);
  return frame;
}

Frame * frame_replace_move (Frame *frame, const Sym *name, Tag *value)
{
  TYX_ASSERT(frame);
  Binding *b = find_in_frame(frame, name);
  if (! b) {
    Tag *slot = frame_binding_new_void(frame, name);
    // The one failure comes before the move, so `value` still belongs to the caller.
    if (! slot) {
      err_puts("frame_binding_new_copy: frame_binding_new");
      return nullptr;
    }
    *slot = *value;
    // Ownership has passed to the slot; voiding the source makes the caller's later clean-up
    // harmless.
    tag_init_void(value);
    name_value(slot, name);
    return frame;
  }
  tag_release(&b->value);
  b->value = *value;
  tag_init_void(value);
  // A variable is shared as itself, unnamed, as frame_replace does.
  if (! (b->value.type == TAG_PVAR && b->value.data.pvar))
    name_value(&b->value, name);
  return frame;
}

Frame * frame_binding_delete (Frame *frame, const Sym *name)
{
  TYX_ASSERT(frame);
  // Works on the link that points to the binding, so the frame's head and a middle position are
  // handled alike: the link takes what followed the deleted binding. An unknown name changes
  // nothing.
  if (Binding **link = binding_find(&frame->bindings, name))
    *link = binding_delete(*link);
  return frame;
}

const Tag * env_frames_get (const Env *env, const Sym *name)
{
  return frames_lookup(env, name);
}

Frame ** pframe_init_copy (Frame **dest, Frame * const *src)
{
  if (copy_mode()) {
    Frame *copy = frame_new_copy(*src);
    // An empty chain copies to null, which is success; null from a non-empty chain is a failure
    // and leaves `*dest` untouched.
    if (! copy && *src)
      return nullptr;
    *dest = copy;
    return dest;
  }
  *dest = frame_new_ref(*src);
  return dest;
}
