// A program of the language serving clients: the runner runs
// echo.tyx, which listens, accepts into a socket buffer and echoes
// lines back through the event loop, and this test is its client.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include "ext/socket/loopback.h"

extern char **environ;

namespace {

#ifdef TYX_DEBUG
constexpr const char *kRunner = TYX_BUILD_DIR "/bin/tyx_run_debug";
#else
constexpr const char *kRunner = TYX_BUILD_DIR "/bin/tyx_run";
#endif
// Generous: the machine may be busy.
constexpr int kTimeoutMs = 60000;

// The runner on the program, its output and error read through pipes.
class Server {
public:
  explicit Server (const std::string &port)
  {
    int out[2], err[2];
    if (pipe(out) || pipe(err))
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    setenv("TYX_ECHO_PORT", port.c_str(), 1);
    std::string program = TYX_TEST_DIR "/ext/event/echo.tyx";
    char *argv[] = {const_cast<char *>(kRunner), program.data(), nullptr};
    if (posix_spawn(&pid_, kRunner, &actions, nullptr, argv, environ))
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~Server ()
  {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  // The next line of output without its end; "" at the end or after
  // the time-out.
  std::string line ()
  {
    std::string text;
    char c;
    while (readable(out_) && read(out_, &c, 1) == 1 && c != '\n')
      text += c;
    return text;
  }

  // The rest of the output, the error output and the exit status once
  // the program has ended.
  int finish (std::string *out, std::string *err)
  {
    *out = rest(out_);
    *err = rest(err_);
    int status = -1;
    if (waitpid(pid_, &status, 0) == pid_)
      pid_ = -1;
    return status;
  }

private:
  static bool readable (int fd)
  {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, kTimeoutMs) == 1;
  }

  static std::string rest (int fd)
  {
    std::string text;
    char block[256];
    ssize_t n;
    while (readable(fd) && (n = read(fd, block, sizeof(block))) > 0)
      text.append(block, n);
    return text;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// A free port, as free as the system can say: the program binds it
// a moment later and another process may have taken it meanwhile, in
// which case the program does not say "listening" and the next port
// is tried.
std::string free_port ()
{
  int fd = bound_socket();
  int port = local_port(fd);
  close(fd);
  return std::to_string(port);
}

int connect_to (const std::string &port)
{
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait = {kTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a))) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string echo (int fd, const std::string &line)
{
  if (write(fd, line.data(), line.size()) != ssize_t(line.size()))
    return "<write failed>";
  std::string got;
  char c;
  while (got.size() < line.size() && read(fd, &c, 1) == 1)
    got += c;
  return got;
}

TEST(Echo, AProgramServesAClientThroughTheEventLoop)
{
  std::string refused;
  for (int attempt = 0; attempt < 3; attempt++) {
    std::string port = free_port();
    Server server(port);
    std::string first = server.line();
    if (first != "listening") {
      std::string out, err;
      server.finish(&out, &err);
      refused += first + out + err;
      continue;
    }
    int client = connect_to(port);
    ASSERT_GE(client, 0) << strerror(errno);
    for (const char *line : {"hello\n", "a second line\n"})
      EXPECT_EQ(echo(client, line), line);
    close(client);
    std::string out, err;
    int status = server.finish(&out, &err);
    EXPECT_EQ(out,
              "[:read]\n"
              "accepted from 127.0.0.1\n"
              "client gone\n"
              "(S32) 1\n");
    EXPECT_EQ(err, "");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return;
  }
  FAIL() << "the program did not listen: " << refused;
}

} // namespace
