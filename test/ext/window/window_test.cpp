// The window record and the scene sequencer, without a display: scene
// switches, the frame cap and the release of scenes.
#include <cmath>
#include <dlfcn.h>
#include <vector>
#include "started.h"
#include "window/window.h"

// The sequencer's sleeps, recorded: the frame cap must sleep, not spin.
namespace {
// One entry in seconds for each nanosleep call that reaches the definition below; the frame cap
// test clears it again just before the frame it measures.
std::vector<double> g_sleeps;
}

// Bearing the C library's name with C linkage, this definition is the one the dynamic linker finds
// first. It notes the time asked for and then really sleeps, so timing stays true.
extern "C" int nanosleep (const struct timespec *d, struct timespec *rem)
{
  using F = int (*) (const struct timespec *, struct timespec *);
  // RTLD_NEXT finds the definition after this one. Calling nanosleep by name here would call this
  // function again without end.
  static F real = reinterpret_cast<F>(dlsym(RTLD_NEXT, "nanosleep"));
  g_sleeps.push_back(double(d->tv_sec) + double(d->tv_nsec) * 1e-9);
  return real(d, rem);
}

namespace {

// What the scene callbacks saw, in order: "load 0", "unload 1", ...
std::vector<std::string> g_calls;
// The answer of scene_unload: false makes a scene refuse to be left.
bool g_unload_result = true;

int index_of (Sequence *s)
{
  // Valid only for a scene inside its window's own array: w.sequence + 1 gives 1.
  return int(s - s->window->sequence);
}

bool scene_load (Sequence *s)
{
  g_calls.push_back("load " + std::to_string(index_of(s)));
  return true;
}

bool scene_unload (Sequence *s)
{
  g_calls.push_back("unload " + std::to_string(index_of(s)));
  return g_unload_result;
}

bool scene_render (Sequence *)
{
  return true;
}

void window_unload (Window *)
{
  g_calls.push_back("window unload");
}

// The monotonic clock does not jump when the system time is set, so differences between two
// readings are real spans.
double now ()
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Moves a scene's start back, as if it had run that long.
void age (Sequence *s, double seconds)
{
  double t0 = double(s->t0.tv_sec) + double(s->t0.tv_nsec) * 1e-9 - seconds;
  // Rounding down keeps tv_nsec from going negative, even for a start before zero: 200.5 aged by
  // 1000 is -799.5, stored as -800 s and 500000000 ns.
  s->t0.tv_sec = time_t(std::floor(t0));
  s->t0.tv_nsec = long((t0 - std::floor(t0)) * 1e9);
}

class WindowTest : public Started {
protected:
  void SetUp () override
  {
    Started::SetUp();
    // The recorders are globals shared by the tests, so what an earlier test left must go.
    g_calls.clear();
    g_sleeps.clear();
    g_unload_result = true;
  }

  // Two scenes, "first" of duration 3 and "second" of 0 unless given.
  void two_scenes (Window *w, double d0 = 3, double d1 = 0)
  {
    // A failed ASSERT returns from this helper only, not from the test that called it. No scene is
    // started here; tests do that with window_set_sequence_pos.
    ASSERT_TRUE(window_init(w, 1, 2, 640, 480, "Two", 2));
    sequence_init(w->sequence, d0, "first", scene_load, scene_render,
                  scene_unload, w);
    sequence_init(w->sequence + 1, d1, "second", scene_load, scene_render,
                  scene_unload, w);
  }
};

TEST_F(WindowTest, InitGivesADefaultTitleAndAnEmptyRecord)
{
  Window w;
  // Filled with ones first, so that the zeros and nulls expected below must come from window_init
  // and not from memory that happened to be clear.
  memset(&w, 0xff, sizeof(w));
  ASSERT_EQ(window_init(&w, -5, 7, 640, 480, nullptr, 3), &w);
  EXPECT_STREQ(w.title, "TYX.Window");
  EXPECT_EQ(w.x, -5);
  EXPECT_EQ(w.y, 7);
  EXPECT_EQ(w.w, 640u);
  EXPECT_EQ(w.h, 480u);
  EXPECT_EQ(w.pixel_w, 0u);
  EXPECT_EQ(w.handle, nullptr);
  EXPECT_EQ(w.render, nullptr);
  EXPECT_EQ(w.unload, nullptr);
  EXPECT_EQ(w.seq, nullptr);
  EXPECT_EQ(w.sequence_count, 3u);
  EXPECT_EQ(w.sequence_pos, 0u);
  EXPECT_EQ(w.tag.type, TAG_VOID);
  for (U32 i = 0; i < 3; i++)
    EXPECT_EQ(w.sequence[i].load, nullptr);
  window_clean(&w);
  Window named;
  ASSERT_TRUE(window_init(&named, 0, 0, 1, 1, "Named", 0));
  EXPECT_STREQ(named.title, "Named");
  window_clean(&named);
  EXPECT_EQ(err(), "");
}

TEST_F(WindowTest, WithoutScenesNothingSwitchesOrAnimates)
{
  Window w;
  ASSERT_TRUE(window_init(&w, 0, 0, 100, 100, nullptr, 0));
  testing::internal::CaptureStdout();
  // With no scenes even position 0 is out of range: the call still prints its line, but answers
  // false.
  EXPECT_FALSE(window_set_sequence_pos(&w, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "window_set_sequence_pos 0\n");
  EXPECT_EQ(err(), "");
  EXPECT_FALSE(window_animate(&w));
  EXPECT_EQ(err(), "window_animate: window->sequence_pos >="
            " window->sequence_count\n");
  window_clean(&w);
}

TEST_F(WindowTest, FramesAreAtLeastOne140thOfASecondApartBySleeping)
{
  Window w;
  two_scenes(&w, 0, 0);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(window_set_sequence_pos(&w, 0));
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(window_animate(&w));
  g_sleeps.clear();
  double before = now();
  ASSERT_TRUE(window_animate(&w));
  double after = now();
  Sequence *s = w.sequence;
  // The first reading comes after the previous window_animate has returned, so this span may be
  // slightly shorter than the frame's own dt. Hence a microsecond of slack here and none for dt,
  // which must reach about 7.14 ms.
  EXPECT_GE(after - before, 1.0 / 140 - 1e-6);
  EXPECT_GE(s->dt, 1.0 / 140);
  EXPECT_EQ(s->frame, 2u);
  // The wait was slept, in one or a few sleeps of at most 1/140 s.
  ASSERT_FALSE(g_sleeps.empty());
  EXPECT_LE(g_sleeps.size(), 4u);
  for (double d : g_sleeps)
    EXPECT_LE(d, 1.0 / 140);
  window_clean(&w);
}

TEST_F(WindowTest, AScenePassesOnAfterItsDurationAndTheLastWraps)
{
  Window w;
  two_scenes(&w, 3, 3);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(window_set_sequence_pos(&w, 0));
  EXPECT_EQ(out(), "first\n");
  age(w.sequence, 2.9);
  ASSERT_TRUE(window_animate(&w));
  EXPECT_EQ(w.sequence_pos, 0u);
  EXPECT_EQ(w.sequence[0].frame, 1u);
  EXPECT_GT(w.sequence[0].t, 2.9);
  // Ages add up: 2.9 and 0.2 put the start at least 3.1 seconds back, past the duration of 3.
  age(w.sequence, 0.2);
  ASSERT_TRUE(window_animate(&w));
  EXPECT_EQ(w.sequence_pos, 1u);
  EXPECT_EQ(w.seq, w.sequence + 1);
  // The call that switches leaves the new scene at its very start, with no frame counted yet.
  EXPECT_EQ(w.sequence[1].t, 0);
  EXPECT_EQ(w.sequence[1].dt, 0);
  EXPECT_EQ(w.sequence[1].frame, 0u);
  EXPECT_EQ(out(), "second\n");
  age(w.sequence + 1, 3.1);
  ASSERT_TRUE(window_animate(&w));
  EXPECT_EQ(w.sequence_pos, 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "window_set_sequence_pos 0\nwindow_set_sequence_pos 1\n"
            "window_set_sequence_pos 0\n");
  // Each scene is unloaded before the next loads. The list ends with a load because window_clean
  // has not run yet.
  EXPECT_EQ(g_calls, (std::vector<std::string>{
        "load 0", "unload 0", "load 1", "unload 1", "load 0"}));
  window_clean(&w);
}

TEST_F(WindowTest, ASceneWithoutDurationRunsOn)
{
  Window w;
  two_scenes(&w, 0, 0);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(window_set_sequence_pos(&w, 0));
  // A duration of 0 means no limit, not an immediate end.
  age(w.sequence, 1000);
  ASSERT_TRUE(window_animate(&w));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(w.sequence_pos, 0u);
  window_clean(&w);
}

TEST_F(WindowTest, SwitchingToTheCurrentSceneRestartsIt)
{
  Window w;
  two_scenes(&w);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(window_set_sequence_pos(&w, 1));
  age(w.sequence + 1, 1);
  ASSERT_TRUE(window_animate(&w));
  ASSERT_TRUE(window_set_sequence_pos(&w, 1));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(w.sequence[1].frame, 0u);
  EXPECT_EQ(w.sequence[1].t, 0);
  // The scene is unloaded before it is loaded again, even though it is the same one.
  EXPECT_EQ(g_calls, (std::vector<std::string>{
        "load 1", "unload 1", "load 1"}));
  window_clean(&w);
}

TEST_F(WindowTest, AFailedUnloadStopsTheSwitchHalfWay)
{
  Window w;
  two_scenes(&w);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(window_set_sequence_pos(&w, 0));
  g_unload_result = false;
  EXPECT_FALSE(window_set_sequence_pos(&w, 1));
  EXPECT_FALSE(window_set_sequence_pos(&w, 2));
  testing::internal::GetCapturedStdout();
  // The refused switch has already moved sequence_pos to 1, while seq still points to the first
  // scene. Position 2, out of range for two scenes, changes neither.
  EXPECT_EQ(w.seq, w.sequence);
  EXPECT_EQ(w.sequence_pos, 1u);
  EXPECT_EQ(out(), "first\n");
  // Lets the unload of the still current first scene succeed during the clean.
  g_unload_result = true;
  window_clean(&w);
}

TEST_F(WindowTest, CleanReleasesScenesAndCallsTheWindowUnloadLast)
{
  Window w;
  two_scenes(&w);
  w.unload = window_unload;
  // Values on the heap, which the leak checker of sanitizer builds
  // would report if they stayed.
  str_init_copy_1(&w.sequence[0].tag.data.str, "scene state");
  w.sequence[0].tag.type = TAG_STR;
  str_init_copy_1(&w.tag.data.str, "window state");
  w.tag.type = TAG_STR;
  window_clean(&w);
  // Neither scene was started, so no scene unload is called.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"window unload"}));
  // A started scene is unloaded first; a window without unload is fine.
  Window v;
  two_scenes(&v);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(window_set_sequence_pos(&v, 1));
  testing::internal::GetCapturedStdout();
  // Drops "load 1", leaving just the calls made by the clean.
  g_calls.clear();
  window_clean(&v);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"unload 1"}));
  EXPECT_EQ(err(), "");
}

} // namespace
