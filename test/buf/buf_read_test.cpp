/*
 * Exercises the reading side of Buf on two kinds of input: a block that already holds all its
 * bytes, and a source that delivers them piecemeal through the refill callback. A typical test
 * calls a reader, then checks its result, the read position, the line and column, and last the
 * text that err() collected. A positive result is a count of bytes; 0 and -1 tell refusal or
 * mismatch from the end of the input, but the split differs between readers, so each test pins its
 * own. Readers that look ahead must put the position back and leave buf->save null when they give
 * up. A non-empty Str that a reader fills belongs to the test, which cleans it before using the
 * variable again.
 */
#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "capture.h"

namespace {

// A source that hands out its text a few bytes per refill, so that
// readers meet refills and compaction in the middle of what they read.
struct Chunks {
  std::string text;
  // Offset of the first byte not yet handed out. It must not pass text.size(), or the subtraction
  // in chunks_refill wraps around.
  size_t pos = 0;
  // Upper limit for one refill. The default of 1 splits every multi-byte character and every
  // terminator of two or more bytes.
  size_t chunk = 1;
  // Counts refills, so that a test can prove that a reader decided without asking for more input.
  int calls = 0;
};

// Appends at wpos and leaves rpos alone; making room is up to the reader. The smallest of three
// limits wins: with a chunk of 4, 2 bytes of text left and 4 bytes of room it copies 2. The result
// is 0 both when the text is used up and when the block is full.
Sw chunks_refill (Buf *buf)
{
  Chunks *c = static_cast<Chunks *>(buf->user_ptr);
  c->calls++;
  size_t n = std::min({c->chunk, c->text.size() - c->pos,
                       static_cast<size_t>(buf->size - buf->wpos)});
  memcpy(buf->ptr + buf->wpos, c->text.data() + c->pos, n);
  c->pos += n;
  buf->wpos += n;
  return static_cast<Sw>(n);
}

std::string str_text (const Str &s)
{
  // An empty Str may have a null pointer, which must not reach the std::string constructor.
  return std::string(s.ptr ? s.ptr : "", s.size);
}

// Owns the Bufs of a test and cleans them in TearDown, so they are released even when a failed
// ASSERT leaves the test body early.
class BufRead : public Captured {
protected:
  void TearDown () override
  {
    for (Buf &b : bufs_)
      buf_clean(&b);
    Captured::TearDown();
  }

  // A memory Buf holding a copy of the bytes.
  Buf * mem (const std::string &bytes)
  {
    Str s;
    // The length comes from the std::string, not from a search for a zero byte, so inputs with
    // zero bytes inside arrive whole.
    str_init(&s, nullptr, bytes.size(), bytes.data());
    bufs_.emplace_back();
    return buf_init_str_copy(&bufs_.back(), &s);
  }

  // A Buf of the given size over a chunked source.
  Buf * source (Chunks *c, Uw size)
  {
    bufs_.emplace_back();
    Buf *buf = buf_init_alloc(&bufs_.back(), size);
    buf->refill = chunks_refill;
    // Only the pointer is stored: the Chunks must outlive every refill, and a test may change its
    // text or position between reads.
    buf->user_ptr = c;
    return buf;
  }

  // A deque, because emplace_back leaves the existing elements where they are. Tests hold pointers
  // from mem() and source() while they create more Bufs, and a vector could move those on growth.
  std::deque<Buf> bufs_;
};

// Writes one value, then peeks and reads it back: the peek must leave rpos at 0 and the read must
// advance it by sizeof(T). The comparison is by bytes, so floating-point values have to match bit
// for bit. A failed ASSERT leaves only this helper, and the caller goes on with the next type.
template <typename T>
void expect_raw_round_trip (T v, Sw (*write) (Buf *, T),
                            Sw (*peek) (Buf *, T *),
                            Sw (*read) (Buf *, T *))
{
  Buf buf;
  buf_init_alloc(&buf, 16);
  ASSERT_EQ(write(&buf, v), static_cast<Sw>(sizeof(T)));
  T p{}, r{};
  EXPECT_EQ(peek(&buf, &p), static_cast<Sw>(sizeof(T)));
  EXPECT_EQ(buf.rpos, 0u);
  EXPECT_EQ(read(&buf, &r), static_cast<Sw>(sizeof(T)));
  EXPECT_EQ(buf.rpos, sizeof(T));
  EXPECT_EQ(memcmp(&p, &v, sizeof(T)), 0);
  EXPECT_EQ(memcmp(&r, &v, sizeof(T)), 0);
  EXPECT_EQ(read(&buf, &r), -1);  // the end of the input is -1
  buf_clean(&buf);
}

TEST_F(BufRead, RawValuesRoundTripInMachineOrder)
{
  // T is spelled out because deduction would fail: the literal 0xAB gives int while the functions
  // give U8.
  expect_raw_round_trip<U8>(0xAB, buf_write_u8, buf_peek_u8, buf_read_u8);
  expect_raw_round_trip<S8>(-5, buf_write_s8, buf_peek_s8, buf_read_s8);
  expect_raw_round_trip<U16>(0xBEEF, buf_write_u16, buf_peek_u16,
                             buf_read_u16);
  expect_raw_round_trip<S16>(-300, buf_write_s16, buf_peek_s16,
                             buf_read_s16);
  expect_raw_round_trip<U32>(0xDEADBEEF, buf_write_u32, buf_peek_u32,
                             buf_read_u32);
  expect_raw_round_trip<S32>(-70000, buf_write_s32, buf_peek_s32,
                             buf_read_s32);
  expect_raw_round_trip<F32>(1.5f, buf_write_f32, buf_peek_f32,
                             buf_read_f32);
  expect_raw_round_trip<U64>(0x0123456789ABCDEFull, buf_write_u64,
                             buf_peek_u64, buf_read_u64);
  expect_raw_round_trip<S64>(-1234567890123ll, buf_write_s64,
                             buf_peek_s64, buf_read_s64);
  expect_raw_round_trip<F64>(-2.25, buf_write_f64, buf_peek_f64,
                             buf_read_f64);
  expect_raw_round_trip<Sw>(-42, buf_write_sw, buf_peek_sw, buf_read_sw);
  expect_raw_round_trip<Uw>(42, buf_write_uw, buf_peek_uw, buf_read_uw);
  expect_raw_round_trip<Bool>(true, buf_write_bool, buf_peek_bool,
                              buf_read_bool);
  EXPECT_EQ(err(), "");
}

TEST_F(BufRead, RawReadsAtTheEndAnswerMinusOneAndConsumeNothing)
{
  Buf *buf = mem("");
  U8 u8;
  EXPECT_EQ(buf_read_u8(buf, &u8), -1);
  buf = mem("abc");
  U32 u32;
  // A U32 needs four bytes and three are there: the read takes all or nothing, so rpos stays at 0.
  EXPECT_EQ(buf_read_u32(buf, &u32), -1);
  EXPECT_EQ(buf->rpos, 0u);
  // A byte other than 0 or 1 still reads as a valid true.
  buf = mem("\x07");
  Bool b = false;
  EXPECT_EQ(buf_read_bool(buf, &b), 1);
  EXPECT_TRUE(b);
  // One byte was written, so a read position of 2 is inconsistent rather than at the end. The
  // result is -1 either way, but only this case leaves a message, which is why one line is
  // expected for the whole test.
  buf->rpos = 2;
  EXPECT_EQ(buf_peek_u8(buf, &u8), -1);
  EXPECT_EQ(err(), "buf error\n");
}

TEST_F(BufRead, RawReadAcrossRefills)
{
  Chunks c;
  c.text = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  c.chunk = 3;
  Buf *buf = source(&c, 8);
  U8 first;
  ASSERT_EQ(buf_read_u8(buf, &first), 1);
  U32 v;
  // The first refill brought bytes 1 to 3 and one is consumed, so two are left and the value spans
  // a second refill.
  ASSERT_EQ(buf_read_u32(buf, &v), 4);
  U32 expected;
  // Copying the bytes into place makes the expected value right for either byte order of the
  // machine.
  memcpy(&expected, "\x02\x03\x04\x05", 4);
  EXPECT_EQ(v, expected);
}

TEST_F(BufRead, Integer)
{
  struct Case { std::string bytes; Sw result; const char *hex; };
  // The layout is a sign byte, a four-byte count with the low byte first, then the words, lowest
  // first. The first case is sign 1, count 1, word 5: 1 + 4 + 4 = 9 bytes for -5. A set sign on
  // zero still gives plain 0. Each word carries 28 bits: FFFFFFFF loses its top four bits, and a 1
  // in the second word is worth 2^28, hex 10000000.
  const Case cases[] = {
    {std::string("\x01\x01\x00\x00\x00\x05\x00\x00\x00", 9), 9, "-5"},
    {std::string("\x00\x00\x00\x00\x00", 5), 5, "0"},
    {std::string("\x01\x00\x00\x00\x00", 5), 5, "0"},
    {std::string("\x00\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 9), 9, "FFFFFFF"},
    {std::string("\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00",
                 13), 13, "10000000"},
  };
  for (const Case &c : cases) {
    Buf *buf = mem(c.bytes);
    // Not initialised here: the reader sets it up, and the test clears it after a successful read.
    Integer i;
    ASSERT_EQ(buf_read_integer(buf, &i), c.result) << c.hex;
    char text[64];
    ASSERT_EQ(mp_to_radix(&i, text, sizeof(text), nullptr, 16), MP_OKAY);
    EXPECT_STREQ(text, c.hex);
    EXPECT_EQ(buf->rpos, c.bytes.size());
    mp_clear(&i);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(BufRead, IntegerRoundTripsWithTheWriter)
{
  Integer a, b;
  ASSERT_EQ(mp_init(&a), MP_OKAY);
  ASSERT_EQ(mp_read_radix(&a, "-123456789012345678901234567890", 10),
            MP_OKAY);
  Buf buf;
  buf_init_alloc(&buf, 64);
  Sw w = buf_write_integer(&buf, &a);
  // Sign and count take 5 bytes, so more than 5 means that digits were written. This number has 97
  // bits, which fill four 28-bit digits: 5 + 4 * 4 = 21 bytes, well within the block of 64.
  ASSERT_GT(w, 5);
  EXPECT_EQ(buf_read_integer(&buf, &b), w);
  EXPECT_EQ(mp_cmp(&a, &b), MP_EQ);
  mp_clear(&a);
  mp_clear(&b);
  buf_clean(&buf);
}

TEST_F(BufRead, IntegerShortReadsAndHostileCounts)
{
  Integer i;
  // Three words announced, one there.
  Buf *buf = mem(std::string("\x00\x03\x00\x00\x00\x01\x00\x00\x00", 9));
  EXPECT_EQ(buf_read_integer(buf, &i), -1);
  EXPECT_EQ(err(), "buf_read_integer: short read\n");
  // A count whose byte size wraps in 32 bits must not read past the
  // block.
  buf = mem(std::string("\x00\x00\x00\x00\x40\x01\x00\x00\x00", 9));
  // The count is 0x40000000, and times four bytes that is 2^32, which is 0 in 32 bits: a check on
  // the wrapped size would find enough input. The announced size has to be compared without
  // wrapping.
  EXPECT_EQ(buf_read_integer(buf, &i), -1);
  EXPECT_EQ(err(), "buf_read_integer: short read\n");
  // A header cut off consumes nothing.
  buf = mem(std::string("\x00\x01\x00", 3));
  EXPECT_EQ(buf_read_integer(buf, &i), -1);
  EXPECT_EQ(buf->rpos, 0u);
}

TEST_F(BufRead, Utf8Decoding)
{
  struct Case { std::string bytes; Sw result; Character c; };
  // A malformed sequence gives 0, and one that is merely incomplete gives -1, so a caller can tell
  // bad input from input still to come. For C3 A9 the lead byte gives 3 and the continuation 0x29:
  // 3 * 64 + 0x29 = 0xE9.
  const Case cases[] = {
    {"a", 1, 'a'},
    {"\xC3\xA9", 2, 0xE9},
    {"\xE2\x82\xAC", 3, 0x20AC},
    {"\xF0\x9F\x98\x80", 4, 0x1F600},
    {"\xC3\x28", 0, 0},         // bad continuation
    {"\x80", 0, 0},             // continuation as lead
    {"\xF8\x80\x80\x80", 0, 0}, // lead byte out of range
    {"\xC3", -1, 0},            // cut off by the end
    {"\xE2\x82", -1, 0},
    {"", -1, 0},
    {"\xC0\xAF", 2, 0x2F},      // overlong forms are not refused
  };
  for (const Case &c : cases) {
    Buf *buf = mem(c.bytes);
    Character ch = 0;
    EXPECT_EQ(buf_peek_character_utf8(buf, &ch), c.result);
    if (c.result > 0)
      EXPECT_EQ(ch, c.c);
    EXPECT_EQ(buf->rpos, 0u);
  }
}

TEST_F(BufRead, Utf8SplitAcrossACompactingRefill)
{
  Chunks c;
  c.text = "xyz\xE2\x82\xAC";
  c.chunk = 4;
  // The text has six bytes and the block five. The first refill brings "xyz" and the lead byte E2;
  // after three reads one byte of room is left but two are needed. The reader has to move E2 to
  // the front before it refills, and must not lose it.
  Buf *buf = source(&c, 5);
  Character ch;
  for (int i = 0; i < 3; i++)
    ASSERT_EQ(buf_read_character_utf8(buf, &ch), 1);
  ASSERT_EQ(buf_read_character_utf8(buf, &ch), 3);
  EXPECT_EQ(ch, 0x20ACu);
}

TEST_F(BufRead, LineAndColumnCounting)
{
  Buf *buf = mem("a\nb");
  Character c;
  for (int i = 0; i < 3; i++)
    ASSERT_EQ(buf_read_character_utf8(buf, &c), 1);
  EXPECT_EQ(buf->line, 2);
  EXPECT_EQ(buf->pretty.column, 1);
  buf = mem("a\nb");
  // A line of -1 switches counting off, for the column as well: both stay as they were after the
  // same three reads.
  buf->line = -1;
  for (int i = 0; i < 3; i++)
    ASSERT_EQ(buf_read_character_utf8(buf, &c), 1);
  EXPECT_EQ(buf->line, -1);
  EXPECT_EQ(buf->pretty.column, 0);
  // Raw reads leave both alone.
  buf = mem("\n\n");
  U8 byte;
  buf_read_u8(buf, &byte);
  EXPECT_EQ(buf->line, 1);
}

// Spaces and ignored bytes count lines and columns alike whether the
// bytes are all in the block or come one at a time from the source.
TEST_F(BufRead, SpacesAndIgnoredBytesCountAsRead)
{
  const std::string text = "  \n\t x\n  \xc3\xa9y \n\nz";
  Chunks one;
  one.text = text;
  Buf *a = mem(text);
  // With one byte per refill, even the two bytes of the accented letter arrive separately, yet
  // each count below must match the in-memory Buf.
  Buf *b = source(&one, 64);
  for (Buf *buf : {a, b}) {
    EXPECT_EQ(buf_ignore_spaces_but_newline(buf), 2);
    EXPECT_EQ(buf->pretty.column, 2);
    // Newline, tab and space: the newline sets the column to 0, then the tab counts as one column
    // like the space.
    EXPECT_EQ(buf_ignore_spaces(buf), 3);
    EXPECT_EQ(buf->line, 2);
    EXPECT_EQ(buf->pretty.column, 2);
    EXPECT_EQ(buf_ignore(buf, 2), 2);
    EXPECT_EQ(buf->line, 3);
    EXPECT_EQ(buf->pretty.column, 0);
    // Five bytes are two spaces, a two-byte letter and "y", so the column moves by four.
    EXPECT_EQ(buf_ignore(buf, 5), 5);
    EXPECT_EQ(buf->pretty.column, 4);
    EXPECT_EQ(buf_ignore_spaces_but_newline(buf), 1);
    EXPECT_EQ(buf_ignore_spaces(buf), 2);
    EXPECT_EQ(buf->line, 5);
    EXPECT_EQ(buf->pretty.column, 0);
    EXPECT_EQ(buf_ignore_spaces(buf), 0);
    // Only "z" is left, one byte short of the two asked for.
    EXPECT_EQ(buf_ignore(buf, 2), -1);
  }
}

TEST_F(BufRead, PeekNextCharacter)
{
  Buf *buf = mem("\nb");
  Character c;
  // The result covers the character that was passed over too: one byte for the newline and one for
  // "b". Although the newline was crossed, position and line are back at their old values
  // afterwards.
  EXPECT_EQ(buf_peek_next_character_utf8(buf, &c), 2);
  EXPECT_EQ(c, 'b');
  EXPECT_EQ(buf->rpos, 0u);
  EXPECT_EQ(buf->line, 1);
  EXPECT_EQ(buf->save, nullptr);
  buf = mem("a");
  EXPECT_EQ(buf_peek_next_character_utf8(buf, &c), -1);
  EXPECT_EQ(buf->rpos, 0u);
  EXPECT_EQ(buf->save, nullptr);
}

TEST_F(BufRead, LiteralTexts)
{
  Buf *buf = mem("done");
  EXPECT_EQ(buf_peek_1(buf, "dx"), 0);
  // An empty literal gives 0, the same as a mismatch, so it cannot be taken for a match.
  EXPECT_EQ(buf_peek_1(buf, ""), 0);
  EXPECT_EQ(buf_peek_1(buf, "done!"), 0);
  EXPECT_EQ(buf_read_1(buf, "do"), 2);
  EXPECT_EQ(buf->rpos, 2u);
  EXPECT_EQ(buf->pretty.column, 2);
  buf = mem("a\nb");
  EXPECT_EQ(buf_read_1(buf, "a\n"), 2);
  EXPECT_EQ(buf->line, 2);
  // Three bytes were written, so 5 lies past them. Here -1 means a broken position, while the
  // too-long "done!" above was an ordinary 0.
  buf->rpos = 5;
  EXPECT_EQ(buf_peek_1(buf, "x"), -1);
  EXPECT_EQ(err(), "buf_peek_str: buf error: rpos > wpos\n");
}

TEST_F(BufRead, ALiteralMismatchNeverWaitsForInput)
{
  Chunks c;
  c.text = "abcdef";
  c.chunk = 2;
  Buf *buf = source(&c, 16);
  // Puts just "ab" into the block. The "x" already differs from the "a" there, so the answer needs
  // no refill; on a live connection, asking for more could block. "abcd" agrees with both bytes
  // and has to fetch the rest.
  ASSERT_EQ(buf_refill(buf, 2), 2);
  int calls = c.calls;
  EXPECT_EQ(buf_peek_1(buf, "xbcd"), 0);
  EXPECT_EQ(c.calls, calls);
  EXPECT_EQ(buf_peek_1(buf, "abcd"), 4);
  EXPECT_GT(c.calls, calls);
  EXPECT_EQ(buf_peek_1(buf, "abcdefg"), 0);  // the source ends first
}

TEST_F(BufRead, Ignore)
{
  Buf *buf = mem("\xC3\xA9x\xFFy");
  EXPECT_EQ(buf_ignore(buf, 0), 0);
  EXPECT_EQ(buf_ignore(buf, 5), 5);
  // Two characters, a raw byte and one more: four columns.
  EXPECT_EQ(buf->pretty.column, 4);
  EXPECT_EQ(buf_ignore(buf, 1), -1);
  EXPECT_EQ(err(), "");
  buf = mem("ab\ncd");
  EXPECT_EQ(buf_ignore_line(buf), 3);
  EXPECT_EQ(buf->line, 2);
  // A last line without a newline is skipped like any other and gives its length. After it the
  // result is 0, not the -1 that buf_ignore gives at the end.
  EXPECT_EQ(buf_ignore_line(buf), 2);
  EXPECT_EQ(buf_ignore_line(buf), 0);
}

TEST_F(BufRead, WholeReads)
{
  Buf *buf = mem("a\nbc");
  Str s;
  ASSERT_EQ(buf_read(buf, 0, &s), &s);
  EXPECT_EQ(s.size, 0u);
  // Five bytes are asked for and four are there: the read fails as a whole and leaves the position
  // for the next one.
  EXPECT_EQ(buf_read(buf, 5, &s), nullptr);
  EXPECT_EQ(buf->rpos, 0u);
  ASSERT_EQ(buf_read(buf, 2, &s), &s);
  EXPECT_EQ(str_text(s), "a\n");
  EXPECT_EQ(buf->line, 1);  // raw: no line counting
  str_clean(&s);
  ASSERT_EQ(buf_peek_to_str(buf, &s), 2);
  EXPECT_EQ(str_text(s), "bc");
  EXPECT_EQ(buf->rpos, 2u);
  str_clean(&s);
  // Rewinds the position only. The line is still 1, because the reads so far were raw, so the 2
  // below comes from the one newline in this read.
  buf->rpos = 0;
  ASSERT_EQ(buf_read_to_str(buf, &s), 4);
  EXPECT_EQ(str_text(s), "a\nbc");
  EXPECT_EQ(buf->line, 2);  // through buf_ignore: counted
  EXPECT_EQ(buf->rpos, 4u);
  str_clean(&s);
  EXPECT_EQ(buf_read_to_str(buf, &s), 0);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(buf_peek_to_str(buf, &s), 0);
  // Past the four bytes written. Both calls give -1, but the expected text holds a single message,
  // from the reading one.
  buf->rpos = 9;
  EXPECT_EQ(buf_read_to_str(buf, &s), -1);
  EXPECT_EQ(buf_peek_to_str(buf, &s), -1);
  EXPECT_EQ(err(), "buf_read_to_str: buf->rpos > buf->wpos\n");
}

TEST_F(BufRead, ReadMax)
{
  Buf *buf = mem("xyz");
  Str s;
  // Without a refill callback, what is in the block is all there is, and even nothing is a
  // success. With a source, the block has to be filled to its size first.
  ASSERT_EQ(buf_read_max(buf, &s), &s);
  EXPECT_EQ(str_text(s), "xyz");
  str_clean(&s);
  ASSERT_EQ(buf_read_max(buf, &s), &s);
  EXPECT_EQ(s.size, 0u);
  // A source that ends before the block is full fails.
  Chunks c;
  c.text = "abc";
  c.chunk = 8;
  EXPECT_EQ(buf_read_max(source(&c, 8), &s), nullptr);
  // The Chunks is used again by a second Buf, so it has to start over with its new text.
  c.pos = 0;
  c.text = "abcdefgh";
  ASSERT_EQ(buf_read_max(source(&c, 8), &s), &s);
  EXPECT_EQ(str_text(s), "abcdefgh");
  str_clean(&s);
}

TEST_F(BufRead, SliceToStr)
{
  Buf *buf = mem("abcdef");
  buf->rpos = 4;
  Str s;
  // Start and end are offsets from the beginning of the block, with the end excluded: 1 to 3 gives
  // "bc". The read position plays no part, so bytes already consumed can be fetched again.
  ASSERT_EQ(buf_slice_to_str(buf, 1, 3, &s), &s);
  EXPECT_EQ(str_text(s), "bc");
  EXPECT_EQ(buf->rpos, 4u);
  str_clean(&s);
  // Both bounds lie beyond the six bytes, and the start is reported: it is checked first.
  EXPECT_EQ(buf_slice_to_str(buf, 7, 8, &s), nullptr);
  EXPECT_EQ(buf_slice_to_str(buf, 3, 2, &s), nullptr);
  EXPECT_EQ(buf_slice_to_str(buf, 2, 7, &s), nullptr);
  EXPECT_EQ(err(), "buf_slice_to_str: start > wpos\n"
                   "buf_slice_to_str: end < start\n"
                   "buf_slice_to_str: end > wpos\n");
}

// Reading up to a terminator.

TEST_F(BufRead, UntilStrIntoStr)
{
  struct Case {
    const char *input, *end;
    Sw result;
    const char *text;
    Uw rpos;
  };
  // The result counts the terminator, the text leaves it out, and rpos ends behind it: "a-b--c"
  // gives 3 + 2 = 5. The single dash in it does not end the text. A terminator at the very start
  // is a success with an empty text. A null text marks the failures, which leave rpos at 0 and no
  // Str to clean.
  const Case cases[] = {
    {"ab\ncd", "\n", 3, "ab", 3},
    {"cd", "\n", -1, nullptr, 0},
    {"a-b--c", "--", 5, "a-b", 5},
    {"--c", "--", 2, "", 2},
    {"abc", "", -1, nullptr, 0},
    {"a\xFF--", "--", 0, nullptr, 0},  // a byte that does not decode
  };
  for (const Case &c : cases) {
    Buf *buf = mem(c.input);
    Str s;
    ASSERT_EQ(buf_read_until_1_into_str(buf, c.end, &s), c.result)
      << c.input;
    EXPECT_EQ(buf->rpos, c.rpos) << c.input;
    EXPECT_EQ(buf->save, nullptr);
    if (c.text) {
      EXPECT_EQ(str_text(s), c.text);
      str_clean(&s);
    }
  }
  EXPECT_EQ(err(), "");
}

TEST_F(BufRead, ReadLineCountsAndRestoresTheLine)
{
  Buf *buf = mem("é\nx");
  Str s;
  ASSERT_EQ(buf_read_line(buf, &s), 3);
  EXPECT_EQ(str_text(s), "é");
  EXPECT_EQ(buf->line, 2);
  str_clean(&s);
  buf = mem("a\nb");
  // The search for "X" crosses the newline and runs into the end, so the line count has to be
  // taken back together with the position.
  EXPECT_EQ(buf_read_until_1_into_str(buf, "X", &s), -1);
  EXPECT_EQ(buf->line, 1);
  EXPECT_EQ(buf->rpos, 0u);
}

TEST_F(BufRead, UntilTerminatorAcrossRefills)
{
  // The block is compacted while the scan goes on; the saved position
  // keeps what was scanned.
  Chunks c;
  c.text = "xx\nhello world--tail";
  c.chunk = 3;
  Buf *buf = source(&c, 32);
  Str s;
  ASSERT_EQ(buf_read_line(buf, &s), 3);
  str_clean(&s);
  // The chunks of 3 put the two dashes into different refills, so a match begun in one must be
  // completed in the next. The result is 11 + 2 = 13.
  ASSERT_EQ(buf_read_until_1_into_str(buf, "--", &s), 13);
  EXPECT_EQ(str_text(s), "hello world");
  str_clean(&s);
}

TEST_F(BufRead, UntilCharacter)
{
  Buf *buf = mem("abc€def");
  Str s;
  // Three bytes of text and three for the character give 6.
  ASSERT_EQ(buf_read_until_character_into_str(buf, 0x20AC, &s), 6);
  EXPECT_EQ(str_text(s), "abc");
  str_clean(&s);
  // 0x110000 is one past the last Unicode code point and has no encoding. The call fails and
  // consumes nothing.
  EXPECT_EQ(buf_read_until_character_into_str(buf, 0x110000, &s), -1);
  EXPECT_EQ(buf->rpos, 6u);
}

TEST_F(BufRead, UntilList)
{
  // Two nodes linked by hand, with "," before ";". The input below has them the other way round:
  // the terminator that comes first in the input wins, not the first in the list.
  List nodes[2] = {};
  nodes[0].tag.type = TAG_STR;
  str_init_1(&nodes[0].tag.data.str, nullptr, ",");
  nodes[0].next.type = TAG_PLIST;
  nodes[0].next.data.plist = &nodes[1];
  nodes[1].tag.type = TAG_STR;
  str_init_1(&nodes[1].tag.data.str, nullptr, ";");
  Buf *buf = mem("a;b,c");
  Str s;
  ASSERT_GT(buf_read_until_list_into_str(buf, nodes, &s), 0);
  EXPECT_EQ(str_text(s), "a");
  EXPECT_EQ(buf->rpos, 2u);
  str_clean(&s);
  ASSERT_GT(buf_read_until_list_into_str(buf, nodes, &s), 0);
  EXPECT_EQ(str_text(s), "b");
  str_clean(&s);
  EXPECT_EQ(err(), "");
  buf = mem(",a");
  // A terminator at the very start gives 0 here, with a message and nothing consumed, whereas the
  // reader for a single terminator returns an empty text.
  EXPECT_EQ(buf_read_until_list_into_str(buf, nodes, &s), 0);
  EXPECT_EQ(buf->rpos, 0u);
  EXPECT_EQ(err(), "buf_read_until_list_into_str: buf_read_to_str\n");
  buf = mem("abc");
  // A missing terminator gives 0 as well; the -1 results below come from an invalid list.
  EXPECT_EQ(buf_read_until_list_into_str(buf, nodes, &s), 0);
  EXPECT_EQ(buf->rpos, 0u);
  EXPECT_EQ(buf->save, nullptr);
  // Every element must be a Str of at least one byte.
  str_init_1(&nodes[1].tag.data.str, nullptr, "");
  EXPECT_EQ(buf_read_until_list_into_str(buf, nodes, &s), -1);
  nodes[1].tag.type = TAG_U8;
  EXPECT_EQ(buf_read_until_list_into_str(buf, nodes, &s), -1);
  EXPECT_EQ(buf_read_until_list_into_str(buf, nullptr, &s), -1);
  EXPECT_EQ(err(),
            "buf_read_until_list_into_str: invalid end List of Str\n"
            "buf_read_until_list_into_str: invalid end List of Str\n"
            "buf_read_until_list_into_str: invalid end List of Str\n");
}

TEST_F(BufRead, UntilStrIntoBuf)
{
  Str end;
  str_init_1(&end, nullptr, "XY");
  Buf dest;
  buf_init_alloc(&dest, 16);
  Buf *buf = mem("abXYc");
  // Bytes go to the destination as they are read, and the terminator is counted but not copied: 2
  // + 2 = 4.
  EXPECT_EQ(buf_read_until_str_into_buf(buf, &end, &dest), 4);
  EXPECT_EQ(buf_text(&dest), "ab");
  EXPECT_EQ(buf->rpos, 4u);
  buf_empty(&dest);
  // The end of the input: what was copied stays; the report gives
  // counts and positions, never the bytes read.
  buf = mem("s3cr3t");
  // Unlike the readers into a Str, this one does not go back on failure: the input is gone from
  // buf, and the copied part is found only in the destination.
  EXPECT_EQ(buf_read_until_str_into_buf(buf, &end, &dest), -1);
  EXPECT_EQ(buf_text(&dest), "s3cr3t");
  EXPECT_EQ(buf_text(buf), "");  // consumed (and compacted away)
  std::string e = err();
  EXPECT_EQ(e, "buf_read_until_str_into_buf: buf_read_u8\n"
               "buf_read_until_str_into_buf: copied 6 bytes, rpos 0,"
               " wpos 0\n");
  EXPECT_EQ(e.find("s3cr3t"), std::string::npos);
  // A full destination without a sink.
  Buf small;
  buf_init_alloc(&small, 1);
  buf = mem("abXY");
  // The "a" fills the one byte of room, and writing the "b" fails because there is no flush to
  // empty the block.
  EXPECT_EQ(buf_read_until_str_into_buf(buf, &end, &small), -1);
  EXPECT_EQ(err(), "buf_read_until_str_into_buf: buf_write_u8\n");
  buf_clean(&small);
  buf_clean(&dest);
}

class BufReadFile : public BufRead {
protected:
  void SetUp () override
  {
    BufRead::SetUp();
    // mkdtemp writes the unique name into its argument, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/tyx_buf_read_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }

  void TearDown () override
  {
    std::filesystem::remove_all(dir_);
    BufRead::TearDown();
  }

  // Reads in binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
  // string as well.
  std::string read_file (const std::string &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

TEST_F(BufReadFile, UntilStrIntoFile)
{
  std::string path = dir_ + "/out";
  {
    // These 26 bytes are more than the 17 that replace them, so a file that was not truncated
    // would show a leftover tail. The inner block closes the stream before the file is opened
    // again.
    std::ofstream old(path);
    old << "old content that is longer";
  }
  Str p, end;
  str_init_1(&p, nullptr, path.c_str());
  str_init_1(&end, nullptr, "\r\n--b");
  // Longer than the sink of 6 bytes: it is flushed on the way.
  Buf *buf = mem("line one\nline two\r\n--brest");
  // The two lines and the newline between them are 17 bytes, and the terminator adds 5.
  EXPECT_EQ(buf_read_until_str_into_file(buf, &end, &p), 22);
  EXPECT_EQ(read_file(path), "line one\nline two");
  EXPECT_EQ(buf_text(buf), "rest");
  // Without the terminator: -1, and the file keeps what was copied.
  buf = mem("partial");
  EXPECT_EQ(buf_read_until_str_into_file(buf, &end, &p), -1);
  EXPECT_EQ(read_file(path), "partial");
  EXPECT_EQ(err(),
            "buf_read_until_str_into_buf: buf_read_u8\n"
            "buf_read_until_str_into_buf: copied 7 bytes, rpos 0,"
            " wpos 0\n"
            "buf_read_until_str_into_file: buf_read_until_str_into_buf\n");
  std::string bad_path = dir_ + "/no/such";
  Str bad;
  str_init_1(&bad, nullptr, bad_path.c_str());
  EXPECT_EQ(buf_read_until_str_into_file(mem("x\r\n--b"), &end, &bad), -1);
  EXPECT_EQ(err(), "file_open_w: \"" + dir_ + "/no/such\": "
                   "No such file or directory\n"
                   "buf_read_until_str_into_file: file_open_w\n");
}

TEST_F(BufReadFile, UntilStrIntoFileExclusive)
{
  Str end;
  str_init_1(&end, nullptr, "--");
  std::string path = dir_ + "/upload";
  Str p;
  str_init_1(&p, nullptr, path.c_str());
  // With no mask, the file shows exactly the permissions that were asked for; a strict mask could
  // turn wider ones into 0600 and hide the difference. The mask belongs to the whole process, so
  // it is put back right after the call, which is checked with EXPECT so that a failure cannot
  // skip that.
  mode_t old_mask = umask(0);
  EXPECT_EQ(buf_read_until_str_into_file_exclusive(mem("data--"), &end, &p),
            6);
  umask(old_mask);
  EXPECT_EQ(read_file(path), "data");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // An existing file is neither truncated nor written.
  EXPECT_EQ(buf_read_until_str_into_file_exclusive(mem("new--"), &end, &p),
            -1);
  EXPECT_EQ(read_file(path), "data");
  EXPECT_EQ(err(), "file_open_w_exclusive: \"" + path + "\": File exists\n"
                   "buf_read_until_str_into_file_exclusive:"
                   " file_open_w_exclusive\n");
  // Nor is a planted symbolic link followed.
  std::string target = dir_ + "/target";
  std::string link = dir_ + "/link";
  { std::ofstream t(target); t << "keep"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Str l;
  str_init_1(&l, nullptr, link.c_str());
  EXPECT_EQ(buf_read_until_str_into_file_exclusive(mem("new--"), &end, &l),
            -1);
  EXPECT_EQ(read_file(target), "keep");
  // Takes the collected message away without checking its text.
  err();
}

} // namespace

namespace {

// Adds nothing to the fixture; it only groups the tests below under a name of their own.
class BufReadClass : public BufRead {};

TEST_F(BufReadClass, Spaces)
{
  struct Case { const char *input; Sw spaces, but_newline, newline; };
  // The last column is for skipping up to and including a newline: " \n x" gives 2 and leaves the
  // second space. Without a newline, as in "  x", it gives 0 and keeps even the spaces it looked
  // at. An empty input gives -1 only for the plain skip.
  const Case cases[] = {
    {"", -1, 0, 0},
    {" \n x", 3, 1, 2},
    {"  x", 2, 2, 0},
    {"x", 0, 0, 0},
    {"\t \r\n", 4, 3, 4},
    {"\xC2\x85x", 2, 2, 0},    // U+0085 is white space
    {"\xE2\x80\xA8x", 0, 0, 0}, // U+2028 is not
  };
  for (const Case &c : cases) {
    // Each call gets a fresh Buf, because the one before may have consumed the spaces.
    Buf *buf = mem(c.input);
    EXPECT_EQ(buf_ignore_spaces(buf), c.spaces) << c.input;
    buf = mem(c.input);
    EXPECT_EQ(buf_ignore_spaces_but_newline(buf), c.but_newline) << c.input;
    buf = mem(c.input);
    EXPECT_EQ(buf_ignore_newline(buf), c.newline) << c.input;
    if (! c.newline)
      EXPECT_EQ(buf->rpos, 0u);
    EXPECT_EQ(buf->save, nullptr);
  }
  Buf *buf = mem(" \n\n");
  EXPECT_EQ(buf_ignore_spaces(buf), 3);
  EXPECT_EQ(buf->line, 3);
  EXPECT_EQ(err(), "");
}

TEST_F(BufReadClass, UntilSpace)
{
  Buf *buf = mem("abc def");
  Str s;
  // The space is neither counted nor consumed, unlike a terminator string: the result is the
  // length of the text alone.
  ASSERT_EQ(buf_read_until_space_into_str(buf, &s), 3);
  EXPECT_EQ(str_text(s), "abc");
  EXPECT_EQ(buf_text(buf), " def");
  str_clean(&s);
  buf = mem(" abc");
  EXPECT_EQ(buf_read_until_space_into_str(buf, &s), 0);
  EXPECT_EQ(buf->rpos, 0u);
  buf = mem("abc");
  EXPECT_EQ(buf_read_until_space_into_str(buf, &s), -1);
  EXPECT_EQ(buf->rpos, 0u);
  buf = mem("a\xFF b");
  // A byte that does not decode gives 0, the same as a leading space. Everything scanned before it
  // is given back.
  EXPECT_EQ(buf_read_until_space_into_str(buf, &s), 0);
  EXPECT_EQ(buf->rpos, 0u);
  EXPECT_EQ(buf->save, nullptr);
}

TEST_F(BufReadClass, Word)
{
  Buf *buf = mem("  foo, bar");
  Str s;
  // The count includes what surrounds the word: two spaces before, three letters, then the comma
  // and space after it, 7 in all. The next call therefore starts right at "bar".
  ASSERT_EQ(buf_read_word_into_str(buf, &s), 7);
  EXPECT_EQ(str_text(s), "foo");
  EXPECT_EQ(buf_text(buf), "bar");
  str_clean(&s);
  // The end of the input inside the word: nothing is consumed.
  EXPECT_EQ(buf_read_word_into_str(buf, &s), -1);
  EXPECT_EQ(buf_text(buf), "bar");
  buf = mem("foo");
  EXPECT_EQ(buf_read_word_into_str(buf, &s), -1);
  EXPECT_EQ(buf->rpos, 0u);
  buf = mem("\xE4\xB8\x80\xE4\xB8\x81 x");  // U+4E00 is a letter, U+4E01 not
  // Three bytes of word, three for the character that ends it and one space make 7.
  ASSERT_EQ(buf_read_word_into_str(buf, &s), 7);
  EXPECT_EQ(str_text(s), "\xE4\xB8\x80");
  str_clean(&s);
  buf = mem("ab\xFF cd");
  EXPECT_EQ(buf_read_word_into_str(buf, &s), 0);
  EXPECT_EQ(buf->rpos, 0u);
  EXPECT_EQ(buf->save, nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(BufReadClass, WordAcrossRefills)
{
  Chunks c;
  c.text = "-- hello world";
  c.chunk = 2;
  Buf *buf = source(&c, 16);
  Str s;
  // The dashes and the space before the word are 3 bytes, "hello" 5 and the space after it 1. With
  // two bytes per refill, the word itself comes in several pieces.
  ASSERT_EQ(buf_read_word_into_str(buf, &s), 9);
  EXPECT_EQ(str_text(s), "hello");
  str_clean(&s);
}

} // namespace
