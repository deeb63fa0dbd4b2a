// The cairo window on X11, under an Xvfb of the test's own: events are
// sent as a user or a window manager would, and the window is looked
// at through screenshots compared by regions.
#include <functional>
#include <thread>
#include <xkbcommon/xkbcommon-keysyms.h>
#include "started.h"
#include "xvfb.h"
#include "window/cairo/xcb/window_cairo_xcb.h"

namespace {

// Runs real windows against a virtual X server and checks what they draw and report. XcbTest keeps
// one server for its suite; its run() drives the window's loop on the calling thread while a
// second thread, as another X client, finds the window by title, acts on it and closes it. The
// custom callbacks record into the global g_seen, which SetUp resets before a test chooses its
// callbacks. Assertions on recorded events and pictures come after run() has joined the client
// thread.
void pause_ms (int ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// What custom callbacks saw.
struct Seen {
  int renders = 0;
  std::vector<std::string> events;
  // What resize_seen answers; false makes the window refuse the new size.
  bool resize_result = true;
} g_seen;

// Splits at half of the current width, so the colour border shows which size the window believes
// it has: 100 for a width of 200, 150 after a resize to 300.
bool render_halves (Window *w)
{
  g_seen.renders++;
  cairo_t *cr = static_cast<cairo_t *>(w->handle);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, w->w / 2.0, w->h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, w->w / 2.0, 0, w->w / 2.0, w->h);
  cairo_fill(cr);
  return true;
}

bool motion_seen (Window *, S64 x, S64 y)
{
  g_seen.events.push_back("motion " + std::to_string(x) + " " +
                          std::to_string(y));
  return true;
}

bool button_seen (Window *, U8 b, S64 x, S64 y)
{
  g_seen.events.push_back("button " + std::to_string(b) + " " +
                          std::to_string(x) + " " + std::to_string(y));
  return true;
}

// Records the requested size beside the one still stored in the window, which shows that the
// callback runs before the window takes the new size.
bool resize_seen (Window *w, U64 width, U64 height)
{
  g_seen.events.push_back("resize " + std::to_string(width) + "x" +
                          std::to_string(height) + " from " +
                          std::to_string(w->w) + "x" + std::to_string(w->h));
  return g_seen.resize_result;
}

// Fails the load, and leaves a trace so that a test can tell whether load was reached.
bool load_false (Window *)
{
  g_seen.events.push_back("load");
  return false;
}

class XcbTest : public Started {
protected:
  static void SetUpTestSuite ()
  {
    std::string why;
    xvfb_ = new Xvfb;
    if (! xvfb_->start(&why))
      FAIL() << why;
  }

  static void TearDownTestSuite ()
  {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp () override
  {
    Started::SetUp();
    g_seen = Seen();
    // Starts at 1 so that a later 0 proves that closing the window set it.
    g_tyx_exit_code = 1;
  }

  // Runs the window while a second client finds it by its title and
  // acts on it; the window is closed afterwards in any case, so that
  // the run ends. The standard output of the run is kept in out_.
  bool run (WindowCairo *w, std::function<void(XClient &, xcb_window_t)> act)
  {
    // The action may capture a test's locals by reference: run() joins this thread before it
    // returns, so they outlive it.
    std::thread user([w, act] {
      XClient x;
      if (! x.open())
        return;
      xcb_window_t found = x.find(w->title);
      if (! found)
        return;
      // Let a few frames reach the window.
      pause_ms(250);
      act(x, found);
      pause_ms(100);
      // The close request is what ends the loop on the main thread; without it the join below
      // would not be reached.
      x.close(found);
    });
    testing::internal::CaptureStdout();
    bool result = window_cairo_xcb_run(w);
    // Joined before the output is collected, so the action's results are complete when the caller
    // reads them.
    user.join();
    stdout_ = testing::internal::GetCapturedStdout();
    return result;
  }

  static void look (const Picture &p, const char *name)
  {
    p.save_png(std::string(TYX_BUILD_DIR) + "/" + name);
  }

  static Xvfb *xvfb_;
  std::string stdout_;
};

Xvfb *XcbTest::xvfb_;

TEST_F(XcbTest, TheDefaultWindowIsWhiteAndReportsEvents)
{
  WindowCairo w;
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 400, 600, "Defaults", 0));
  Picture shot;
  bool result = run(&w, [&] (XClient &x, xcb_window_t id) {
    shot = x.shot(id);
    EXPECT_TRUE(x.key(id, XKB_KEY_a));
    EXPECT_TRUE(x.button(id, 1, 10, 0));
  });
  // The run answers false after an ordinary close too; the exit code of 0 is what marks it as a
  // normal end.
  EXPECT_FALSE(result);
  EXPECT_EQ(g_tyx_exit_code, 0);
  EXPECT_EQ(w.handle, nullptr);
  std::string e = err();
  // Finding the text at position 0 makes this a prefix check: load reports before anything else.
  EXPECT_EQ(e.rfind("window_cairo_load_default\n", 0), 0u) << e;
  EXPECT_NE(e.find("window_cairo_render_default\n"), std::string::npos);
  size_t key = e.find("window_cairo_key_default: 97 a\n");
  // The click was sent at y = 0 from the top and is reported from the bottom: 600 - 0 = 600.
  size_t button = e.find("window_cairo_button_default: 1 (10, 600)\n");
  EXPECT_NE(key, std::string::npos) << e;
  EXPECT_NE(button, std::string::npos) << e;
  EXPECT_LT(key, button);
  EXPECT_NE(stdout_.find("window close\n"), std::string::npos) << stdout_;
  look(shot, "xcb_defaults.png");
  ASSERT_EQ(shot.w, 400);
  ASSERT_EQ(shot.h, 600);
  EXPECT_GT(shot.share(0, 0, 400, 600, 0xffffff, 2), 0.999);
  window_cairo_clean(&w);
}

TEST_F(XcbTest, AWindowShowsWhatRenderDrawsAndReportsPointerPlaces)
{
  WindowCairo w;
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 200, 100, "Halves", 0));
  w.render = render_halves;
  w.motion = motion_seen;
  w.button = button_seen;
  Picture shot;
  run(&w, [&] (XClient &x, xcb_window_t id) {
    shot = x.shot(id);
    x.motion(id, 5, 0);
    x.button(id, 4, 5, 0);
    // Lands one row above the lower edge, so it is reported as 100 - 99 = 1.
    x.button(id, 5, 5, 99);
  });
  look(shot, "xcb_halves.png");
  ASSERT_EQ(shot.w, 200);
  EXPECT_GT(shot.share(0, 0, 100, 100, 0xff0000), 0.99);
  EXPECT_GT(shot.share(100, 0, 200, 100, 0x0000ff), 0.99);
  // No event asks for these frames: the loop keeps rendering by itself while the client waits.
  EXPECT_GT(g_seen.renders, 3);
  // Motion counts from the top, buttons from the bottom.
  EXPECT_EQ(g_seen.events, (std::vector<std::string>{
        "motion 5 0", "button 4 5 100", "button 5 5 1"}));
  window_cairo_clean(&w);
}

TEST_F(XcbTest, AResizeRebuildsTheBackBuffer)
{
  WindowCairo w;
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 200, 100, "Resized", 0));
  w.render = render_halves;
  Picture shot;
  run(&w, [&] (XClient &x, xcb_window_t id) {
    EXPECT_TRUE(x.resize(id, 300, 120));
    // Leaves time for the resize to arrive and for frames of the new size to be drawn before the
    // screenshot.
    pause_ms(200);
    shot = x.shot(id);
  });
  EXPECT_NE(err().find("window_cairo_resize_default: (U64) 300 x (U64) 120"),
            std::string::npos);
  EXPECT_EQ(w.w, 300u);
  EXPECT_EQ(w.h, 120u);
  look(shot, "xcb_resized.png");
  ASSERT_EQ(shot.w, 300);
  EXPECT_GT(shot.share(0, 0, 150, 120, 0xff0000), 0.99);
  EXPECT_GT(shot.share(150, 0, 300, 120, 0x0000ff), 0.99);
  window_cairo_clean(&w);
}

TEST_F(XcbTest, AResizeRefusedEndsTheLoopAndKeepsTheSize)
{
  WindowCairo w;
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 200, 100, "Refused", 0));
  w.resize = resize_seen;
  // Has to follow SetUp, which puts the answer back to true.
  g_seen.resize_result = false;
  EXPECT_FALSE(run(&w, [&] (XClient &x, xcb_window_t id) {
    x.resize(id, 300, 120);
  }));
  EXPECT_EQ(g_seen.events, (std::vector<std::string>{
        "resize 300x120 from 200x100"}));
  // The size asked for was 300 x 120; a refused resize must not be stored.
  EXPECT_EQ(w.w, 200u);
  EXPECT_EQ(w.h, 100u);
  // Ended by the callback, not by a close.
  EXPECT_EQ(g_tyx_exit_code, 1);
  EXPECT_EQ(stdout_.find("window close"), std::string::npos);
  window_cairo_clean(&w);
}

TEST_F(XcbTest, ALoadThatFailsEndsTheRunAtOnce)
{
  WindowCairo w;
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 50, 50, "Unloaded", 0));
  w.load = load_false;
  w.render = render_halves;
  // Called without the client thread, since a failed load ends the run with no close needed.
  EXPECT_FALSE(window_cairo_xcb_run(&w));
  EXPECT_EQ(g_seen.events, std::vector<std::string>{"load"});
  EXPECT_EQ(g_seen.renders, 0);
  EXPECT_EQ(w.handle, nullptr);
  window_cairo_clean(&w);
}

TEST_F(XcbTest, AWindowWithoutRoomForABackBufferIsRefusedWithALine)
{
  WindowCairo w;
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 0, 0, "Empty", 0));
  // Would record an event if it were called; the empty list below shows that the run gives up
  // before load.
  w.load = load_false;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(window_cairo_xcb_run(&w));
  // The server refuses the empty window first, then its pixmap.
  std::string line = testing::internal::GetCapturedStderr();
  EXPECT_EQ(line.rfind("window_cairo_xcb: xcb_create_pixmap: X error ", 0),
            0u) << line;
  // The first newline is also the last character, so exactly one line was written.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_TRUE(g_seen.events.empty());
  EXPECT_EQ(w.handle, nullptr);
  window_cairo_clean(&w);
}

TEST_F(XcbTest, WithoutADisplayTheRunSaysSo)
{
  // Copied into a string because the pointer from getenv may not stay valid once the variable is
  // removed.
  std::string display = getenv("DISPLAY");
  unsetenv("DISPLAY");
  WindowCairo w;
  ASSERT_TRUE(window_cairo_init(&w, 0, 0, 50, 50, nullptr, 0));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(window_cairo_run(&w));
  // This message goes to the standard error of the process, while err() stays empty, as checked
  // below.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening display.\n");
  // Put back for the tests that follow, whose clients find the shared server through it.
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(err(), "");
  window_cairo_clean(&w);
}

// Uses a server of its own, because a plain TEST does not get the one XcbTest starts for its
// suite.
TEST(XcbVisual, TheRootVisualIsFoundAmongTheScreensVisuals)
{
  Xvfb x;
  std::string why;
  ASSERT_TRUE(x.start(&why)) << why;
  xcb_connection_t *c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_visualtype_t *v = xcb_screen_visual_type(screen);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->visual_id, screen->root_visual);
  // A screen whose root visual is listed nowhere has none (the depths
  // and visuals follow the screen record in the setup's memory).
  xcb_visualid_t root = screen->root_visual;
  // Changes the client's copy of the setup data, not the server's screen. The id is meant to match
  // no listed visual, which forces the search to run to its end.
  screen->root_visual = 0xdeadbeef;
  EXPECT_EQ(xcb_screen_visual_type(screen), nullptr);
  screen->root_visual = root;
  // The setup memory belongs to the connection, so screen and v are invalid from here on.
  xcb_disconnect(c);
}

} // namespace
