// Start-up and shutdown, the runtime's options, the security level
// and thread environments.
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "capture.h"

namespace {

namespace fs = std::filesystem;

// The StartUp tests build a throwaway program directory, run env_init on it through start() and
// compare the fields of the resulting environment with paths derived from that directory. The
// option and parent tests skip start-up and work on zeroed Env values, which they make the default
// by hand and unset at their end. The security level tests run in child processes, because a
// raised level would stay for the tests after them. The Fork test gives the fixture's environment
// frames and a database of its own, forks it and hands the fork to a thread that deletes it.
std::string text (const Str *s)
{
  return std::string(s->ptr, s->size);
}

std::vector<std::string> strs (const List *l)
{
  std::vector<std::string> v;
  // An element that is not a string becomes "?", so the length and the positions still match the
  // list when a comparison fails.
  for (; l; l = list_next(l))
    v.push_back(l->tag.type == TAG_STR ? text(&l->tag.data.str) : "?");
  return v;
}

// A temporary program directory: an executable file "prog" and, when
// asked, the library directory beside it.
class StartUp : public ::testing::Test {
protected:
  void SetUp () override
  {
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
    char tmpl[] = "/tmp/tyx_env_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Links are resolved here because the tests compare whole path strings built from dir_.
    dir_ = fs::canonical(tmpl);
    prog_ = (dir_ / "prog").string();
    FILE *fp = fopen(prog_.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fclose(fp);
    // A TYX_DIR inherited from the shell would put another directory into the search.
    unsetenv("TYX_DIR");
    cwd_ = fs::current_path();
  }
  void TearDown () override
  {
    // There is no default environment after a failed start or when the test has already cleaned
    // it.
    if (env_default())
      env_clean(env_default());
    // Leave dir_ before it is removed: a process standing in a deleted directory has no current
    // path for the next SetUp to read.
    fs::current_path(cwd_);
    unsetenv("TYX_DIR");
    fs::remove_all(dir_);
  }
  // Start-up loads the modules TYX and Init: empty ones serve here.
  void make_lib (const fs::path &under)
  {
    fs::path lib = under / "lib/tyx/0.1";
    fs::create_directories(lib);
    for (const char *name : {"tyx.tyx", "init.tyx"})
      fclose(fopen((lib / name).c_str(), "w"));
  }
  // Runs env_init as main would. The vector gets a closing null that argc_ does not count:
  // {"prog", "word"} gives argc_ 2 and three pointers.
  Env * start (std::vector<const char *> args)
  {
    args_ = args;
    args_.push_back(nullptr);
    argc_ = static_cast<int>(args.size());
    argv_ = const_cast<char **>(args_.data());
    return env_init(nullptr, &argc_, &argv_);
  }

  fs::path dir_, cwd_;
  std::string prog_;
  // These are members because env_init receives the addresses of argc_ and argv_ and moves them
  // past what it takes; the tests read what is left. The strings belong to the caller.
  std::vector<const char *> args_;
  int argc_ = 0;
  char **argv_ = nullptr;
};

TEST_F(StartUp, WithoutALibraryDirectoryReportsAndReturnsNothing)
{
  testing::internal::CaptureStderr();
  EXPECT_EQ(start({prog_.c_str(), "word"}), nullptr);
  // The report names each directory looked in, the program's own
  // first, and the variable that adds one.
  std::string err = testing::internal::GetCapturedStderr();
  // Cuts the first line with its newline. Without a newline, npos + 1 is 0 and the comparison
  // fails on an empty string.
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            "env_init: /Applications/tyx/lib/tyx/0.1 and lib/tyx/0.1 not"
            " found in module path\n");
  EXPECT_NE(err.find("env_init: looked for lib/tyx/0.1/ in:\n  " +
                     dir_.string() + "/./\n  " + dir_.string() +
                     "/./share/tyx/\n"), std::string::npos) << err;
  EXPECT_NE(err.find("  /Applications/tyx/lib/tyx/0.1/\nenv_init: the"
                     " environment variable TYX_DIR"), std::string::npos)
    << err;
  // A failed start leaves neither pointer set, so TearDown has nothing to clean.
  EXPECT_EQ(env_global(), nullptr);
  EXPECT_EQ(env_default(), nullptr);
}

TEST_F(StartUp, FindsTheLibraryDirectoryAndBindsTheGlobals)
{
  make_lib(dir_);
  // "--trace" is taken as an option, "a" ends the options, and "--copy" after it stays an ordinary
  // argument.
  Env *env = start({prog_.c_str(), "--trace", "a", "--copy"});
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env_global(), env);
  EXPECT_EQ(env_default(), env);
  EXPECT_EQ(text(env->module_path), dir_.string() + "/./lib/tyx/0.1/");
  EXPECT_EQ(text(env->argv0), prog_);
  EXPECT_EQ(text(env->argv0_dir), dir_.string() + "/");
  EXPECT_EQ(strs(env->args),
            (std::vector<std::string>{prog_, "a", "--copy"}));
  // Of four arguments the program name and "--trace" are taken, which leaves 2. env->argc keeps
  // the original 4.
  EXPECT_EQ(argc_, 2);
  EXPECT_STREQ(argv_[0], "a");
  EXPECT_EQ(env->argc, 4);
  EXPECT_TRUE(env->trace);
  EXPECT_FALSE(env->pass_by_copy);
  EXPECT_TRUE(env->loaded);
  EXPECT_EQ(env->current_defmodule, &g_sym_TYX);
  ASSERT_NE(env->search_modules, nullptr);
  EXPECT_EQ(env->search_modules, env->search_modules_default);
  EXPECT_EQ(env->search_modules->tag.data.psym, &g_sym_TYX);
  EXPECT_EQ(env->frame, &env->toplevel_frame);
  // The read-time frame hangs behind the global one, so a lookup that starts in the innermost
  // frame can still reach its bindings.
  EXPECT_EQ(env->global_frame->next, env->read_time_frame);
  EXPECT_NE(env->facts, nullptr);
  EXPECT_GT(env->boot_time.tv_sec, 0);
  const Tag *ncpu = env_frames_get(env, &g_sym_ncpu);
  ASSERT_NE(ncpu, nullptr);
  EXPECT_EQ(ncpu->type, TAG_U8);
  EXPECT_EQ(ncpu->data.u8, 1);
  const Tag *file = env_frames_get(env, &g_sym___FILE__);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(text(&file->data.str), "stdin");
  const Tag *pwd = env_frames_get(env, &g_sym___DIR__);
  ASSERT_NE(pwd, nullptr);
  EXPECT_EQ(text(&pwd->data.str), cwd_.string());
  // A local binding hides the read-time one.
  Tag one;
  tag_init_u8(&one, 7);
  ASSERT_TRUE(frame_binding_new(env->frame, &g_sym_ncpu, &one));
  EXPECT_EQ(env_frames_get(env, &g_sym_ncpu)->data.u8, 7);
  List *args = nullptr;
  ASSERT_TRUE(env_args(env, &args));
  EXPECT_EQ(strs(args), strs(env->args));
  // The list from env_args is the test's to delete, apart from env->args.
  list_delete_all(args);
  Time up;
  ASSERT_TRUE(env_uptime(env, &up));
  EXPECT_GE(up.tv_sec, 0);
  // Null stands for the current environment. Both pointers are null afterwards, which keeps
  // TearDown from cleaning a second time.
  env_clean(nullptr);
  EXPECT_EQ(env_global(), nullptr);
  EXPECT_EQ(env_default(), nullptr);
  EXPECT_TRUE(env_cleaning(false));
}

TEST_F(StartUp, TyxDirComesFirst)
{
  make_lib(dir_);
  // Both directories hold a library, so only the search order decides which is found.
  make_lib(dir_ / "alt");
  setenv("TYX_DIR", "alt", 1);
  Env *env = start({prog_.c_str()});
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(text(env->module_path), dir_.string() + "/alt/lib/tyx/0.1/");
  // The path list keeps the entry as written; it is joined to the program's directory only in
  // module_path.
  EXPECT_EQ(text(&env->path->tag.data.str), "alt");
}

TEST_F(StartUp, AnEntryIsTakenRelativeToTheProgram)
{
  fs::create_directories(dir_ / "bin");
  make_lib(dir_);
  std::string prog = (dir_ / "bin/prog").string();
  FILE *fp = fopen(prog.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fclose(fp);
  Env *env = start({prog.c_str()});
  ASSERT_NE(env, nullptr);
  // bin has no library of its own, so the one a level up is found. The ".." stays in the path
  // unresolved.
  EXPECT_EQ(text(env->module_path), dir_.string() + "/bin/../lib/tyx/0.1/");
}

// Started by bare name through PATH: the library directory in the
// working directory is not the program's.
TEST_F(StartUp, ABareProgramNameIsNotTakenFromTheWorkingDirectory)
{
  make_lib(dir_);
  fs::current_path(dir_);
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  // readlink adds no terminator, hence the byte kept free above and the zero stored below.
  ASSERT_GT(n, 0);
  exe[n] = 0;
  fs::path bin = fs::path(exe).parent_path();
  // The test binary's own directory may or may not hold a library, so both outcomes are provided
  // for.
  bool has_lib = fs::is_directory(bin / "lib/tyx/0.1");
  Env *env = start({"prog"});
  // After a failed start the name of g_sym_Void is compared instead, which fails without reading
  // through a null pointer.
  EXPECT_EQ(text(env ? env->argv0 : &g_sym_Void), exe);
  if (has_lib) {
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(text(env->module_path), bin.string() + "/./lib/tyx/0.1/");
  }
  else if (env)  // found further up, beside the program
    EXPECT_NE(text(env->module_path).rfind(dir_.string(), 0), 0u);
}

TEST_F(StartUp, WithoutArgumentsTheWorkingDirectoryIsSearched)
{
  make_lib(dir_);
  fs::current_path(dir_);
  Env *env = env_init(nullptr, nullptr, nullptr);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->argc, 0);
  EXPECT_EQ(text(env->argv0_dir), "");
  // With no arguments there is still one entry, an empty program name, so the search paths start
  // at "./".
  EXPECT_EQ(strs(env->args), (std::vector<std::string>{""}));
  EXPECT_EQ(text(env->module_path), "./lib/tyx/0.1/");
}

// Options are taken in passes from the front, in any order, up to the
// first argument that is not one.
TEST(EnvArgs, OptionsFromTheFront)
{
  struct Case {
    std::vector<const char *> args;
    bool trace, copy, bool_ptr;
    const char *dump, *restore;
    std::vector<std::string> rest;
  };
  // "--dump" takes whatever follows as its path: in the fourth case "--trace" is that path and
  // trace stays false. "--dump" or "--restore" with nothing after it is no option and remains
  // among the arguments.
  const Case cases[] = {
    {{"--restore", "d", "--trace", "--copy", "w"}, true, true, false, "",
     "d", {"w"}},
    {{"w", "--trace"}, false, false, false, "", "", {"w", "--trace"}},
    {{"--dump"}, false, false, false, "", "", {"--dump"}},
    {{"--dump", "--trace", "--bool-ptr"}, false, false, true, "--trace", "",
     {}},
    {{"--bool-ptr", "--copy", "--copy", "--restore"}, false, true, true, "",
     "", {"--restore"}},
  };
  for (const Case &c : cases) {
    Env env = {};
    env_default_set(&env);
    std::vector<const char *> args = {"/bin/sh"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(nullptr);
    int argc = static_cast<int>(args.size()) - 1;
    char **argv = const_cast<char **>(args.data());
    ASSERT_EQ(env_args_init(&env, &argc, &argv), &env);
    EXPECT_EQ(env.trace, c.trace);
    EXPECT_EQ(env.pass_by_copy, c.copy);
    EXPECT_EQ(env.bool_ptr, c.bool_ptr);
    EXPECT_EQ(text(&env.dump_path), c.dump);
    EXPECT_EQ(text(&env.restore_path), c.restore);
    // The expected name is the one stored, not "/bin/sh", so a resolved spelling passes too.
    std::vector<std::string> rest = {text(env.argv0)};
    rest.insert(rest.end(), c.rest.begin(), c.rest.end());
    EXPECT_EQ(strs(env.args), rest);
    EXPECT_EQ(argc, static_cast<int>(c.rest.size()));
    // The directory keeps its last slash: "/bin/sh" gives "/bin/".
    EXPECT_EQ(text(env.argv0_dir), text(env.argv0).substr(
                0, text(env.argv0).rfind('/') + 1));
    env_args_clean(&env);
    // env ends with this iteration, so the default must not go on pointing at it.
    env_default_set(nullptr);
  }
}

TEST(EnvGlobal, SetRecordsTheParentOnce)
{
  Env a = {}, b = {};
  env_default_set(&a);
  EXPECT_TRUE(env_global_set(&b));
  EXPECT_EQ(env_global(), &b);
  EXPECT_EQ(b.parent_env, &a);
  g_tyx_env_global = &a;
  // b already has its parent, so setting it again is refused and the current environment stays a.
  EXPECT_FALSE(env_global_set(&b));
  EXPECT_EQ(env_global(), &a);
  env_default_set(nullptr);
}

// The level is process-wide and only rises: each check runs in a
// child process.
TEST(SecureLevel, OnlyRises)
{
  // Each call returns the level in force: 0, then 2, still 2 when 1 is asked, 3 as the ceiling for
  // 9, and 3 when 0 is asked.
  EXPECT_EXIT({
      bool ok = securelevel(0) == 0 && securelevel(2) == 2 &&
        securelevel(1) == 2 && securelevel(9) == 3 && securelevel(0) == 3;
      exit(ok ? 0 : 1);
    }, testing::ExitedWithCode(0), "");
}

TEST(SecureLevel, IsSharedByThreads)
{
  EXPECT_EXIT({
      std::thread t([] { securelevel(1); });
      t.join();
      exit(securelevel(0) == 1 ? 0 : 1);
    }, testing::ExitedWithCode(0), "");
}

class Fork : public Captured {};

TEST_F(Fork, SharesTheDatabaseAndCopiesTheFrames)
{
  // The test owns this database. The fork only borrows it, so it is freed once, at the end.
  Facts *facts = facts_new();
  env_->facts = facts;
  // A module other than TYX shows that the fork does not inherit it.
  env_->current_defmodule = sym_1("Other");
  Frame outer, inner;
  frame_init(&outer, nullptr);
  frame_init(&inner, &outer);
  env_->frame = &inner;
  Tag v;
  tag_init_u8(&v, 1);
  ASSERT_TRUE(frame_binding_new(&inner, sym_1("x"), &v));
  ASSERT_TRUE(frame_binding_new(&outer, sym_1("y"), &v));
  Env *fork = env_fork_new(env_);
  ASSERT_NE(fork, nullptr);
  EXPECT_EQ(fork->facts, facts);
  EXPECT_EQ(fork->err, env_->err);
  EXPECT_EQ(fork->current_defmodule, &g_sym_TYX);
  EXPECT_TRUE(fork->loaded);
  EXPECT_EQ(fork->parent_env, nullptr);
  ASSERT_NE(fork->frame, nullptr);
  EXPECT_NE(fork->frame, &inner);
  ASSERT_NE(fork->frame->next, nullptr);
  EXPECT_EQ(fork->frame->next->next, nullptr);
  // y is bound in the outer frame only, so finding it proves that the whole chain was copied.
  EXPECT_EQ(frame_get(fork->frame, sym_1("y"))->data.u8, 1);
  ASSERT_NE(fork->read_time_frame, nullptr);
  EXPECT_EQ(fork->read_time_frame->bindings, nullptr);
  // A change in the thread's frames stays there.
  tag_init_u8(&v, 2);
  ASSERT_TRUE(frame_replace(fork->frame, sym_1("x"), &v));
  EXPECT_EQ(frame_get(&inner, sym_1("x"))->data.u8, 1);
  // The thread's current pointer never names the freed record.
  std::thread t([fork] {
    // The current environment is kept per thread: a new thread starts with none.
    EXPECT_EQ(env_global(), nullptr);
    EXPECT_TRUE(env_global_set(fork));
    EXPECT_EQ(env_global(), fork);
    env_fork_delete(fork);
    EXPECT_EQ(env_global(), nullptr);
  });
  t.join();
  frame_clean(&inner);
  frame_clean(&outer);
  // inner and outer are locals and the database is freed next, so the fixture's environment must
  // let go of them first.
  env_->frame = nullptr;
  env_->facts = nullptr;
  facts_delete(facts);
}

} // namespace
