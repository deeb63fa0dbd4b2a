// The printers, their size twins and the report helpers.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "capture.h"

namespace {

// Every test prints into one Buf of 16384 bytes. After run() it still holds the last text and
// Pretty state, which some tests read before they print again.
class Inspect : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    buf_init_alloc(&buf_, 1 << 14);
  }
  void TearDown () override
  {
    buf_clean(&buf_);
    Captured::TearDown();
  }
  // Runs a printer on a fresh Buf; its twin started from the same
  // Pretty must give the same count and leave the same column.
  std::string run (const std::function<Sw (Buf *)> &printer,
                   const std::function<Sw (Pretty *)> &twin,
                   Pretty start = {})
  {
    buf_empty(&buf_);
    buf_.pretty = start;
    Sw r = printer(&buf_);
    std::string text = buf_text(&buf_);
    // Printers without a twin pass nullptr, which makes an empty function and skips the
    // comparison.
    if (twin) {
      // The twin advances the columns of the Pretty it is given, so it works on its own copy of
      // the start.
      Pretty p = start;
      EXPECT_EQ(twin(&p), r) << text;
      EXPECT_EQ(p.column, buf_.pretty.column) << text;
      EXPECT_EQ(p.base_column, buf_.pretty.base_column) << text;
    }
    // A failure counts as zero bytes, so a printer that answers a negative number must also leave
    // the Buf empty.
    EXPECT_EQ(static_cast<Uw>(r < 0 ? 0 : r), text.size()) << text;
    return text;
  }
  Buf buf_;
};

// Pastes the name into the printer and its _size twin and gives both the same arguments. These are
// evaluated once in each lambda, so they must give the same value twice, as sym_1 does by
// interning its text.
#define RUN(name, ...)                                                  \
  run([&] (Buf *b) { return buf_inspect_ ## name(b, __VA_ARGS__); },    \
      [&] (Pretty *p) { return buf_inspect_ ## name ## _size(p, __VA_ARGS__); })

// The shortest digits of a double, written as the printer writes
// them, by the general route: std::to_chars in scientific form.
std::string shortest_form (F64 x)
{
  // The longest shortest form of a double takes 24 characters, so the conversion cannot run out of
  // room.
  char digits[48];
  char *end = std::to_chars(digits, digits + sizeof(digits), x,
                            std::chars_format::scientific).ptr;
  std::string text(digits, end);
  Uw e = text.find('e');
  std::string mantissa = text.substr(0, e);
  // std::to_chars writes at least two exponent digits with a sign, and reading them as a number
  // drops the padding: 1e-5 arrives as "1e-05" and leaves as "(F64) 1.0e-5".
  int exponent = std::stoi(text.substr(e + 1));
  if (mantissa.find('.') == std::string::npos)
    mantissa += ".0";
  std::string form = "(F64) " + mantissa;
  // A negative exponent brings its own minus sign, so only a positive one needs a sign added. A
  // zero exponent is left out, and 1.5 reads "(F64) 1.5".
  if (exponent)
    form += (exponent > 0 ? "e+" : "e") + std::to_string(exponent);
  return form;
}

// Doubles of few decimals take a short route to their digits; it
// gives the general route's text, across the range where it applies
// and past its edges.
TEST_F(Inspect, FloatsPrintTheirShortestDigits)
{
  // First come whole numbers of one to nine digits divided by 10^0 up to 10^8, in both signs:
  // 12345 with k = 3 gives 12.345.
  std::vector<F64> values;
  for (int k = 0; k <= 8; k++)
    for (S64 i : {1, 5, 9, 10, 15, 25, 99, 100, 101, 123, 1001, 12345,
                  999999, 1000000, 123456789, 999999999})
      for (F64 sign : {1.0, -1.0})
        values.push_back(sign * static_cast<F64>(i) / std::pow(10.0, k));
  // The seed is fixed, so a failing value turns up again in the next run. It must not be zero,
  // since the shifts below would then yield zero forever.
  U64 state = 88172645463325252ull;
  for (int n = 0; n < 20000; n++) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Decimals of a few digits at every scale, and arbitrary doubles.
    values.push_back(static_cast<F64>(state % 100000000) /
                     std::pow(10.0, static_cast<int>(state >> 60) % 12));
    // The same 64 bits are also taken as a double. NaN and the infinities have no digits to
    // compare and are left out, as is zero.
    F64 any;
    memcpy(&any, &state, sizeof(any));
    if (std::isfinite(any) && any != 0)
      values.push_back(any);
  }
  // These sit at the edges: 1e-5 and 1e9 each with a neighbour just below, and 0.1 + 0.2, which
  // needs 17 digits to be told apart from 0.3.
  values.insert(values.end(), {1e-5, 9.999999e-6, 1e9, 999999999.999999,
                               0.1 + 0.2, 1.0 / 3, 2.675, 1e-7});
  // The assertion stops at the first mismatch, as one mistake could otherwise be printed for
  // thousands of values.
  for (F64 v : values)
    ASSERT_EQ(RUN(f64, v), shortest_form(v)) << v;
}

TEST_F(Inspect, FixedWidthValues)
{
  // The type is written when the bare number would read back as another one. 255 alone is a U8, so
  // as U16 it needs a prefix, while 256 does not. Signed types work the same way for negative
  // numbers, and a positive S8 such as 5 needs its prefix because 5 alone is a U8.
  EXPECT_EQ(RUN(u8, 255), "255");
  EXPECT_EQ(RUN(u16, 255), "(U16) 255");
  EXPECT_EQ(RUN(u16, 256), "256");
  EXPECT_EQ(RUN(u32, 65535), "(U32) 65535");
  EXPECT_EQ(RUN(u64, 4294967295u), "(U64) 4294967295");
  EXPECT_EQ(RUN(u64, 4294967296u), "4294967296");
  EXPECT_EQ(RUN(s8, 5), "(S8) 5");
  EXPECT_EQ(RUN(s8, -5), "-5");
  EXPECT_EQ(RUN(s8, -128), "-128");
  EXPECT_EQ(RUN(s16, -128), "(S16) -128");
  EXPECT_EQ(RUN(s16, -129), "-129");
  EXPECT_EQ(RUN(s64, -2147483648), "(S64) -2147483648");
  EXPECT_EQ(RUN(s64, INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(RUN(sw, 0), "(Sw) 0");
  EXPECT_EQ(RUN(uw, 0), "(Uw) 0");
  // This global names the type the reader already expects. Values of that type lose their prefix
  // and others keep it. It is shared by later printing, so the old value has to be put back.
  const Sym *saved = g_buf_inspect_type;
  g_buf_inspect_type = &g_sym_S16;
  EXPECT_EQ(RUN(s16, 5), "5");
  EXPECT_EQ(RUN(u16, 5), "(U16) 5");
  g_buf_inspect_type = saved;
}

TEST_F(Inspect, DigitsInBases)
{
  EXPECT_EQ(RUN(u8_binary, 0), "0");
  EXPECT_EQ(RUN(u32_octal, 0), "0");
  EXPECT_EQ(RUN(uw_hexadecimal, 0), "0");
  // The magnitude of -128 is 128, or 80 in hexadecimal, which does not fit in S8. Negating within
  // the type would give -128 again.
  EXPECT_EQ(RUN(s8_hexadecimal, -128), "-80");
  EXPECT_EQ(RUN(s8_binary, -128), "-10000000");
  EXPECT_EQ(RUN(u16_hexadecimal, 65535), "ffff");
  EXPECT_EQ(RUN(u64_binary, UINT64_MAX), std::string(64, '1'));
  EXPECT_EQ(RUN(u16_octal, 8), "10");
  EXPECT_EQ(run([] (Buf *b) { return buf_inspect_u8_hexadecimal_pad(b, 2, '0', 10); },
                nullptr), "0a");
  EXPECT_EQ(run([] (Buf *b) { return buf_inspect_u8_hexadecimal_pad(b, 2, '0', 255); },
                nullptr), "ff");
  // The width is a minimum: three digits in a field of two are written whole.
  EXPECT_EQ(run([] (Buf *b) { return buf_inspect_uw_decimal_pad(b, 2, '0', 123); },
                nullptr), "123");
  EXPECT_EQ(buf_inspect_u64_binary_digits(UINT64_MAX), 64);
  EXPECT_EQ(buf_inspect_u8_decimal_digits(0), 1);
  Str base;
  // The characters of the base are its digits, so "ab" is binary with a for 0 and b for 1, and 5,
  // or 101, prints as "bab".
  str_init_1(&base, nullptr, "ab");
  EXPECT_EQ(RUN(u8_base, &base, 5), "bab");
  // Multi-byte digits: the radix is the byte length, so index 2 and 3
  // have no character.
  str_init_1(&base, nullptr, "\xC3\xA9\xC3\xA8");
  EXPECT_EQ(buf_inspect_u8_base(&buf_, &base, 2), -1);
  Pretty p = {};
  EXPECT_EQ(buf_inspect_u8_base_size(&p, &base, 2), -1);
}

TEST_F(Inspect, BigNumbers)
{
  Integer i;
  // The prefix marks an Integer whose value would fit a fixed-width type. The largest U64 still
  // has it and the next number does not. On the negative side, one below the smallest S64 needs
  // none.
  integer_init_1(&i, "0");
  EXPECT_EQ(RUN(integer, &i), "(Integer) 0");
  integer_clean(&i);
  integer_init_1(&i, "18446744073709551615");
  EXPECT_EQ(RUN(integer, &i), "(Integer) 18446744073709551615");
  integer_clean(&i);
  integer_init_1(&i, "18446744073709551616");
  EXPECT_EQ(RUN(integer, &i), "18446744073709551616");
  integer_clean(&i);
  integer_init_1(&i, "-9223372036854775809");
  EXPECT_EQ(RUN(integer, &i), "-9223372036854775809");
  integer_clean(&i);
  integer_init_1(&i, "-255");
  EXPECT_EQ(run([&] (Buf *b) { return buf_inspect_integer_hexadecimal(b, &i); },
                nullptr), "-ff");
  EXPECT_EQ(RUN(integer_decimal, &i), "-255");
  integer_clean(&i);
  Ratio r;
  ratio_init_1(&r, "-1/3");
  EXPECT_EQ(RUN(ratio, &r), "-1/3");
  ratio_clean(&r);
  Complex *c = complex_new();
  c->x.type = TAG_F64;
  c->x.data.f64 = 1.0;
  c->y.type = TAG_F64;
  c->y.data.f64 = 2.0;
  // The printer takes the address of the pointer. Each part is printed like a value of its own,
  // with its prefix.
  EXPECT_EQ(RUN(pcomplex, &c), "(F64) 1.0 +i (F64) 2.0");
  complex_delete(c);
}

TEST_F(Inspect, Text)
{
  Str s;
  str_init_1(&s, nullptr, "");
  EXPECT_EQ(RUN(str, &s), "\"\"");
  // FF cannot occur in UTF-8, so it is escaped as a single byte. The next case holds the first two
  // bytes of a three-byte character, and each is escaped by itself.
  str_init(&s, nullptr, 1, "\xFF");
  EXPECT_EQ(RUN(str, &s), "\"\\xFF\"");
  str_init(&s, nullptr, 3, "a\xE2\x82");
  EXPECT_EQ(RUN(str, &s), "\"a\\xE2\\x82\"");
  str_init_1(&s, nullptr, "a\"b");
  // Without the quotes around the text, an inner quote is still escaped.
  EXPECT_EQ(RUN(str_reserved, &s, false), "a\\\"b");
  // Characters share the escapes of strings: the double quote is escaped although it stands
  // between single quotes, and the single quote further down is not.
  EXPECT_EQ(RUN(character, '"'), "'\\\"'");
  EXPECT_EQ(RUN(character, '\\'), "'\\\\'");
  EXPECT_EQ(RUN(character, 0), "'\\0'");
  EXPECT_EQ(RUN(character, 7), "'\\x07'");
  // A valid but invisible character is written as the bytes of its UTF-8 form, not as a code
  // point.
  EXPECT_EQ(RUN(character, 0x200B), "'\\xE2\\x80\\x8B'");
  EXPECT_EQ(RUN(character, 0x85), "'\\xC2\\x85'");
  EXPECT_EQ(RUN(character, '\''), "'''");
  U8 byte = 0xAB;
  EXPECT_EQ(RUN(str_byte, &byte), "\\xAB");
  // Above the last code point: refused by both.
  buf_empty(&buf_);
  EXPECT_EQ(buf_inspect_character(&buf_, 0x110000), -1);
  EXPECT_EQ(buf_.wpos, 0u);
  Pretty p = {};
  EXPECT_EQ(buf_inspect_character_size(&p, 0x110000), -1);
  // The first line comes from the printer and the other two from its twin, in the order of the
  // calls.
  EXPECT_EQ(err(), "buf_write_character_utf8: character_utf8_size\n"
            "buf_write_character_utf8: character_utf8_size\n"
            "buf_inspect_str_character_size: buf_write_character_utf8\n");
  // Symbols.
  EXPECT_EQ(RUN(sym, sym_1("a b")), ":\"a b\"");
  EXPECT_EQ(RUN(sym, sym_1("foo")), ":foo");
  EXPECT_EQ(RUN(sym, &g_sym_U8), "U8");
  EXPECT_EQ(RUN(paren_sym, sym_1("U8[]")), "(U8[])");
  const Sym *ps = &g_sym_U16;
  EXPECT_EQ(RUN(psym, &ps), "U16");
  EXPECT_EQ(RUN(ident_sym, sym_1("a b")), "_\"a b\"");
  EXPECT_EQ(RUN(ident_sym, sym_1("")), "_\"\"");
}

// Plain ASCII runs are copied in blocks and everything else escaped
// one character or byte at a time: the two must join seamlessly.
TEST_F(Inspect, StringRunsAndEscapes)
{
  // The texts are std::string because one contains a zero byte and needs its length given. Some
  // literals are split after a hexadecimal escape, as the compiler would otherwise take the
  // letters that follow as more digits of it.
  struct { std::string text, printed; } cases[] = {
    {"plain text, long enough for blocks", "\"plain text, long enough for blocks\""},
    {"tab\there", "\"tab\\there\""},
    {"a\nb\rc\vd", "\"a\\nb\\rc\\vd\""},
    {std::string("nul\0end", 7), "\"nul\\0end\""},
    {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
    {"bell\x07" "del\x7F", "\"bell\\x07del\\x7F\""},
    {"caf\xC3\xA9 \xE2\x82\xAC 5 \xF0\x9F\x98\x80!", "\"caf\xC3\xA9 \xE2\x82\xAC 5 \xF0\x9F\x98\x80!\""},
    {"nel\xC2\x85zwsp\xE2\x80\x8B.", "\"nel\\xC2\\x85zwsp\\xE2\\x80\\x8B.\""},
    {"bad\xFF" "byte\x80" "cut\xE2\x82", "\"bad\\xFFbyte\\x80cut\\xE2\\x82\""},
    {"\xC3\xA9\n", "\"\xC3\xA9\\n\""},
    {"\"", "\"\\\"\""},
    {"#{x}", "\"#{x}\""},
  };
  for (const auto &k : cases) {
    Str s;
    str_init(&s, nullptr, k.text.size(), k.text.data());
    for (Pretty start : {Pretty{0, 0}, Pretty{3, 5}})
      EXPECT_EQ(run([&] (Buf *b) { return buf_inspect_str(b, &s); },
                    [&] (Pretty *p) { return buf_inspect_str_size(p, &s); },
                    start), k.printed);
    // The same bytes through a Buf whose block is smaller than the
    // text and which flushes when full.
    std::string flushed;
    U8 mem[5];
    Buf small;
    buf_init(&small, false, sizeof(mem), mem);
    small.user_ptr = &flushed;
    // The callback has to be a plain function pointer, so the lambda captures nothing and reaches
    // the string through user_ptr. It saves the bytes, rewinds the Buf and answers the room it
    // made.
    small.flush = [] (Buf *b) {
      static_cast<std::string *>(b->user_ptr)->append(
        reinterpret_cast<char *>(b->ptr), b->wpos);
      b->wpos = 0;
      return static_cast<Sw>(b->size);
    };
    // The answer counts the whole text, including what was flushed on the way.
    EXPECT_EQ(buf_inspect_str(&small, &s),
              static_cast<Sw>(k.printed.size()));
    // The tail that never filled the block is still in it. A lone quote prints as four bytes, so
    // that text is never flushed and arrives only here.
    flushed.append(reinterpret_cast<char *>(small.ptr), small.wpos);
    EXPECT_EQ(flushed, k.printed);
  }
}

// Decimal digits are formatted on the stack: every width at its edges
// and around each power of ten must read as the C library writes them.
TEST_F(Inspect, DecimalEdges)
{
  std::vector<U64> values = {0, UINT64_MAX, UINT64_MAX - 1};
  // The bound keeps the arithmetic within U64: the last p is 10^18, for which 10 * p - 1 still
  // fits, and the loop ends at 10^19.
  for (U64 p = 1; p <= UINT64_MAX / 10; p *= 10)
    for (U64 v : {p - 1, p, p + 1, 10 * p - 1})
      values.push_back(v);
  // Each width gives the largest value that fits and the one after it. A shift by 64 would be
  // undefined, so the top of U64 is listed by hand above.
  for (int bits : {7, 8, 15, 16, 31, 32, 63})
    for (U64 v : {(U64(1) << bits) - 1, U64(1) << bits})
      values.push_back(v);
  for (U64 v : values) {
    EXPECT_EQ(RUN(u64_decimal, v), std::to_string(v));
    // The narrower printers get the low bits of v, and the expected text is made with the same
    // cast: 256 becomes 0 as U8.
    EXPECT_EQ(RUN(u32_decimal, static_cast<U32>(v)),
              std::to_string(static_cast<U32>(v)));
    EXPECT_EQ(RUN(u8_decimal, static_cast<U8>(v)),
              std::to_string(static_cast<U8>(v)));
    // The negation is done in unsigned arithmetic. For 2^63 it wraps to the same bits, which give
    // INT64_MIN, where negating the signed value would overflow.
    for (S64 x : {static_cast<S64>(v), static_cast<S64>(0 - v)}) {
      EXPECT_EQ(RUN(s64_decimal, x), std::to_string(x));
      EXPECT_EQ(RUN(s16_decimal, static_cast<S16>(x)),
                std::to_string(static_cast<S16>(x)));
      EXPECT_EQ(RUN(sw_decimal, x), std::to_string(x));
    }
  }
  EXPECT_EQ(RUN(s8_decimal, -128), "-128");
  EXPECT_EQ(RUN(s32_decimal, INT32_MIN), "-2147483648");
  EXPECT_EQ(RUN(s64_decimal, INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(RUN(s16, INT16_MIN), "-32768");
  EXPECT_EQ(RUN(u32, UINT32_MAX), "4294967295");
  EXPECT_EQ(run([] (Buf *b) { return buf_inspect_u32_decimal_pad(b, 6, '0', 42); },
                nullptr), "000042");
  // Big integers read back as written, across the 18-digit chunks and
  // beyond the size printed on the stack.
  std::vector<std::string> texts = {
    "1152921504606846975", "1152921504606846976", "999999999999999999",
    "1000000000000000000", "1000000000000000001",
    "1000000000000000000000000000000000000",
    "999999999999999999999999999999999999",
    "100000000000000000000000000000000000000000000000000000017"};
  texts.push_back(std::string(288, '9'));   // within 16 digits of 60 bits
  texts.push_back(std::string(289, '9'));   // one more digit
  texts.push_back("3" + std::string(400, '0'));
  // Each text is also tried with a minus sign. None of them is zero, since "-0" would not read
  // back as written.
  for (const std::string &text : texts)
    for (const std::string &signed_text : {text, "-" + text}) {
      Integer i;
      integer_init_1(&i, signed_text.c_str());
      EXPECT_EQ(RUN(integer_decimal, &i), signed_text);
      // U64 has at most 20 digits, so anything longer is outside the fixed-width types and prints
      // without the prefix.
      if (text.size() > 20)
        EXPECT_EQ(RUN(integer, &i), signed_text);
      integer_clean(&i);
    }
}

// Big integers are written 18 digits at a time, divided straight from
// their 60-bit digits: every size, from one digit to past those
// converted on the stack, and the edges of the chunks and digits
// (chunks of zeros inside, a highest digit of 10^18 or more), must
// read as the general conversion writes them.
TEST_F(Inspect, BigIntegersMatchTheGeneralConversion)
{
  // The reference text comes from the big integer library. The size it reports includes the
  // terminating zero, so the string is cut back to its real length before it is compared.
  auto general = [] (const Integer *i) {
    int size = 0;
    EXPECT_EQ(mp_radix_size(i, 10, &size), MP_OKAY);
    std::string text(static_cast<Uw>(size), '\0');
    EXPECT_EQ(mp_to_radix(i, text.data(), text.size(), nullptr, 10), MP_OKAY);
    text.resize(strlen(text.c_str()));
    return text;
  };
  std::vector<std::string> texts = {
    "1", "9", "999999999999999999", "9999999999999999999",
    "10000000000000000000", "10000000000000000001", "9223372036854775808",
    "18446744073709551615", "18446744073709551616",
    "340282366920938463463374607431768211455",
    "340282366920938463463374607431768211456",
    "100000000000000000000000000000000000000",
    "99999999999999999999999999999999999999",
    "1000000000000000000000000000000000000000000000000000000000",
    "1000000000000000005", "1999999999999999999",
    "1000000000000000000000000000000000005",
    "1000000000000000001000000000000000000",
    "5000000000000000000000000000000000000000000000000000007"};
  // Powers of two and ten on either side, and digits of every length.
  for (int e : {59, 60, 61, 63, 64, 65, 119, 120, 121, 127, 128, 129,
                179, 180, 191, 192, 2047, 2048, 2049, 4096, 9000}) {
    // Each exponent gives 2^e and then 2^e - 1, whose bits are all ones. 2^60 - 1 just fills one
    // 60-bit digit and 2^60 starts a second one. The other exponents do the same around 64-bit
    // words and at larger sizes.
    Integer p;
    ASSERT_EQ(mp_init(&p), MP_OKAY);
    ASSERT_EQ(mp_2expt(&p, e), MP_OKAY);
    texts.push_back(general(&p));
    ASSERT_EQ(mp_sub_d(&p, 1, &p), MP_OKAY);
    texts.push_back(general(&p));
    mp_clear(&p);
  }
  // Every length up to 60 is tried, and then steps of 37: 97, 134 and so on up to 689.
  for (int digits = 1; digits <= 700; digits += digits < 60 ? 1 : 37) {
    texts.push_back("1" + std::string(digits - 1, '0'));
    texts.push_back(std::string(digits, '9'));
    std::string mixed;
    // The digits run from 1 to 9, so the text never starts with a zero and reads back as written.
    for (int k = 0; k < digits; k++)
      mixed += static_cast<char>('1' + (k * 7 + digits) % 9);
    texts.push_back(mixed);
  }
  for (const std::string &text : texts)
    for (const std::string &signed_text : {text, "-" + text}) {
      Integer i;
      integer_init_1(&i, signed_text.c_str());
      // Checking the parsed number against the text first means that a failure on the next line
      // lies with the printer.
      ASSERT_EQ(general(&i), signed_text);
      ASSERT_EQ(RUN(integer_decimal, &i), signed_text);
      integer_clean(&i);
    }
}

// Values that take every fast path of the printer and, around them,
// its general route.
std::vector<Tag> fast_path_values ()
{
  // Neighbours such as 255 and 256 or -128 and -129 fall on either side of a type's range, while
  // the prefixed texts keep a type other than the one the bare number would get. The last map
  // nests lists, tuples and maps and has enough members to need several lines.
  const char *texts[] = {
    "0", "9", "10", "99", "100", "255", "256", "-1", "-128", "-129",
    "65535", "65536", "-32768", "-32769", "4294967295", "4294967296",
    "-2147483648", "-2147483649", "9223372036854775807",
    "18446744073709551615", "-9223372036854775808",
    "(U16) 5", "(U32) 65535", "(U64) 7", "(S8) 5", "(S16) -128",
    "(S64) -5", "(Sw) 0", "(Uw) 18446744073709551615",
    "18446744073709551616", "-9223372036854775809", "(Integer) 0",
    "(Integer) -18446744073709551615",
    "1000000000100000000010000000001000000000",
    "-340282366920938463463374607431768211456",
    "1.25", "-0.001", "123456.5", "1.0e+300", "2.5e-1", "(F32) 1.5",
    "\"\"", "\"item 0\"", "\"tab\\there\"", "\"caf\xC3\xA9\"",
    "\"long enough to be copied in more than one block\"",
    ":red", ":\"a b\"", ":\"caf\xC3\xA9\"", "true", "void",
    "[1, 2, [3, 4]]", "[:a, \"b\", -3]", "[1 | 2]", "{1, -1, [1, 2]}",
    "{}", "[]", "%{}",
    "%{id: 1, name: \"x\", \"k\" => 2, 3 => [4]}",
    "%{a: 1, \"b c\": 2, caf\xC3\xA9: [3, %{d: 4}], e: 5}",
    "[a: 1, b: \"two\", c: [d: 3]]",
    "%{big: 1000000000100000000010000000001000000000, delta: -7,\n"
    "  nested: %{a: [1, -1], b: {\"x\", :y}},\n"
    "  pos: {5, -6, [1, 2, [3, 4]]}, price: 12.25,\n"
    "  tags: [:red, :green, \"blue\"]}",
  };
  // The tags own their data and pass to the caller, which cleans each one after its last use. A
  // text that does not parse is recorded as a failure and left out, and the rest still run.
  std::vector<Tag> tags;
  for (const char *text : texts) {
    Tag t;
    if (tag_init_1(&t, text))
      tags.push_back(t);
    else
      ADD_FAILURE() << text;
  }
  // Strings are checked a word at a time: a byte to escape at each
  // place of texts of every length up to three words.
  for (Uw size = 1; size <= 24; size++)
    for (Uw at = 0; at < size; at++)
      for (char odd : {'"', '\\', '\n', '\x1F', '\x7F', '\x80', '\xFF'}) {
        std::string text(size, 'a');
        text[at] = odd;
        Tag t = {};
        t.type = TAG_STR;
        // The string needs its own copy, because text is gone at the end of the turn.
        str_init_alloc_copy(&t.data.str, text.size(), text.data());
        tags.push_back(t);
      }
  return tags;
}

// The printer's fast paths write into a Buf with room; a Buf with a
// flush callback takes the general route everywhere, and one of
// exactly the text's size takes it where a fast path wants more room
// than it writes. All three must write the same text.
TEST_F(Inspect, FastPathsWriteWhatTheGeneralRouteWrites)
{
  std::vector<Tag> tags = fast_path_values();
  for (Tag &t : tags) {
    for (Pretty start : {Pretty{0, 0}, Pretty{4, 10}, Pretty{19, 23}}) {
      std::string roomy = run([&] (Buf *b) { return buf_inspect_tag(b, &t); },
                              [&] (Pretty *p) { return buf_inspect_tag_size(p, &t); },
                              start);
      std::string flushed;
      // Both small Bufs use this memory in turn. The text of the first is in flushed before the
      // second starts to overwrite it.
      U8 mem[1 << 12];
      Buf general;
      buf_init(&general, false, sizeof(mem), mem);
      general.pretty = start;
      general.user_ptr = &flushed;
      general.flush = [] (Buf *b) {
        static_cast<std::string *>(b->user_ptr)->append(
          reinterpret_cast<char *>(b->ptr), b->wpos);
        b->wpos = 0;
        return static_cast<Sw>(b->size);
      };
      EXPECT_EQ(buf_inspect_tag(&general, &t),
                static_cast<Sw>(roomy.size())) << roomy;
      flushed.append(reinterpret_cast<char *>(general.ptr), general.wpos);
      EXPECT_EQ(flushed, roomy) << roomy;
      // buf_ still has the column left by run() above, so no other run may come between.
      EXPECT_EQ(general.pretty.column, buf_.pretty.column) << roomy;
      Buf exact;
      // There is no spare byte and no flush callback, so a path that insists on more room than it
      // writes would fail here.
      buf_init(&exact, false, roomy.size(), mem);
      exact.pretty = start;
      EXPECT_EQ(buf_inspect_tag(&exact, &t), static_cast<Sw>(roomy.size()))
        << roomy;
      EXPECT_EQ(std::string(reinterpret_cast<char *>(mem), exact.wpos), roomy)
        << roomy;
    }
    tag_clean(&t);
  }
  EXPECT_EQ(err(), "");
}

// A Buf without a flush callback that fills up takes the general
// route for the piece that does not fit, wherever a fast path meets
// its end (a fast path may check room once for several pieces, such
// as a line end, its indent and the next name): at every size short
// of the text it writes, answers and reports what a Buf does whose
// flush callback makes no room.
TEST_F(Inspect, FastPathsStopWhereTheGeneralRouteStops)
{
  std::vector<Tag> tags = fast_path_values();
  for (Tag &t : tags) {
    for (Pretty start : {Pretty{0, 0}, Pretty{4, 10}, Pretty{19, 23}}) {
      Pretty counted = start;
      // The twin gives the length that bounds the loop below. The last size is the full length,
      // where the text fits and both Bufs must hold all of it.
      Sw whole = buf_inspect_tag_size(&counted, &t);
      ASSERT_GT(whole, 0);
      for (Uw size = 0; size <= static_cast<Uw>(whole); size++) {
        U8 fast_mem[1 << 12], general_mem[1 << 12];
        // Both blocks start with the same filler and are compared over their whole size, not just
        // up to wpos. A byte written past the end of the accepted text therefore shows as a
        // difference.
        memset(fast_mem, '.', sizeof(fast_mem));
        memset(general_mem, '.', sizeof(general_mem));
        Buf fast, general;
        buf_init(&fast, false, size, fast_mem);
        buf_init(&general, false, size, general_mem);
        fast.pretty = general.pretty = start;
        // This callback saves nothing and answers the room already left, so its presence changes
        // the route taken but not the space.
        general.flush = [] (Buf *b) {
          return static_cast<Sw>(b->size - b->wpos);
        };
        Sw r = buf_inspect_tag(&fast, &t);
        // The report is read before the second Buf prints, or the reports of both would run
        // together.
        std::string reported = err();
        std::string text(reinterpret_cast<char *>(fast_mem), size);
        EXPECT_EQ(buf_inspect_tag(&general, &t), r) << text;
        EXPECT_EQ(err(), reported) << text;
        EXPECT_EQ(fast.wpos, general.wpos) << text;
        EXPECT_EQ(text, std::string(reinterpret_cast<char *>(general_mem),
                                    size));
        EXPECT_EQ(fast.pretty.column, general.pretty.column) << text;
        EXPECT_EQ(fast.pretty.base_column, general.pretty.base_column)
          << text;
      }
    }
    tag_clean(&t);
  }
}

// A symbol's form is kept for an interned symbol once first asked for
// (the first printer below asks, the others find it) and computed each
// time for any other record: all must print the same.
TEST_F(Inspect, SymbolForms)
{
  // text, as a value, as an identifier, as a map key
  struct { std::string text, sym, ident, key; } cases[] = {
    {"foo", ":foo", "foo", "foo: "},
    {"a_member_name_longer_than_sixteen", ":a_member_name_longer_than_sixteen",
     "a_member_name_longer_than_sixteen",
     "a_member_name_longer_than_sixteen: "},
    {"a b", ":\"a b\"", "_\"a b\"", "\"a b\": "},
    {"HTTP.Request", "HTTP.Request", "_\"HTTP.Request\"", "HTTP.Request: "},
    {"U8[]", "U8[]", "_\"U8[]\"", "U8[]: "},
    {"a.b", ":\"a.b\"", "_\"a.b\"", "\"a.b\": "},
    {"1a", ":1a", "_\"1a\"", "1a: "},
    {"a:b", ":\"a:b\"", "a:b", "\"a:b\": "},
    {"\xC3\xA9t\xC3\xA9", ":\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9",
     "\xC3\xA9t\xC3\xA9: "},
    {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "_\"\xC3\x89t\xC3\xA9\"",
     "\xC3\x89t\xC3\xA9: "},
  };
  // Each form has its own rule for quotes. a:b is quoted as a value and as a key but plain as an
  // identifier, while 1a is plain in the first two and quoted as an identifier.
  for (const auto &k : cases) {
    Sym record;
    str_init(&record, nullptr, k.text.size(), k.text.data());
    // The same text is printed from the record on the stack, which is not interned, and from the
    // symbol that interning it gives.
    for (const Sym *sym : {static_cast<const Sym *>(&record),
                           str_to_sym(&record)}) {
      EXPECT_EQ(RUN(sym, sym), k.sym);
      EXPECT_EQ(RUN(ident_sym, sym), k.ident);
      // A tuple of a symbol and a value prints as a list entry with a key. The second element
      // stays zeroed and prints as void, which leaves the key as the part under test.
      Tag pair = {};
      pair.type = TAG_TUPLE;
      tuple_init(&pair.data.tuple, 2);
      pair.data.tuple.tag[0].type = TAG_PSYM;
      pair.data.tuple.tag[0].data.psym = sym;
      EXPECT_EQ(RUN(list_tag, &pair), k.key + "void");
      tag_clean(&pair);
      // Printing a whole value finds forms through the thread's cache,
      // which keeps interned symbols only: the record on the stack
      // holds a new text at the same address each turn.
      Tag value = {};
      value.type = TAG_PSYM;
      value.data.psym = sym;
      EXPECT_EQ(RUN(tag, &value), k.sym);
      Tag map = {};
      map.type = TAG_MAP;
      map_init(&map.data.map, 1);
      map.data.map.key[0] = value;
      EXPECT_EQ(RUN(tag, &map), "%{" + k.key + "void}");
      // The key was only borrowed, so it is taken out before the map is cleaned.
      map.data.map.key[0] = Tag{};
      tag_clean(&map);
    }
  }
}

TEST_F(Inspect, StrHex)
{
  char bytes[16];
  for (int i = 0; i < 16; i++)
    bytes[i] = static_cast<char>(i);
  Str s;
  // Eight bytes go on a line, so ten make a second line, indented to column 4 where the first one
  // began.
  str_init(&s, nullptr, 10, bytes);
  Pretty at4 = {0, 4};
  EXPECT_EQ(run([&] (Buf *b) { return buf_inspect_str_hex(b, &s); },
                [&] (Pretty *p) { return buf_inspect_str_hex_size(p, &s); },
                at4),
            "\"\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\"\n"
            "    \"\\x08\\x09\"");
  // The indentation is set for the duration of the call, and the base column must come back as it
  // was.
  EXPECT_EQ(buf_.pretty.base_column, 0);
  str_init(&s, nullptr, 16, bytes);
  std::string text = RUN(str_hex, &s);
  // Sixteen bytes fill two lines exactly, with one line end between them and no empty third line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  str_init(&s, nullptr, 0, bytes);
  EXPECT_EQ(RUN(str_hex, &s), "\"\"");
}

// Every printer's twin counts exactly what it writes, indentation
// spaces included.
TEST_F(Inspect, TwinsMatchOverManyValues)
{
  std::vector<Tag> tags;
  // The payload is filled by a callback, so one helper serves every type. Members the callback
  // leaves alone stay zero.
  auto push = [&] (TagType type, auto set) {
    Tag t = {};
    t.type = type;
    set(t);
    tags.push_back(t);
  };
  // Casting to the narrower types wraps, which yields further edges: -32769 becomes 32767 as S16
  // and 255 as U8.
  for (S64 v : {S64(0), S64(1), S64(-1), S64(127), S64(-128), S64(255),
                S64(256), S64(-32769), S64(65536), INT64_MIN, INT64_MAX}) {
    push(TAG_S8, [&] (Tag &t) { t.data.s8 = static_cast<S8>(v); });
    push(TAG_S16, [&] (Tag &t) { t.data.s16 = static_cast<S16>(v); });
    push(TAG_S32, [&] (Tag &t) { t.data.s32 = static_cast<S32>(v); });
    push(TAG_S64, [&] (Tag &t) { t.data.s64 = v; });
    push(TAG_SW, [&] (Tag &t) { t.data.sw = v; });
    push(TAG_U8, [&] (Tag &t) { t.data.u8 = static_cast<U8>(v); });
    push(TAG_U16, [&] (Tag &t) { t.data.u16 = static_cast<U16>(v); });
    push(TAG_U32, [&] (Tag &t) { t.data.u32 = static_cast<U32>(v); });
    push(TAG_U64, [&] (Tag &t) { t.data.u64 = static_cast<U64>(v); });
    push(TAG_UW, [&] (Tag &t) { t.data.uw = static_cast<Uw>(v); });
  }
  // 5e-324 is the smallest positive F64 and becomes 0 as F32.
  for (F64 v : {0.0, 1.5, -0.25, 1e-300, 123.456, 1e300, 99.99999999999999,
                5e-324, F64(NAN), F64(INFINITY)}) {
    push(TAG_F64, [&] (Tag &t) { t.data.f64 = v; });
    push(TAG_F32, [&] (Tag &t) { t.data.f32 = static_cast<F32>(v); });
  }
  for (const char *text : {"0", "-5", "18446744073709551615",
                           "-123456789012345678901234567890"})
    push(TAG_INTEGER, [&] (Tag &t) { integer_init_1(&t.data.integer, text); });
  push(TAG_RATIO, [&] (Tag &t) { ratio_init_1(&t.data.ratio, "-22/7"); });
  for (const char *text : {"", "abc", "a\tb\nc", "h\xC3\xA9llo", "\xFF\xFE",
                           "line\nline", "\xE2\x80\x8B"})
    push(TAG_STR, [&] (Tag &t) { str_init_1(&t.data.str, nullptr, text); });
  for (Character c : {Character('a'), Character('\n'), Character(0),
                      Character(0x200B), Character(0x1F600)})
    push(TAG_CHARACTER, [&] (Tag &t) { t.data.character = c; });
  for (const char *name : {"a", "a b", "U8", "HTTP.Request", "U8[]", ""})
    push(TAG_PSYM, [&] (Tag &t) { t.data.psym = sym_1(name); });
  push(TAG_BOOL, [] (Tag &t) { t.data.bool_ = true; });
  push(TAG_BOOL, [] (Tag &t) { t.data.bool_ = false; });
  push(TAG_VOID, [] (Tag &) {});
  push(TAG_IDENT, [] (Tag &t) { t.data.ident.module = &g_sym_U8;
                                t.data.ident.sym = sym_1("f x"); });
  for (Tag &t : tags) {
    for (Pretty start : {Pretty{0, 0}, Pretty{4, 10}}) {
      // No text is expected here, since run() itself compares the count and columns of the printer
      // with those of its twin.
      run([&] (Buf *b) { return buf_inspect_tag(b, &t); },
          [&] (Pretty *p) { return buf_inspect_tag_size(p, &t); }, start);
    }
  }
  // The tags are used a second time for printers of one type, so they are cleaned at the end of
  // this loop and not in the one above.
  for (Tag &t : tags) {
    if (t.type == TAG_STR) {
      Str &s = t.data.str;
      run([&] (Buf *b) { return buf_inspect_str_hex(b, &s); },
          [&] (Pretty *p) { return buf_inspect_str_hex_size(p, &s); },
          Pretty{2, 7});
      run([&] (Buf *b) { return buf_inspect_str_reserved(b, &s, false); },
          [&] (Pretty *p) { return buf_inspect_str_reserved_size(p, &s, false); });
    }
    if (t.type == TAG_INTEGER) {
      run([&] (Buf *b) { return buf_inspect_integer_decimal(b, &t.data.integer); },
          [&] (Pretty *p) { return buf_inspect_integer_decimal_size(p, &t.data.integer); });
    }
    if (t.type == TAG_U64) {
      U64 v = t.data.u64;
      for (const Str *base : {&g_tyx_base_binary, &g_tyx_base_octal,
                              &g_tyx_base_decimal, &g_tyx_base_hexadecimal})
        run([&] (Buf *b) { return buf_inspect_u64_base(b, base, v); },
            [&] (Pretty *p) { return buf_inspect_u64_base_size(p, base, v); });
    }
    if (t.type == TAG_S32) {
      S32 v = t.data.s32;
      RUN(s32_binary, v);
      RUN(s32_octal, v);
      RUN(s32_decimal, v);
      RUN(s32_hexadecimal, v);
    }
    tag_clean(&t);
  }
  for (TagType type = 0; type <= 42; type++) {
    // These two numbers name no tag type. Printing them would fail and leave a report, and the
    // error text must be empty at the end.
    if (type == 7 || type == 8)
      continue;
    RUN(tag_type, type);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(Inspect, DispatchEdges)
{
  EXPECT_EQ(buf_inspect_tag(&buf_, nullptr), 4);
  EXPECT_EQ(buf_text(&buf_), "NULL");
  buf_empty(&buf_);
  Tag t = {};
  // An unknown type is refused before anything is written. The printer and its twin word their
  // reports differently, so each is checked by itself.
  t.type = 7;
  EXPECT_EQ(buf_inspect_tag(&buf_, &t), -1);
  EXPECT_EQ(buf_.wpos, 0u);
  EXPECT_EQ(err(), "buf_inspect_tag: unknown tag_type\n");
  Pretty p = {};
  EXPECT_EQ(buf_inspect_tag_size(&p, &t), -1);
  EXPECT_EQ(err(), "buf_inspect_tag_size: unknown tag type\n");
  EXPECT_EQ(RUN(tag_type, TAG_PFACTS), "Facts*");
  EXPECT_EQ(buf_inspect_tag_type(&buf_, 8), -1);
  err();
  EXPECT_EQ(RUN(bool, true), "true");
  EXPECT_EQ(RUN(bool, false), "false");
  // A void value has no content, and a null pointer is accepted for it.
  EXPECT_EQ(RUN(void, nullptr), "void");
}

// A Buf too small: all-or-nothing printers leave nothing behind.
TEST_F(Inspect, FullBuf)
{
  U8 mem[4];
  Buf small;
  buf_init(&small, false, sizeof(mem), mem);
  Str s;
  str_init_1(&s, nullptr, "abcdef");
  EXPECT_LT(buf_inspect_str(&small, &s), 0);
  EXPECT_EQ(small.wpos, 0u);
  // The tab sends this text through the escapes, piece by piece. The opening pieces would fit in
  // four bytes, so the printer has to take them back when a later one does not.
  str_init_1(&s, nullptr, "a\tbcd");
  EXPECT_LT(buf_inspect_str(&small, &s), 0);
  EXPECT_EQ(small.wpos, 0u);
  EXPECT_LT(buf_inspect_character(&small, 0x200B), 0);
  EXPECT_EQ(small.wpos, 0u);
  Ratio r;
  // "100/" fills the four bytes exactly and the denominator then has no room, so the part already
  // written must be undone.
  ratio_init_1(&r, "100/3");
  EXPECT_LT(buf_inspect_ratio(&small, &r), 0);
  EXPECT_EQ(small.wpos, 0u);
  ratio_clean(&r);
  err();
}

TEST_F(Inspect, Diagnostics)
{
  // Excerpt around the read position, at most 1000 bytes each side.
  std::string text(1500, 'a');
  text += std::string(1500, 'b');
  Buf src;
  buf_init_1_const(&src, text.c_str());
  // The read position is where the letters change. Each side has 1500 bytes, of which the nearest
  // 1000 are shown.
  src.rpos = 1500;
  std::string e = run([&] (Buf *b) { return buf_inspect_buf(b, &src); },
                      [&] (Pretty *p) { return buf_inspect_buf_size(p, &src); });
  EXPECT_EQ(e, "\"" + std::string(1000, 'a') + "\"\n---HERE---\n\"" +
            std::string(1000, 'b') + "\"\n");
  src.rpos = src.wpos;
  buf_init_1_const(&src, "ab");
  // With everything read, the second half is empty but its quotes are still printed.
  src.rpos = 2;
  EXPECT_EQ(run([&] (Buf *b) { return buf_inspect_buf(b, &src); },
                [&] (Pretty *p) { return buf_inspect_buf_size(p, &src); }),
            "\"ab\"\n---HERE---\n\"\"\n");
  // Stack traces: the ten most recent calls, oldest first.
  List *trace = nullptr;
  // Entries are added at the head, so counting down leaves f(0) in front as the most recent call.
  for (int i = 11; i >= 0; i--) {
    Tag entry = {};
    entry.type = TAG_PLIST;
    Tag arg = {};
    arg.type = TAG_U8;
    arg.data.u8 = static_cast<U8>(i);
    Tag name = {};
    name.type = TAG_PSYM;
    name.data.psym = sym_1("f");
    // The lists take copies of the tags, which is why entry can be cleaned in every turn.
    entry.data.plist = list_new_tag_copy(&name, list_new_tag_copy(&arg, nullptr));
    trace = list_new_tag_copy(&entry, trace);
    tag_clean(&entry);
  }
  Tag odd = {};
  odd.type = TAG_U8;
  trace = list_new_tag_copy(&odd, trace);
  buf_empty(&buf_);
  // A base column other than zero shows that the printer puts it back instead of clearing it.
  buf_.pretty.base_column = 6;
  Sw r = buf_inspect_stacktrace(&buf_, trace);
  std::string st = buf_text(&buf_);
  EXPECT_EQ(r, static_cast<Sw>(st.size()));
  EXPECT_EQ(buf_.pretty.base_column, 6);
  EXPECT_EQ(st.substr(0, 21), "Stacktrace:\n9: :f(8)\n");
  EXPECT_EQ(st.substr(st.size() - 16), "1: :f(0)\n0: ???\n");
  buf_.pretty.base_column = 0;
  list_delete_all(trace);
  buf_empty(&buf_);
  EXPECT_EQ(buf_inspect_stacktrace(&buf_, nullptr), 0);
  // Frames and bindings.
  Binding z = {sym_1("z"), {}, nullptr};
  z.value.type = TAG_U8;
  z.value.data.u8 = 3;
  Binding y = {sym_1("y"), {}, nullptr};
  y.value.type = TAG_U8;
  y.value.data.u8 = 2;
  Binding x = {sym_1("x"), {}, &y};
  x.value.type = TAG_U8;
  x.value.data.u8 = 1;
  // The bindings and frames are linked on the stack, so what is pointed to is declared first.
  // Printing starts from the inner frame and follows the links outward.
  Frame outer = {&z, nullptr};
  Frame inner = {&x, &outer};
  buf_empty(&buf_);
  buf_inspect_frame(&buf_, &inner);
  EXPECT_EQ(buf_text(&buf_), "[[x: 1,\n  y: 2],\n [z: 3]]");
  buf_empty(&buf_);
  // A frame without bindings still prints as an empty list inside the outer one, while a null
  // frame prints the outer list alone.
  Frame empty = {nullptr, nullptr};
  buf_inspect_frame(&buf_, &empty);
  EXPECT_EQ(buf_text(&buf_), "[[]]");
  buf_empty(&buf_);
  EXPECT_EQ(buf_inspect_frame(&buf_, nullptr), 2);
  EXPECT_EQ(buf_text(&buf_), "[]");
}

TEST_F(Inspect, ReportHelpers)
{
  // The helpers append to the same error text without separators, so it is read once, below, as
  // one string. Each answer is the length of its own piece: "(U16) 5" has seven bytes.
  EXPECT_EQ(err_inspect_u16(5), 7);
  EXPECT_EQ(err_inspect_sw_decimal(-12), 3);
  EXPECT_EQ(err_inspect_uw_hexadecimal(255), 2);
  Str s;
  str_init_1(&s, nullptr, "a\"");
  EXPECT_EQ(err_inspect_str(&s), 5);
  const Sym *sym = sym_1("b");
  EXPECT_EQ(err_inspect_psym(&sym), 2);
  EXPECT_EQ(err_inspect_tag_type(TAG_U8), 2);
  // The failing call answers -1, and its report becomes the last piece of the text.
  EXPECT_EQ(err_inspect_tag_type(8), -1);
  EXPECT_EQ(err(), "(U16) 5-12ff\"a\\\"\":bU8tag_type_to_string: invalid tag type\n");
  Tag t = {};
  t.type = TAG_BOOL;
  t.data.bool_ = true;
  // io_inspect ends the value with a line end and counts it, which makes five for "true".
  // err_inspect adds none and answers four.
  EXPECT_EQ(io_inspect(&t), 5);
  EXPECT_EQ(err_inspect(&t), 4);
  EXPECT_EQ(io_inspect_tag_type(TAG_PFACTS), 6);
  EXPECT_EQ(out(), "true\nFacts*");
  EXPECT_EQ(err(), "true");
  EXPECT_EQ(err_stacktrace(), 0);
  EXPECT_EQ(err(), "");
}

// The line of a facts log: "add ", the fact, a line end.
TEST_F(Inspect, FactLine)
{
  Tag a = {}, b = {}, one = {};
  a.type = b.type = TAG_PSYM;
  a.data.psym = sym_1("a");
  b.data.psym = sym_1("b");
  one.type = TAG_U8;
  one.data.u8 = 1;
  // The fact points to the tags above and does not copy them. Its last member, 1, does not appear
  // in the printed text.
  Fact fact = {&a, &b, &one, 1};
  buf_empty(&buf_);
  buf_write_1(&buf_, "add ");
  buf_inspect_fact(&buf_, &fact);
  buf_write_1(&buf_, "\n");
  EXPECT_EQ(buf_text(&buf_), "add {:a, :b, 1}\n");
  EXPECT_EQ(RUN(fact, &fact), "{:a, :b, 1}");
  // A null fact prints nothing and is not an error.
  EXPECT_EQ(RUN(fact, nullptr), "");
}

} // namespace
