// Path parts, file type tests and directory walks over a temporary tree
// holding nested folders, hidden entries and a loop of symbolic links.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "capture.h"

namespace {

class FilePath : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    char tmpl[] = "/tmp/tyx_walk_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }

  void TearDown () override
  {
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    for (auto &e : std::filesystem::recursive_directory_iterator(dir_))
      if (e.is_directory() && ! e.is_symlink())
        std::filesystem::permissions(e.path(),
                                     std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir_);
    Captured::TearDown();
  }

  std::string full (const std::string &name) { return dir_ + "/" + name; }

  void put (const std::string &name)
  {
    std::ofstream(full(name)) << name;
  }

  void mkdir_ (const std::string &name)
  {
    ASSERT_EQ(mkdir(full(name).c_str(), 0755), 0);
  }

  // The names a list of Strs holds, released.
  static std::vector<std::string> names (List *l)
  {
    std::vector<std::string> r;
    for (List *i = l; i; i = i->next.data.plist)
      r.emplace_back(i->tag.data.str.ptr, i->tag.data.str.size);
    list_delete_all(l);
    return r;
  }

  static Str lit (const std::string &s)
  {
    Str r;
    str_init_1(&r, nullptr, s.c_str());
    return r;
  }

  std::string dir_;
};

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
  if (geteuid() == 0)
    GTEST_SKIP() << "running as root: an unreadable folder stays readable";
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

} // namespace
