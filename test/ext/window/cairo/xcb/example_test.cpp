// The example program of the language opens its window through the
// module files, draws its own scene and answers a click and the q key,
// run by the runner of the test's build under an Xvfb of its own.
#include <csignal>
#include <fcntl.h>
#include <fstream>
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
#else
constexpr const char *RUNNER = TYX_BUILD_DIR "/bin/tyx_run";
#endif
constexpr const char *PROGRAM = TYX_TEST_DIR "/../examples/window.tyx";

// Waits for the child up to about ten seconds, then kills it: its exit
// status, or -1.
int wait_for (pid_t pid)
{
  for (int i = 0; i < 1000; i++) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(WindowExample, AProgramDrawsItsSceneAndAnswersEvents)
{
  Xvfb xvfb;
  std::string why;
  ASSERT_TRUE(xvfb.start(&why)) << why;
  char out[] = "/tmp/tyx_window_example_XXXXXX";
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
  xcb_window_t w = x.find("tyx window", 10000);
  Picture shot;
  if (w) {
    // The window shows before the program draws in it: up to ten
    // seconds for the scene, more than a loaded machine needs.
    for (int i = 0; i < 100; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      shot = x.shot(w);
      if (shot.w == 480 && shot.h == 320 &&
          shot.share(0, 240, 480, 320, 0x338c33, 3) > 0.99)
        break;
    }
    x.button(w, 1, 10, 20);
    x.key(w, XKB_KEY_q);
  }
  int status = wait_for(pid);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  unlink(out);
  ASSERT_NE(w, 0u) << text.str();
  EXPECT_EQ(status, 0) << text.str();
  // The click counts y from the bottom of the 320-high window; q ends
  // the run, which answers false.
  EXPECT_NE(text.str().find("button 1 at 10, 300\nfalse\n"),
            std::string::npos) << text.str();
  shot.save_png(TYX_BUILD_DIR "/window_example.png");
  ASSERT_EQ(shot.w, 480);
  ASSERT_EQ(shot.h, 320);
  EXPECT_GT(shot.share(100, 60, 300, 100, 0x5999f2, 3), 0.99);  // sky
  EXPECT_GT(shot.share(0, 240, 480, 320, 0x338c33, 3), 0.99);   // ground
  EXPECT_GT(shot.share(350, 80, 370, 100, 0xffd91a, 3), 0.99);  // sun
  EXPECT_GT(shot.share(110, 170, 180, 220, 0xbf4d33, 3), 0.99); // house
  // The outlined title: black ink and a white ring in its corner.
  EXPECT_GT(shot.share(8, 8, 60, 36, 0x000000, 16), 0.05);
  EXPECT_GT(shot.share(8, 8, 60, 36, 0xffffff, 16), 0.05);
}

} // namespace
