// EGL windows for programs of the language: the window is the first
// member of a record that also holds its title, and its callbacks call
// the program's callables (window/window.h).
#include <cstdlib>
#include "window/egl/window_egl.h"

namespace {

struct TyxWindowEGL {
  WindowEGL window;         // first: the cell holds its address
  Str title;                // owned, zero-terminated
};

} // namespace

WindowEGL ** tyx_window_egl_new (WindowEGL **dest, S64 x, S64 y, U64 w,
                                 U64 h, const Str *title,
                                 U32 sequence_count, const Map *callbacks)
{
  if (! dest || ! title || ! callbacks) {
    err_puts("tyx_window_egl_new: NULL argument");
    return nullptr;
  }
  TyxWindowEGL *t = static_cast<TyxWindowEGL *>(alloc(sizeof(TyxWindowEGL)));
  if (! t)
    return nullptr;
  // The title is handed to the window system as C text.
  if (! str_init_alloc_copy(&t->title, title->size, title->ptr)) {
    free(t);
    return nullptr;
  }
  if (! window_egl_init(&t->window, x, y, w, h, t->title.ptr,
                        sequence_count)) {
    str_clean(&t->title);
    free(t);
    return nullptr;
  }
  if (! tyx_window_callables_set(&t->window.window, callbacks,
                                 "tyx_window_egl_new")) {
    window_egl_clean(&t->window);
    str_clean(&t->title);
    free(t);
    return nullptr;
  }
  *dest = &t->window;
  return dest;
}

void tyx_window_egl_delete (WindowEGL **window)
{
  if (! window || ! *window) {
    err_puts("tyx_window_egl_delete: the window was deleted");
    return;
  }
  TyxWindowEGL *t = reinterpret_cast<TyxWindowEGL *>(*window);
  *window = nullptr;
  window_egl_clean(&t->window);
  tyx_window_callables_clean(&t->window.window);
  str_clean(&t->title);
  free(t);
}
