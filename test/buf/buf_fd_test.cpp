#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include "capture.h"
#include "libtyx/buf/buf_internal.h"

namespace {

class BufFd : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    char tmpl[] = "/tmp/tyx_buf_fd_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }

  void TearDown () override
  {
    std::filesystem::remove_all(dir_);
    Captured::TearDown();
  }

  std::string file (const std::string &name, const std::string &content)
  {
    std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
  }

  std::string read_file (const std::string &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

struct Pipe {
  int r = -1, w = -1;
  Pipe ()
  {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    r = fds[0];
    w = fds[1];
  }
  ~Pipe ()
  {
    if (r >= 0) close(r);
    if (w >= 0) close(w);
  }
  void close_w () { close(w); w = -1; }
};

TEST_F(BufFd, ReaderReadsWhatIsReadyUpToTheRoom)
{
  Pipe p;
  Buf buf;
  buf_init_alloc(&buf, 4);
  buf.line = 7;
  ASSERT_EQ(buf_fd_open_r(&buf, p.r), &buf);
  EXPECT_EQ(buf.line, 0);
  ASSERT_EQ(write(p.w, "abcdefghij", 10), 10);
  // More ready than room: exactly the room.
  EXPECT_EQ(buf_fd_open_r_refill(&buf), 4);
  EXPECT_EQ(buf_fd_open_r_refill(&buf), 0);  // no room
  EXPECT_EQ(buf_text(&buf), "abcd");
  buf.rpos = 4;
  Str s;
  ASSERT_EQ(buf_read(&buf, 4, &s), &s);  // compacts, refills
  EXPECT_EQ(std::string(s.ptr, s.size), "efgh");
  str_clean(&s);
  // The end of the input on a descriptor is 0 for the callback, -1
  // for a read.
  p.close_w();
  ASSERT_EQ(buf_read(&buf, 2, &s), &s);
  str_clean(&s);
  EXPECT_EQ(buf_fd_open_r_refill(&buf), 0);
  U8 byte;
  EXPECT_EQ(buf_read_u8(&buf, &byte), -1);
  EXPECT_EQ(err(), "");
  buf_fd_close(&buf);
  EXPECT_EQ(buf.refill, nullptr);
  EXPECT_EQ(buf.user_ptr, nullptr);
  EXPECT_NE(fcntl(p.r, F_GETFD), -1);  // still open
  buf_clean(&buf);
}

TEST_F(BufFd, ReaderWithNothingReadyWaitsForOneByte)
{
  Pipe p;
  Buf buf;
  buf_init_alloc(&buf, 64);
  buf_fd_open_r(&buf, p.r);
  pid_t pid = fork();
  if (! pid) {
    usleep(50000);
    (void) ! write(p.w, "xyz", 3);
    _exit(0);
  }
  // FIONREAD gives 0: the read asks for one byte.
  EXPECT_EQ(buf_fd_open_r_refill(&buf), 1);
  EXPECT_EQ(buf_text(&buf), "x");
  waitpid(pid, nullptr, 0);
  buf_fd_close(&buf);
  buf_clean(&buf);
}

TEST_F(BufFd, ReadErrorIsAnErrorNotTheEnd)
{
  std::string path = file("w", "some bytes");
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  Buf buf;
  buf_init_alloc(&buf, 16);
  buf_fd_open_r(&buf, fd);
  EXPECT_EQ(buf_fd_open_r_refill(&buf), -1);
  EXPECT_EQ(err(), "buf_fd_open_r_refill: read: Bad file descriptor\n");
  U8 byte;
  EXPECT_EQ(buf_read_u8(&buf, &byte), -1);
  err();
  buf_fd_close(&buf);
  buf_clean(&buf);
  close(fd);
  // FIONREAD refused.
  buf_init_alloc(&buf, 16);
  buf_fd_open_r(&buf, 999);
  EXPECT_EQ(buf_fd_open_r_refill(&buf), -1);
  EXPECT_EQ(err(), "buf_fd_open_r_refill: ioctl FIONREAD: -1\n");
  buf_fd_close(&buf);
  buf_clean(&buf);
}

TEST_F(BufFd, ReadingCountsLines)
{
  Pipe p;
  ASSERT_EQ(write(p.w, "one\ntwo\nthree", 13), 13);
  p.close_w();
  Buf buf;
  // One byte of room past the last line: a full block cannot tell the
  // end of its source from a line longer than itself.
  buf_init_alloc(&buf, 6);
  buf_fd_open_r(&buf, p.r);
  Str s;
  ASSERT_EQ(buf_read_line(&buf, &s), 4);
  str_clean(&s);
  ASSERT_EQ(buf_read_line(&buf, &s), 4);
  EXPECT_EQ(std::string(s.ptr, s.size), "two");
  str_clean(&s);
  EXPECT_EQ(buf.line, 2);  // from 0
  // The source has ended: the rest without a line end is the last
  // line, and then there is none.
  ASSERT_EQ(buf_read_line(&buf, &s), 5);
  EXPECT_EQ(std::string(s.ptr, s.size), "three");
  str_clean(&s);
  EXPECT_EQ(buf.line, 2);
  EXPECT_EQ(buf_read_line(&buf, &s), -1);
  buf_fd_close(&buf);
  buf_clean(&buf);
}

// While the source may give more, a line without its end stays unread
// until the end comes; a line longer than the block is no line.
TEST_F(BufFd, AnIncompleteLineWaitsWhileMoreMayCome)
{
  Pipe p;
  ASSERT_EQ(fcntl(p.r, F_SETFL, O_NONBLOCK), 0);
  ASSERT_EQ(write(p.w, "abc", 3), 3);
  Buf buf;
  buf_init_alloc(&buf, 8);
  buf_fd_open_r(&buf, p.r);
  Str s;
  EXPECT_EQ(buf_read_line(&buf, &s), -1);
  EXPECT_EQ(buf.rpos, 0u);
  ASSERT_EQ(write(p.w, "d\nef", 4), 4);
  ASSERT_EQ(buf_read_line(&buf, &s), 5);
  EXPECT_EQ(std::string(s.ptr, s.size), "abcd");
  str_clean(&s);
  ASSERT_EQ(write(p.w, "ghijklmn", 8), 8);
  EXPECT_EQ(buf_read_line(&buf, &s), -1);
  err();
  buf_fd_close(&buf);
  buf_clean(&buf);
}

TEST_F(BufFd, TellOnAPipeIsAnIllegalSeek)
{
  Pipe p;
  Buf r, w;
  buf_init_alloc(&r, 8);
  buf_init_alloc(&w, 8);
  buf_fd_open_r(&r, p.r);
  buf_fd_open_w(&w, p.w);
  Uw pos = 99;
  EXPECT_EQ(buf_tell_r(&r, &pos), nullptr);
  EXPECT_EQ(buf_tell_w(&w, &pos), nullptr);
  EXPECT_EQ(pos, 99u);
  EXPECT_EQ(err(), "buf_fd_tell: lseek: Illegal seek\n"
                   "buf_fd_tell: lseek: Illegal seek\n");
  buf_fd_close(&r);
  buf_fd_close(&w);
  buf_clean(&r);
  buf_clean(&w);
}

TEST_F(BufFd, TellAndSeekOnFiles)
{
  std::string path = file("f", "0123456789");
  int fd = open(path.c_str(), O_RDWR);
  Buf r;
  buf_init_alloc(&r, 4);
  buf_fd_open_r(&r, fd);
  U8 byte;
  ASSERT_EQ(buf_read_u8(&r, &byte), 1);
  ASSERT_EQ(buf_read_u8(&r, &byte), 1);
  Uw pos;
  ASSERT_EQ(buf_tell_r(&r, &pos), &pos);
  EXPECT_EQ(pos, 2u);  // read ahead, not yet consumed, does not count
  EXPECT_EQ(buf_fd_open_r_seek(&r, 6, 0), 6);
  ASSERT_EQ(buf_read_u8(&r, &byte), 1);
  EXPECT_EQ(byte, '6');
  buf_fd_close(&r);
  buf_clean(&r);
  // The writer counts what is written but not yet flushed.
  Buf w;
  buf_init_alloc(&w, 8);
  buf_fd_open_w(&w, fd);
  EXPECT_EQ(buf_seek(&w, 3, 0), 3);
  buf_write_1(&w, "ab");  // buf_write_str flushes
  buf_write_u8(&w, 'c');
  ASSERT_EQ(buf_tell_w(&w, &pos), &pos);
  EXPECT_EQ(pos, 6u);
  buf_flush(&w);
  ASSERT_EQ(buf_tell_w(&w, &pos), &pos);
  EXPECT_EQ(pos, 6u);
  buf_fd_close(&w);
  buf_clean(&w);
  close(fd);
  EXPECT_EQ(read_file(path), "012abc6789");
  EXPECT_EQ(err(), "");
}

TEST_F(BufFd, FlushSendsOnlyWhatNoSavedPositionCanTakeBack)
{
  Pipe p;
  Buf w;
  buf_init_alloc(&w, 8);
  buf_fd_open_w(&w, p.w);
  EXPECT_EQ(buf_flush(&w), 8);  // nothing written: the whole room
  buf_write_u64(&w, 0);
  EXPECT_EQ(buf_flush(&w), 8);  // a full block goes out whole
  char got[16];
  EXPECT_EQ(read(p.r, got, sizeof(got)), 8);
  buf_write_u8(&w, 'a');
  buf_write_u8(&w, 'b');
  BufSave save;
  buf_save_init(&w, &save);
  buf_write_u8(&w, 'c');
  EXPECT_EQ(buf_flush(&w), 7);
  EXPECT_EQ(read(p.r, got, sizeof(got)), 2);
  EXPECT_EQ(std::string(got, 2), "ab");
  EXPECT_EQ(buf_text(&w), "c");
  EXPECT_EQ(save.wpos, 0u);
  buf_save_clean(&w, &save);
  // A sink refuses a Buf that has been read from.
  w.rpos = 1;
  EXPECT_EQ(buf_flush(&w), -1);
  w.rpos = 0;
  buf_fd_close(&w);  // flushes the rest
  EXPECT_EQ(read(p.r, got, sizeof(got)), 1);
  EXPECT_EQ(w.flush, nullptr);
  buf_clean(&w);
  EXPECT_EQ(err(), "");
}

TEST_F(BufFd, FlushToAClosedPeerFailsWithoutSigpipe)
{
  // The default action of SIGPIPE would end this test.
  struct sigaction old, dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  close(sv[1]);
  Buf w;
  buf_init_alloc(&w, 8);
  buf_fd_open_w(&w, sv[0]);
  buf_write_u8(&w, 'x');
  EXPECT_EQ(buf_flush(&w), -1);
  EXPECT_EQ(err(), "buf_fd_open_w_flush: write: Broken pipe\n");
  w.flush = nullptr;
  buf_fd_close(&w);
  buf_clean(&w);
  close(sv[0]);
  sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(BufFd, AFailedFlushNeverSendsBytesTwice)
{
  Pipe p;
  ASSERT_TRUE(fd_set_blocking(p.w, false));
  const Uw size = 200000;  // more than the pipe holds
  Buf w;
  buf_init_alloc(&w, size);
  buf_fd_open_w(&w, p.w);
  for (Uw i = 0; i < size; i++)
    w.ptr[i] = static_cast<U8>(i * 7);
  w.wpos = size;
  EXPECT_EQ(buf_flush(&w), -1);
  EXPECT_EQ(err(), "buf_fd_open_w_flush: write: "
                   "Resource temporarily unavailable\n");
  ASSERT_LT(w.wpos, size);
  // Drain and flush until everything is out: the reader gets each
  // byte once, in order.
  std::string got;
  char block[65536];
  while (w.wpos) {
    ssize_t r = read(p.r, block, sizeof(block));
    ASSERT_GT(r, 0);
    got.append(block, static_cast<size_t>(r));
    buf_flush(&w);
    err();
  }
  p.close_w();
  ssize_t r;
  while ((r = read(p.r, block, sizeof(block))) > 0)
    got.append(block, static_cast<size_t>(r));
  ASSERT_EQ(got.size(), size);
  for (Uw i = 0; i < size; i++)
    ASSERT_EQ(static_cast<U8>(got[i]), static_cast<U8>(i * 7)) << i;
  w.flush = nullptr;
  buf_fd_close(&w);
  buf_clean(&w);
}

TEST_F(BufFd, GetcLineReader)
{
  std::string path = file("lines", "first\nsecond\nlast");
  Str p;
  str_init_1(&p, nullptr, path.c_str());
  Buf buf;
  buf_init_alloc(&buf, 64);
  ASSERT_EQ(buf_getc_open_r(&buf, &p), &buf);
  EXPECT_EQ(buf.line, 1);
  EXPECT_EQ(buf.refill(&buf), 6);
  EXPECT_EQ(buf.refill(&buf), 7);
  EXPECT_EQ(buf.refill(&buf), 4);
  EXPECT_EQ(buf.refill(&buf), 0);
  EXPECT_EQ(buf_text(&buf), "first\nsecond\nlast");
  buf_getc_close(&buf);
  EXPECT_EQ(buf.refill, nullptr);
  buf_getc_close(&buf);  // a second close is harmless
  buf_clean(&buf);
  // A line longer than the room comes in pieces.
  buf_init_alloc(&buf, 4);
  buf_getc_open_r(&buf, &p);
  EXPECT_EQ(buf.refill(&buf), 4);
  EXPECT_EQ(buf_text(&buf), "firs");
  buf_getc_close(&buf);
  buf_clean(&buf);
  std::string missing = dir_ + "/missing";
  str_init_1(&p, nullptr, missing.c_str());
  EXPECT_EQ(buf_getc_open_r(&buf, &p), nullptr);
  EXPECT_EQ(err(), "file_open: No such file or directory: \"" + missing +
                   "\"\n");
}

TEST_F(BufFd, GetcharLineReader)
{
  std::string path = file("lines", "a\nb");
  FILE *fp = fopen(path.c_str(), "r");
  Buf buf;
  buf_init_alloc(&buf, 16);
  buf.user_ptr = fp;
  ASSERT_EQ(buf_getchar_open_r(&buf), &buf);
  Str s;
  ASSERT_EQ(buf_read_line(&buf, &s), 2);
  EXPECT_EQ(std::string(s.ptr, s.size), "a");
  str_clean(&s);
  // The last line ran into the end of the stream, which sets the
  // end-of-file indicator: the next refill is -1, not 0.
  EXPECT_EQ(buf.refill(&buf), 1);
  EXPECT_EQ(buf.refill(&buf), -1);
  buf_getchar_close(&buf);
  EXPECT_EQ(buf.refill, nullptr);
  fclose(fp);
  buf_clean(&buf);
}

TEST_F(BufFd, BufRWOverASocket)
{
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  BufRW rw;
  ASSERT_EQ(buf_rw_init_alloc(&rw, 32), &rw);
  EXPECT_EQ(rw.r->size, 32u);
  EXPECT_EQ(rw.w->size, 32u);
  ASSERT_EQ(buf_rw_fd_open(&rw, sv[0]), &rw);
  ASSERT_EQ(write(sv[1], "ping\n", 5), 5);
  Str s;
  ASSERT_EQ(buf_read_line(rw.r, &s), 5);
  EXPECT_EQ(std::string(s.ptr, s.size), "ping");
  str_clean(&s);
  buf_write_u8(rw.w, 'p');
  buf_write_u8(rw.w, 'o');
  buf_rw_fd_close(&rw);  // flushes the pending output
  char got[8];
  EXPECT_EQ(read(sv[1], got, sizeof(got)), 2);
  EXPECT_EQ(std::string(got, 2), "po");
  EXPECT_EQ(rw.r->user_ptr, nullptr);
  EXPECT_EQ(rw.w->user_ptr, nullptr);
  buf_rw_clean(&rw);
  close(sv[0]);
  close(sv[1]);
  EXPECT_EQ(err(), "");
}

} // namespace
