// The OpenGL ES window on X11, under an Xvfb of the test's own with
// Mesa: events are sent as a user or a window manager would, and the
// window is looked at through screenshots compared by regions.
#include <atomic>
#include <functional>
#include <thread>
#include <GLES3/gl3.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include "started.h"
#include "xvfb.h"
#include "window/egl/xcb/window_egl_xcb.h"

namespace {

void pause_ms (int ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits up to five seconds for a few frames of a busy machine's
// software renderer.
void wait_frames (const std::atomic<int> &renders)
{
  for (int i = 0; i < 500 && renders < 3; i++)
    pause_ms(10);
}

// The window is named before EGL is set up and shown only after the
// load: waits up to five seconds for it to be shown.
void wait_shown (XClient &x, xcb_window_t id)
{
  for (int i = 0; i < 500; i++) {
    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
      x.conn, xcb_get_window_attributes(x.conn, id), nullptr);
    bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    if (shown)
      return;
    pause_ms(10);
  }
}

struct Seen {
  std::atomic<int> renders = 0;
  std::atomic<U64> resized_w = 0;  // read by the client's thread
  int render_false_at = 0;      // the render that answers false, or 0
  std::vector<std::string> events;
} g_seen;

bool render_halves (Window *w)
{
  // This frame's number, taken once: the client's thread may set the
  // count back to 0 meanwhile.
  int frame = ++g_seen.renders;
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, GLsizei(w->pixel_w / 2), GLsizei(w->pixel_h));
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(GLint(w->pixel_w / 2), 0, GLsizei(w->pixel_w / 2),
            GLsizei(w->pixel_h));
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  return frame != g_seen.render_false_at;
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

bool resize_seen (Window *w, U64 width, U64 height)
{
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  g_seen.events.push_back("resize " + std::to_string(width) + "x" +
                          std::to_string(height) + " window " +
                          std::to_string(w->w) + "x" + std::to_string(w->h));
  g_seen.resized_w = width;
  return true;
}

bool load_false (Window *)
{
  g_seen.events.push_back("load");
  return false;
}

class EglTest : public Started {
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
    g_seen.renders = 0;
    g_seen.resized_w = 0;
    g_seen.render_false_at = 0;
    g_seen.events.clear();
    g_tyx_exit_code = 1;
  }

  // Runs the window while a second client finds it by its title and
  // acts on it, then closes it unless told not to. The standard output
  // of the run is kept in out_.
  bool run (WindowEGL *w, std::function<void(XClient &, xcb_window_t)> act,
            bool close = true)
  {
    std::thread user([w, act, close] {
      XClient x;
      if (! x.open())
        return;
      xcb_window_t found = x.find(w->window.title);
      if (! found)
        return;
      wait_shown(x, found);
      pause_ms(250);
      act(x, found);
      pause_ms(100);
      if (close)
        x.close(found);
    });
    testing::internal::CaptureStdout();
    bool result = window_egl_xcb_run(w);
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

Xvfb *EglTest::xvfb_;

TEST_F(EglTest, ANewWindowHasItsDefaultsAndNoEglObjects)
{
  WindowEGL w;
  ASSERT_TRUE(window_egl_init(&w, 1, 2, 300, 200, nullptr, 2));
  EXPECT_STREQ(w.window.title, "TYX.Window.EGL");
  EXPECT_EQ(w.window.pixel_w * w.window.pixel_h, 300u * 200u);
  EXPECT_EQ(w.window.key, window_egl_key_default);
  EXPECT_EQ(w.window.unload, nullptr);
  EXPECT_EQ(w.window.handle, nullptr);
  EXPECT_EQ(w.egl_display, EGL_NO_DISPLAY);
  EXPECT_EQ(w.egl_surface, EGL_NO_SURFACE);
  EXPECT_EQ(w.window.sequence_count, 2u);
  // Cleaned without a run: nothing to destroy, no unload to call.
  window_egl_clean(&w);
  EXPECT_EQ(err(), "");
}

TEST_F(EglTest, TheDefaultWindowIsWhiteAndReportsEvents)
{
  WindowEGL w;
  ASSERT_TRUE(window_egl_init(&w, 0, 0, 400, 600, "Defaults", 0));
  Picture shot;
  bool result = run(&w, [&] (XClient &x, xcb_window_t id) {
    shot = x.shot(id);
    EXPECT_TRUE(x.key(id, XKB_KEY_a));
    EXPECT_TRUE(x.button(id, 1, 10, 0));
  });
  EXPECT_TRUE(result);
  EXPECT_EQ(g_tyx_exit_code, 0);
  std::string e = err();
  EXPECT_EQ(e.rfind("OpenGL Version: OpenGL ES 3", 0), 0u) << e.substr(0, 200);
  EXPECT_NE(e.find("\nwindow_egl_load_default\n"), std::string::npos);
  EXPECT_NE(e.find("\nwindow_egl_render_default\n"), std::string::npos);
  size_t key = e.find("window_egl_key_default: 97\n");
  size_t button = e.find("window_egl_button_default: 1 (10, 600)\n");
  EXPECT_NE(key, std::string::npos);
  EXPECT_NE(button, std::string::npos);
  EXPECT_LT(key, button);
  EXPECT_EQ(stdout_, "window close\n");
  // The EGL objects outlive the run, for the clean.
  EXPECT_NE(w.window.handle, nullptr);
  EXPECT_NE(w.egl_surface, EGL_NO_SURFACE);
  EXPECT_EQ(w.window.pixel_w, 400u);
  EXPECT_EQ(w.window.pixel_h, 600u);
  look(shot, "egl_defaults.png");
  ASSERT_EQ(shot.w, 400);
  ASSERT_EQ(shot.h, 600);
  EXPECT_GT(shot.share(0, 0, 400, 600, 0xffffff, 2), 0.999);
  window_egl_clean(&w);
  EXPECT_EQ(w.window.handle, nullptr);
  EXPECT_EQ(w.egl_display, EGL_NO_DISPLAY);
}

TEST_F(EglTest, AWindowShowsWhatRenderDrawsAndReportsPointerPlaces)
{
  WindowEGL w;
  ASSERT_TRUE(window_egl_init(&w, 0, 0, 200, 100, "Halves", 0));
  w.window.render = render_halves;
  w.window.motion = motion_seen;
  w.window.button = button_seen;
  Picture shot;
  EXPECT_TRUE(run(&w, [&] (XClient &x, xcb_window_t id) {
    wait_frames(g_seen.renders);
    shot = x.shot(id);
    x.motion(id, 5, 0);
    x.button(id, 4, 5, 0);
    x.button(id, 5, 5, 99);
  }));
  look(shot, "egl_halves.png");
  ASSERT_EQ(shot.w, 200);
  EXPECT_GT(shot.share(0, 0, 100, 100, 0xff0000), 0.99);
  EXPECT_GT(shot.share(100, 0, 200, 100, 0x0000ff), 0.99);
  EXPECT_GT(g_seen.renders, 3);
  // Motion counts from the top, buttons from the bottom.
  EXPECT_EQ(g_seen.events, (std::vector<std::string>{
        "motion 5 0", "button 4 5 100", "button 5 5 1"}));
  window_egl_clean(&w);
}

TEST_F(EglTest, AResizeGivesTheSurfaceSizeAndKeepsTheWindowsSize)
{
  WindowEGL w;
  ASSERT_TRUE(window_egl_init(&w, 0, 0, 200, 100, "Resized", 0));
  w.window.render = render_halves;
  w.window.resize = resize_seen;
  Picture shot;
  run(&w, [&] (XClient &x, xcb_window_t id) {
    EXPECT_TRUE(x.resize(id, 300, 120));
    // Frames count from the resize the window has taken: on a busy
    // machine the request may wait behind several frames.
    for (int i = 0; i < 500 && g_seen.resized_w != 300; i++)
      pause_ms(10);
    g_seen.renders = 0;
    wait_frames(g_seen.renders);
    shot = x.shot(id);
  });
  ASSERT_FALSE(g_seen.events.empty());
  EXPECT_EQ(g_seen.events.back(), "resize 300x120 window 300x120");
  EXPECT_EQ(w.window.w, 300u);
  EXPECT_EQ(w.window.pixel_w, 300u);
  look(shot, "egl_resized.png");
  ASSERT_EQ(shot.w, 300);
  EXPECT_GT(shot.share(0, 0, 150, 120, 0xff0000), 0.99);
  EXPECT_GT(shot.share(150, 0, 300, 120, 0x0000ff), 0.99);
  window_egl_clean(&w);
}

TEST_F(EglTest, ARenderThatAnswersFalseEndsTheRunWithTrue)
{
  WindowEGL w;
  ASSERT_TRUE(window_egl_init(&w, 0, 0, 50, 50, "Ended", 0));
  w.window.render = render_halves;
  g_seen.render_false_at = 5;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(window_egl_xcb_run(&w));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(g_seen.renders, 5);
  EXPECT_EQ(g_tyx_exit_code, 1);
  window_egl_clean(&w);
}

TEST_F(EglTest, ALoadThatFailsEndsTheRunAtOnce)
{
  WindowEGL w;
  ASSERT_TRUE(window_egl_init(&w, 0, 0, 50, 50, "Unloaded", 0));
  w.window.load = load_false;
  w.window.render = render_halves;
  EXPECT_FALSE(window_egl_xcb_run(&w));
  EXPECT_EQ(g_seen.events, std::vector<std::string>{"load"});
  EXPECT_EQ(g_seen.renders, 0);
  window_egl_clean(&w);
}

TEST_F(EglTest, WithoutADisplayTheRunSaysSo)
{
  std::string display = getenv("DISPLAY");
  unsetenv("DISPLAY");
  WindowEGL w;
  ASSERT_TRUE(window_egl_init(&w, 0, 0, 50, 50, nullptr, 0));
  EXPECT_FALSE(window_egl_run(&w));
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(err(), "window_egl_xcb_run: xcb_connect\n");
  window_egl_clean(&w);
}

} // namespace
