// The window record and the scene sequencer: scene switches, the
// per-frame clock with its cap of 140 frames per second, and the
// release of the scenes. Nothing here talks to a window system.
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "window/window.h"

namespace {

constexpr F64 FRAME_MIN = 1.0 / 140.0;

bool clock_now (struct timespec *now)
{
  return clock_gettime(CLOCK_MONOTONIC, now) == 0;
}

F64 seconds_since (const struct timespec *t0, const struct timespec *now)
{
  return F64(now->tv_sec - t0->tv_sec) +
    F64(now->tv_nsec - t0->tv_nsec) * 1e-9;
}

// Sleeps the whole interval even when a signal interrupts the sleep.
void sleep_seconds (F64 s)
{
  struct timespec d;
  d.tv_sec = time_t(s);
  d.tv_nsec = long((s - F64(d.tv_sec)) * 1e9);
  while (nanosleep(&d, &d) && errno == EINTR)
    ;
}

} // namespace

Window * window_init (Window *window, S64 x, S64 y, U64 w, U64 h,
                      const char *title, U32 sequence_count)
{
  assert(window);
  Window tmp;
  memset(&tmp, 0, sizeof(tmp));
  tmp.x = x;
  tmp.y = y;
  tmp.w = w;
  tmp.h = h;
  // No scenes, no array: alloc refuses a size of zero.
  if (sequence_count) {
    tmp.sequence = static_cast<Sequence *>(alloc(sequence_count *
                                                 sizeof(Sequence)));
    if (! tmp.sequence)
      return nullptr;
  }
  tmp.sequence_count = sequence_count;
  tag_init_void(&tmp.tag);
  tmp.title = title ? title : "TYX.Window";
  *window = tmp;
  return window;
}

bool window_set_sequence_pos (Window *window, U32 pos)
{
  assert(window);
  // Standard output directly; flushed so that it keeps its place among
  // the lines the environment's output Buf writes.
  printf("window_set_sequence_pos %lu\n", static_cast<unsigned long>(pos));
  fflush(stdout);
  if (pos >= window->sequence_count)
    return false;
  Sequence *seq = window->sequence + pos;
  seq->dt = 0;
  seq->frame = 0;
  seq->t = 0;
  if (! clock_now(&seq->t0)) {
    err_puts("window_set_sequence_pos: clock_gettime");
    return false;
  }
  window->sequence_pos = pos;
  if (window->seq && window->seq->unload &&
      ! window->seq->unload(window->seq))
    return false;
  window->seq = seq;
  if (seq->title)
    io_puts(seq->title);
  return seq->load ? seq->load(seq) : true;
}

bool window_animate (Window *window)
{
  assert(window);
  if (window->sequence_pos >= window->sequence_count) {
    err_puts("window_animate: window->sequence_pos >="
             " window->sequence_count");
    return false;
  }
  Sequence *seq = window->sequence + window->sequence_pos;
  F64 e;
  for (;;) {
    struct timespec now;
    if (! clock_now(&now)) {
      err_puts("window_animate: clock_gettime");
      return false;
    }
    e = seconds_since(&seq->t0, &now);
    seq->dt = e - seq->t;
    if (seq->dt >= FRAME_MIN)
      break;
    // A sleep, not a busy wait; the clock is read again after it.
    sleep_seconds(FRAME_MIN - seq->dt);
  }
  seq->frame++;
  seq->t = e;
  if (seq->duration > 0 && e > seq->duration &&
      ! window_set_sequence_pos(window, (window->sequence_pos + 1) %
                                window->sequence_count))
    return false;
  return true;
}

void window_clean (Window *window)
{
  assert(window);
  if (window->seq && window->seq->unload)
    window->seq->unload(window->seq);
  for (U32 i = 0; i < window->sequence_count; i++)
    sequence_clean(window->sequence + i);
  free(window->sequence);
  window->sequence = nullptr;
  window->seq = nullptr;
  window->sequence_count = 0;
  tag_clean(&window->tag);
  if (window->unload)
    window->unload(window);
}

U64 tyx_window_w (const Window *window)
{
  return window ? window->w : 0;
}

U64 tyx_window_h (const Window *window)
{
  return window ? window->h : 0;
}

void * tyx_window_handle (const Window *window)
{
  return window ? window->handle : nullptr;
}

U64 tyx_window_pixel_w (const Window *window)
{
  return window ? window->pixel_w : 0;
}

U64 tyx_window_pixel_h (const Window *window)
{
  return window ? window->pixel_h : 0;
}

U32 tyx_window_sequence_pos (const Window *window)
{
  return window ? window->sequence_pos : 0;
}
