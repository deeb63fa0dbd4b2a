#include <cstring>
#include <string>
#include "capture.h"

namespace {

class BufTest : public Captured {};

// A memory sink and source for the callbacks: what was flushed, and
// what the source still has to give.
struct Sink {
  std::string sent;
  std::string source;
  int refills = 0;
};

Sink *sink_of (Buf *buf) { return static_cast<Sink *>(buf->user_ptr); }

Sw sink_flush (Buf *buf)
{
  Uw n = buf_save_min_wpos(buf);
  sink_of(buf)->sent.append(reinterpret_cast<char *>(buf->ptr), n);
  memmove(buf->ptr, buf->ptr + n, buf->wpos - n);
  buf->wpos -= n;
  for (BufSave *s = buf->save; s; s = s->next)
    s->wpos -= n;
  return static_cast<Sw>(buf->size - buf->wpos);
}

Sw source_refill (Buf *buf)
{
  Sink *s = sink_of(buf);
  s->refills++;
  Uw n = std::min<Uw>(s->source.size(), buf->size - buf->wpos);
  memcpy(buf->ptr + buf->wpos, s->source.data(), n);
  s->source.erase(0, n);
  buf->wpos += n;
  return static_cast<Sw>(n);
}

std::string bytes (const Buf &buf)
{
  return std::string(reinterpret_cast<const char *>(buf.ptr), buf.wpos);
}

TEST_F(BufTest, AllocatedBlocks)
{
  Buf buf;
  ASSERT_TRUE(buf_init_alloc(&buf, 0));
  EXPECT_EQ(buf.size, 0u);
  EXPECT_FALSE(buf.free);
  buf_clean(&buf);
  ASSERT_TRUE(buf_init_alloc(&buf, 4));
  EXPECT_EQ(buf.line, 1);
  EXPECT_EQ(buf_write(&buf, "abcd", 4), 4);
  EXPECT_EQ(buf.ptr[4], 0);  // a full block is still a C string
  EXPECT_EQ(buf_flush(&buf), 0);
  buf_clean(&buf);
}

TEST_F(BufTest, SeekWithoutCallbacks)
{
  U8 block[8] = {};
  Buf buf;
  buf_init(&buf, false, sizeof(block), block);
  buf_write(&buf, "abc", 3);
  EXPECT_EQ(buf_seek(&buf, 0, 2), -1);
  EXPECT_EQ(err(), "buf_seek_set: position > buf wpos\n");
  EXPECT_EQ(buf_seek(&buf, 1, 3), -1);
  EXPECT_EQ(err(), "buf_seek: invalid 'from' argument\n");
  EXPECT_EQ(buf_seek(&buf, -1, 0), -1);
  EXPECT_EQ(err(), "buf_seek_set: negative position\n");
  EXPECT_EQ(buf_seek(&buf, 2, 0), 2);
  EXPECT_EQ(buf_seek(&buf, 1, 1), 3);
  EXPECT_EQ(buf.rpos, 3u);
  Buf full;
  buf_init_1_const(&full, "abcd");
  EXPECT_EQ(buf_seek(&full, 0, 2), 4);
  Uw total;
  buf_total_size(&buf, &total);
  EXPECT_EQ(total, 3u);  // wpos, not size
  EXPECT_EQ(buf_refill(&buf, -1), -1);
  EXPECT_EQ(err(), "buf_refill: size < 0\n");
}

TEST_F(BufTest, RefillFromASourceCompactsTheBlock)
{
  U8 block[8];
  Buf buf;
  Sink s;
  s.source = "0123456789";
  buf_init(&buf, false, sizeof(block), block);
  buf.refill = source_refill;
  buf.user_ptr = &s;
  EXPECT_EQ(buf_refill(&buf, 6), 8);
  buf.rpos = 6;
  EXPECT_EQ(buf_refill(&buf, 4), 4);  // 2 unread moved to the front
  EXPECT_EQ(bytes(buf).substr(buf.rpos), "6789");
  // More than the block can hold: the source runs dry, and the answer
  // is what is unread, as a Buf over memory answers at its end.
  EXPECT_EQ(buf_refill(&buf, 9), 4);
}

TEST_F(BufTest, SavedReadPositionProtectsBytes)
{
  U8 block[4];
  Buf buf;
  Sink s;
  s.source = "abcdefgh";
  buf_init(&buf, false, sizeof(block), block);
  buf.refill = source_refill;
  buf.user_ptr = &s;
  BufSave save;
  buf_save_init(&buf, &save);
  EXPECT_EQ(buf_refill(&buf, 4), 4);
  buf.rpos = 4;
  EXPECT_EQ(buf_refill(&buf, 1), -1);  // the block is full from 0
  EXPECT_EQ(bytes(buf), "abcd");
  buf_save_restore_rpos(&buf, &save);
  EXPECT_EQ(buf.rpos, 0u);
  buf_save_clean(&buf, &save);
  EXPECT_EQ(buf.save, nullptr);
  // With every byte read, compaction empties the block.
  buf.rpos = 4;
  EXPECT_EQ(buf_refill_compact(&buf, 1), 1);
  EXPECT_EQ(buf.rpos, 0u);
  EXPECT_EQ(buf.wpos, 0u);
}

TEST_F(BufTest, BorrowedBytesAreNeverCompacted)
{
  char text[] = "hello";
  Buf buf;
  buf_init_1(&buf, false, text);
  buf.rpos = 3;
  EXPECT_EQ(buf_refill(&buf, 5), 2);
  EXPECT_STREQ(text, "hello");
  Str str;
  str_init_1(&str, nullptr, text);
  buf_init_str(&buf, false, &str);
  buf.rpos = 2;
  EXPECT_EQ(buf_refill_compact(&buf, 10), 0);
  EXPECT_STREQ(text, "hello");
  Buf ro;
  buf_init_1_const(&ro, "xyz");
  EXPECT_EQ(buf_refill(&ro, 100), 3);
}

TEST_F(BufTest, FlushKeepsBytesASavedWritePositionMayTakeBack)
{
  U8 block[40];
  Buf buf;
  Sink s;
  buf_init(&buf, false, sizeof(block), block);
  buf.flush = sink_flush;
  buf.user_ptr = &s;
  std::string ten(10, 'a'), twenty(20, 'b');
  memcpy(block, ten.data(), 10);
  buf.wpos = 10;
  BufSave save;
  buf_save_init(&buf, &save);
  memcpy(block + 10, twenty.data(), 20);
  buf.wpos = 30;
  EXPECT_EQ(buf_flush(&buf), 20);
  EXPECT_EQ(s.sent, ten);
  EXPECT_EQ(buf.wpos, 20u);
  EXPECT_EQ(save.wpos, 0u);
  buf_save_restore_wpos(&buf, &save);
  EXPECT_EQ(buf.wpos, 0u);
  buf_save_clean(&buf, &save);
  EXPECT_EQ(buf_flush(&buf), 40);
}

TEST_F(BufTest, SaveStackMinima)
{
  Buf buf;
  buf_init_1_const(&buf, "0123456789");
  buf.rpos = 5;
  BufSave a, b;
  buf_save_init(&buf, &a);
  EXPECT_EQ(buf_save_min_rpos(&buf), 5u);
  buf.rpos = 2;
  buf_save_init(&buf, &b);
  buf.rpos = 9;
  EXPECT_EQ(buf_save_min_rpos(&buf), 2u);
  buf_save_clean(&buf, &b);
  buf_save_clean(&buf, &a);
  EXPECT_EQ(buf.save, nullptr);
}

TEST_F(BufTest, RawWriters)
{
  U8 block[7];
  Buf buf;
  buf_init(&buf, false, sizeof(block), block);
  EXPECT_EQ(buf_write_u32(&buf, 0x01020304), 4);
  EXPECT_EQ(memcmp(block, "\x04\x03\x02\x01", 4), 0);
  EXPECT_EQ(buf_write_u32(&buf, 1), -1);  // 3 bytes of room
  EXPECT_EQ(err(), "");
  EXPECT_EQ(buf.wpos, 4u);
  EXPECT_EQ(buf_write_u8(&buf, 9), 1);
  EXPECT_EQ(buf_write_s16(&buf, -2), 2);
  EXPECT_EQ(buf_write_f64(&buf, 1.0), -1);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(buf_write(&buf, "x", 0), 0);
  EXPECT_EQ(buf_write(&buf, "x", 1), -1);
  EXPECT_EQ(err(), "buf_write: buffer is too small\n");
}

TEST_F(BufTest, CharactersAndIndentation)
{
  Buf buf;
  buf_init_alloc(&buf, 64);
  buf.pretty.base_column = 2;
  EXPECT_EQ(buf_write_character_utf8(&buf, '\n'), 3);
  EXPECT_EQ(bytes(buf), "\n  ");
  EXPECT_EQ(buf.pretty.column, 2);
  Pretty p = {2, 7};
  EXPECT_EQ(buf_write_character_utf8_size(&p, '\n'), 3);
  EXPECT_EQ(p.column, 2);
  EXPECT_EQ(buf_write_character_utf8(&buf, 0x110000), -1);
  EXPECT_EQ(err(), "buf_write_character_utf8: character_utf8_size\n");
  buf_empty(&buf);
  buf.pretty.base_column = 4;
  EXPECT_EQ(buf_write_1(&buf, "a\nb"), 7);
  Pretty q = {4, 0};
  EXPECT_EQ(buf_write_1_size(&q, "a\nb"), 7);
  buf_empty(&buf);
  Str s;
  str_init_1(&s, nullptr, "a\nb");
  EXPECT_EQ(buf_write_str_without_indent(&buf, &s), 3);
  EXPECT_EQ(buf.pretty.base_column, 4);
  buf_empty(&buf);
  buf.pretty.column = 0;
  str_init(&s, nullptr, 3, "a\xFF" "b");
  EXPECT_EQ(buf_write_str(&buf, &s), 3);
  EXPECT_EQ(bytes(buf), "a\xFF" "b");
  EXPECT_EQ(buf.pretty.column, 2);
  Pretty r = {0, 0};
  EXPECT_EQ(buf_write_str_size(&r, &s), 3);
  // Overlong forms are bytes, not characters: binary data (a PNG holds
  // C1 B2) comes out as it went in, and an overlong line end (C0 8A)
  // is no line end.
  for (const char *binary : {"\xC1\xB2", "x\xC0\x8Ay", "\xE0\x80\xAF"}) {
    buf_empty(&buf);
    buf.pretty.column = 0;
    str_init_1(&s, nullptr, binary);
    EXPECT_EQ(buf_write_str(&buf, &s), Sw(strlen(binary)));
    EXPECT_EQ(bytes(buf), binary);
    Pretty t = {4, 0};
    EXPECT_EQ(buf_write_str_size(&t, &s), Sw(strlen(binary)));
  }
  buf_empty(&buf);
  str_init_1(&s, nullptr, "\xC3\xA9");
  EXPECT_EQ(buf_write_str(&buf, &s), 2);
  EXPECT_EQ(buf_f(&buf, "%d%s", 7, "!"), 2);
  EXPECT_EQ(bytes(buf), "\xC3\xA9" "7!");
  EXPECT_EQ(buf_write_1(nullptr, "x"), -1);
  EXPECT_EQ(buf_write_1(&buf, nullptr), -1);
  buf_clean(&buf);
}

// ASCII runs are copied in blocks: through a block smaller than the
// text that flushes when full, the bytes, the count and the column are
// those of a large block, and the twin counts the same.
TEST_F(BufTest, TextRunsAcrossFlushes)
{
  std::string text = "a run longer than the block, then\na line;"
    " caf\xC3\xA9\xFF and \xE2\x82\xAC\n";
  Str str;
  str_init(&str, nullptr, text.size(), text.data());
  Buf large;
  buf_init_alloc(&large, 256);
  large.pretty.base_column = 2;
  Sw r = buf_write_str(&large, &str);
  EXPECT_EQ(r, static_cast<Sw>(text.size()) + 4);
  EXPECT_EQ(bytes(large), "a run longer than the block, then\n  a line;"
            " caf\xC3\xA9\xFF and \xE2\x82\xAC\n  ");
  U8 block[5];
  Buf small;
  Sink s;
  buf_init(&small, false, sizeof(block), block);
  small.flush = sink_flush;
  small.user_ptr = &s;
  small.pretty.base_column = 2;
  EXPECT_EQ(buf_write_str(&small, &str), r);
  EXPECT_EQ(s.sent + bytes(small), bytes(large));
  EXPECT_EQ(small.pretty.column, large.pretty.column);
  Pretty p = {2, 0};
  EXPECT_EQ(buf_write_str_size(&p, &str), r);
  EXPECT_EQ(p.column, large.pretty.column);
  buf_clean(&large);
}

// A text ending with one line end is copied as one block with the base
// column's spaces after it: for every indent width, into a block with
// just the room and with one byte less, and by character, the same
// bytes, count and column.
TEST_F(BufTest, LineEndsAtEveryIndent)
{
  for (Sw base = 0; base <= 40; base++) {
    std::string expected = "ab\n" + std::string(base, ' ');
    Buf exact;
    buf_init_alloc(&exact, expected.size());
    exact.pretty.base_column = base;
    EXPECT_EQ(buf_write_1(&exact, "ab\n"), Sw(expected.size()));
    EXPECT_EQ(bytes(exact), expected);
    EXPECT_EQ(exact.pretty.column, base);
    buf_empty(&exact);
    exact.pretty.column = 0;
    EXPECT_EQ(buf_write_character_utf8(&exact, 'a'), 1);
    EXPECT_EQ(buf_write_character_utf8(&exact, 'b'), 1);
    EXPECT_EQ(buf_write_character_utf8(&exact, '\n'), base + 1);
    EXPECT_EQ(bytes(exact), expected);
    buf_clean(&exact);
    Buf short_by_one;
    buf_init_alloc(&short_by_one, expected.size() - 1);
    short_by_one.pretty.base_column = base;
    EXPECT_LT(buf_write_1(&short_by_one, "ab\n"), 0);
    buf_clean(&short_by_one);
  }
}

// One byte written alone takes a shorter route: at the last free byte
// and one past it, after a line end (the base column's spaces, the
// column) and through a flush callback, the bytes, counts and column
// of a longer text.
TEST_F(BufTest, SingleBytesAtTheBlockEnd)
{
  for (Sw base : {0, 1, 3, 9}) {
    std::string expected = "a\n" + std::string(base, ' ') + "b";
    Buf exact;
    buf_init_alloc(&exact, expected.size());
    exact.pretty.base_column = base;
    EXPECT_EQ(buf_write_1(&exact, "a"), 1);
    EXPECT_EQ(exact.pretty.column, 1);
    EXPECT_EQ(buf_write_1(&exact, "\n"), base + 1);
    EXPECT_EQ(exact.pretty.column, base);
    EXPECT_EQ(buf_write_1(&exact, "b"), 1);
    EXPECT_EQ(exact.pretty.column, base + 1);
    EXPECT_EQ(bytes(exact), expected);
    EXPECT_LT(buf_write_1(&exact, "c"), 0);
    EXPECT_EQ(bytes(exact), expected);
    buf_empty(&exact);
    std::string all_but_base(expected.size() - base, 'x');
    EXPECT_EQ(buf_write_1(&exact, all_but_base.c_str()),
              Sw(all_but_base.size()));
    EXPECT_LT(buf_write_1(&exact, "\n"), 0);
    buf_clean(&exact);
    // One byte short of the whole text: a flush on the way.
    std::string block(expected.size() - 1, '\0');
    Buf small;
    Sink s;
    buf_init(&small, false, block.size(),
             reinterpret_cast<U8 *>(block.data()));
    small.flush = sink_flush;
    small.user_ptr = &s;
    small.pretty.base_column = base;
    for (const char *piece : {"a", "\n", "b"})
      EXPECT_GT(buf_write_1(&small, piece), 0);
    EXPECT_EQ(s.sent + bytes(small), expected);
    EXPECT_EQ(small.pretty.column, base + 1);
  }
}

TEST_F(BufTest, Hexadecimal)
{
  Buf buf;
  buf_init_alloc(&buf, 16);
  U8 ab = 0xAB, f = 0x0F;
  EXPECT_EQ(buf_u8_to_hex(&buf, &ab), 2);
  EXPECT_EQ(buf_u8_to_hex(&buf, &f), 2);
  EXPECT_EQ(bytes(buf), "AB0F");
  Str s;
  str_init(&s, nullptr, 0, "");
  EXPECT_EQ(buf_str_to_hex(&buf, &s), 0);
  str_init(&s, nullptr, 2, "\x01\xfe");
  EXPECT_EQ(buf_str_to_hex(&buf, &s), 4);
  EXPECT_EQ(bytes(buf), "AB0F01FE");
  buf_clean(&buf);
  U8 one[1];
  buf_init(&buf, false, 1, one);
  EXPECT_EQ(buf_u8_to_hex(&buf, &ab), -1);
  EXPECT_EQ(buf.wpos, 0u);
  EXPECT_EQ(buf.save, nullptr);
}

TEST_F(BufTest, Integers)
{
  Buf buf;
  buf_init_alloc(&buf, 32);
  mp_int i;
  ASSERT_EQ(mp_init(&i), MP_OKAY);
  mp_set_i32(&i, -5);
  EXPECT_EQ(buf_write_integer(&buf, &i), 9);
  EXPECT_EQ(bytes(buf), std::string("\x01\x01\0\0\0\x05\0\0\0", 9));
  buf_empty(&buf);
  mp_zero(&i);
  EXPECT_EQ(buf_write_integer(&buf, &i), 5);
  EXPECT_EQ(bytes(buf), std::string(5, '\0'));
  buf_empty(&buf);
  mp_set_u32(&i, 1u << 28);
  EXPECT_EQ(buf_write_integer(&buf, &i), 13);
  EXPECT_EQ(bytes(buf),
            std::string("\0\x02\0\0\0" "\0\0\0\0" "\x01\0\0\0", 13));
  mp_clear(&i);
  buf_clean(&buf);
}

TEST_F(BufTest, TransfersAndHandingOver)
{
  Buf src, dest;
  buf_init_1_const(&src, "123");
  buf_init_alloc(&dest, 8);
  EXPECT_EQ(buf_xfer(&dest, &src, 4), 0);
  EXPECT_EQ(dest.wpos, 0u);
  EXPECT_EQ(buf_xfer_reverse(&src, &dest), 3);
  EXPECT_EQ(bytes(dest), "321");
  EXPECT_EQ(src.rpos, 3u);
  buf_init_1_const(&src, "ab");
  EXPECT_EQ(buf_xfer(&dest, &src, 2), 2);
  buf_write(&dest, "!", 1);
  EXPECT_EQ(dest.wpos, 6u);
  Str s;
  ASSERT_EQ(buf_to_str(&dest, &s), &s);
  EXPECT_EQ(s.size, 8u);
  EXPECT_EQ(std::string(s.ptr, 8), std::string("321ab!\0\0", 8));
  EXPECT_NE(s.free, nullptr);
  EXPECT_FALSE(dest.free);
  str_clean(&s);
}

} // namespace
