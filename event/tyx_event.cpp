// The libevent binding: bases, events whose callback calls a callable
// of the language, and their release. Every event's callback argument
// is a heap cell holding the tuple {callable, event, user argument}.
// Long jumps out of a callable stop at the callback (see below): no
// object here has a destructor.
#include <cstdlib>
#include <event2/event.h>
#include "libtyx/tyx.h"
#include "event/tyx_event.h"

namespace {

// The flags an event list may ask for.
bool event_flag (const Tag *tag, short *flag)
{
  if (tag->type != TAG_PSYM)
    return false;
  const Sym *sym = tag->data.psym;
  if (sym == &g_sym_read)
    *flag = EV_READ;
  else if (sym == &g_sym_write)
    *flag = EV_WRITE;
  else if (sym == &g_sym_persist)
    *flag = EV_PERSIST;
  else
    return false;
  return true;
}

[[noreturn]] void fail (const char *message)
{
  err_puts(message);
  abort();
}

// Puts a node made by a list_new_ constructor in front of *head.
void push (List **head, List *node)
{
  if (! node)
    fail("tyx_event_callback: list_new");
  *head = node;
}

// What happened, as the list the callable receives: the symbols of
// the reported bits in this order.
List * event_list (short flags)
{
  static const struct { short flag; const Sym *sym; } order[] = {
    {EV_PERSIST, &g_sym_persist}, {EV_WRITE, &g_sym_write},
    {EV_READ, &g_sym_read}, {EV_SIGNAL, &g_sym_signal},
    {EV_TIMEOUT, &g_sym_timeout},
  };
  List *events = nullptr;
  for (const auto &o : order)
    if (flags & o.flag)
      push(&events, list_new_psym(o.sym, events));
  return events;
}

// libevent's callback of every event; arg is the event's cell.
void tyx_event_callback (evutil_socket_t fd, short flags, void *arg)
{
  const Tag *data = static_cast<const Tag *>(arg);
  if (! data || data->type != TAG_TUPLE)
    fail("tyx_event_callback: invalid arg: not a Tuple");
  const Tuple *tuple = &data->data.tuple;
  if (tuple->count != 3)
    fail("tyx_event_callback: invalid arg: tuple size != 3");
  if (tuple->tag[0].type != TAG_PCALLABLE)
    fail("tyx_event_callback: invalid arg: not a Callable (Cfn or Fn)");
  if (! tuple->tag[0].data.pcallable)
    fail("tyx_event_callback: invalid arg: ! callable");
  if (tuple->tag[0].data.pcallable->type == CALLABLE_VOID)
    fail("tyx_event_callback: invalid arg: CALLABLE_VOID");
  if (tuple->tag[1].type != TAG_PTR)
    fail("tyx_event_callback: invalid arg 2: not a Ptr");
  List *args = nullptr;
  push(&args, list_new_tag_copy(&tuple->tag[2], args));
  push(&args, list_new_tag_copy(&tuple->tag[1], args));
  push(&args, list_new_plist(event_list(flags), args));
  push(&args, list_new_s64(fd, args));
  // The callable may free this very event, and the tuple with it: the
  // call holds a reference of its own.
  Callable *callable = callable_new_ref(tuple->tag[0].data.pcallable);
  Env *env = env_global();
  // A long jump out of the callable would cross libevent's frames and
  // leave its loop marked running: it fails the callback.
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf))
    fail("tyx_event_callback: callback failed");
  Tag result = {};
  bool ok = eval_callable_call(callable, args, &result);
  env_unwind_protect_pop(env, &up);
  if (! ok)
    fail("tyx_event_callback: callback failed");
  tag_clean(&result);
  list_delete_all(args);
  callable_delete(callable);
}

} // namespace

struct event_base * tyx_event_base_new (void)
{
  return event_base_new();
}

S32 tyx_event_base_dispatch (struct event_base **base)
{
  TYX_ASSERT(base && *base);
  return event_base_dispatch(*base);
}

void tyx_event_base_free (struct event_base **base)
{
  TYX_ASSERT(base);
  if (*base)
    event_base_free(*base);
  *base = nullptr;
}

struct event * tyx_event_new (struct event_base **base, S64 fd,
                              List * const *events,
                              Callable * const *callable, const Tag *arg)
{
  TYX_ASSERT(base && *base && events && callable && *callable && arg);
  short flags = 0;
  const List *l = *events;
  for (short flag; l && event_flag(&l->tag, &flag); l = list_next(l))
    flags |= flag;
  if (l) {
    Tag list = {};
    list.type = TAG_PLIST;
    list.data.plist = *events;
    err_write_1("tyx_event_new: invalid event list: ");
    err_inspect_tag(&list);
    err_puts("");
    return nullptr;
  }
  Tag *data = tag_new_tuple(3);
  if (! data)
    return nullptr;
  struct event *ev = event_new(*base, static_cast<evutil_socket_t>(fd),
                               flags, tyx_event_callback, data);
  if (! ev) {
    tag_delete(data);
    err_puts("tyx_event_new: event_new");
    return nullptr;
  }
  Tag *tags = data->data.tuple.tag;
  if (! tag_init_pcallable_copy(tags, callable) ||
      ! tag_init_copy(tags + 2, arg)) {
    event_free(ev);
    tag_delete(data);
    err_puts("tyx_event_new: tag_init_copy");
    return nullptr;
  }
  tag_init_ptr(tags + 1, ev);
  return ev;
}

S32 tyx_event_add (struct event **ev, const Time *timeout)
{
  TYX_ASSERT(ev && *ev && timeout);
  if (! timeout->tv_sec && ! timeout->tv_nsec)
    return event_add(*ev, nullptr);
  timeval tv;
  tv.tv_sec = timeout->tv_sec;
  tv.tv_usec = timeout->tv_nsec / 1000;
  return event_add(*ev, &tv);
}

S32 tyx_event_del (struct event **ev)
{
  TYX_ASSERT(ev && *ev);
  return event_del(*ev);
}

void tyx_event_free (struct event **ev)
{
  TYX_ASSERT(ev);
  if (! *ev)
    return;
  Tag *data = static_cast<Tag *>(event_get_callback_arg(*ev));
  // event_free takes the event out of the loop first.
  event_free(*ev);
  tag_delete(data);
  *ev = nullptr;
}

Str * tyx_event_version (Str *dest)
{
  TYX_ASSERT(dest);
  return str_init_1(dest, nullptr, event_get_version());
}
