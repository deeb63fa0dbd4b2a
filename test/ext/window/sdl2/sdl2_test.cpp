// The SDL2 window under an Xvfb of the test's own, through SDL's X11
// driver and Mesa. Input reaches the window as SDL events pushed from
// its load callback, so that each test knows the order of the events
// of the first pass; the window manager's close comes from another
// client.
#include <functional>
#include <thread>
#include <SDL2/SDL.h>
#include <GLES3/gl3.h>
#include "started.h"
#include "xvfb.h"
#include "window/sdl2/window_sdl2.h"

namespace {

void pause_ms (int ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct Seen {
  int renders = 0;
  int render_false_at = 0;      // the render that answers false, or 0
  bool resize_result = true;
  std::vector<SDL_Event> push;  // pushed by load
  std::vector<std::string> events;
  SDL_Window *other = nullptr;  // a window without OpenGL, for lose()
} g_seen;

bool load_push (Window *)
{
  for (SDL_Event &e : g_seen.push)
    SDL_PushEvent(&e);
  return true;
}

bool render_green (Window *)
{
  g_seen.renders++;
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  return g_seen.renders != g_seen.render_false_at;
}

bool button_seen (Window *, U8 b, S64 x, S64 y)
{
  g_seen.events.push_back("button " + std::to_string(b) + " " +
                          std::to_string(x) + " " + std::to_string(y));
  return true;
}

bool motion_seen (Window *, S64 x, S64 y)
{
  g_seen.events.push_back("motion " + std::to_string(x) + " " +
                          std::to_string(y));
  return true;
}

bool resize_seen (Window *w, U64 width, U64 height)
{
  g_seen.events.push_back("resize " + std::to_string(width) + "x" +
                          std::to_string(height) + " from " +
                          std::to_string(w->w) + "x" + std::to_string(w->h));
  return g_seen.resize_result;
}

// Hands the loop a window that has no OpenGL: the context can no
// longer be made current.
bool render_lose (Window *w)
{
  g_seen.renders++;
  g_seen.other = static_cast<SDL_Window *>(w->handle);
  w->handle = SDL_CreateWindow("other", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
  return true;
}

SDL_Event wheel (int y)
{
  SDL_Event e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  return e;
}

SDL_Event click (int x, int y)
{
  SDL_Event e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event move (int x, int y)
{
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event resized (int w, int h)
{
  SDL_Event e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_RESIZED;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}

class Sdl2Test : public Started {
protected:
  static void SetUpTestSuite ()
  {
    std::string why;
    xvfb_ = new Xvfb;
    if (! xvfb_->start(&why))
      FAIL() << why;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Xvfb gives its screen a size in millimetres, its RandR output none:
    // the density comes from the former.
    setenv("SDL_VIDEO_X11_XRANDR", "0", 1);
  }

  static void TearDownTestSuite ()
  {
    SDL_Quit();
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp () override
  {
    Started::SetUp();
    g_seen = Seen();
  }

  static Xvfb *xvfb_;
};

Xvfb *Sdl2Test::xvfb_;

TEST_F(Sdl2Test, ANewWindowHasItsDefaultsAndItsUnloadReports)
{
  WindowSDL2 w;
  ASSERT_TRUE(window_sdl2_init(&w, 0, 0, 300, 200, nullptr, 0));
  EXPECT_STREQ(w.window.title, "TYX.Window.Sdl2");
  EXPECT_EQ(w.window.handle, nullptr);
  EXPECT_EQ(w.gl_context, nullptr);
  EXPECT_EQ(w.dpi, 0);
  window_sdl2_clean(&w);
  EXPECT_EQ(err(), "window_sdl2_default_unload_cb\n");
  EXPECT_STREQ(g_gray_3_bits_utf8[0], " ");
  EXPECT_STREQ(g_gray_3_bits_utf8[7], "\u2588");
}

TEST_F(Sdl2Test, TheDefaultsRunUntilTheWindowManagerClosesTheWindow)
{
  WindowSDL2 w;
  ASSERT_TRUE(window_sdl2_init(&w, 0, 0, 320, 240, "Sdl2 defaults", 0));
  // The default render reports every frame, more than the test's error
  // Buf holds in a second: one that draws green takes its place.
  w.window.render = render_green;
  Picture shot;
  std::thread user([&shot] {
    XClient x;
    if (! x.open())
      return;
    xcb_window_t id = x.find("Sdl2 defaults");
    if (! id)
      return;
    // The window shows before its first frame: up to five seconds for
    // one, more than a loaded machine needs.
    for (int i = 0; i < 50; i++) {
      pause_ms(100);
      shot = x.shot(id);
      if (shot.w && shot.share(0, 0, shot.w, shot.h, 0x00ff00, 2) > 0.999)
        break;
    }
    x.close(id);
  });
  testing::internal::CaptureStderr();
  EXPECT_TRUE(window_sdl2_run(&w));
  std::string stderr_text = testing::internal::GetCapturedStderr();
  user.join();
  std::string e = err();
  EXPECT_EQ(e.rfind("window_sdl2_run: OpenGL Version: OpenGL ES 3", 0), 0u)
    << e.substr(0, 200);
  EXPECT_NE(e.find("\nwindow_sdl2_default_load_cb\n"), std::string::npos);
  EXPECT_NE(e.find("\nwindow_sdl2_run: SDL_QUIT\n"), std::string::npos);
  EXPECT_EQ(stderr_text.rfind("window_sdl2_run: dpi=", 0), 0u) << stderr_text;
  EXPECT_GT(w.dpi, 0);
  EXPECT_EQ(w.window.pixel_w, 320u);
  // The run released its window and context.
  EXPECT_EQ(w.window.handle, nullptr);
  EXPECT_EQ(w.gl_context, nullptr);
  shot.save_png(TYX_BUILD_DIR "/sdl2_window.png");
  ASSERT_EQ(shot.w, 320);
  ASSERT_EQ(shot.h, 240);
  EXPECT_GT(shot.share(0, 0, 320, 240, 0x00ff00, 2), 0.999);
  window_sdl2_clean(&w);
}

TEST_F(Sdl2Test, PointerPlacesCountFromTheBottomAndTheFlatWheelIsButton5)
{
  WindowSDL2 w;
  ASSERT_TRUE(window_sdl2_init(&w, 0, 0, 400, 600, "Sdl2 pointer", 0));
  w.window.load = load_push;
  w.window.render = render_green;
  w.window.button = button_seen;
  w.window.motion = motion_seen;
  g_seen.render_false_at = 3;
  g_seen.push = {click(10, 0), move(10, 0), wheel(1), wheel(0), wheel(-2)};
  EXPECT_TRUE(window_sdl2_run(&w));
  ASSERT_EQ(g_seen.events.size(), 5u);
  EXPECT_EQ(g_seen.events[0], "button 1 10 600");
  EXPECT_EQ(g_seen.events[1], "motion 10 600");
  // Wheel buttons are placed at the pointer, wherever it is.
  EXPECT_EQ(g_seen.events[2].rfind("button 4 ", 0), 0u);
  EXPECT_EQ(g_seen.events[3].rfind("button 5 ", 0), 0u);
  EXPECT_EQ(g_seen.events[4].rfind("button 5 ", 0), 0u);
  EXPECT_EQ(g_seen.renders, 3);
  EXPECT_NE(err().find("window_sdl2_run: window->render => false\n"),
            std::string::npos);
  window_sdl2_clean(&w);
}

TEST_F(Sdl2Test, ARefusedResizeStillTakesTheSizeAndEndsAfterTheFrame)
{
  WindowSDL2 w;
  ASSERT_TRUE(window_sdl2_init(&w, 0, 0, 200, 100, "Sdl2 resize", 0));
  w.window.load = load_push;
  w.window.render = render_green;
  w.window.resize = resize_seen;
  g_seen.resize_result = false;
  g_seen.push = {resized(300, 150)};
  EXPECT_TRUE(window_sdl2_run(&w));
  EXPECT_EQ(g_seen.events, std::vector<std::string>{
      "resize 300x150 from 200x100"});
  EXPECT_EQ(w.window.w, 300u);
  EXPECT_EQ(w.window.h, 150u);
  // The pass that saw the refusal still renders its frame.
  EXPECT_EQ(g_seen.renders, 1);
  EXPECT_NE(err().find("window_sdl2_run: window->resize => false\n"),
            std::string::npos);
  window_sdl2_clean(&w);
}

TEST_F(Sdl2Test, ASecondRunInTheProcessRunsToo)
{
  for (int i = 0; i < 2; i++) {
    WindowSDL2 w;
    ASSERT_TRUE(window_sdl2_init(&w, 0, 0, 100, 100, "Sdl2 again", 0));
    w.window.render = render_green;
    g_seen.renders = 0;
    g_seen.render_false_at = 2;
    EXPECT_TRUE(window_sdl2_run(&w)) << i << err();
    EXPECT_EQ(g_seen.renders, 2);
    window_sdl2_clean(&w);
  }
}

TEST_F(Sdl2Test, LosingTheContextReleasesTheWindow)
{
  WindowSDL2 w;
  ASSERT_TRUE(window_sdl2_init(&w, 0, 0, 100, 100, "Sdl2 lost", 0));
  w.window.render = render_lose;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(window_sdl2_run(&w));
  std::string stderr_text = testing::internal::GetCapturedStderr();
  EXPECT_NE(stderr_text.find("window_sdl2_run: failed to make OpenGL context"
                             " current: "), std::string::npos) << stderr_text;
  EXPECT_EQ(g_seen.renders, 1);
  EXPECT_EQ(w.window.handle, nullptr);
  EXPECT_EQ(w.gl_context, nullptr);
  SDL_DestroyWindow(g_seen.other);
  window_sdl2_clean(&w);
}

} // namespace
