// The key table of the macOS window system's cairo backend. It is
// plain code, built and tested on every system; the rest of that
// backend needs AppKit and is built on macOS only.
#include "window/cairo/quartz/quartz_to_xkbcommon.h"

namespace {

// The system's function-key code units.
const U16 UP_ARROW = 0xf700;
const U16 F1 = 0xf704;
const U16 F12 = 0xf70f;

const U32 XKB_UP_DOWN_LEFT_RIGHT[4] = {0xff52, 0xff54, 0xff51, 0xff53};
const U32 XKB_F1 = 0xffbe;

} // namespace

U32 quartz_to_xkbcommon (U16 c)
{
  switch (c) {
  case 9:
    return 0xff09;   // Tab
  case 13:
    return 0xff0d;   // Return
  case 27:
    return 0xff1b;   // Escape
  case 127:
    return 0xff08;   // BackSpace
  case '\'': case ';': case '=': case '`':
    return c;
  default:
    break;
  }
  // , - . / 0-9, [ \ ], a-z: their own codes.
  if ((c >= ',' && c <= '9') || (c >= '[' && c <= ']') ||
      (c >= 'a' && c <= 'z'))
    return c;
  if (c >= UP_ARROW && c < UP_ARROW + 4)
    return XKB_UP_DOWN_LEFT_RIGHT[c - UP_ARROW];
  if (c >= F1 && c <= F12)
    return XKB_F1 + (c - F1);
  return 0;
}
