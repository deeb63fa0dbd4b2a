// The background rectangle scene: the whole window in one colour that
// runs through the eight corners of the colour cube.
#include "window/demo/bg_rect_rules.h"
#include "window/demo/window_demo.h"
#include "window/demo/demo_internal.h"

bool bg_rect_load (Sequence *seq)
{
  (void) seq;
  return true;
}

bool bg_rect_render (Sequence *seq)
{
  BgRectColour c = bg_rect_colour(seq->t);
  DEMO_GL(glClearColor(F32(c.r), F32(c.g), F32(c.b), 1));
  DEMO_GL(glClear(GL_COLOR_BUFFER_BIT));
  return true;
}

bool bg_rect_unload (Sequence *seq)
{
  (void) seq;
  return true;
}
