// The process and system builtins: programs run from an argument vector
// with hostile values passed through untouched, refusals before any
// program starts, process groups signalled, and the ends of a process.
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "temp_tree.h"

namespace {

class TyxSystem : public TempTree {
protected:
  // A list of Str cells holding copies of the texts.
  static List * strs (const std::vector<std::string> &texts)
  {
    List *head = nullptr;
    for (auto t = texts.rbegin(); t != texts.rend(); ++t) {
      head = list_new(head);
      tag_init_str_alloc_copy(&head->tag, t->size(), t->data());
    }
    return head;
  }

  // {status, output} of the program, or "<failed>".
  std::string run (List *argv, int *status = nullptr)
  {
    Tuple t;
    std::string r = "<failed>";
    if (tyx_system(&argv, &t)) {
      EXPECT_EQ(t.count, 2u);
      const Tag &word = t.tag[0];
      if (status)
        *status = word.type == TAG_U8 ? word.data.u8
                : word.type == TAG_U16 ? word.data.u16
                : word.type == TAG_S32 ? word.data.s32 : -1;
      r = std::string(t.tag[1].data.str.ptr, t.tag[1].data.str.size);
      tuple_clean(&t);
    }
    list_delete_all(argv);
    return r;
  }

  // The status word of a forked child running f, which must end it.
  template <typename F>
  static int in_child (F f)
  {
    pid_t pid = fork();
    if (! pid) {
      f();
      _exit(99);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
  }
};

// Each text reaches the program as one argument, byte for byte; none of
// it is read by a shell, so the canary file is never made.
TEST_F(TyxSystem, HostileValuesReachTheProgramUnchanged)
{
  std::string canary = full("canary");
  const std::string texts[] = {
    "$(touch " + canary + ")",
    "`touch " + canary + "`",
    "; touch " + canary,
    "' ; touch " + canary + " ; '",
    "\" ; touch " + canary + " ; \"",
    "a\nb\r\n",
    "*",
    "-n",
    "",
    "  spaced  out  ",
    "\\$HOME \\\\",
  };
  for (const std::string &t : texts) {
    int status = -1;
    EXPECT_EQ(run(strs({"sh", "-c", "printf %s \"$1\"", "sh", t}), &status),
              t);
    EXPECT_EQ(status, 0) << t;
  }
  EXPECT_NE(access(canary.c_str(), F_OK), 0);
  EXPECT_EQ(err(), "");
}

// Output and error are one stream; exit codes give waitpid's status
// word; a missing program ends the child with 1 and its report; output
// larger than a pipe holds does not block the child.
TEST_F(TyxSystem, StatusAndOutput)
{
  int status = -1;
  EXPECT_EQ(run(strs({"sh", "-c", "exit 2"}), &status), "");
  EXPECT_EQ(status, 512);
  EXPECT_EQ(run(strs({"sh", "-c", "echo out; echo err >&2"}), &status),
            "out\nerr\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run(strs({"tyx-no-such-program"}), &status),
            "tyx_system: execvp [\"tyx-no-such-program\"]: "
            "No such file or directory\n");
  EXPECT_EQ(status, 256);
  EXPECT_EQ(run(strs({"head", "-c", "1000000", "/dev/zero"})).size(),
            1000000u);
  EXPECT_EQ(err(), "");
}

TEST_F(TyxSystem, RefusedBeforeAnythingRuns)
{
  std::string made = full("made");
  List *l = strs({"sh", "-c", "touch " + made});
  List *last = l;
  while (last->next.data.plist)
    last = last->next.data.plist;
  last->next.type = TAG_PLIST;
  last->next.data.plist = list_new_uw_reduce(1, nullptr);
  EXPECT_EQ(run(l), "<failed>");
  EXPECT_EQ(err(), "tyx_system: argument that is not a Str: 1\n");
  std::string cut = "touch " + made + std::string("\0x", 2);
  EXPECT_EQ(run(strs({"sh", "-c", cut})), "<failed>");
  EXPECT_EQ(err(), "tyx_system: argument holds a NUL byte: \"touch " +
                   made + "\\0x\"\n");
  EXPECT_EQ(run(nullptr), "<failed>");
  EXPECT_EQ(err(), "tyx_system: empty argument list\n");
  EXPECT_NE(access(made.c_str(), F_OK), 0);
}

// Above security level 0 no program runs: the process ends.
TEST_F(TyxSystem, RefusedAboveSecurityLevel0)
{
  std::string made = full("made");
  List *l = strs({"sh", "-c", "touch " + made});
  int status = in_child([&] {
    securelevel(1);
    tyx_system(&l, nullptr);
  });
  list_delete_all(l);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  EXPECT_NE(access(made.c_str(), F_OK), 0);
}

TEST_F(TyxSystem, SignalsAProcessGroup)
{
  pid_t pid = fork();
  if (! pid) {
    setpgid(0, 0);
    for (;;)
      pause();
  }
  ASSERT_GT(pid, 0);
  setpgid(pid, pid);
  const Sym *term = sym_1("SIGTERM");
  EXPECT_TRUE(tyx_killpg(pid, &term));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(err(), "");
  // Group 1 would be kill(-1), every process; a negative group one
  // process. Neither is signalled.
  for (Sw group : {Sw{1}, Sw{-1}, Sw{-static_cast<Sw>(getpid())}}) {
    EXPECT_FALSE(tyx_killpg(group, &term)) << group;
    EXPECT_EQ(err(), "tyx_killpg: killpg: Invalid argument\n");
  }
  const Sym *bad = sym_1("SIGNOPE");
  EXPECT_FALSE(tyx_killpg(0, &bad));
  EXPECT_EQ(err(), "tyx_killpg: unknown signal: SIGNOPE\n");
}

// The status keeps its low byte; a value that does not cast is reported
// and the process goes on.
TEST_F(TyxSystem, Exit)
{
  Tag s;
  tag_init_uw(&s, 300);
  for (auto end : {tyx_exit, tyx_exit_subprocess}) {
    int status = in_child([&] { end(&s); });
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 44);
  }
  Tag list;
  tag_init_void(&list);
  list.type = TAG_PLIST;
  tyx_exit(&list);
  tyx_exit_subprocess(&list);
  std::string e = err();
  EXPECT_NE(e.find("tyx_exit: u8_init_cast\n"), std::string::npos) << e;
  EXPECT_NE(e.find("tyx__exit: u8_init_cast\n"), std::string::npos) << e;
}

// The value is a copy that setting the variable again leaves alone.
TEST_F(TyxSystem, Getenv)
{
  setenv("TYX_TEST_VAR", "first", 1);
  const std::string var = "TYX_TEST_VAR";
  Str name = lit(var);
  Tag v;
  ASSERT_EQ(tyx_getenv(&name, &v), &v);
  setenv("TYX_TEST_VAR", "second value", 1);
  ASSERT_EQ(v.type, TAG_STR);
  EXPECT_EQ(std::string(v.data.str.ptr, v.data.str.size), "first");
  EXPECT_NE(v.data.str.free, nullptr);
  tag_clean(&v);
  unsetenv("TYX_TEST_VAR");
  ASSERT_EQ(tyx_getenv(&name, &v), &v);
  EXPECT_EQ(v.type, TAG_VOID);
  const std::string path_nul("PATH\0x", 6);
  Str nul = lit(path_nul);
  ASSERT_EQ(tyx_getenv(&nul, &v), &v);
  EXPECT_EQ(v.type, TAG_VOID);
  EXPECT_EQ(err(), "");
}

TEST_F(TyxSystem, SmallQueries)
{
  EXPECT_EQ(tyx_getpid(), getpid());
  EXPECT_EQ(tyx_getppid(), getppid());
  char host[300] = {};
  gethostname(host, 256);
  Str s;
  ASSERT_EQ(tyx_hostname(&s), &s);
  EXPECT_EQ(std::string(s.ptr, s.size), host);
  str_clean(&s);
  ASSERT_EQ(tyx_strerror(ENOENT, &s), &s);
  EXPECT_EQ(std::string(s.ptr, s.size), "No such file or directory");
  str_clean(&s);
  put("f");
  std::string p = full("f");
  Str path = lit(p);
  Bool b = false;
  const Sym *modes[] = {&g_sym_r, &g_sym_rw, sym_1("other")};
  for (const Sym *m : modes) {
    ASSERT_EQ(tyx_file_access(&path, &m, &b), &b);
    EXPECT_TRUE(b);
  }
  std::string np = full("none");
  Str none = lit(np);
  ASSERT_EQ(tyx_file_access(&none, &modes[2], &b), &b);
  EXPECT_FALSE(b);
  const std::string stdio = "stdio", empty;
  Str a = lit(stdio), c = lit(empty);
  EXPECT_FALSE(tyx_pledge(&a, &c));
  EXPECT_FALSE(tyx_unveil(&a, &c));
  Tag q, r;
  tag_init_void(&q);
  EXPECT_EQ(tyx_sysctl(&q, &r), nullptr);
  EXPECT_EQ(err(), "tyx_pledge: not implemented\n"
                   "tyx_unveil: not implemented\n"
                   "tyx_sysctl: not implemented\n");
}

} // namespace
