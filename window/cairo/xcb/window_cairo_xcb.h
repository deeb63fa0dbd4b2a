/* tyx: the cairo window shown on X11 through XCB.
 *
 * Ownership: the run owns, for the life of its loop only, the X
 * connection, the window, the back-buffer pixmap with its cairo surface
 * and context (the context stored in the window's handle) and the
 * keyboard state; it releases them all before it returns, on failure
 * too, and leaves the handle NULL. The window record stays the
 * caller's.
 *
 * Callbacks: key gets the xkbcommon key symbol of the key code; motion
 * gets y counted from the top, button y counted from the bottom
 * (h - y); buttons 4 and 5 are the wheel as X reports it. Closing the
 * window sets g_tyx_exit_code to 0 and ends the loop. */
#ifndef TYX_WINDOW_CAIRO_XCB_H
#define TYX_WINDOW_CAIRO_XCB_H

#include <cairo.h>
#include <xcb/xcb.h>
#include "window/cairo/window_cairo.h"

TYX_EXTERN_C_BEGIN

struct xkb_state;

/* Shows the window until a callback returns false or the window is
 * closed: false then, and false when the window cannot be shown (one
 * line on standard error says why). */
TYX_API bool window_cairo_xcb_run (WindowCairo *window);
/* One event, freed here: false to end the loop. A resize replaces the
 * pixmap and the surface given in and out. */
TYX_API bool window_cairo_xcb_event (WindowCairo *window,
                                     xcb_connection_t *conn,
                                     xcb_screen_t *screen,
                                     xcb_visualtype_t *visual,
                                     xcb_pixmap_t *pixmap,
                                     cairo_surface_t **surface,
                                     xcb_window_t xcb_window,
                                     xcb_intern_atom_reply_t *wm_delete,
                                     xcb_generic_event_t *event,
                                     struct xkb_state *state);
/* The visual type of the screen's root visual, or NULL. */
TYX_API xcb_visualtype_t * xcb_screen_visual_type (xcb_screen_t *screen);

TYX_EXTERN_C_END

#endif
