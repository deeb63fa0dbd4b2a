// Internal (C++): the background rectangle scene's colours, whatever
// draws them. The colour moves from one entry of the table to the next
// in one second, and the table repeats every eight seconds.
#pragma once

#include <cmath>
#include <cstdint>

struct BgRectColour {
  double r, g, b;
};

inline BgRectColour bg_rect_colour (double t)
{
  static const double table[8][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
    {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
  };
  // The low 8 bits of the whole seconds leave the result mod 8 as it is.
  unsigned i = uint8_t(uint64_t(t)) % 8;
  unsigned j = uint8_t(uint64_t(t + 1)) % 8;
  double f = std::fmod(t, 1);
  return {table[i][0] * (1 - f) + table[j][0] * f,
          table[i][1] * (1 - f) + table[j][1] * f,
          table[i][2] * (1 - f) + table[j][2] * f};
}
