/* tyx: GObject signals and GIO actions whose handlers call callables of
 * the language, and the GLib main loop. Long jumps out of a callable
 * stop at the handler (a failed call ends the process): no object here
 * has a destructor. */
#include <cstdlib>
#include <gtk/gtk.h>
#include "gtk4/gtk4.h"
#include "gtk4/gtk4_internal.h"
#include "libtyx/tyx.h"

bool g_tyx_g_main_stop = false;

namespace {

/* One action and what its activation calls. */
struct ActionCallback {
  GSimpleAction *action;
  Callable *callable;
  Tag tag;
  ActionCallback *next;
};

ActionCallback *g_action_callbacks = nullptr;

[[noreturn]] void fail (const char *message)
{
  err_puts(message);
  abort();
}

bool callable_ok (const Callable *callable)
{
  return callable && callable->type != CALLABLE_VOID;
}

// Calls callable with (object as a Ptr, a copy of value) and discards
// its result; any failure ends the process with a message naming fn.
void callable_run (const char *fn, Callable *callable, void *object,
           const Tag *value)
{
  char text[128];
  List *args = list_new_tag_copy(value, nullptr);
  List *head = args ? list_new_ptr(object, args) : nullptr;
  if (! head) {
    snprintf(text, sizeof text, "%s: list_new_tag_copy", fn);
    fail(text);
  }
  // The call holds a reference of its own: the callable may drop the
  // connection that holds the other.
  Callable *c = callable_new_ref(callable);
  Env *env = env_global();
  snprintf(text, sizeof text, "%s: eval_callable_call", fn);
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf))
    fail(text);
  Tag result = {};
  bool ok = eval_callable_call(c, head, &result);
  env_unwind_protect_pop(env, &up);
  if (! ok)
    fail(text);
  tag_clean(&result);
  list_delete_all(head);
  callable_delete(c);
}

// GObject drops the handler (disconnected, or its object finalized).
void signal_data_release (gpointer data, GClosure *closure)
{
  (void) closure;
  Tuple *tuple = static_cast<Tuple *>(data);
  tuple_delete(tuple);
}

// The action was finalized: its node leaves the list.
void action_release (gpointer data, GObject *gone)
{
  (void) data;
  for (ActionCallback **p = &g_action_callbacks; *p; p = &(*p)->next)
    if ((*p)->action == reinterpret_cast<GSimpleAction *>(gone)) {
      ActionCallback *node = *p;
      *p = node->next;
      pcallable_clean(&node->callable);
      tag_clean(&node->tag);
      free(node);
      return;
    }
}

} // namespace

Uw tyx_gtk4_signal_connect (void **instance, const Str *signal,
                            Callable * const *callable, const Tag *value)
{
  Tuple *tuple = tuple_new(2);
  if (! tuple)
    fail("tyx_gtk4_signal_connect: tuple_new");
  tuple->tag[0].type = TAG_PCALLABLE;
  if (! pcallable_init_copy(&tuple->tag[0].data.pcallable, callable))
    fail("tyx_gtk4_signal_connect: pcallable_init_copy");
  if (! tag_init_copy(&tuple->tag[1], value))
    fail("tyx_gtk4_signal_connect: tag_init_copy");
  char *name = gtk4_text(signal);
  gulong id = g_signal_connect_data(gtk4_object(instance), name,
                                    G_CALLBACK(tyx_gtk4_signal_callback),
                                    tuple, signal_data_release,
                                    static_cast<GConnectFlags>(0));
  g_free(name);
  // GObject keeps nothing of a connection it refused (a signal the
  // object does not have).
  if (! id)
    tuple_delete(tuple);
  return id;
}

void tyx_gtk4_signal_callback (void *instance, void *data)
{
  const Tuple *tuple = static_cast<const Tuple *>(data);
  if (! tuple || tuple->count != 2 || tuple->tag[0].type != TAG_PCALLABLE)
    fail("tyx_gtk4_signal_callback: invalid tuple");
  if (! callable_ok(tuple->tag[0].data.pcallable))
    fail("tyx_gtk4_signal_callback: invalid callable");
  callable_run("tyx_gtk4_signal_callback", tuple->tag[0].data.pcallable, instance,
       &tuple->tag[1]);
}

void ** tyx_gtk4_simple_action_new (void **dest, const Str *name,
                                    Callable * const *callable,
                                    const Tag *value)
{
  TYX_ASSERT(dest);
  ActionCallback *node = static_cast<ActionCallback *>(
    alloc(sizeof(ActionCallback)));
  if (! node)
    return nullptr;
  char *n = gtk4_text(name);
  GSimpleAction *action = g_simple_action_new(n, nullptr);
  g_free(n);
  if (! action) {
    free(node);
    return nullptr;
  }
  node->action = action;
  node->next = g_action_callbacks;
  g_action_callbacks = node;
  g_object_weak_ref(G_OBJECT(action), action_release, nullptr);
  if (! pcallable_init_copy(&node->callable, callable)) {
    err_puts("tyx_gtk4_simple_action_new: pcallable_init_copy");
    return nullptr;
  }
  if (! tag_init_copy(&node->tag, value)) {
    err_puts("tyx_gtk4_simple_action_new: tag_init_copy");
    return nullptr;
  }
  g_signal_connect(action, "activate",
                   G_CALLBACK(tyx_gtk4_simple_action_callback), nullptr);
  *dest = action;
  return dest;
}

void tyx_gtk4_simple_action_callback (void *action, void *parameter,
                                      void *data)
{
  (void) parameter;
  (void) data;
  const ActionCallback *node = g_action_callbacks;
  while (node && node->action != action)
    node = node->next;
  if (! node)
    fail("tyx_gtk4_simple_action_callback: action not found in callbacks");
  if (! callable_ok(node->callable))
    fail("tyx_gtk4_simple_action_callback: invalid callable");
  callable_run("tyx_gtk4_simple_action_callback", node->callable, action,
       &node->tag);
}

Bool * tyx_g_main_context_iteration (Bool *dest)
{
  TYX_ASSERT(dest);
  *dest = g_main_context_iteration(nullptr, TRUE);
  return dest;
}

void tyx_g_main (void)
{
  while (! g_tyx_g_main_stop)
    g_main_context_iteration(nullptr, TRUE);
}
