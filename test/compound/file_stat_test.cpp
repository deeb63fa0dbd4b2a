// The file status record read from the system and converted back, and
// directories made with their missing parents.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "temp_tree.h"

namespace {

class FileStatTest : public TempTree {
protected:
  // The symbol of the record's type list; NULL for none.
  static const Sym * type (const FileStat &st)
  {
    if (! st.type)
      return nullptr;
    EXPECT_EQ(st.type->tag.type, TAG_PSYM);
    EXPECT_EQ(st.type->next.data.plist, nullptr);
    return st.type->tag.data.psym;
  }

  static bool same_time (const Time &t, const struct timespec &ts)
  {
    // The tag pointer must be null too: the times are held in the plain fields.
    return t.tv_sec == ts.tv_sec && t.tv_nsec == ts.tv_nsec && ! t.tag;
  }
};

// Each member from stat (links followed); a file, a directory, a link
// to one, and a FIFO that is neither. The round trip loses no time.
TEST_F(FileStatTest, ReadAndConvertBack)
{
  put("f");
  mkdir_("d");
  ASSERT_EQ(symlink(full("d").c_str(), full("ld").c_str()), 0);
  ASSERT_EQ(mkfifo(full("p").c_str(), 0600), 0);
  // The first entry is the access time, the second the modification time. Different seconds and
  // nanoseconds make swapped or dropped fields show.
  struct timespec times[2] = {{1000, 5}, {2000, 7}};
  ASSERT_EQ(utimensat(AT_FDCWD, full("f").c_str(), times, 0), 0);
  // bits is the st_mode expected after converting back. It holds the file type alone, as the
  // record's type list does not carry permissions, and is 0 for the FIFO.
  struct { const char *name; const Sym *type; mode_t bits; } cases[] = {
    {"f", &g_sym_file, S_IFREG},
    {"d", &g_sym_directory, S_IFDIR},
    {"ld", &g_sym_directory, S_IFDIR},
    {"p", nullptr, 0},
  };
  for (const auto &c : cases) {
    std::string p = full(c.name);
    Str path = lit(p);
    struct stat sys;
    ASSERT_EQ(stat(p.c_str(), &sys), 0);
    FileStat st;
    ASSERT_EQ(file_stat(&path, &st), &st) << c.name;
    EXPECT_EQ(type(st), c.type) << c.name;
    EXPECT_EQ(st.dev, static_cast<S64>(sys.st_dev));
    EXPECT_EQ(st.ino, sys.st_ino);
    EXPECT_EQ(st.nlink, sys.st_nlink);
    EXPECT_EQ(st.uid, sys.st_uid);
    EXPECT_EQ(st.gid, sys.st_gid);
    EXPECT_EQ(st.size, sys.st_size);
    EXPECT_EQ(st.blksize, sys.st_blksize);
    EXPECT_EQ(st.blocks, static_cast<U64>(sys.st_blocks));
    EXPECT_TRUE(same_time(st.atime, sys.st_atim)) << c.name;
    EXPECT_TRUE(same_time(st.ctime, sys.st_ctim)) << c.name;
    EXPECT_TRUE(same_time(st.mtime, sys.st_mtim)) << c.name;
    struct stat back;
    // Filling with 0xff makes a checked member that the conversion forgets to write differ from
    // the expected value.
    memset(&back, 0xff, sizeof(back));
    ASSERT_EQ(file_stat_to_struct_stat(&st, &back), &back);
    EXPECT_EQ(back.st_mode, c.bits) << c.name;
    EXPECT_EQ(back.st_ino, sys.st_ino);
    EXPECT_EQ(back.st_size, sys.st_size);
    EXPECT_EQ(back.st_atim.tv_sec, sys.st_atim.tv_sec);
    EXPECT_EQ(back.st_ctim.tv_nsec, sys.st_ctim.tv_nsec);
    EXPECT_EQ(back.st_mtim.tv_sec, sys.st_mtim.tv_sec);
    EXPECT_EQ(back.st_mtim.tv_nsec, sys.st_mtim.tv_nsec);
    // The type list belongs to the caller; for the FIFO it is null.
    list_delete_all(st.type);
  }
  EXPECT_EQ(err(), "");
  std::string missing = full("none");
  Str none = lit(missing);
  FileStat st;
  EXPECT_EQ(file_stat(&none, &st), nullptr);
  EXPECT_EQ(err(), "file_stat: No such file or directory: " + missing +
                   "\n");
}

class FileEnsure : public TempTree {
protected:
  bool ensure (const std::string &name, Uw mode = 0750)
  {
    std::string p = full(name);
    Str path = lit(p);
    Tag m;
    tag_init_uw(&m, mode);
    return file_ensure_directory(&path, &m);
  }

  // The path is taken as given, not placed under the temporary tree, so callers can pass a bare
  // name or the root.
  bool ensure_parent (const std::string &p)
  {
    Str path = lit(p);
    Tag m;
    tag_init_uw(&m, 0755);
    return file_ensure_parent_directory(&path, &m);
  }

  mode_t mode (const std::string &name)
  {
    // A path that cannot be read gives 0, which no existing file has as its mode.
    struct stat st;
    return stat(full(name).c_str(), &st) ? 0 : st.st_mode;
  }
};

TEST_F(FileEnsure, MakesMissingParents)
{
  // The mask is shared by the whole process, so it is set to a known value and put back
  // afterwards. 022 clears no bit of 0750, so new directories keep exactly that mode.
  mode_t mask = umask(022);
  EXPECT_TRUE(ensure("a/b/c"));
  // Doubled and trailing slashes add no component: this makes a/b/d.
  EXPECT_TRUE(ensure("a/b//d/"));
  umask(mask);
  for (const char *name : {"a", "a/b", "a/b/c", "a/b/d"})
    EXPECT_EQ(mode(name), S_IFDIR | 0750) << name;
  // Only x and x/y are made; the last component is left out.
  EXPECT_TRUE(ensure_parent(full("x/y/file")));
  EXPECT_TRUE(S_ISDIR(mode("x/y")));
  EXPECT_EQ(mode("x/y/file"), 0u);
  put("f");
  // A path that already exists is accepted without a message, here a regular file.
  EXPECT_TRUE(ensure("f"));
  EXPECT_EQ(err(), "");
}

TEST_F(FileEnsure, Refusals)
{
  put("f");
  EXPECT_FALSE(ensure("f/x"));
  EXPECT_EQ(err(), "file_ensure_directory: mkdir: \"" + full("f/x") +
                   "\": Not a directory\n");
  // Without a slash the parent is the empty path, which mkdir refuses.
  EXPECT_FALSE(ensure_parent("file"));
  EXPECT_EQ(err(), "file_ensure_directory: mkdir: \"\": "
                   "No such file or directory\n");
  // The root has no parent to make: the result is false, with no message.
  EXPECT_FALSE(ensure_parent("/"));
  EXPECT_EQ(err(), "");
  std::string p = full("m");
  Str path = lit(p);
  Tag m;
  tag_init_void(&m);
  // A symbol cannot be cast to a mode, and the call fails before anything is created.
  m.type = TAG_PSYM;
  m.data.psym = &g_sym_r;
  EXPECT_FALSE(file_ensure_directory(&path, &m));
  EXPECT_EQ(err(), "u32_init_cast: cannot cast Sym to U32\n");
  EXPECT_EQ(mode("m"), 0u);
}

} // namespace
