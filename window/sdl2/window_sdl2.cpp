// The SDL2 window: SDL's video part is set up once per process, each
// run makes a resizable high-density window with an OpenGL ES 3.0
// context, reads the display's density, and renders one frame per pass
// of its loop, with the swaps synchronised with the display. The
// application menu is renamed only on macOS; here that step does
// nothing.
#include <cstdio>
#include <cstdlib>
#include <err.h>
#include <SDL2/SDL.h>
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include "gl/gl_error.h"
#include "window/sdl2/window_sdl2.h"

// Eight steps from blank to a full block, to be indexed by 0 to 7. The entries are strings and not
// characters because the last four take three bytes each in UTF-8.
const char *g_gray_3_bits_utf8[8] = {
  " ", ".", ":", "#", "\u2591", "\u2592", "\u2593", "\u2588",
};

namespace {

// Shared by all windows of the process and never reset, so later runs skip SDL_Init.
bool g_window_sdl2_initialized = false;

constexpr Uint32 WINDOW_FLAGS = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN |
  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
// 0x2 for OpenGL, 0x4 for shown, 0x20 for resizable and 0x2000 for high density add up to this.
static_assert(WINDOW_FLAGS == 0x2026);

// SDL's message follows directly, so the text passed in ends with a colon and a space.
void report (const char *what)
{
  err_write_1(what);
  err_puts(SDL_GetError());
}

#ifdef TYX_DEBUG
// Debug builds stop at the first pending GL error; the text says between which steps it arose.
void check_gl (const char *when)
{
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    fprintf(stderr, "window_sdl2_run: %s: %s\n", when, gl_error_string(e));
    abort();
  }
}
#else
void check_gl (const char *)
{
}
#endif

// The context goes before its window. Both fields are cleared, so a run that failed early, or a
// second call, skips what is not there.
void release (WindowSDL2 *window)
{
  if (window->gl_context)
    SDL_GL_DeleteContext(window->gl_context);
  window->gl_context = nullptr;
  if (window->window.handle)
    SDL_DestroyWindow(static_cast<SDL_Window *>(window->window.handle));
  window->window.handle = nullptr;
}

// Pixels can outnumber window units: 800 x 600 at density 2 gives 1600 x 1200. The variables start
// with the window's own size, which stands if SDL writes nothing.
void drawable_size (WindowSDL2 *window)
{
  int w = int(window->window.w);
  int h = int(window->window.h);
  SDL_GL_GetDrawableSize(static_cast<SDL_Window *>(window->window.handle),
                         &w, &h);
  window->window.pixel_w = U64(w);
  window->window.pixel_h = U64(h);
}

void set_app_name (const char *title)
{
  // Only the macOS application has a menu to rename.
  (void) title;
}

// One event; false when a callback asked to end the loop.
bool event (WindowSDL2 *window, const SDL_Event *e)
{
  Window *w = &window->window;
  switch (e->type) {
  case SDL_QUIT:
    err_puts("window_sdl2_run: SDL_QUIT");
    return false;
  case SDL_WINDOWEVENT:
    if (e->window.event == SDL_WINDOWEVENT_RESIZED) {
      // The callback gets the new size as arguments while w, h and the pixel sizes still hold the
      // old ones, so it must not read them from the window.
      bool go_on = w->resize(w, U64(e->window.data1), U64(e->window.data2));
      w->w = U64(e->window.data1);
      w->h = U64(e->window.data2);
      drawable_size(window);
      // Set after the callback, so it replaces any viewport the callback chose, and in pixels
      // rather than window units.
      glViewport(0, 0, GLsizei(w->pixel_w), GLsizei(w->pixel_h));
      if (! go_on)
        err_puts("window_sdl2_run: window->resize => false");
      return go_on;
    }
    // Other window events, such as focus changes, are ignored.
    return true;
  case SDL_KEYDOWN: {
    // The slot holds a callback of the SDL2 kind (see window_sdl2.h).
    auto key = reinterpret_cast<f_window_sdl2_key>(
      reinterpret_cast<void (*) (void)>(w->key));
    // The symbol lies inside the loop's event and is overwritten by the next one: a callback that
    // needs it later must copy it.
    if (key(w, &e->key.keysym))
      return true;
    err_puts("window_sdl2_run: window->key => false");
    return false;
  }
  case SDL_MOUSEMOTION:
    // SDL counts y from the top and the callbacks from the bottom: with h = 600, 10 becomes 590.
    if (w->motion(w, e->motion.x, S64(w->h) - e->motion.y))
      return true;
    err_puts("window_sdl2_run: window->motion => false");
    return false;
  case SDL_MOUSEBUTTONDOWN:
    if (w->button(w, e->button.button, e->button.x,
                  S64(w->h) - e->button.y))
      return true;
    err_puts("window_sdl2_run: window->button => false");
    return false;
  case SDL_MOUSEWHEEL: {
    int x = 0;
    int y = 0;
    // The wheel fields tell how far it turned, not where, so the pointer's position is asked for.
    // One event makes one call, however large its step.
    SDL_GetMouseState(&x, &y);
    // Horizontal scrolling (y = 0) counts as wheel down.
    if (w->button(w, e->wheel.y > 0 ? 4 : 5, x, S64(w->h) - y))
      return true;
    err_puts("window_sdl2_run: window->button => false");
    return false;
  }
  default:
    return true;
  }
}

} // namespace

WindowSDL2 * window_sdl2_init (WindowSDL2 *window, S64 x, S64 y, U64 w,
                               U64 h, const char *title, U32 sequence_count)
{
  // Zeroed so that release() finds no context and the densities start at 0.
  WindowSDL2 tmp = {};
  if (! window_init(&tmp.window, x, y, w, h,
                    title ? title : "TYX.Window.Sdl2", sequence_count))
    return nullptr;
  tmp.window.button = window_sdl2_default_button_cb;
  // The slot's declared type is another one, so the pointer is only stored this way; event() casts
  // it back before calling. Calling it as a plain f_window_key would be undefined behaviour.
  tmp.window.key = reinterpret_cast<f_window_key>(
    reinterpret_cast<void (*) (void)>(window_sdl2_default_key_cb));
  tmp.window.load = window_sdl2_default_load_cb;
  tmp.window.motion = window_sdl2_default_motion_cb;
  tmp.window.render = window_sdl2_default_render_cb;
  tmp.window.resize = window_sdl2_default_resize_cb;
  tmp.window.unload = window_sdl2_default_unload_cb;
  *window = tmp;
  return window;
}

bool window_sdl2_run (WindowSDL2 *window)
{
  Window *w = &window->window;
  if (! g_window_sdl2_initialized) {
    // Tells SDL that the program keeps its own main; it has to come before SDL_Init.
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      report("window_sdl2_run: SDL initialization failed: ");
      return false;
    }
    // Set only on success, so a run after a failed one tries again.
    g_window_sdl2_initialized = true;
  }
  if (SDL_VideoInit(nullptr) != 0) {
    report("window_sdl2_run: SDL_VideoInit failed: ");
    return false;
  }
  // Set before the window is created, because SDL picks its pixel format from these. The sizes are
  // minimums.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_Window *sdl = SDL_CreateWindow(w->title, int(w->x), int(w->y),
                                     int(w->w), int(w->h), WINDOW_FLAGS);
  if (! sdl) {
    warnx("window_sdl2_run: failed to create window: %s", SDL_GetError());
    return false;
  }
  // From here on release() can find the window, so every later failure goes through it.
  w->handle = sdl;
  set_app_name(w->title);
  SDL_SetWindowBordered(sdl, SDL_TRUE);
  window->gl_context = SDL_GL_CreateContext(sdl);
  if (! window->gl_context) {
    fprintf(stderr, "window_sdl2_run: failed to create OpenGL context: %s\n",
            SDL_GetError());
    release(window);
    return false;
  }
  if (SDL_GL_MakeCurrent(sdl, window->gl_context) != 0) {
    err_write_1("window_sdl2_run: failed to make OpenGL context current: ");
    err_write_1(SDL_GetError());
    err_flush();
    release(window);
    return false;
  }
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    fprintf(stderr, "OpenGL initialization error: %s\n", gl_error_string(e));
    release(window);
    return false;
  }
  // A missing version is only reported; the run goes on.
  const GLubyte *version = glGetString(GL_VERSION);
  if (version) {
    err_write_1("window_sdl2_run: OpenGL Version: ");
    err_puts(reinterpret_cast<const char *>(version));
  }
  else
    err_puts("window_sdl2_run: failed to retrieve OpenGL version");
  // Fills the pixel sizes before load, which may depend on them.
  drawable_size(window);
  int display = SDL_GetWindowDisplayIndex(sdl);
  if (display < 0) {
    report("window_sdl2_run: failed to get display index: ");
    release(window);
    return false;
  }
  // The diagonal, horizontal and vertical densities. Unlike a refused swap interval, a failure
  // here ends the run.
  if (SDL_GetDisplayDPI(display, &window->dpi, &window->dpi_w,
                        &window->dpi_h) != 0) {
    report("window_sdl2_run: failed to get display DPI: ");
    release(window);
    return false;
  }
  fprintf(stderr, "window_sdl2_run: dpi=%.2f, dpi_w=%.2f, dpi_h=%.2f\n",
          double(window->dpi), double(window->dpi_w), double(window->dpi_h));
  fflush(stderr);
  // A refused interval leaves the swaps unsynchronised: not a failure.
  SDL_GL_SetSwapInterval(1);
  // Gives a display only when the current context was made through EGL; otherwise SDL's setting
  // above stands alone.
  EGLDisplay egl = eglGetCurrentDisplay();
  if (egl != EGL_NO_DISPLAY)
    eglSwapInterval(egl, 1);
  // Called once the context is current and the sizes and densities are known.
  if (! w->load(w)) {
    err_puts("window_sdl2_run: window->load => false");
    release(window);
    return false;
  }
  bool quit = false;
  while (! quit) {
    check_gl("before the events");
    SDL_Event ev;
    // The queue is drained even after a callback has refused an event, so later events still reach
    // their callbacks and one last frame is rendered.
    while (SDL_PollEvent(&ev)) {
      if (! event(window, &ev))
        quit = true;
      check_gl("after an event");
    }
    sdl = static_cast<SDL_Window *>(w->handle);
    // Repeated in each pass, since a callback may have made another context current.
    if (SDL_GL_MakeCurrent(sdl, window->gl_context) != 0) {
      fprintf(stderr,
              "window_sdl2_run: failed to make OpenGL context current: %s\n",
              SDL_GetError());
      // The window and the context go too: nothing else would release
      // them.
      release(window);
      return false;
    }
    if (! w->render(w)) {
      err_puts("window_sdl2_run: window->render => false");
      quit = true;
    }
    // Waits until the GPU has finished the frame. The swap follows even when render returned
    // false.
    glFinish();
    SDL_GL_SwapWindow(sdl);
  }
  // SDL's video part stays up for the next run; only this window and its context go.
  release(window);
  return true;
}

void window_sdl2_clean (WindowSDL2 *window)
{
  // The SDL window and context are not handled here: window_sdl2_run releases them before it
  // returns.
  window_clean(&window->window);
}

bool window_sdl2_default_button_cb (Window *window, U8 button, S64 x, S64 y)
{
  (void) window;
  err_write_1("window_sdl2_default_button_cb: ");
  err_inspect_u8(button);
  err_write_1(" (");
  err_inspect_s64(x);
  err_write_1(", ");
  err_inspect_s64(y);
  err_puts(")");
  return true;
}

bool window_sdl2_default_key_cb (Window *window, const SDL_Keysym *key)
{
  (void) window;
  err_write_1("window_sdl2_default_key_cb: ");
  // SDL's key symbol is a signed 32-bit number, printed as such.
  err_inspect_s32_decimal(key->sym);
  err_puts("");
  return true;
}

bool window_sdl2_default_load_cb (Window *window)
{
  (void) window;
  err_puts("window_sdl2_default_load_cb");
  return true;
}

bool window_sdl2_default_motion_cb (Window *window, S64 x, S64 y)
{
  (void) window;
  (void) x;
  (void) y;
  // Accepts the event without a message, as motion events come in large numbers.
  return true;
}

bool window_sdl2_default_render_cb (Window *window)
{
  (void) window;
  err_puts("window_sdl2_default_render_cb");
  // Nothing is drawn or cleared, yet the loop still swaps after it.
  return true;
}

bool window_sdl2_default_resize_cb (Window *window, U64 w, U64 h)
{
  (void) window;
  err_write_1("window_sdl2_default_resize_cb: ");
  // The size in window units, as event() passes it, not in pixels.
  err_inspect_u64_decimal(w);
  err_write_1(" x ");
  err_inspect_u64_decimal(h);
  err_puts("");
  return true;
}

void window_sdl2_default_unload_cb (Window *window)
{
  (void) window;
  err_puts("window_sdl2_default_unload_cb");
}
