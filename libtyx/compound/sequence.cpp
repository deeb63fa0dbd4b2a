// Sequence: the record of one scene and the value it owns.
#include <cstring>
#include "libtyx/compound/sequence.h"
#include "libtyx/value/tag.h"

// Fills a zeroed local and assigns it whole, so the destination's earlier contents are overwritten
// without being released: a sequence in use needs sequence_clean before it is initialized again.
Sequence * sequence_init (Sequence *sequence, F64 duration,
                          const char *title, f_sequence load,
                          f_sequence render, f_sequence unload,
                          Window *window)
{
  Sequence tmp;
  memset(&tmp, 0, sizeof(tmp));
  tmp.duration = duration;
  tmp.title = title;
  tmp.load = load;
  tmp.render = render;
  tmp.unload = unload;
  tmp.window = window;
  *sequence = tmp;
  return sequence;
}

void sequence_clean (Sequence *sequence)
{
  tag_clean(&sequence->tag);
}
