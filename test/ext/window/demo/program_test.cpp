// The demo program of the language shows the OpenGL ES scenes in an
// EGL window under an Xvfb of its own, moving from scene to scene by
// key; each scene is looked at through a screenshot compared by
// regions (and kept as PNG in the build folder).
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include "xvfb.h"

namespace {

#ifdef TYX_DEBUG
constexpr const char *RUNNER = TYX_BUILD_DIR "/bin/tyx_run_debug";
constexpr const char *SUFFIX = "_debug";
#else
constexpr const char *RUNNER = TYX_BUILD_DIR "/bin/tyx_run";
constexpr const char *SUFFIX = "";
#endif
constexpr const char *PROGRAM = TYX_TEST_DIR "/../examples/window_gl_demo.tyx";

void pause_ms (int ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits for the child up to about twenty seconds, then kills it: its exit
// status, or -1.
int wait_for (pid_t pid)
{
  for (int i = 0; i < 2000; i++) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pause_ms(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Waits up to ten seconds for a text in a file the program writes.
bool wait_for_text (const char *path, const std::string &text)
{
  for (int i = 0; i < 1000; i++) {
    std::ifstream in(path);
    std::stringstream got;
    got << in.rdbuf();
    if (got.str().find(text) != std::string::npos)
      return true;
    pause_ms(10);
  }
  return false;
}

// A measure of a screenshot against its bound: empty when it holds,
// else what was measured.
std::string above (const char *what, double got, double bound)
{
  if (got > bound)
    return "";
  return std::string(what) + " " + std::to_string(got) + " not above " +
    std::to_string(bound) + "; ";
}

std::string below (const char *what, double got, double bound)
{
  if (got < bound)
    return "";
  return std::string(what) + " " + std::to_string(got) + " not below " +
    std::to_string(bound) + "; ";
}

// One scene as the program shows it: its title line and what its
// screenshot must show (empty when it shows it).
struct Scene {
  const char *name;
  const char *title;
  std::function<std::string(const Picture &)> check;
  int wait_ms = 600;        // before the shot
};

std::string uniform (const Picture &p)
{
  // One colour over the whole window, whichever the moment gives.
  uint32_t centre = p.at(p.w / 2, p.h / 2);
  return above("centre colour", p.share(0, 0, p.w, p.h, centre, 2), 0.999);
}

// The share of the pixels that pass a test.
double share (const Picture &p, std::function<bool(int, int, int)> test)
{
  long n = 0;
  for (uint32_t c : p.pixel)
    n += test(int(c >> 16), int((c >> 8) & 0xff), int(c & 0xff));
  return double(n) / double(p.pixel.size());
}

std::string stars (const Picture &p)
{
  return above("black", p.share(0, 0, p.w, p.h, 0x000000, 8), 0.8) +
    above("white", share(p, [] (int r, int g, int b) {
        return r > 100 && g > 100 && b > 100; }), 0.0005);
}

std::string sky (const Picture &p)
{
  return above("sky", p.share(0, 0, p.w, p.h, 0xb3f2ff, 2), 0.5);
}

std::string board (const Picture &p)
{
  return above("grey", p.share(0, 0, p.w, p.h, 0x808080, 2), 0.3) +
    above("light blue", p.share(0, 0, p.w, p.h, 0x99b3e6, 2), 0.1) +
    above("blue", p.share(0, 0, p.w, p.h, 0x0000ff, 2), 0.02);
}

std::string mandelbrot (const Picture &p)
{
  // The window's centre is the point 0, inside the set; its corners,
  // 4 and 3 away, are outside.
  return
    above("black centre", p.share(390, 290, 410, 310, 0x000000, 2), 0.99) +
    above("white corner", p.share(700, 0, 800, 100, 0xffffff, 2), 0.99);
}

std::string globe (const Picture &p)
{
  // The lit side of the globe, wherever the rocking camera has it.
  return
    above("black corner", p.share(0, 0, 100, 100, 0x000000, 2), 0.99) +
    below("black middle", p.share(300, 200, 500, 400, 0x000000, 8), 0.85);
}

std::string glyphs (const Picture &p)
{
  return above("green", share(p, [] (int r, int g, int b) {
        return g > 100 && r < 60 && b < 60; }), 0.0002) +
    above("black", share(p, [] (int r, int g, int b) {
        return r < 8 && g < 8 && b < 8; }), 0.5);
}

bool shows (const Picture &p, const Scene &scene)
{
  return p.w == 800 && p.h == 600 && scene.check(p).empty();
}

TEST(WindowGlDemo, TheProgramShowsEachSceneAndMovesOnByKey)
{
  const Scene scenes[] = {
    {"bg_rect", "01. Background rectangles", uniform},
    {"lightspeed", "02. Lightspeed", stars},
    {"toasters", "03. Toasters", sky},
    {"flies", "04. Flies", board},
    {"mandelbrot", "05. Mandelbrot (f64)", mandelbrot},
    // The globe's mesh is built when the scene starts.
    {"earth", "06. Earth", globe, 2000},
    // The first frame makes a text for each of 40 columns, and a text
    // enters its gap above the window.
    {"matrix", "07. Matrix", glyphs, 2500},
  };
  Xvfb xvfb;
  std::string why;
  ASSERT_TRUE(xvfb.start(&why)) << why;
  char out[] = "/tmp/tyx_window_gl_demo_XXXXXX";
  int fd = mkstemp(out);
  ASSERT_GE(fd, 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    execl(RUNNER, RUNNER, PROGRAM, (char *) nullptr);
    _exit(127);
  }
  close(fd);
  XClient x;
  ASSERT_TRUE(x.open());
  xcb_window_t w = x.find("tyx OpenGL ES demo", 10000);
  std::vector<Picture> shots;
  if (w) {
    for (size_t i = 0; i < std::size(scenes); i++) {
      // The wait for the picture counts from the scene's start, which
      // the program reports at once, however long a loaded machine
      // takes to deliver the key.
      EXPECT_TRUE(wait_for_text(out, "window_set_sequence_pos " +
                                std::to_string(i) + "\n"))
        << scenes[i].name;
      pause_ms(scenes[i].wait_ms);
      // A loaded machine, or a sanitizer build, may take longer to draw
      // the scene: more shots, for up to ten seconds, until one shows it.
      Picture p = x.shot(w);
      for (int k = 0; k < 100 && ! shows(p, scenes[i]); k++) {
        pause_ms(100);
        p = x.shot(w);
      }
      shots.push_back(p);
      x.key(w, XKB_KEY_Right);
    }
    pause_ms(300);
    x.key(w, XKB_KEY_q);
  }
  int status = wait_for(pid);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  unlink(out);
  ASSERT_NE(w, 0u) << text.str();
  EXPECT_EQ(status, 0) << text.str();
  std::string t = text.str();
  EXPECT_EQ(t.rfind("OpenGL Version: OpenGL ES 3", 0), 0u) << t;
  size_t at = 0;
  for (size_t i = 0; i < std::size(scenes); i++) {
    at = t.find(std::string(scenes[i].title) + "\n", at);
    EXPECT_NE(at, std::string::npos) << scenes[i].title << "\n" << t;
    const Picture &p = shots.at(i);
    p.save_png(std::string(TYX_BUILD_DIR "/gl_demo_") + scenes[i].name +
               SUFFIX + ".png");
    ASSERT_EQ(p.w, 800) << scenes[i].name;
    ASSERT_EQ(p.h, 600) << scenes[i].name;
    EXPECT_EQ(scenes[i].check(p), "") << scenes[i].name;
  }
  // The player cannot be entered: the program goes past it to the first
  // scene again, and q ends the run.
  EXPECT_NE(t.find("08. Player\nthe scene cannot be entered\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("\ntrue\n"), std::string::npos) << t;
}

} // namespace
