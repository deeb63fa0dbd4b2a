/* tyx: the OpenGL ES window shown on X11 through XCB, with EGL on the
 * XCB platform.
 *
 * Ownership: the run owns, for the life of its loop only, the X
 * connection, the window and the keyboard state, and releases them
 * before it returns. The EGL objects it makes (display, surface, and
 * the context in the window's handle) stay in the record for
 * window_egl_clean, whether the run succeeded or not.
 *
 * Callbacks: key gets the xkbcommon key symbol of the key code; motion
 * gets y counted from the top, button y counted from the bottom
 * (h - y); buttons 4 and 5 are the wheel as X reports it; resize gets
 * the surface size EGL reports, while w and h take the X window's.
 * Closing the window prints "window close", sets g_tyx_exit_code to 0
 * and ends the loop. */
#ifndef TYX_WINDOW_EGL_XCB_H
#define TYX_WINDOW_EGL_XCB_H

#include <xcb/xcb.h>
#include "window/egl/window_egl.h"

TYX_EXTERN_C_BEGIN

struct xkb_state;

/* Shows the window and draws frames as fast as it can until a callback
 * returns false or the window is closed: true then. False when the
 * window cannot be set up (one line on the error output says why) or
 * its load returns false. */
TYX_API bool window_egl_xcb_run (WindowEGL *window);
/* One event (the caller frees it): false to end the loop. */
TYX_API bool window_egl_xcb_event (WindowEGL *window,
                                   xcb_connection_t *conn,
                                   xcb_screen_t *screen,
                                   xcb_window_t xcb_window,
                                   xcb_intern_atom_reply_t *wm_delete,
                                   xcb_generic_event_t *event,
                                   struct xkb_state *state);
/* The visual type of the screen's root visual, or NULL. */
TYX_API xcb_visualtype_t * xcb_screen_visual_type (xcb_screen_t *screen);

TYX_EXTERN_C_END

#endif
