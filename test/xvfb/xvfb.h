// Test helper: an X server of the test's own (Xvfb, no window
// manager), and a client that acts on windows as a user or a window
// manager would: key and button presses, pointer motion, a close
// request, a resize, and screenshots compared by regions. Used by every
// test that shows a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>
#include <xcb/xcb.h>

// Xvfb on a free display number (-displayfd), 1024x768x24; start()
// sets DISPLAY for the process, stop() ends the server by its pid.
class Xvfb {
public:
  ~Xvfb () { stop(); }
  // False with the reason when the server does not come up.
  bool start (std::string *why);
  void stop ();
  const std::string & display () const { return display_; }
private:
  pid_t pid_ = -1;
  std::string display_;
};

// A picture of a window: 0xRRGGBB pixels, row by row from the top.
struct Picture {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> pixel;

  uint32_t at (int x, int y) const { return pixel[size_t(y) * w + x]; }
  // The share of the pixels of the rectangle [x0, x1) x [y0, y1) whose
  // every channel is within tolerance of rgb.
  double share (int x0, int y0, int x1, int y1, uint32_t rgb,
                int tolerance = 8) const;
  // Writes an RGB PNG; false when it cannot.
  bool save_png (const std::string &path) const;
};

// A colour near another, channel by channel.
bool near_colour (uint32_t a, uint32_t b, int tolerance);

// A connection of its own to the display of DISPLAY.
class XClient {
public:
  ~XClient ();
  bool open ();
  // The top-level window with this WM_NAME, waiting for it up to
  // timeout_ms; 0 when none appears.
  xcb_window_t find (const std::string &title, int timeout_ms = 5000);
  // Events sent to the window's creator as the server would deliver
  // them; false when a request fails.
  bool key (xcb_window_t w, uint32_t keysym);
  bool button (xcb_window_t w, uint8_t button, int16_t x, int16_t y);
  bool motion (xcb_window_t w, int16_t x, int16_t y);
  // The WM_DELETE_WINDOW message a window manager sends on close.
  bool close (xcb_window_t w);
  // A resize request, as a window manager or a user makes one.
  bool resize (xcb_window_t w, uint16_t width, uint16_t height);
  // The window's contents; w == 0 when it cannot be read.
  Picture shot (xcb_window_t w);
  // The window's current size.
  bool size (xcb_window_t w, uint16_t *width, uint16_t *height);
  xcb_connection_t *conn = nullptr;
private:
  xcb_keycode_t keycode (uint32_t keysym);
  bool send (xcb_window_t w, const void *event);
};
