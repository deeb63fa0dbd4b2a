// Values as text: the cast's dispatch, the float and character texts,
// joining a list's texts, and the conversions through the printer,
// whose size twins must count exactly what their printers write.
#include <cmath>
#include <limits>
#include <string>
#include "capture.h"

namespace {

// Each test makes a value, mostly by parsing program text, converts it to a Str and compares the
// bytes with a literal. The helpers chain: cast_text parses and calls cast, which runs
// str_init_cast and passes the Str to owned, which copies the bytes out and releases it. A refused
// conversion must return null and leave its exact report in err(), and each err() is expected to
// give just the messages since the one before. The last test instead compares conversions with
// what the printers write and with the sizes counted beforehand.
class StrCast : public Captured {};

// The length comes from size, not from a terminator, so a zero byte inside the text is kept. A
// null ptr has to come with size 0, because size is still applied to the "" that replaces it.
std::string text (const Str &s)
{
  return std::string(s.ptr ? s.ptr : "", s.size);
}

// The text of a conversion that must succeed; releases it.
std::string owned (Str *s)
{
  std::string r = text(*s);
  // The terminator lies one past the counted bytes and is not part of size. It is checked just for
  // a Str that has something to free.
  if (s->free)
    EXPECT_EQ(s->ptr[s->size], '\0');
  str_clean(s);
  return r;
}

// A failed cast comes back as "<failed>", so the caller's comparison shows it beside the wanted
// text; the Str is not cleaned on that path.
std::string cast (const Tag *tag)
{
  const Sym *type = &g_sym_Str;
  Str s;
  if (! str_init_cast(&s, &type, tag))
    return "<failed>";
  return owned(&s);
}

std::string cast_text (const char *program_text)
{
  Tag tag = {};
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns a
  // string.
  EXPECT_TRUE(tag_init_1(&tag, program_text)) << program_text;
  std::string r = cast(&tag);
  tag_clean(&tag);
  return r;
}

// The cast drops what the printer would add at the top level: (U8) 255 gives 255 and a Str gives
// its characters without quotes. Inside a list or tuple the printed form stays, so {1, "a"} keeps
// its quotes. The Uw case is 2^64 - 1, and the two long integers are 2^100 and its negative, too
// big for a 64-bit word.
TEST_F(StrCast, ByType)
{
  struct { const char *value, *want; } cases[] = {
    {"(U8) 255", "255"},
    {"(S16) -7", "-7"},
    {"(Sw) -12", "-12"},
    {"(Uw) 18446744073709551615", "18446744073709551615"},
    {"1267650600228229401496703205376", "1267650600228229401496703205376"},
    {"-1267650600228229401496703205376", "-1267650600228229401496703205376"},
    {":abc", "abc"},
    {"\"a\\\"b\"", "a\"b"},
    {"void", ""},
    {"true", "true"},
    {"'\\n'", "\n"},
    {"1/2", "1/2"},
    {"[1, :b]", "[1,\n :b]"},
    {"{1, \"a\"}", "{1, \"a\"}"},
  };
  for (auto &c : cases)
    EXPECT_EQ(cast_text(c.value), c.want) << c.value;
  EXPECT_EQ(err(), "");
}

TEST_F(StrCast, BoundVarGivesItsValue)
{
  Tag var = {};
  ASSERT_TRUE(tag_init_1(&var, "?"));
  ASSERT_EQ(var.type, TAG_PVAR);
  EXPECT_EQ(cast(&var), "?");
  // The variable is bound by hand in the same Tag, so the second cast differs from the first by
  // the binding alone: "?" becomes "3".
  var.data.pvar->bound = true;
  var.data.pvar->value.type = TAG_U8;
  var.data.pvar->value.data.u8 = 3;
  EXPECT_EQ(cast(&var), "3");
  tag_clean(&var);
}

TEST_F(StrCast, RefusedTypes)
{
  Tag c = {};
  Complex *z = static_cast<Complex *>(calloc(1, sizeof(Complex)));
  c.type = TAG_PCOMPLEX;
  c.data.pcomplex = z;
  Str s;
  const Sym *type = &g_sym_Str;
  EXPECT_EQ(str_init_cast(&s, &type, &c), nullptr);
  EXPECT_EQ(err(), "str_init_cast: cannot cast Complex to Str\n");
  // Asking for a type other than Str changes the report, which then names the requested type
  // before Str.
  type = &g_sym_U8;
  EXPECT_EQ(str_init_cast(&s, &type, &c), nullptr);
  EXPECT_EQ(err(), "str_init_cast: cannot cast Complex to U8 aka Str\n");
  tag_clean(&c);
}

// A printer that fails makes the conversion fail, with its report.
TEST_F(StrCast, FailedPrintersAreReported)
{
  Tag list = {};
  ASSERT_TRUE(tag_init_1(&list, "[1]"));
  // Type 7 is one the printer does not know. The size pass meets it first, so the failure is
  // reported by buf_inspect_tag_size, and two of the three conversions below add a line of their
  // own.
  list.data.plist->tag.type = static_cast<TagType>(7);
  Str s;
  EXPECT_EQ(str_init_list(&s, list.data.plist), nullptr);
  EXPECT_EQ(err(), "buf_inspect_tag_size: unknown tag type\n"
            "str_init_list: buf_inspect_list_size < 0\n");
  EXPECT_EQ(inspect_tag(&list, &s), nullptr);
  EXPECT_EQ(err(), "buf_inspect_tag_size: unknown tag type\n"
            "inspect_tag: buf_inspect_tag_size: error\n");
  EXPECT_EQ(inspect_list(list.data.plist, &s), nullptr);
  EXPECT_EQ(err(), "buf_inspect_tag_size: unknown tag type\n");
  // A known type goes back in before cleaning, so that tag_clean does not meet type 7.
  list.data.plist->tag.type = TAG_VOID;
  tag_clean(&list);
}

// Values of magnitude 1 up to 10 print without an exponent. Others are scaled to one digit before
// the point: 1234.5 gives 1.2345e+3 and 0.25 gives 2.5e-1. At least one digit follows the point,
// and the sign of zero and of NaN is dropped.
TEST_F(StrCast, Floats)
{
  struct { F64 x; const char *want; } f64s[] = {
    {1.0, "1.0"}, {1.5, "1.5"}, {100, "1.0e+2"}, {0.25, "2.5e-1"},
    {-3, "-3.0"}, {1234.5, "1.2345e+3"}, {-0.001, "-1.0e-3"},
    // The shortest digits that read back as the same value.
    {3.14159, "3.14159"}, {0.1, "1.0e-1"},
    {0.0, "0.0"}, {-0.0, "0.0"},
    {std::numeric_limits<F64>::infinity(), "Infinity"},
    {-std::numeric_limits<F64>::infinity(), "-Infinity"},
    {std::nan(""), "NaN"},
  };
  // One Str serves all the cases, since owned releases it before the next conversion fills it
  // again.
  Str s;
  for (auto &c : f64s) {
    ASSERT_TRUE(str_init_f64(&s, c.x));
    EXPECT_EQ(owned(&s), c.want) << c.want;
  }
  struct { F32 x; const char *want; } f32s[] = {
    {1234.5f, "1.2345e+3"}, {1.1f, "1.1"}, {0.25f, "2.5e-1"},
    {std::numeric_limits<F32>::infinity(), "Infinity"},
    {-std::numeric_limits<F32>::quiet_NaN(), "NaN"},
  };
  for (auto &c : f32s) {
    ASSERT_TRUE(str_init_f32(&s, c.x));
    EXPECT_EQ(owned(&s), c.want) << c.want;
  }
  // The extremes end their normalising loops.
  ASSERT_TRUE(str_init_f64(&s, std::numeric_limits<F64>::max()));
  EXPECT_EQ(owned(&s).substr(0, 4), "1.79");
  // The smallest F64 is about 4.94e-324, yet the single digit 5 already reads back as it. The
  // smallest F32, about 1.4e-45, likewise needs just the digit 1.
  ASSERT_TRUE(str_init_f64(&s, std::numeric_limits<F64>::denorm_min()));
  EXPECT_EQ(owned(&s), "5.0e-324");
  ASSERT_TRUE(str_init_f32(&s, std::numeric_limits<F32>::denorm_min()));
  EXPECT_EQ(owned(&s), "1.0e-45");
}

TEST_F(StrCast, Characters)
{
  Str s;
  ASSERT_TRUE(str_init_character(&s, 0xE9));
  EXPECT_EQ(owned(&s), "\xC3\xA9");
  ASSERT_TRUE(str_init_character(&s, 0));
  // Character 0 is a real one-byte text, distinct from the empty text, so the expected string is
  // built with an explicit length.
  EXPECT_EQ(s.size, 1u);
  EXPECT_EQ(owned(&s), std::string(1, '\0'));
  // 0x110000 is one past the last Unicode code point, 0x10FFFF.
  EXPECT_EQ(str_init_character(&s, 0x110000), nullptr);
  EXPECT_EQ(err(), "buf_write_character_utf8: character_utf8_size\n");
}

// Strings, symbols and characters join as bare text, while the nested list joins in its printed
// form, giving 1abc[2].
TEST_F(StrCast, JoiningAList)
{
  Tag list = {};
  ASSERT_TRUE(tag_init_1(&list, "[1, \"a\", :b, 'c', [2]]"));
  Str s;
  ASSERT_TRUE(str_init_concatenate_list(&s, list.data.plist));
  EXPECT_EQ(owned(&s), "1abc[2]");
  ASSERT_TRUE(str_init_concatenate_plist(&s, &list.data.plist));
  EXPECT_EQ(owned(&s), "1abc[2]");
  tag_clean(&list);
  // The empty list gives an owned empty text.
  ASSERT_TRUE(str_init_concatenate_list(&s, nullptr));
  EXPECT_EQ(s.size, 0u);
  EXPECT_NE(s.free, nullptr);
  str_clean(&s);
  // One element that has no text fails the whole.
  ASSERT_TRUE(tag_init_1(&list, "[1, 2]"));
  Tag &second = list_next(list.data.plist)->tag;
  // The old element is cleaned while its type still matches its data; only then are both
  // overwritten.
  tag_clean(&second);
  second.type = TAG_PCOMPLEX;
  second.data.pcomplex = static_cast<Complex *>(calloc(1, sizeof(Complex)));
  EXPECT_EQ(str_init_concatenate_list(&s, list.data.plist), nullptr);
  EXPECT_EQ(err(), "str_init_cast: cannot cast Complex to Str\n");
  tag_clean(&list);
}

TEST_F(StrCast, InspectConversions)
{
  Str ab, s;
  str_init_1(&ab, nullptr, "ab");
  ASSERT_TRUE(str_init_inspect_str(&s, &ab));
  EXPECT_EQ(owned(&s), "\"ab\"");
  Tag t = {};
  t.type = TAG_U8;
  t.data.u8 = 1;
  ASSERT_TRUE(inspect_tag(&t, &s));
  EXPECT_EQ(owned(&s), "1");
  // Only the type changes. The rest of t is zero, so on a little-endian machine the byte 1 also
  // reads as the Sw 1, which prints with its type where the U8 did not.
  t.type = TAG_SW;
  ASSERT_TRUE(inspect_tag(&t, &s));
  EXPECT_EQ(owned(&s), "(Sw) 1");
  // A null list pointer is the empty list.
  ASSERT_TRUE(inspect_list(nullptr, &s));
  EXPECT_EQ(owned(&s), "[]");
  Tag r = {};
  ASSERT_TRUE(tag_init_1(&r, "1/2"));
  ASSERT_TRUE(inspect_ratio(&r.data.ratio, &s));
  EXPECT_EQ(owned(&s), "1/2");
  tag_clean(&r);
  ASSERT_TRUE(inspect_sym(&g_sym_U8, &s));
  EXPECT_EQ(owned(&s), "U8");
  ASSERT_TRUE(inspect_str_hex(&ab, &s));
  EXPECT_EQ(owned(&s), "\"\\x61\\x62\"");
  Tag call = {};
  ASSERT_TRUE(tag_init_1(&call, "\"a#{x}b\""));
  // The interpolated string parses to a call whose first argument is the list of its parts, and
  // that list is what this conversion takes.
  ASSERT_TRUE(inspect_str_eval(call.data.pcall->arguments->tag.data.plist,
                               &s));
  EXPECT_EQ(owned(&s), "\"a#{x}b\"");
  tag_clean(&call);
  Tag cow = {};
  ASSERT_TRUE(tag_init_1(&cow, "cow [1]"));
  ASSERT_TRUE(inspect_cow(cow.data.pcow, &s));
  EXPECT_EQ(owned(&s), "cow [1]");
  tag_clean(&cow);
  EXPECT_EQ(err(), "");
}

// What a printer writes into a Buf of ample room.
template <typename T>
std::string print (Sw (*printer) (Buf *, T), T v, Sw *r)
{
  Buf buf;
  buf_init_alloc(&buf, 1 << 16);
  *r = printer(&buf, v);
  // Just the bytes written so far are copied, so after a failure the text may be partial and r is
  // what tells.
  std::string out(reinterpret_cast<char *>(buf.ptr), buf.wpos);
  buf_clean(&buf);
  return out;
}

// T is deduced from all three arguments and must agree, which is why callers cast &tag to const
// Tag * first. The returned count is checked against the real bytes before the size is checked
// against the count, so a failure shows which of the two is wrong.
template <typename T>
void expect_twins (Sw (*size_of) (Pretty *, T), Sw (*printer) (Buf *, T),
                   T v, const char *what)
{
  Pretty pretty = {};
  Sw size = size_of(&pretty, v);
  Sw r;
  std::string out = print(printer, v, &r);
  EXPECT_GE(r, 0) << what;
  EXPECT_EQ(r, static_cast<Sw>(out.size())) << what;
  EXPECT_EQ(size, r) << what << ": " << out;
}

// Every conversion through the printer gives the printer's text, and
// each printer's size twin counts exactly the bytes it writes.
TEST_F(StrCast, SizeTwinsCountWhatThePrintersWrite)
{
  const char *values[] = {
    "(U8[]) {1, 2}", "(U16[]) {{1, 2}, {3, 4}}", "(S8[]) {-1}",
    "true", "f(1, [2,\n 3])", "fn (x) { x }", "abc",
    "Str.cast", "1267650600228229401496703205376",
    "[1, [2, 3], %{a: 1}]", "%{a: [1, 2], \"b\" => 3}", "(Ptr) 0",
    "quote [1, 2]", "2/3", "%Time{tv_sec: 1, tv_nsec: 2}", "{1, {2, 3}}",
    "?", "(U8) ?", "\"a#{x}b\"", "'x'", "\"\\n\"", "(Sw) -1",
    "(F64) 1.5", "(F32) 0.25", "do\n  a\n  b\nend",
  };
  for (const char *v : values) {
    Tag tag = {};
    ASSERT_TRUE(tag_init_1(&tag, v)) << v;
    expect_twins(buf_inspect_tag_size, buf_inspect_tag,
                 static_cast<const Tag *>(&tag), v);
    Sw r;
    std::string printed = print(buf_inspect_tag,
                                static_cast<const Tag *>(&tag), &r);
    Str s;
    ASSERT_TRUE(inspect_tag(&tag, &s)) << v;
    EXPECT_EQ(owned(&s), printed) << v;
    // The cast gives the printer's text for the printed types.
    switch (tag.type) {
    case TAG_ARRAY: case TAG_BOOL: case TAG_PCALL: case TAG_PCALLABLE:
    case TAG_IDENT: case TAG_PLIST: case TAG_MAP: case TAG_PTR:
    case TAG_QUOTE: case TAG_RATIO: case TAG_TIME: case TAG_TUPLE:
    case TAG_PVAR:
      EXPECT_EQ(cast(&tag), printed) << v;
      break;
    // Strings, characters and integers are among those left out, because their cast differs from
    // the printed text: (Sw) -1 casts to -1, and a Str loses its quotes.
    default:
      break;
    }
    // The conversion of the value's own type, where there is one.
    const union tag_data &d = tag.data;
    Str *made = &s;
    switch (tag.type) {
    case TAG_ARRAY:
      // An array's data has a printer pair of its own, which the whole-tag check above does not
      // compare directly.
      expect_twins(buf_inspect_array_data_size, buf_inspect_array_data,
                   static_cast<const Array *>(&d.array), v);
      made = inspect_array(&d.array, &s);
      break;
    case TAG_BOOL:      made = inspect_bool(d.bool_, &s); break;
    case TAG_PCALL:     made = inspect_call(d.pcall, &s); break;
    case TAG_CHARACTER: made = inspect_character(d.character, &s); break;
    case TAG_DO_BLOCK:  made = inspect_do_block(&d.do_block, &s); break;
    case TAG_IDENT:     made = inspect_ident(&d.ident, &s); break;
    case TAG_PLIST:     made = inspect_list(d.plist, &s); break;
    case TAG_RATIO:     made = inspect_ratio(&d.ratio, &s); break;
    case TAG_STR:       made = inspect_str(&d.str, &s); break;
    case TAG_TUPLE:     made = inspect_tuple(&d.tuple, &s); break;
    case TAG_PVAR:      made = inspect_var(d.pvar, &s); break;
    // Types without a case here go through inspect_tag again, so made is set for every value.
    default:            made = inspect_tag(&tag, &s); break;
    }
    ASSERT_TRUE(made) << v;
    EXPECT_EQ(owned(&s), printed) << v;
    tag_clean(&tag);
  }
  // Elements held as data print alone with their cast prefixes.
  Tag list = {};
  ASSERT_TRUE(tag_init_1(&list, "[1, 2]"));
  Array a;
  ASSERT_TRUE(list_to_array(list.data.plist, sym_1("U16[]"), &a));
  expect_twins(buf_inspect_array_data_size, buf_inspect_array_data,
               static_cast<const Array *>(&a), "U16[] data");
  expect_twins(buf_inspect_array_size, buf_inspect_array,
               static_cast<const Array *>(&a), "U16[]");
  Str s;
  ASSERT_TRUE(str_init_array(&s, &a));
  EXPECT_EQ(owned(&s), "(U16[]) {1, 2}");
  array_clean(&a);
  tag_clean(&list);
  // A Cow as raw data, as a struct member holds it.
  Tag cow = {};
  ASSERT_TRUE(tag_init_1(&cow, "cow 1"));
  ASSERT_EQ(cow.type, TAG_PCOW);
  Pretty pretty = {};
  // The data form of a Cow is the pointer itself, so its address is passed. The size must equal
  // that of the same Cow printed as a Tag, and data_buf_inspect must then return it too.
  Sw size = data_buf_inspect_size(&pretty, &g_sym_Cow, &cow.data.pcow);
  Sw r;
  std::string printed = print(buf_inspect_tag,
                              static_cast<const Tag *>(&cow), &r);
  EXPECT_EQ(size, static_cast<Sw>(printed.size())) << printed;
  Buf buf;
  buf_init_alloc(&buf, 256);
  EXPECT_EQ(data_buf_inspect(&buf, &g_sym_Cow, &cow.data.pcow), size);
  buf_clean(&buf);
  tag_clean(&cow);
  EXPECT_EQ(err(), "");
}

} // namespace
