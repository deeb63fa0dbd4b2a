/*
 * Tests the output helpers and the stream-backed buffers beneath them. Simple cases compare return
 * values with captured text; the others attach a Buf to a stream chosen for its behaviour: one in
 * memory, one that runs out of room, a directory and a temporary file. The buffer is closed before
 * its stream in these tests, because it works through that stream.
 */
#include <cstdio>
#include <cstring>
#include "capture.h"

namespace {

class IoTest : public Captured {};

TEST_F(IoTest, Helpers)
{
  // The puts helpers count the newline they add: 1 for an empty text, 8 + 1 = 9 for "fn: what".
  EXPECT_EQ(err_puts(""), 1);
  EXPECT_EQ(err(), "\n");
  EXPECT_EQ(err_write_1(""), 0);
  // Null gives -1 and writes nothing, while an empty text is a success of 0 bytes.
  EXPECT_EQ(err_write_1(nullptr), -1);
  EXPECT_EQ(err_puts(nullptr), -1);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(err_puts("fn: what"), 9);
  EXPECT_EQ(err_write_1("a"), 1);
  EXPECT_EQ(err_write("bc", 2), 2);
  EXPECT_EQ(err_write_u8('d'), 1);
  EXPECT_EQ(err(), "fn: what\nabcd");
  EXPECT_EQ(io_puts("out"), 4);
  Str s;
  str_init_1(&s, nullptr, "put");
  EXPECT_EQ(io_write_str(&s), 3);
  EXPECT_EQ(out(), "out\nput");
  EXPECT_EQ(err(), "");
}

// A line ended by err_puts does not shift the alignment of a value
// printed on the next line.
TEST_F(IoTest, ReportsAlignFromTheMarginAfterPuts)
{
  Tag list;
  ASSERT_EQ(tag_init_1(&list, "[1, 2]"), &list);
  // The text "v: [" fills four columns, so "2]" is indented by four. The second round would be
  // indented further if the column kept counting across err_puts.
  for (int i = 0; i < 2; i++) {
    err_puts("a line of some length");
    err_write_1("v: ");
    err_inspect_tag(&list);
    err_write_1("\n");
  }
  EXPECT_EQ(err(), "a line of some length\nv: [1,\n    2]\n"
                   "a line of some length\nv: [1,\n    2]\n");
  tag_clean(&list);
}

// The helpers flush what they wrote: check it through a real stream.
TEST_F(IoTest, HelpersFlushToTheirStream)
{
  char block[64] = {};
  FILE *fp = fmemopen(block, sizeof(block), "w");
  ASSERT_NE(fp, nullptr);
  // Without buffering in fp, bytes show up in block as soon as the helper flushes its Buf.
  setvbuf(fp, nullptr, _IONBF, 0);
  Buf *out = buf_new_alloc(32);
  ASSERT_TRUE(buf_file_open_w(out, fp));
  Buf *mem = env_->out;
  env_->out = out;
  EXPECT_EQ(io_write_1("abc"), 3);
  EXPECT_STREQ(block, "abc");
  EXPECT_EQ(io_puts("de"), 3);
  EXPECT_STREQ(block, "abcde\n");
  EXPECT_EQ(out->wpos, 0u);
  // The fixture's buffer must be back in place before out is deleted, or env_->out would point to
  // freed memory.
  env_->out = mem;
  buf_file_close(out);
  buf_delete(out);
  fclose(fp);
}

// A stream that accepts at most `room` bytes, then fails.
struct Partial {
  std::string got;
  size_t room;
};

ssize_t partial_write (void *cookie, const char *data, size_t size)
{
  Partial *p = static_cast<Partial *>(cookie);
  // With room for 3, a request of 6 bytes stores "abc", returns 3 and leaves no room.
  size_t n = std::min(size, p->room);
  p->got.append(data, n);
  p->room -= n;
  if (! n)
    return -1;
  return static_cast<ssize_t>(n);
}

TEST_F(IoTest, FailedFlushNeverSendsBytesTwice)
{
  Partial p{"", 3};
  cookie_io_functions_t io = {};
  io.write = partial_write;
  FILE *fp = fopencookie(&p, "w", io);
  ASSERT_NE(fp, nullptr);
  setvbuf(fp, nullptr, _IONBF, 0);
  Buf buf;
  buf_init_alloc(&buf, 16);
  buf_file_open_w(&buf, fp);
  // Filling the memory and wpos by hand leaves exactly six pending bytes, with no flush yet.
  memcpy(buf.ptr, "abcdef", 6);
  buf.wpos = 6;
  EXPECT_EQ(buf_flush(&buf), -1);
  EXPECT_EQ(err(), "buf_file_open_w_flush: fwrite\n");
  EXPECT_EQ(p.got, "abc");
  EXPECT_EQ(buf.wpos, 3u);  // only the unsent bytes remain
  // The stream's error flag stays set until cleared.
  clearerr(fp);
  p.room = 100;
  // The result is the buffer's whole 16 bytes, free again, not the 3 bytes just sent.
  EXPECT_EQ(buf_flush(&buf), 16);
  EXPECT_EQ(p.got, "abcdef");
  buf_file_close(&buf);
  buf_clean(&buf);
  fclose(fp);
}

TEST_F(IoTest, ReadErrorIsNotEndOfFile)
{
  FILE *fp = fopen("/", "r");  // a directory: fread fails with EISDIR
  ASSERT_NE(fp, nullptr);
  Buf buf;
  buf_init_alloc(&buf, 16);
  buf_file_open_r(&buf, fp);
  EXPECT_EQ(buf.line, 0);
  EXPECT_EQ(buf_refill(&buf, 1), -1);
  EXPECT_EQ(err(), "buf_file_open_r_refill: fread: Is a directory\n");
  buf_file_close(&buf);
  buf_clean(&buf);
  fclose(fp);
}

TEST_F(IoTest, StreamReaderTellAndTotalSize)
{
  FILE *fp = tmpfile();
  fputs("0123456789", fp);
  fseek(fp, 2, SEEK_SET);
  Buf buf;
  buf_init_alloc(&buf, 4);
  buf_file_open_r(&buf, fp);
  Uw size = 0, pos = 0;
  ASSERT_TRUE(buf_total_size(&buf, &size));
  EXPECT_EQ(size, 10u);
  // Measuring the size must leave the stream where it was, at 2.
  EXPECT_EQ(ftell(fp), 2);
  EXPECT_EQ(buf_seek(&buf, 5, 0), 5);
  EXPECT_EQ(*buf_tell_r(&buf, &pos), 5u);
  buf.rpos += 2;
  // The position includes what was consumed inside the buffer: 5 + 2 = 7.
  EXPECT_EQ(*buf_tell_r(&buf, &pos), 7u);
  buf_file_close(&buf);
  buf_clean(&buf);
  fclose(fp);
}

} // namespace
