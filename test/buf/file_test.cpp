/*
 * Runs the whole-file, slice, open, copy, digest and descriptor functions against real files and
 * pipes. The fixture makes a fresh directory in SetUp and removes it with its contents in
 * TearDown, so tests can reuse short names such as "a" or "d". Inputs are prepared and results
 * checked through the standard library, apart from the functions under test. Reports gather in a
 * capture that err() returns and empties, so a later comparison sees only what was written since
 * the last call.
 */
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "capture.h"

namespace {

class File : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/tyx_file_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }

  // The paths are cleaned while the deque still holds them, and the base class is torn down last,
  // in the reverse order of SetUp.
  void TearDown () override
  {
    for (Str &s : strs_)
      str_clean(&s);
    std::filesystem::remove_all(dir_);
    Captured::TearDown();
  }

  // A Str path inside the test directory, kept alive by the fixture.
  const Str * path (const std::string &name)
  {
    // Adding to the end of a deque leaves its existing elements where they are, so pointers
    // returned by earlier calls stay valid when one test asks for several paths. A vector could
    // move the Str objects, and also the characters of short names that std::string stores inside
    // itself.
    names_.push_back(dir_ + "/" + name);
    strs_.emplace_back();
    str_init_1(&strs_.back(), nullptr, names_.back().c_str());
    return &strs_.back();
  }

  std::string full (const std::string &name) { return dir_ + "/" + name; }

  // The path as the reports show it.
  std::string q (const std::string &name)
  {
    return "\"" + full(name) + "\"";
  }

  void put (const std::string &name, const std::string &content)
  {
    std::ofstream out(full(name), std::ios::binary);
    out << content;
  }

  std::string get (const std::string &name)
  {
    std::ifstream in(full(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Takes exactly size bytes, so the result depends neither on a terminator nor on zero bytes
  // within the data.
  std::string text (const Str &s) { return std::string(s.ptr, s.size); }

  std::string dir_;
  std::deque<std::string> names_;
  std::deque<Str> strs_;
};

TEST_F(File, WriteAndReadWhole)
{
  Str data;
  str_init_1(&data, nullptr, "hello\nworld");
  EXPECT_TRUE(file_write(path("a"), &data));
  EXPECT_EQ(get("a"), "hello\nworld");
  Str s;
  ASSERT_EQ(file_read_all(path("a"), &s), &s);
  EXPECT_EQ(text(s), "hello\nworld");
  str_clean(&s);
  // Truncates what was there.
  str_init_1(&data, nullptr, "hi");
  // file_write answers true or false, while file_write_str answers with the number of bytes. The
  // two bytes replace eleven, so a missing truncation would leave "llo\nworld" behind them.
  EXPECT_EQ(file_write_str(path("a"), &data), 2);
  EXPECT_EQ(get("a"), "hi");
  Str empty;
  str_init_empty(&empty);
  EXPECT_TRUE(file_write(path("e"), &empty));
  EXPECT_TRUE(std::filesystem::exists(full("e")));
  EXPECT_EQ(get("e"), "");
  // Zero is the count of a successful empty write; failure is -1, as WriteFailures checks.
  EXPECT_EQ(file_write_str(path("e"), &empty), 0);
  EXPECT_EQ(err(), "");
}

TEST_F(File, ReadWholeFailures)
{
  Str s;
  EXPECT_EQ(file_read_all(path("missing"), &s), nullptr);
  EXPECT_EQ(err(), "file_read_all: stat: No such file or directory: " +
                   q("missing") + "\n");
  put("empty", "");
  // A file of size 0 leads to an allocation of 0 bytes, which is refused. Both layers report, the
  // inner one first.
  EXPECT_EQ(file_read_all(path("empty"), &s), nullptr);
  EXPECT_EQ(err(), "alloc: zero size\n"
                   "file_read_all: failed to allocate buf\n");
  // A directory stats, opens, then fails to read.
  std::filesystem::create_directory(full("d"));
  EXPECT_EQ(file_read_all(path("d"), &s), nullptr);
  EXPECT_EQ(err(), "file_read_all: read: Is a directory: " + q("d") +
                   "\n");
}

TEST_F(File, ReadMax)
{
  put("f", "0123456789");
  Str s;
  // The limit is a maximum, not a required length: 4 cuts the ten bytes to "0123", and 100 returns
  // all ten.
  ASSERT_EQ(file_read_max(path("f"), 4, &s), &s);
  EXPECT_EQ(text(s), "0123");
  str_clean(&s);
  ASSERT_EQ(file_read_max(path("f"), 100, &s), &s);
  EXPECT_EQ(text(s), "0123456789");
  str_clean(&s);
  put("empty", "");
  // Here an empty file succeeds with an empty Str, whereas file_read_all fails on one.
  ASSERT_EQ(file_read_max(path("empty"), 100, &s), &s);
  EXPECT_EQ(s.size, 0u);
  str_clean(&s);
  EXPECT_EQ(file_read_max(path("missing"), 4, &s), nullptr);
  EXPECT_EQ(err(), "file_read_max: open: No such file or directory: " +
                   q("missing") + "\n");
}

TEST_F(File, ReadSlice)
{
  put("f", "0123456789");
  struct Case { Uw start, end; const char *text; };
  // The end is exclusive: 2 to 5 gives the three bytes at offsets 2, 3 and 4. A start equal to the
  // file size, as in 10 to 10, is still valid and gives nothing.
  const Case cases[] = {
    {2, 5, "234"},
    {4, 4, ""},
    {7, 100, "789"},   // an end past the file stops at its size
    {10, 10, ""},
    {0, 10, "0123456789"},
  };
  for (const Case &c : cases) {
    Str s;
    ASSERT_EQ(file_read_slice(path("f"), c.start, c.end, &s), &s)
      << c.start << " " << c.end;
    EXPECT_EQ(text(s), c.text);
    str_clean(&s);
  }
  EXPECT_EQ(err(), "");
  // A start past the end is refused, never turned into a huge size.
  Str s;
  // 12 is below 20, yet the report says start > end, because the end counts as the file size, 10.
  // An unsigned 10 - 12 would wrap to an enormous length.
  EXPECT_EQ(file_read_slice(path("f"), 12, 20, &s), nullptr);
  EXPECT_EQ(file_read_slice(path("f"), 5, 3, &s), nullptr);
  EXPECT_EQ(err(), "file_read_slice: start > end\n"
                   "file_read_slice: start > end\n");
  EXPECT_EQ(file_read_slice(path("missing"), 0, 1, &s), nullptr);
  EXPECT_EQ(err(), "file_open_r: " + q("missing") +
                   ": No such file or directory\n");
}

TEST_F(File, OpenReports)
{
  S64 fd = -1;
  EXPECT_EQ(file_open_r(path("missing"), &fd), nullptr);
  EXPECT_EQ(err(), "file_open_r: " + q("missing") +
                   ": No such file or directory\n");
  // Opening for writing can create the file but not the directory "no" above it.
  EXPECT_EQ(file_open_w(path("no/such"), &fd), nullptr);
  EXPECT_EQ(err(), "file_open_w: " + q("no/such") +
                   ": No such file or directory\n");
  EXPECT_EQ(file_open(path("missing"), "rb"), nullptr);
  EXPECT_EQ(err(), "file_open: No such file or directory: " +
                   q("missing") + "\n");
  // Quotes and control characters are escaped as in program text.
  EXPECT_EQ(file_open(path("a\"b\tc\x01"), "rb"), nullptr);
  // The quote becomes \", the tab \t and the byte 1 \x01, so the report stays on one printable
  // line.
  EXPECT_EQ(err(), "file_open: No such file or directory: \"" + dir_ +
                   "/a\\\"b\\tc\\x01\"\n");
  // A Str path is not zero-terminated: only its bytes count.
  std::string both = full("f") + "garbage";
  put("f", "x");
  Str p;
  // The size stops just before "garbage"; a function that read up to the terminator would look for
  // "fgarbage" and fail.
  str_init(&p, nullptr, full("f").size(), both.c_str());
  ASSERT_EQ(file_open_r(&p, &fd), &fd);
  close(static_cast<int>(fd));
  FILE *fp = file_open(&p, "rb");
  ASSERT_NE(fp, nullptr);
  fclose(fp);
  // Plain writes create with 0666 under the mask and truncate.
  mode_t old = umask(0);
  // With the mask at 0 the file shows the requested mode itself; a mask of 022 would turn 0666
  // into 0644. The mask belongs to the whole process, so it is put back right after.
  ASSERT_EQ(file_open_w(path("new"), &fd), &fd);
  close(static_cast<int>(fd));
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(full("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  EXPECT_EQ(err(), "");
}

TEST_F(File, OpenWriteExclusive)
{
  S64 fd;
  mode_t old = umask(0);
  ASSERT_EQ(file_open_w_exclusive(path("up"), &fd), &fd);
  umask(old);
  close(static_cast<int>(fd));
  struct stat st;
  ASSERT_EQ(stat(full("up").c_str(), &st), 0);
  // The wider mask 07777 also proves that the set-user-ID, set-group-ID and sticky bits are off.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(file_open_w_exclusive(path("up"), &fd), nullptr);
  EXPECT_EQ(err(), "file_open_w_exclusive: " + q("up") +
                   ": File exists\n");
  // A dangling symbolic link is not followed to create its target.
  ASSERT_EQ(symlink(full("target").c_str(), full("link").c_str()), 0);
  EXPECT_EQ(file_open_w_exclusive(path("link"), &fd), nullptr);
  EXPECT_FALSE(std::filesystem::exists(full("target")));
  // Empties the capture; the wording of this report is not compared.
  err();
}

TEST_F(File, WriteFailures)
{
  std::filesystem::create_directory(full("d"));
  Str data;
  str_init_1(&data, nullptr, "x");
  EXPECT_FALSE(file_write(path("d"), &data));
  EXPECT_EQ(err(), "file_write: open: Is a directory: " + q("d") + "\n");
  // The report carries the name file_open_w because file_write_str opens through it, while
  // file_write reports its own open.
  EXPECT_EQ(file_write_str(path("d"), &data), -1);
  EXPECT_EQ(err(), "file_open_w: " + q("d") + ": Is a directory\n");
  // /dev/full can be opened but fails writes with ENOSPC. It does not exist on every platform,
  // hence the check.
  if (access("/dev/full", W_OK) == 0) {
    Str full_dev;
    str_init_1(&full_dev, nullptr, "/dev/full");
    EXPECT_FALSE(file_write(&full_dev, &data));
    EXPECT_EQ(err(), "file_write: write: No space left on device: "
                     "\"/dev/full\"\n");
    // A failed write, unlike a failed open, is signalled by -1 alone: the capture stays empty.
    EXPECT_EQ(file_write_str(&full_dev, &data), -1);
    EXPECT_EQ(err(), "");
  }
}

TEST_F(File, CopyRenameLinkRemove)
{
  std::string big(10000, 'z');
  // One differing byte, the last of the first 4096, makes a shifted or repeated part of the copy
  // visible among equal letters.
  big[4095] = 'a';
  put("src", big);
  EXPECT_EQ(file_copy(full("src").c_str(), full("dst").c_str()), 0);
  EXPECT_EQ(get("dst"), big);
  // Cleared first, so that ENOENT can only come from the call below. It must also survive the
  // writing of the report.
  errno = 0;
  EXPECT_EQ(file_copy(full("missing").c_str(), full("dst").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(err(), "file_copy: No such file or directory: " +
                   full("missing") + "\n");
  // The report names whichever path failed, here the destination, since the source exists.
  EXPECT_EQ(file_copy(full("src").c_str(), full("no/dst").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(err(), "file_copy: No such file or directory: " +
                   full("no/dst") + "\n");

  EXPECT_TRUE(file_rename(path("dst"), path("moved")));
  EXPECT_FALSE(std::filesystem::exists(full("dst")));
  EXPECT_EQ(get("moved"), big);
  EXPECT_FALSE(file_rename(path("dst"), path("x")));
  EXPECT_EQ(err(), "file_rename: rename: " + q("dst") + ": " + q("x") +
                   ": No such file or directory\n");

  EXPECT_TRUE(file_link(path("moved"), path("hard")));
  EXPECT_EQ(get("hard"), big);
  // A hard link never replaces an existing name, so the second call fails with EEXIST.
  EXPECT_FALSE(file_link(path("moved"), path("hard")));
  EXPECT_EQ(err(), "file_link: link: " + q("moved") + ": " + q("hard") +
                   ": File exists\n");

  EXPECT_TRUE(file_unlink(path("hard")));
  EXPECT_FALSE(std::filesystem::exists(full("hard")));
  EXPECT_FALSE(file_unlink(path("hard")));
  EXPECT_EQ(err(), "file_unlink: unlink: " + q("hard") +
                   ": No such file or directory\n");

  std::filesystem::create_directory(full("d"));
  put("d/f", "");
  EXPECT_FALSE(file_rmdir(path("d")));
  EXPECT_EQ(err(), "file_rmdir: " + q("d") + ": Directory not empty\n");
  EXPECT_TRUE(file_unlink(path("d/f")));
  EXPECT_TRUE(file_rmdir(path("d")));
  EXPECT_FALSE(std::filesystem::exists(full("d")));
  EXPECT_EQ(err(), "");
}

// Writes the high four bits first: 0xa9 gives 10 and 9, hence "a9".
std::string hex (const U8 *bytes, size_t n)
{
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

TEST_F(File, Digests)
{
  put("abc", "abc");
  put("empty", "");
  U8 d1[20], d512[64];
  ASSERT_EQ(file_sha1(path("abc"), d1), d1);
  EXPECT_EQ(hex(d1, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // An empty file has a digest like any other; reading no bytes is not an error here.
  ASSERT_EQ(file_sha1(path("empty"), d1), d1);
  EXPECT_EQ(hex(d1, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  ASSERT_EQ(file_sha512(path("abc"), d512), d512);
  EXPECT_EQ(hex(d512, 64),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  // More than one block.
  put("big", std::string(200000, 'a'));
  ASSERT_EQ(file_sha1(path("big"), d1), d1);
  EXPECT_EQ(hex(d1, 20), "ec99adda39f462070e2c7ecbc8433e70dc9fb54c");
  // The Base64 forms: 27 and 86 characters, URL alphabet, no padding.
  Str b64;
  ASSERT_EQ(file_sha1_base64url(path("abc"), &b64), &b64);
  // 20 bytes are 160 bits, and at 6 bits a character that takes 27; 64 bytes take 86. The first
  // three bytes, a9 99 3e, split into 42, 25, 36 and 62, which gives "qZk-", with "-" where the
  // standard alphabet has "+".
  EXPECT_EQ(text(b64),
            "qZk-NkcGgWq6PiVxeFDCbJzQ2J0");
  str_clean(&b64);
  ASSERT_EQ(file_sha512_base64url(path("abc"), &b64), &b64);
  EXPECT_EQ(text(b64),
            "3a81oZNherrMQXNJriBBMRLm-k6JqX6iCp7u5ktV05ohkpkqJ0_BqDa6PCOj_uu9"
            "RU1EI2Q86A4qmslPpUyknw");
  str_clean(&b64);
  EXPECT_EQ(file_sha1_base64url(path("missing"), &b64), nullptr);
  err();
  EXPECT_EQ(file_sha1(path("missing"), d1), nullptr);
  EXPECT_EQ(err(), "file_open_r: " + q("missing") +
                   ": No such file or directory\n");
  std::filesystem::create_directory(full("d"));
  // A directory can be opened for reading, so the failure comes from the read, and that report has
  // no path.
  EXPECT_EQ(file_sha512(path("d"), d512), nullptr);
  EXPECT_EQ(err(), "file_sha512: read: Is a directory\n");
}

TEST_F(File, CloseDescriptorsAndRefuseOtherTypes)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Tag t = {};
  t.type = TAG_S32;
  t.data.s32 = fds[0];
  file_close(&t);
  // F_GETFD fails on a descriptor that is not open, which proves the close without touching any
  // data.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  t.type = TAG_U8;
  // The cast keeps the number only below 256, which holds because pipe returns the lowest free
  // descriptors.
  t.data.u8 = static_cast<U8>(fds[1]);
  file_close(&t);
  EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
  EXPECT_EQ(err(), "");
  // The tag type alone decides: 0 would be a possible descriptor, but an Sw is refused and
  // reported.
  t.type = TAG_SW;
  t.data.sw = 0;
  file_close(&t);
  EXPECT_EQ(err(), "file_close: unknown tag type: Sw\n");
  t.type = TAG_UW;
  file_close(&t);
  EXPECT_EQ(err(), "file_close: unknown tag type: Uw\n");
}

TEST_F(File, Descriptors)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Starts as true, so the false below must have been stored by the call. A pipe is a valid answer
  // of "no", while a bad descriptor is a failure.
  Bool b = true;
  ASSERT_EQ(fd_is_a_tty(fds[0], &b), &b);
  EXPECT_FALSE(b);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(fd_is_a_tty(999, &b), nullptr);
  EXPECT_EQ(err(), "fd_is_a_tty: isatty: Bad file descriptor\n");

  EXPECT_TRUE(fd_set_blocking(fds[0], false));
  EXPECT_TRUE(fcntl(fds[0], F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(fd_set_blocking(fds[0], true));
  EXPECT_FALSE(fcntl(fds[0], F_GETFL) & O_NONBLOCK);
  // Fails without a report, as the empty capture below shows.
  EXPECT_FALSE(fd_set_blocking(999, true));
  EXPECT_EQ(err(), "");

  // More than one block, from a writer that waits for the reader.
  const size_t size = 300000;
  pid_t pid = fork();
  if (! pid) {
    close(fds[0]);
    std::string data(size, 'q');
    data[size - 1] = 'e';
    size_t done = 0;
    while (done < size) {
      // write may take only part of the data, so the loop goes on from the bytes already done.
      ssize_t r = write(fds[1], data.data() + done, size - done);
      if (r <= 0)
        _exit(1);
      done += static_cast<size_t>(r);
    }
    // _exit keeps the child from running the test program's exit handlers or flushing stream
    // buffers copied by fork.
    _exit(0);
  }
  // End of file arrives only when every write end is closed, the parent's included; otherwise the
  // read below would wait forever.
  close(fds[1]);
  Str s;
  ASSERT_EQ(fd_read_until_eof(fds[0], &s), &s);
  // Waiting before reading would deadlock, with the child blocked on a full pipe.
  waitpid(pid, nullptr, 0);
  ASSERT_EQ(s.size, size);
  EXPECT_EQ(s.ptr[0], 'q');
  EXPECT_EQ(s.ptr[size - 1], 'e');
  str_clean(&s);
  // Already at the end: an empty Str.
  ASSERT_EQ(fd_read_until_eof(fds[0], &s), &s);
  EXPECT_EQ(s.size, 0u);
  close(fds[0]);
  EXPECT_EQ(fd_read_until_eof(999, &s), nullptr);
  EXPECT_EQ(err(), "fd_read_until_eof: read: Bad file descriptor\n");
}

} // namespace
