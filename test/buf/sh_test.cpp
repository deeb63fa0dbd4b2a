/*
 * Checks sh_escape in two ways: by comparing the exact words it produces, and by passing them to a
 * real /bin/sh and comparing what printf receives with the original text.
 */
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include "capture.h"

namespace {

class ShTest : public Captured {
protected:
  std::string escape (const std::string &s)
  {
    Str src;
    // The explicit size lets a text with a NUL byte reach sh_escape whole.
    str_init(&src, nullptr, s.size(), s.data());
    Str dest;
    if (! sh_escape(&src, &dest))
      return "<null>";
    std::string word(dest.ptr, dest.size);
    str_clean(&dest);
    return word;
  }
};

// What `sh -c "printf %s WORD"` prints.
std::string shell_prints (const std::string &word)
{
  int fd[2];
  if (pipe(fd))
    return "<pipe>";
  pid_t pid = fork();
  if (! pid) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    std::string command = "printf %s " + word;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    // Reached only if execl fails.
    _exit(127);
  }
  // While the parent held this end open, the read loop would never see end of file.
  close(fd[1]);
  std::string text;
  char block[256];
  ssize_t n;
  // Reading the pipe directly keeps trailing newlines, which a shell's own $(...) would drop.
  while ((n = read(fd[0], block, sizeof(block))) > 0)
    text.append(block, static_cast<size_t>(n));
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

TEST_F(ShTest, HostileTextsComeBackUnchanged)
{
  const std::string texts[] = {
    "a b", "it's", "'", "''", "\"", "\\", "\\'", "$HOME", "${HOME}",
    "$(touch /tmp/tyx_sh_owned)", "`touch /tmp/tyx_sh_owned`", "a;b",
    "a|b", "a&b", "a>b", "<a", "*", "?", "[a]", "~", "~root", "#x",
    "line\nbreak", "\n", "tab\there", "\r", "!", "!!", "-n", "{a,b}",
    "dir\xff.bak", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "a'b\"c$d`e\\f",
    "%+,-./:=@_", "plain",
  };
  for (const std::string &t : texts)
    EXPECT_EQ(shell_prints(escape(t)), t) << escape(t);
  // This file would exist if the shell had run one of the touch commands.
  EXPECT_NE(access("/tmp/tyx_sh_owned", F_OK), 0);
  EXPECT_EQ(err(), "");
}

TEST_F(ShTest, Words)
{
  // An empty text needs quotes to remain an argument at all. For "it's" the quoted part is closed,
  // an escaped quote added and a new part opened: 'it'\''s'.
  struct Case { std::string text, word; } cases[] = {
    {"", "\"\""},
    {"file-1.tar.gz", "file-1.tar.gz"},
    {"user@host:/path/a_b=c,d%e+f", "user@host:/path/a_b=c,d%e+f"},
    {"a b", "'a b'"},
    {"it's", "'it'\\''s'"},
    // A byte that is not UTF-8 is quoted and kept, never cut.
    {"dir\xff.bak", "'dir\xff.bak'"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(escape(c.text), c.word) << c.text;
  // The length 3 is needed, since construction from the literal alone would stop at "a".
  EXPECT_EQ(escape(std::string("a\0b", 3)), "<null>");
  EXPECT_EQ(err(), "sh_escape: the text holds a NUL byte\n");
}

} // namespace
