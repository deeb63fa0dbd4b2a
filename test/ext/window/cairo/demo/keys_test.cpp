// The key table of the macOS window system's cairo backend.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include "window/cairo/quartz/quartz_to_xkbcommon.h"

namespace {

// Runs a table of character codes through quartz_to_xkbcommon and compares each result with the
// expected key symbol.
TEST(QuartzKeys, CharactersAndFunctionKeysGiveKeySymbols)
{
  // A keysym of 0 means the code has no key: capitals and shifted signs give 0, as do 0xf6ff and
  // 0xf710, just outside the arrows and F1 to F12 (0xf704 + 11 = 0xf70f).
  const struct { U16 c; U32 keysym; } cases[] = {
    {113, XKB_KEY_q}, {81, 0}, {0xf702, XKB_KEY_Left},
    {0xf70f, XKB_KEY_F12}, {' ', 0}, {9, XKB_KEY_Tab},
    {13, XKB_KEY_Return}, {27, XKB_KEY_Escape}, {127, XKB_KEY_BackSpace},
    {0xf700, XKB_KEY_Up}, {0xf701, XKB_KEY_Down}, {0xf703, XKB_KEY_Right},
    {0xf704, XKB_KEY_F1}, {0xf710, 0}, {0xf6ff, 0}, {'\'', '\''},
    {',', ','}, {'-', '-'}, {'/', '/'}, {'0', '0'}, {'9', '9'},
    {':', 0}, {';', ';'}, {'<', 0}, {'=', '='}, {'[', '['}, {'\\', '\\'},
    {']', ']'}, {'^', 0}, {'`', '`'}, {'a', 'a'}, {'z', 'z'}, {'{', 0},
    {'A', 0}, {'!', 0}, {0, 0}, {0xffff, 0},
  };
  // A failure prints the code as a number, so Left shows as 63234.
  for (const auto &c : cases)
    EXPECT_EQ(quartz_to_xkbcommon(c.c), c.keysym) << c.c;
}

} // namespace
