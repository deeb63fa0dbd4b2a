// Path parts, file type tests, modification times, directory walks and
// tree removal over temporary trees holding nested folders, hidden
// entries, loops of symbolic links, links out of the tree and folders
// that cannot be read.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "temp_tree.h"

namespace {

using FilePath = TempTree;

TEST_F(FilePath, Parts)
{
  struct { const char *path, *name, *ext; } cases[] = {
    {"a/b/c.txt", "c.txt", "txt"},
    {"a/b/", "", ""},
    {"plain", "plain", ""},
    {".hidden", ".hidden", ""},
    {"dir.d/file", "file", "d/file"},
    {"/", "", ""},
  };
  for (const auto &c : cases) {
    std::string p = c.path;
    Str path = lit(p), r;
    ASSERT_TRUE(file_name(&path, &r)) << c.path;
    EXPECT_EQ(std::string(r.ptr, r.size), c.name) << c.path;
    str_clean(&r);
    ASSERT_TRUE(file_ext(&path, &r)) << c.path;
    EXPECT_EQ(std::string(r.ptr, r.size), c.ext) << c.path;
    str_clean(&r);
  }
}

TEST_F(FilePath, TypeTests)
{
  put("f");
  mkdir_("d");
  ASSERT_EQ(symlink(full("d").c_str(), full("ld").c_str()), 0);
  ASSERT_EQ(symlink(full("none").c_str(), full("dangling").c_str()), 0);
  struct { const char *name; bool exists, directory, regular; } cases[] = {
    {"f", true, false, true},
    {"d", true, true, false},
    {"ld", true, true, false},        // stat follows, lstat does not
    {"dangling", true, false, false},
    {"none", false, false, false},
  };
  for (const auto &c : cases) {
    std::string p = full(c.name);
    Str path = lit(p);
    Bool b = ! c.exists;
    ASSERT_TRUE(file_exists(&path, &b));
    EXPECT_EQ(b, c.exists) << c.name;
    ASSERT_TRUE(file_is_directory(&path, &b));
    EXPECT_EQ(b, c.directory) << c.name;
    EXPECT_EQ(file_is_directory_1(p.c_str()), c.directory) << c.name;
    ASSERT_TRUE(file_is_regular(&path, &b));
    EXPECT_EQ(b, c.regular) << c.name;
  }
  EXPECT_EQ(err(), "");
  std::string under_file = full("f") + "/x";
  Str bad = lit(under_file);
  Bool b;
  EXPECT_EQ(file_is_directory(&bad, &b), nullptr);
  EXPECT_EQ(err(), "file_is_directory: Not a directory: " + under_file +
                   "\n");
}

TEST_F(FilePath, ListOneDirectory)
{
  put("a");
  put("b");
  Str path = lit(dir_);
  List *l = nullptr;
  ASSERT_TRUE(file_list(&path, &l));
  std::vector<std::string> got = names(l);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{".", "..", "a", "b"}));
  std::string missing = full("none");
  Str none = lit(missing);
  EXPECT_EQ(file_list(&none, &l), nullptr);
  EXPECT_EQ(err(), "file_list: opendir: No such file or directory: " +
                   missing);
}

// Breadth first, files only, hidden entries skipped, and a link back to
// an enclosing folder entered never again: each file once, no hang.
TEST_F(FilePath, ListRecursiveTree)
{
  put("top");
  put(".hidden");
  mkdir_(".secret");
  put(".secret/no");
  mkdir_("a");
  put("a/one");
  mkdir_("a/b");
  put("a/b/two");
  ASSERT_EQ(symlink(dir_.c_str(), full("a/b/loop").c_str()), 0);
  ASSERT_EQ(symlink("..", full("a/up").c_str()), 0);
  Str path = lit(dir_);
  List *l = nullptr;
  ASSERT_TRUE(file_list_recursive(&path, &l));
  EXPECT_EQ(names(l), (std::vector<std::string>{full("top"), full("a/one"),
                                                full("a/b/two")}));
  EXPECT_EQ(err(), "");
}

TEST_F(FilePath, ListRecursiveUnreadable)
{
  PermissionsBind bound;
  if (! bound.binds())
    GTEST_SKIP() << "root cannot drop the capabilities that bypass modes";
  put("top");
  mkdir_("locked");
  put("locked/inside");
  ASSERT_EQ(chmod(full("locked").c_str(), 0), 0);
  Str path = lit(dir_);
  List *l = nullptr;
  EXPECT_EQ(file_list_recursive(&path, &l), nullptr);
  EXPECT_EQ(err(), "file_list_recursive: opendir: Permission denied: \"" +
                   dir_ + "\"");
}

TEST_F(FilePath, ModificationTime)
{
  put("f");
  mkdir_("d");
  ASSERT_EQ(symlink(full("f").c_str(), full("lf").c_str()), 0);
  struct timespec times[2] = {{1, 0}, {1234567890, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, full("f").c_str(), times, 0), 0);
  for (const char *name : {"f", "lf"}) {
    std::string p = full(name);
    Str path = lit(p);
    Time t = {0, 0, reinterpret_cast<Tag *>(&t)};
    ASSERT_EQ(file_mtime(&path, &t), &t) << name;
    EXPECT_EQ(t.tv_sec, 1234567890) << name;
    EXPECT_EQ(t.tv_nsec, 123456789) << name;
    EXPECT_EQ(t.tag, nullptr) << name;
  }
  std::string missing = full("none");
  Str none = lit(missing);
  Time t;
  EXPECT_EQ(file_mtime(&none, &t), nullptr);
  EXPECT_EQ(err(), "file_mtime: No such file or directory: " + missing +
                   "\n");
  // A NUL byte would name the folder d instead.
  std::string cut = full("d") + std::string("\0x", 2);
  Str nul = lit(cut);
  EXPECT_EQ(file_mtime(&nul, &t), nullptr);
  EXPECT_EQ(err(), "file_mtime: Invalid argument: " + cut + "\n");
}

class RmRf : public TempTree {
protected:
  // Beside the tree: what a removal must never touch.
  void SetUp () override
  {
    TempTree::SetUp();
    mkdir_("outside");
    put("outside/keep");
    mkdir_("outside/sub");
    put("outside/sub/keep");
    mkdir_("tree");
  }

  bool exists (const std::string &name)
  {
    struct stat st;
    return ! lstat(full(name).c_str(), &st);
  }

  void expect_outside_kept ()
  {
    for (const char *name : {"outside", "outside/keep", "outside/sub",
                             "outside/sub/keep"})
      EXPECT_TRUE(exists(name)) << name;
  }

  bool rm_rf (const std::string &name)
  {
    std::string p = full(name);
    Str path = lit(p);
    return file_rm_rf(&path);
  }

  void link (const std::string &target, const std::string &name)
  {
    ASSERT_EQ(symlink(target.c_str(), full(name).c_str()), 0) << name;
  }
};

// Links out of the tree, to the tree's own top, to nothing and in a
// loop are removed as links; what they point to outside stays.
TEST_F(RmRf, RemovesTheTreeAndNothingOutside)
{
  put("tree/top");
  put("tree/.hidden");
  mkdir_("tree/a");
  put("tree/a/one");
  mkdir_("tree/a/b");
  put("tree/a/b/two");
  mkdir_("tree/a/.c");
  put("tree/a/.c/three");
  link(full("outside"), "tree/out_dir");
  link("../../outside/sub", "tree/a/out_rel");
  link(full("outside/keep"), "tree/a/b/out_file");
  link(full("tree"), "tree/a/b/loop");
  link("..", "tree/a/up");
  link("self", "tree/self");
  link(full("none"), "tree/dangling");
  EXPECT_TRUE(rm_rf("tree"));
  EXPECT_EQ(err(), "");
  EXPECT_FALSE(exists("tree"));
  expect_outside_kept();
}

// At the top, a link to a directory is removed, not entered; a single
// file goes; a missing path or a path cut by a NUL byte is refused
// with the report of file_unlink.
TEST_F(RmRf, OneEntry)
{
  link(full("outside"), "tree/link");
  EXPECT_TRUE(rm_rf("tree/link"));
  put("tree/file");
  EXPECT_TRUE(rm_rf("tree/file"));
  EXPECT_EQ(err(), "");
  EXPECT_FALSE(exists("tree/link"));
  EXPECT_FALSE(exists("tree/file"));
  expect_outside_kept();
  std::string missing = full("none");
  EXPECT_FALSE(rm_rf("none"));
  EXPECT_EQ(err(), "file_unlink: unlink: \"" + missing +
                   "\": No such file or directory\n");
  std::string cut = full("tree") + std::string("\0/x", 3);
  Str path = lit(cut);
  EXPECT_FALSE(file_rm_rf(&path));
  EXPECT_EQ(err(), "file_unlink: unlink: \"" + full("tree") +
                   "\\0/x\": Invalid argument\n");
  EXPECT_TRUE(exists("tree"));
}

// A folder that cannot be read, or whose entries cannot be removed,
// stops the walk with a report; it and everything outside stay.
TEST_F(RmRf, Refusals)
{
  PermissionsBind bound;
  if (! bound.binds())
    GTEST_SKIP() << "root cannot drop the capabilities that bypass modes";
  mkdir_("tree/locked");
  put("tree/locked/inside");
  ASSERT_EQ(chmod(full("tree/locked").c_str(), 0), 0);
  EXPECT_FALSE(rm_rf("tree"));
  EXPECT_EQ(err(), "file_rm_rf: opendir: Permission denied: " +
                   full("tree/locked"));
  ASSERT_EQ(chmod(full("tree/locked").c_str(), 0755), 0);
  EXPECT_TRUE(exists("tree/locked/inside"));
  ASSERT_EQ(chmod(full("tree/locked").c_str(), 0555), 0);
  EXPECT_FALSE(rm_rf("tree"));
  EXPECT_EQ(err(), "file_unlink: unlink: \"" + full("tree/locked/inside") +
                   "\": Permission denied\n");
  EXPECT_TRUE(exists("tree/locked/inside"));
  expect_outside_kept();
}

// Another process swaps a folder of the tree for a link out of it, back
// and forth, while the tree is removed: whatever the walk meets, it
// never follows the link.
TEST_F(RmRf, FolderSwappedForALinkDuringTheWalk)
{
  for (int round = 0; round < 50; round++) {
    mkdir_("tree/x");
    for (int i = 0; i < 20; i++)
      put("tree/x/f" + std::to_string(i));
    std::atomic<bool> stop {false};
    std::thread swapper([&] {
      std::string x = full("tree/x"), y = full("tree/y");
      std::string out = full("outside");
      while (! stop) {
        if (rename(x.c_str(), y.c_str()))
          continue;
        symlink(out.c_str(), x.c_str());
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        unlink(x.c_str());
        rename(y.c_str(), x.c_str());
      }
    });
    rm_rf("tree");
    stop = true;
    swapper.join();
    err();
    expect_outside_kept();
    std::filesystem::remove_all(full("tree"));
    mkdir_("tree");
  }
}

TEST_F(RmRf, DepthLimit)
{
  std::string deep = "tree";
  for (int i = 0; i < 300; i++) {
    deep += "/d";
    mkdir_(deep);
  }
  EXPECT_FALSE(rm_rf("tree"));
  EXPECT_EQ(err(), "file_rm_rf: max subdirs reached (254)\n");
  std::string kept = "tree";
  for (int i = 0; i < 255; i++)
    kept += "/d";
  EXPECT_TRUE(exists(kept));
  std::string mid = kept.substr(0, 4 + 2 * 100);
  EXPECT_TRUE(rm_rf(mid));
  EXPECT_EQ(err(), "");
  EXPECT_FALSE(exists(mid));
  EXPECT_TRUE(exists(mid.substr(0, mid.size() - 2)));
}

} // namespace
