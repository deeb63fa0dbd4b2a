// The player scene: empty, and it cannot be entered (its load fails).
#include "window/demo/window_demo.h"

bool player_load (Sequence *seq)
{
  (void) seq;
  return false;
}

bool player_render (Sequence *seq)
{
  (void) seq;
  return true;
}

bool player_unload (Sequence *seq)
{
  (void) seq;
  return true;
}
