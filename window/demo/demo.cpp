// The library's exported globals, the address of each by name for
// programs of the language, and the checks every scene shares in its
// debug build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "gl/gl_error.h"
#include "window/demo/window_demo.h"
#include "window/demo/demo_internal.h"

// Gives the objects the scenes share static storage: each starts zeroed, and an address from
// tyx_window_demo_global stays valid for the whole run, even when asked for before the object is
// set up. The debug build adds two checks that end the process on the first failure.
GLOrtho g_ortho;
GLFont g_font_courier_new;
GLFont g_font_flies;
GLText g_text_flies_in;
GLText g_text_flies_out;
GLLines g_lines_stars;
GLSprite g_sprite_earth;
GLSprite g_sprite_fly;
GLSprite g_sprite_dead_fly;
GLSprite g_sprite_toast;
GLSprite g_sprite_toaster;

void * tyx_window_demo_global (const char *name)
{
  // A new global needs a row here too, as the lookup sees only this table.
  static const struct {
    const char *name;
    void *address;
  } globals[] = {
    {"g_ortho", &g_ortho},
    {"g_font_courier_new", &g_font_courier_new},
    {"g_font_flies", &g_font_flies},
    {"g_text_flies_in", &g_text_flies_in},
    {"g_text_flies_out", &g_text_flies_out},
    {"g_lines_stars", &g_lines_stars},
    {"g_sprite_earth", &g_sprite_earth},
    {"g_sprite_fly", &g_sprite_fly},
    {"g_sprite_dead_fly", &g_sprite_dead_fly},
    {"g_sprite_toast", &g_sprite_toast},
    {"g_sprite_toaster", &g_sprite_toaster},
  };
  if (name)
    for (const auto &g : globals)
      if (! strcmp(name, g.name))
        return g.address;
  err_write_1("tyx_window_demo_global: no such global: ");
  err_puts(name ? name : "(none)");
  return nullptr;
}

#ifdef TYX_DEBUG
void demo_gl_check (const char *function, const char *call,
                    const char *when)
{
  // An error stays pending until it is read, so one found before a call belongs to earlier code
  // and not to the call named.
  GLenum e = glGetError();
  if (e == GL_NO_ERROR)
    return;
  fprintf(stderr, "%s: %s %s: %s\n", function, when, call,
          gl_error_string(e));
  abort();
}

void demo_require (bool condition, const char *message)
{
  if (condition)
    return;
  err_puts(message);
  abort();
}
#endif
