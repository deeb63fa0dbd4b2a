// The cairo demo's driver: the window callbacks that load the font and
// sprites, play the five scenes with the title, a progress bar and the
// frame rate over each frame, and answer keys and buttons.
#include <cstdio>
#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include "window/cairo/demo/demo_state.h"

// Drives the demo through the window's callbacks. Load fills the shared font and sprites, sets up
// the window's sequences from a constant table and starts the first, so it has to succeed before
// render runs. Each render advances the window's animation, lets the current sequence draw, then
// lays the overlay on top. Keys move the sequence position, button presses go on to the current
// sequence, and unload releases what load filled.
CairoFont   g_font_courier_new = {};
CairoFont   g_font_computer_modern = {};
CairoSprite g_sprite_toaster = {};
CairoSprite g_sprite_toast = {};
CairoSprite g_sprite_fly = {};
CairoSprite g_sprite_dead_fly = {};

namespace {

struct Scene {
  const char *title;
  F64 duration;
  f_sequence load, render, unload;
};

// The index here is also the position in window->sequence. Load attaches the Mandelbrot button
// handler by the fixed index 4, so reordering the rows means changing that index too.
const Scene g_scene[WINDOW_CAIRO_DEMO_SEQUENCE_COUNT] = {
  {"01. Background rectangles", 8, bg_rect_load, bg_rect_render,
   bg_rect_unload},
  {"02. Lightspeed", 20, lightspeed_load, lightspeed_render,
   lightspeed_unload},
  {"03. Toasters", 60, toasters_load, toasters_render, toasters_unload},
  {"04. Flies", 60, flies_load, flies_render, flies_unload},
  {"05. Mandelbrot (f64)", 3600, mandelbrot_f64_load,
   mandelbrot_f64_render, mandelbrot_f64_unload},
};

void scene_init (WindowCairo *window, U32 i)
{
  const Scene &s = g_scene[i];
  sequence_init(&window->sequence[i], s.duration, s.title, s.load,
                s.render, s.unload, window);
}

} // namespace

bool window_cairo_demo_load (WindowCairo *window)
{
  if (window->sequence_count != WINDOW_CAIRO_DEMO_SEQUENCE_COUNT) {
    err_write_1("window_cairo_demo_load: window->sequence_count = ");
    err_inspect_u32(window->sequence_count);
    err_write_1("\n");
    return false;
  }
  // A failure from here on returns at once and releases nothing: what was already loaded stays in
  // the globals for unload.
  if (! cairo_font_init(&g_font_courier_new,
                        "fonts/Courier New/Courier New.ttf"))
    return false;
  scene_init(window, 0);
  scene_init(window, 1);
  if (! cairo_sprite_init(&g_sprite_toaster, "img/flaps.png", 4, 1, 4) ||
      ! cairo_sprite_init(&g_sprite_toast, "img/toast.png", 1, 1, 1))
    return false;
  scene_init(window, 2);
  if (! cairo_sprite_init(&g_sprite_fly, "img/fly-noto.png", 1, 1, 1) ||
      ! cairo_sprite_init(&g_sprite_dead_fly, "img/fly-dead.png", 1, 1, 1))
    return false;
  scene_init(window, 3);
  scene_init(window, 4);
  // sequence_init is given no button callback, so the one scene that answers clicks gets its
  // handler here.
  window->sequence[4].button = mandelbrot_f64_button;
  window_set_sequence_pos(window, 0);
  return true;
}

bool window_cairo_demo_render (WindowCairo *window)
{
  if (! window_animate(window))
    return false;
  // Looked up after window_animate, so that a position changed there counts for this same frame.
  Sequence *seq = &window->sequence[window->sequence_pos];
  if (! seq->render || ! seq->render(seq))
    return false;
  cairo_t *cr = static_cast<cairo_t *>(window->handle);
  F64 w = F64(window->w), h = F64(window->h);
  // A scene may leave its own transform on the context; the overlay is placed in plain window
  // points.
  cairo_identity_matrix(cr);
  cairo_font_set(cr, &g_font_courier_new);
  cairo_set_font_size(cr, 20);
  cairo_text_extents_t e;
  const char *title = seq->title ? seq->title : "";
  cairo_text_extents(cr, title, &e);
  // The bottom of the title's ink sits 20 points above the bottom edge.
  cairo_text_outline(cr, 20, h - e.height - e.y_bearing - 20, title);
  // The progress bar: black in a one-point white border, growing from
  // the left over the scene's duration.
  F64 p = seq->duration > 0 ? seq->t / seq->duration : 0;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 19, h - 12, (w - 40) * p + 2, 4);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 20, h - 11, (w - 40) * p, 2);
  cairo_fill(cr);
  char fps[32];
  // An average over the sequence's time, not the momentary rate: 300 frames in 5 seconds print
  // 60.000000. At time 0 it shows zero.
  snprintf(fps, sizeof(fps), "%f", seq->t > 0 ? F64(seq->frame) / seq->t
                                              : 0.0);
  cairo_text_extents(cr, fps, &e);
  cairo_text_outline(cr, 20, 20 + e.height, fps);
  return true;
}

bool window_cairo_demo_key (WindowCairo *window, U32 keysym)
{
  U32 count = window->sequence_count;
  switch (keysym) {
  case XKB_KEY_q:
  case XKB_KEY_Escape:
    g_tyx_exit_code = 0;
    return false;
  case XKB_KEY_Left:
    // Adding count before taking 1 keeps the unsigned sum from wrapping: from 0 of 5, (0 + 5 - 1)
    // % 5 is 4, the last scene. A count of 0 answers false before the modulo can divide by it.
    return count &&
      window_set_sequence_pos(window, (window->sequence_pos + count - 1) %
                              count);
  case XKB_KEY_Right:
    return count &&
      window_set_sequence_pos(window, (window->sequence_pos + 1) % count);
  default:
    break;
  }
  char name[64];
  // A negative result means no name was found; the empty string keeps the print below from reading
  // an unset buffer.
  if (xkb_keysym_get_name(keysym, name, sizeof(name)) < 0)
    name[0] = 0;
  io_write_1("tyx_window_cairo_demo_key: ");
  io_inspect_u32_decimal(keysym);
  io_write_1(" ");
  io_puts(name);
  return true;
}

bool window_cairo_demo_button (WindowCairo *window, U8 button, S64 x,
                               S64 y)
{
  io_write_1("tyx_window_cairo_demo_button: ");
  io_inspect_u8(button);
  io_write_1(" (");
  io_inspect_s64_decimal(x);
  io_write_1(", ");
  io_inspect_s64_decimal(y);
  io_puts(")");
  Sequence *seq = window->seq;
  // Without a handler the press is only printed; otherwise the scene's answer becomes the
  // callback's.
  if (seq && seq->button)
    return seq->button(seq, button, x, y);
  return true;
}

bool window_cairo_demo_resize (WindowCairo *window, U64 w, U64 h)
{
  (void) window;
  (void) w;
  (void) h;
  return true;
}

void window_cairo_demo_unload (WindowCairo *window)
{
  (void) window;
  cairo_font_clean(&g_font_courier_new);
  cairo_sprite_clean(&g_sprite_toaster);
  cairo_sprite_clean(&g_sprite_toast);
  cairo_sprite_clean(&g_sprite_fly);
  cairo_sprite_clean(&g_sprite_dead_fly);
}
