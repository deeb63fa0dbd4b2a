// Windows for programs of the language: callables as a window's
// callbacks, and scenes made of native functions bound by name. The
// callables of a window are found by its address, so that any backend's
// record serves. Long jumps out of a callable stop at the callback (see
// call): no object crossed by one has a destructor.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include "window/window.h"

namespace {

enum Slot { BUTTON, KEY, LOAD, MOTION, RENDER, RESIZE, UNLOAD, SLOTS };
const char * const SLOT_NAMES[SLOTS] = {
  "button", "key", "load", "motion", "render", "resize", "unload",
};

struct Callables {
  Tag callable[SLOTS];      // a Callable, or Void for the backend's own
};

// Windows are driven from one thread, the one that runs their loop.
std::unordered_map<const Window *, Callables *> & callables ()
{
  static std::unordered_map<const Window *, Callables *> table;
  return table;
}

[[noreturn]] void fail (Slot slot, const char *what)
{
  err_write_1("tyx_window_");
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
  auto found = callables().find(window);
  if (found == callables().end())
    fail(slot, "no callables for this window");
  push(slot, &args, list_new_ptr(window, args));
  Callable *callable =
    callable_new_ref(found->second->callable[slot].data.pcallable);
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

void release (Callables *c)
{
  for (Tag &t : c->callable)
    tag_clean(&t);
  free(c);
}

// The index of the symbol among names, or count.
int index_of (const Tag *key, const char * const *names, int count)
{
  if (key->type == TAG_PSYM)
    for (int i = 0; i < count; i++)
      if (! strcmp(key->data.psym->ptr, names[i]))
        return i;
  return count;
}

void refuse (const char *who, const char *what, const Tag *value)
{
  err_write_1(who);
  err_write_1(": ");
  err_write_1(what);
  if (value) {
    err_write_1(": ");
    err_inspect_tag(value);
  }
  err_puts("");
}

} // namespace

bool tyx_window_callables_set (Window *window, const Map *callbacks,
                               const char *who)
{
  if (! window || ! callbacks) {
    refuse(who, "NULL argument", nullptr);
    return false;
  }
  Callables *c = static_cast<Callables *>(alloc(sizeof(Callables)));
  if (! c)
    return false;
  for (Uw i = 0; i < callbacks->count; i++) {
    int s = index_of(callbacks->key + i, SLOT_NAMES, SLOTS);
    if (s == SLOTS) {
      refuse(who, "unknown callback", callbacks->key + i);
      release(c);
      return false;
    }
    const Tag *value = callbacks->value + i;
    if (value->type != TAG_PCALLABLE || ! value->data.pcallable) {
      refuse(who, "not a Callable", callbacks->key + i);
      release(c);
      return false;
    }
    tag_clean(c->callable + s);
    if (! tag_init_copy(c->callable + s, value)) {
      release(c);
      return false;
    }
  }
  tyx_window_callables_clean(window);
  callables()[window] = c;
  const struct {
    Slot slot;
    void (*set) (Window *);
  } table[] = {
    {BUTTON, [] (Window *w) { w->button = button; }},
    {KEY,    [] (Window *w) { w->key = key; }},
    {LOAD,   [] (Window *w) { w->load = load; }},
    {MOTION, [] (Window *w) { w->motion = motion; }},
    {RENDER, [] (Window *w) { w->render = render; }},
    {RESIZE, [] (Window *w) { w->resize = resize; }},
    {UNLOAD, [] (Window *w) { w->unload = unload; }},
  };
  for (const auto &row : table)
    if (c->callable[row.slot].type == TAG_PCALLABLE)
      row.set(window);
  return true;
}

void tyx_window_callables_clean (Window *window)
{
  auto found = callables().find(window);
  if (found == callables().end())
    return;
  release(found->second);
  callables().erase(found);
}

bool tyx_window_sequence_init (Window *window, U32 pos, F64 duration,
                               const Str *title, const Map *callbacks)
{
  static const char * const names[] = {"load", "render", "unload",
                                       "button"};
  const char *who = "tyx_window_sequence_init";
  if (! window || ! title || ! callbacks) {
    refuse(who, "NULL argument", nullptr);
    return false;
  }
  if (pos >= window->sequence_count) {
    refuse(who, "no such scene", nullptr);
    return false;
  }
  void (*f[4]) (void) = {};
  for (Uw i = 0; i < callbacks->count; i++) {
    int n = index_of(callbacks->key + i, names, 4);
    if (n == 4) {
      refuse(who, "unknown callback", callbacks->key + i);
      return false;
    }
    const Tag *value = callbacks->value + i;
    Callable *c = value->type == TAG_PCALLABLE ? value->data.pcallable
      : nullptr;
    // Only a native function has an address to call from native code.
    if (! c || c->type != CALLABLE_CFN) {
      refuse(who, "not a native function", callbacks->key + i);
      return false;
    }
    if (! c->data.cfn.ptr && ! cfn_link(&c->data.cfn))
      return false;
    f[n] = c->data.cfn.ptr;
  }
  if (! f[0] || ! f[1] || ! f[2]) {
    refuse(who, "load, render and unload are needed", nullptr);
    return false;
  }
  // Interned: the title lives as long as the symbols, past the window.
  const Sym *t = str_to_sym(title);
  if (! t)
    return false;
  Sequence *seq = window->sequence + pos;
  if (window->seq == seq) {
    refuse(who, "the scene is running", nullptr);
    return false;
  }
  sequence_clean(seq);
  sequence_init(seq, duration, t->ptr,
                reinterpret_cast<f_sequence>(f[0]),
                reinterpret_cast<f_sequence>(f[1]),
                reinterpret_cast<f_sequence>(f[2]), window);
  seq->button = reinterpret_cast<f_sequence_button>(f[3]);
  return true;
}

bool tyx_window_sequence_render (Window *window)
{
  if (! window || ! window->seq || ! window->seq->render)
    return false;
  return window->seq->render(window->seq);
}

bool tyx_window_sequence_button (Window *window, U8 button, S64 x, S64 y)
{
  if (! window || ! window->seq)
    return false;
  if (! window->seq->button)
    return true;
  return window->seq->button(window->seq, button, x, y);
}
