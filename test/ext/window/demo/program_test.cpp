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

// Waits for the child up to about ten seconds, then kills it: its exit
// status, or -1.
int wait_for (pid_t pid)
{
  for (int i = 0; i < 1000; i++) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pause_ms(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// One scene as the program shows it: its title line and what its
// screenshot must show.
struct Scene {
  const char *name;
  const char *title;
  std::function<void(const Picture &)> check;
};

void uniform (const Picture &p)
{
  // One colour over the whole window, whichever the moment gives.
  EXPECT_GT(p.share(0, 0, p.w, p.h, p.at(p.w / 2, p.h / 2), 2), 0.999);
}

TEST(WindowGlDemo, TheProgramShowsEachSceneAndMovesOnByKey)
{
  const Scene scenes[] = {
    {"bg_rect", "01. Background rectangles", uniform},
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
      pause_ms(600);
      shots.push_back(x.shot(w));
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
    scenes[i].check(p);
  }
  // The player cannot be entered: the program goes past it to the first
  // scene again, and q ends the run.
  EXPECT_NE(t.find("02. Player\nthe scene cannot be entered\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("\ntrue\n"), std::string::npos) << t;
}

} // namespace
