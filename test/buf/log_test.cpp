/*
 * Follows a log from opening to closing, with and without its binary companion. Text written to
 * the log's buffers is read back from temporary streams after log_close; the streams remain the
 * caller's to close.
 */
#include <cstdio>
#include "capture.h"
#include "values.h"

namespace {

class LogTest : public Captured {};

std::string read_all (FILE *fp)
{
  std::string text;
  rewind(fp);
  int c;
  // c is an int so that EOF stays distinct from the byte 0xff.
  while ((c = fgetc(fp)) != EOF)
    text += static_cast<char>(c);
  return text;
}

TEST_F(LogTest, BinaryPathAppendsTheSuffix)
{
  Str path, dest;
  str_init_1(&path, nullptr, "x.facts");
  ASSERT_EQ(log_path_to_binary_path(&path, &dest), &dest);
  EXPECT_EQ(std::string(dest.ptr, dest.size), "x.facts.bin.facts");
  // The terminator lies just past size and is not counted in it.
  EXPECT_EQ(dest.ptr[dest.size], '\0');
  str_clean(&dest);
}

TEST_F(LogTest, LinesReachTheFileAtClose)
{
  FILE *fp = tmpfile(), *bin = tmpfile();
  Str path, bin_path;
  str_init_1(&path, nullptr, "db.facts");
  str_init_1(&bin_path, nullptr, "db.facts.bin.facts");
  Log *log = log_new();
  ASSERT_TRUE(log);
  ASSERT_EQ(log_open(log, fp, &path), log);
  EXPECT_EQ(std::string(log->path.ptr, log->path.size), "db.facts");
  // The log holds its own copy of the path, not the caller's pointer.
  EXPECT_NE(log->path.ptr, path.ptr);
  EXPECT_EQ(log->binary_path.size, 0u);
  buf_write_1(&log->buf, "add {1, 2, 3}\n");
  ASSERT_EQ(log_open_binary(log, bin, &bin_path), log);
  buf_write_1(&log->binary_buf, "add {1, 2, 3}\n");
  // Must precede the reads, since it pushes buffered text to both streams.
  log_close(log);
  EXPECT_EQ(read_all(fp), "add {1, 2, 3}\n");
  EXPECT_EQ(read_all(bin), "add {1, 2, 3}\n");
  log_delete(log);
  fclose(fp);
  fclose(bin);
}

TEST_F(LogTest, CloseAndCleanWithoutCompanion)
{
  FILE *fp = tmpfile();
  Str path;
  str_init_1(&path, nullptr, "only.facts");
  Log log;
  ASSERT_TRUE(log_init(&log));
  ASSERT_TRUE(log_open(&log, fp, &path));
  // The binary side was never opened, and closing has to cope with that.
  log_close(&log);
  log_clean(&log);
  fclose(fp);
}

} // namespace
