/* tyx_event: a libevent 2.1 loop whose events call callables of the
 * language. Bases and events are held by programs as Ptr cells; the
 * operations take a pointer to that cell. */
#ifndef TYX_EVENT_H
#define TYX_EVENT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

struct event_base;
struct event;

TYX_API struct event_base * tyx_event_base_new (void);
/* Runs the loop until no event is pending or active: libevent's
 * result (0, 1 when no event was registered, -1 on error). */
TYX_API S32 tyx_event_base_dispatch (struct event_base **base);
/* Frees the base and stores NULL; its events must be freed first. */
TYX_API void tyx_event_base_free (struct event_base **base);

/* A new event on the descriptor, not yet added. The event list holds
 * :read, :write and :persist in any order (empty: a pure time-out).
 * When the event fires the callable is called with the descriptor
 * (S64), the list of what happened (of :timeout, :signal, :read,
 * :write, :persist, in that order), the event (Ptr) and a copy of arg;
 * its result is discarded. A failed call aborts the process. NULL and
 * a message for a list holding anything else or a refused event. */
TYX_API struct event * tyx_event_new (struct event_base **base, S64 fd,
                                      List * const *events,
                                      Callable * const *callable,
                                      const Tag *arg);
/* Makes the event pending; a time-out of 0 s and 0 ns means none. */
TYX_API S32 tyx_event_add (struct event **ev, const Time *timeout);
/* Makes the event non-pending; it can be added again. */
TYX_API S32 tyx_event_del (struct event **ev);
/* Takes the event out of the loop, frees it with its reference to the
 * callable and its copy of the argument, and stores NULL. A program
 * frees every event it no longer needs (the event of a closed
 * connection), from any callback, its own included. */
TYX_API void tyx_event_free (struct event **ev);
/* libevent's version text, not owned. */
TYX_API Str * tyx_event_version (Str *dest);

TYX_EXTERN_C_END

#endif
