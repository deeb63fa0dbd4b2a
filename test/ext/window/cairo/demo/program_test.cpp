// The X11 demo program under an Xvfb of its own: each scene on screen,
// the arrow keys, another key, a click, q, and a start without the
// font.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include "xvfb.h"

namespace fs = std::filesystem;

namespace {

#ifdef TYX_DEBUG
constexpr const char *PROGRAM = TYX_BUILD_DIR
  "/bin/tyx_window_cairo_xcb_demo_debug";
#else
constexpr const char *PROGRAM = TYX_BUILD_DIR
  "/bin/tyx_window_cairo_xcb_demo";
#endif
constexpr const char *TITLE = "TYX.Window.Cairo.XCB demo";

void pause (int ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The program run with its output and error going to one file.
class Child {
public:
  explicit Child (const std::string &program, const char *arg1 = nullptr,
                  const char *arg2 = nullptr)
  {
    char path[] = "/tmp/tyx_cairo_demo_XXXXXX";
    int fd = mkstemp(path);
    out_ = path;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      unsetenv("TYX_DIR");
      // The program's two defaults take the place of the runtime's on
      // purpose, which the address sanitizer would report.
      std::string asan = "detect_odr_violation=0";
      if (const char *o = getenv("ASAN_OPTIONS"); o && *o)
        asan = std::string(o) + ":" + asan;
      setenv("ASAN_OPTIONS", asan.c_str(), 1);
      execl(program.c_str(), program.c_str(), arg1, arg2, (char *) nullptr);
      _exit(127);
    }
    close(fd);
  }

  ~Child ()
  {
    if (pid_ > 0 && status_ == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unlink(out_.c_str());
  }

  // The exit status, waiting up to about ten seconds; -1 when killed.
  int wait ()
  {
    for (int i = 0; i < 1000 && status_ == -2; i++) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      else
        pause(10);
    }
    return status_;
  }

  std::string text () const
  {
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

private:
  pid_t pid_ = -1;
  int status_ = -2;
  std::string out_;
};

// Waits until the text holds what, up to about five seconds.
bool shows (const Child &run, const std::string &what)
{
  for (int i = 0; i < 500; i++) {
    if (run.text().find(what) != std::string::npos)
      return true;
    pause(10);
  }
  return false;
}

std::string build_name (const char *name)
{
#ifdef TYX_DEBUG
  return std::string(TYX_BUILD_DIR "/demo_debug_") + name + ".png";
#else
  return std::string(TYX_BUILD_DIR "/demo_") + name + ".png";
#endif
}

class DemoProgram : public ::testing::Test {
protected:
  void SetUp () override
  {
    std::string why;
    ASSERT_TRUE(xvfb_.start(&why)) << why;
    ASSERT_TRUE(x_.open());
  }

  Xvfb xvfb_;
  XClient x_;
};

// What each scene shows once it has drawn a few frames.
bool looks_like (int scene, const Picture &p)
{
  if (p.w != 800 || p.h != 600)
    return false;
  switch (scene) {
  case 0:     // one colour over the window
    return p.share(100, 100, 700, 500, p.at(400, 300), 4) > 0.99;
  case 1:     // white streaks on black
    return p.share(0, 60, 800, 540, 0x000000, 16) > 0.8 &&
      p.share(0, 60, 800, 540, 0xffffff, 64) > 0.0005;
  case 2: {   // the sky, with toasters and toasts on it
    double sky = p.share(0, 0, 800, 600, 0xb3f2ff, 4);
    return sky > 0.4 && sky < 0.97 &&
      p.share(0, 0, 400, 600, 0xb3f2ff, 4) < 0.97;
  }
  case 3:     // grey around a board of blue walls at the top
    return p.share(0, 60, 150, 540, 0x808080, 2) > 0.99 &&
      p.share(250, 0, 550, 500, 0x99b3e6, 2) > 0.3 &&
      p.share(250, 0, 550, 500, 0x0000ff, 2) > 0.1;
  default:    // the set black at the centre, white far out
    return near_colour(p.at(400, 300), 0x000000, 0) &&
      p.share(600, 100, 790, 200, 0xffffff, 0) > 0.99;
  }
}

TEST_F(DemoProgram, PlaysEachSceneAndEndsWithQ)
{
  Child run(PROGRAM);
  xcb_window_t w = x_.find(TITLE, 10000);
  ASSERT_NE(w, 0u) << run.text();
  ASSERT_TRUE(shows(run, "01. Background rectangles")) << run.text();
  const char *titles[] = {"02. Lightspeed", "03. Toasters", "04. Flies",
                          "05. Mandelbrot (f64)"};
  const char *names[] = {"bg_rect", "lightspeed", "toasters", "flies",
                         "mandelbrot"};
  for (int i = 0; i < 5; i++) {
    if (i > 0) {
      x_.key(w, XKB_KEY_Right);
      ASSERT_TRUE(shows(run, titles[i - 1])) << run.text();
    }
    // Each scene starts from nothing (the toasters fly in from the
    // left after about two seconds): shots until it shows.
    Picture p;
    for (int tries = 0; tries < 40; tries++) {
      pause(200);
      p = x_.shot(w);
      if (looks_like(i, p))
        break;
    }
    p.save_png(build_name(names[i]));
    EXPECT_TRUE(looks_like(i, p)) << names[i];
    ASSERT_EQ(p.w, 800) << names[i];
    ASSERT_EQ(p.h, 600) << names[i];
    // The overlay on every scene: the outlined title at the bottom
    // left, the white border of the progress bar under it.
    EXPECT_GT(p.share(18, 560, 260, 582, 0x000000, 16), 0.03) << names[i];
    EXPECT_GT(p.share(18, 560, 260, 582, 0xffffff, 16), 0.03) << names[i];
    EXPECT_TRUE(near_colour(p.at(19, 589), 0xffffff, 8)) << names[i];
  }
  x_.key(w, XKB_KEY_a);
  x_.button(w, 1, 400, 300);
  ASSERT_TRUE(shows(run, "tyx_window_cairo_demo_button")) << run.text();
  x_.key(w, XKB_KEY_q);
  EXPECT_EQ(run.wait(), 0) << run.text();
  std::string text = run.text();
  EXPECT_NE(text.find("window_set_sequence_pos 1\n02. Lightspeed\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("tyx_window_cairo_demo_key: 97 a\n"),
            std::string::npos) << text;
  // The click counts y from the bottom of the 600-high window.
  EXPECT_NE(text.find("tyx_window_cairo_demo_button: 1 (400, 300)\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("window_cairo_xcb_run -> false\n"),
            std::string::npos) << text;
}

TEST_F(DemoProgram, WithoutTheFontItEndsWithStatusOne)
{
  // The program alone, with the module library but no font beside it.
  char tmpl[] = "/tmp/tyx_cairo_demo_nofont_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "lib/tyx");
  fs::create_directory_symlink(fs::path(TYX_BUILD_DIR) / "lib/tyx/0.1",
                               dir / "lib/tyx/0.1");
  fs::path program = dir / "bin" / fs::path(PROGRAM).filename();
  fs::copy_file(PROGRAM, program);
  int status;
  std::string text;
  {
    Child run(program.string());
    status = run.wait();
    text = run.text();
  }
  fs::remove_all(dir);
  EXPECT_EQ(status, 1) << text;
  EXPECT_NE(text.find("cairo_font_init: file not found: "
                      "fonts/Courier New/Courier New.ttf\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("window_cairo_xcb_run -> false\n"),
            std::string::npos) << text;
}

// A runtime that does not start (its dump cannot be restored) ends the
// program with status 1 before any window.
TEST(DemoProgramStart, WithoutTheRuntimeItSaysSoAndEndsWithStatusOne)
{
  Child run(PROGRAM, "--restore", "/nonexistent/tyx.dump");
  EXPECT_EQ(run.wait(), 1) << run.text();
  EXPECT_NE(run.text().find("tyx_init\n"), std::string::npos) << run.text();
}

} // namespace
