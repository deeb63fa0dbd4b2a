// Cairo windows whose callbacks are callables of the language: the
// window is the first member of a record that also holds the callables
// and the title, so each callback finds them from the window it gets.
// Long jumps out of a callable stop at the callback (see call): no
// object here has a destructor.
#include <cstdlib>
#include <cstring>
#include "window/cairo/window_cairo.h"

namespace {

enum Slot { BUTTON, KEY, LOAD, MOTION, RENDER, RESIZE, UNLOAD, SLOTS };
const char * const SLOT_NAMES[SLOTS] = {
  "button", "key", "load", "motion", "render", "resize", "unload",
};

struct TyxWindowCairo {
  WindowCairo window;       // first: the callbacks receive its address
  Tag callable[SLOTS];      // a Callable, or Void for the default
  Str title;                // owned, zero-terminated
};

TyxWindowCairo * of (Window *window)
{
  return reinterpret_cast<TyxWindowCairo *>(window);
}

[[noreturn]] void fail (Slot slot, const char *what)
{
  err_write_1("tyx_window_cairo_");
  err_write_1(SLOT_NAMES[slot]);
  err_write_1(": ");
  err_puts(what);
  abort();
}

void push (Slot slot, List **head, List *node)
{
  if (! node)
    fail(slot, "list_new");
  *head = node;
}

// Calls the slot's callable with the window and args (taken over);
// true when it answered true.
bool call (Window *window, Slot slot, List *args)
{
  push(slot, &args, list_new_ptr(window, args));
  Callable *callable =
    callable_new_ref(of(window)->callable[slot].data.pcallable);
  Env *env = env_global();
  // A long jump out of the callable would cross the event loop of the
  // window system: it fails the callback.
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf))
    fail(slot, "callback failed");
  Tag result = {};
  bool ok = eval_callable_call(callable, args, &result);
  env_unwind_protect_pop(env, &up);
  if (! ok)
    fail(slot, "callback failed");
  bool go_on = result.type == TAG_BOOL && result.data.bool_;
  tag_clean(&result);
  list_delete_all(args);
  callable_delete(callable);
  return go_on;
}

bool button (Window *w, U8 b, S64 x, S64 y)
{
  List *args = nullptr;
  push(BUTTON, &args, list_new_s64(y, args));
  push(BUTTON, &args, list_new_s64(x, args));
  push(BUTTON, &args, list_new_u8(b, args));
  return call(w, BUTTON, args);
}

bool key (Window *w, U32 keysym)
{
  List *args = nullptr;
  push(KEY, &args, list_new_u32(keysym, args));
  return call(w, KEY, args);
}

bool load (Window *w)
{
  return call(w, LOAD, nullptr);
}

bool motion (Window *w, S64 x, S64 y)
{
  List *args = nullptr;
  push(MOTION, &args, list_new_s64(y, args));
  push(MOTION, &args, list_new_s64(x, args));
  return call(w, MOTION, args);
}

bool render (Window *w)
{
  return call(w, RENDER, nullptr);
}

bool resize (Window *w, U64 width, U64 height)
{
  List *args = nullptr;
  push(RESIZE, &args, list_new_u64(height, args));
  push(RESIZE, &args, list_new_u64(width, args));
  return call(w, RESIZE, args);
}

void unload (Window *w)
{
  call(w, UNLOAD, nullptr);
}

void release (TyxWindowCairo *t)
{
  for (Tag &c : t->callable)
    tag_clean(&c);
  str_clean(&t->title);
  free(t);
}

// The slot a key of the callbacks map names, or SLOTS.
Slot slot_of (const Tag *key)
{
  if (key->type == TAG_PSYM)
    for (int i = 0; i < SLOTS; i++)
      if (! strcmp(key->data.psym->ptr, SLOT_NAMES[i]))
        return Slot(i);
  return SLOTS;
}

} // namespace

WindowCairo ** tyx_window_cairo_new (WindowCairo **dest, S64 x, S64 y,
                                     U64 w, U64 h, const Str *title,
                                     const Map *callbacks)
{
  if (! dest || ! title || ! callbacks) {
    err_puts("tyx_window_cairo_new: NULL argument");
    return nullptr;
  }
  TyxWindowCairo *t = static_cast<TyxWindowCairo *>(
    alloc(sizeof(TyxWindowCairo)));
  if (! t)
    return nullptr;
  // The title is handed to the window system as C text.
  if (! str_init_alloc_copy(&t->title, title->size, title->ptr)) {
    free(t);
    return nullptr;
  }
  for (Uw i = 0; i < callbacks->count; i++) {
    Slot s = slot_of(callbacks->key + i);
    if (s == SLOTS) {
      err_write_1("tyx_window_cairo_new: unknown callback: ");
      err_inspect_tag(callbacks->key + i);
      err_puts("");
      release(t);
      return nullptr;
    }
    const Tag *value = callbacks->value + i;
    if (value->type != TAG_PCALLABLE || ! value->data.pcallable) {
      err_write_1("tyx_window_cairo_new: not a Callable: ");
      err_puts(SLOT_NAMES[s]);
      release(t);
      return nullptr;
    }
    tag_clean(t->callable + s);
    if (! tag_init_copy(t->callable + s, value)) {
      release(t);
      return nullptr;
    }
  }
  if (! window_cairo_init(&t->window, x, y, w, h, t->title.ptr, 0)) {
    release(t);
    return nullptr;
  }
  WindowCairo *window = &t->window;
  const struct {
    Slot slot;
    void (*set) (WindowCairo *);
  } table[] = {
    {BUTTON, [] (WindowCairo *w) { w->button = button; }},
    {KEY,    [] (WindowCairo *w) { w->key = key; }},
    {LOAD,   [] (WindowCairo *w) { w->load = load; }},
    {MOTION, [] (WindowCairo *w) { w->motion = motion; }},
    {RENDER, [] (WindowCairo *w) { w->render = render; }},
    {RESIZE, [] (WindowCairo *w) { w->resize = resize; }},
    {UNLOAD, [] (WindowCairo *w) { w->unload = unload; }},
  };
  for (const auto &row : table)
    if (t->callable[row.slot].type == TAG_PCALLABLE)
      row.set(window);
  *dest = window;
  return dest;
}

void tyx_window_cairo_delete (WindowCairo **window)
{
  if (! window || ! *window) {
    err_puts("tyx_window_cairo_delete: the window was deleted");
    return;
  }
  TyxWindowCairo *t = of(*window);
  *window = nullptr;
  window_cairo_clean(&t->window);
  release(t);
}
