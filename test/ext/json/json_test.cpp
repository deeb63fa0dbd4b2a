// JSON text read into values and values written as JSON text: the
// layout written, the refusals, the reader's edge cases, strings that
// must stay text, nesting, round trips, and agreement with Python's
// json module both ways.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "capture.h"
#include "json/json.h"

namespace {

class Json : public Captured {
protected:
  // The text json_to_str gives, checked against the Buf writer and
  // its size twin; "" when the value is refused.
  std::string write (const Tag *tag)
  {
    Str str;
    if (! json_to_str(tag, &str))
      return "";
    std::string text(str.ptr, str.size);
    EXPECT_EQ(str.ptr[str.size], 0);
    str_clean(&str);
    Buf buf;
    buf_init_alloc(&buf, text.size() + 16);
    Pretty pretty = {};
    EXPECT_EQ(json_buf_inspect(&buf, tag), Sw(text.size()));
    EXPECT_EQ(json_buf_inspect_size(&pretty, tag), Sw(text.size()));
    EXPECT_EQ(buf_text(&buf), text);
    buf_clean(&buf);
    return text;
  }

  // Reads text with json_from_str; false when it gives NULL.
  bool read (const std::string &text, Tag *dest)
  {
    Str str;
    str_init(&str, nullptr, text.size(), text.data());
    *dest = Tag{};
    return json_from_str(&str, dest) != nullptr;
  }

  // The map a JSON object reads as; fails the test when it does not.
  Tag read_ok (const std::string &text)
  {
    Tag tag;
    EXPECT_TRUE(read(text, &tag)) << text;
    return tag;
  }

  static Tag str_tag (const char *text)
  {
    Tag tag;
    tag_init_str_1_alloc(&tag, text);
    return tag;
  }
};

TEST_F(Json, SymbolKeysWriteAsStringsOneMemberALine)
{
  Tag map;
  tag_init_map(&map, 2);
  tag_init_psym(map.data.map.key, sym_1("a"));
  tag_init_u8(map.data.map.value, 1);
  tag_init_psym(map.data.map.key + 1, sym_1("b"));
  map.data.map.value[1] = str_tag("x");
  EXPECT_EQ(write(&map), "{\"a\": 1,\n \"b\": \"x\"}");
  tag_clean(&map);

  // A nested object's members align under its own first key.
  Tag nested = read_ok("{\"k\": {\"c\": null, \"d\": true}, \"z\": false}");
  EXPECT_EQ(write(&nested),
            "{\"k\": {\"c\": null,\n"
            "       \"d\": true},\n"
            " \"z\": false}");
  tag_clean(&nested);

  Tag empty = read_ok("{}");
  EXPECT_EQ(write(&empty), "{}");
  tag_clean(&empty);
  EXPECT_EQ(err(), "");
}

TEST_F(Json, NumbersWriteAsJsonNumbers)
{
  Tag tag;
  // Floats with the shortest digits that read back as the same value,
  // and a fraction so that they read back as floats.
  const struct { F64 value; const char *text; } f64s[] = {
    {2.5, "2.5"}, {0.1, "0.1"}, {1234.5, "1234.5"}, {100, "100.0"},
    {-0.0, "-0.0"}, {1e20, "1.0e+20"}, {1e-7, "1.0e-07"},
    {5e-324, "5.0e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto &c : f64s) {
    std::string text = write(tag_init_f64(&tag, c.value));
    EXPECT_EQ(text, c.text);
    Tag back;
    ASSERT_TRUE(read(text, &back)) << text;
    ASSERT_EQ(back.type, TAG_F64) << text;
    EXPECT_EQ(memcmp(&back.data.f64, &c.value, sizeof(F64)), 0) << text;
  }
  EXPECT_EQ(write(tag_init_f32(&tag, 0.1f)), "0.1");
  EXPECT_EQ(write(tag_init_f32(&tag, 16777216.0f)), "16777216.0");
  Tag map = read_ok("{\"price\": 2.5}");
  EXPECT_EQ(write(&map), "{\"price\": 2.5}");
  tag_clean(&map);
  // Numbers are read in the language's forms only: an exponent needs a
  // fraction before it and a lower-case "e".
  ASSERT_TRUE(read("{\"a\": 1.5e3}", &map));
  EXPECT_EQ(map.data.map.value[0].type, TAG_F64);
  EXPECT_EQ(map.data.map.value[0].data.f64, 1500.0);
  tag_clean(&map);
  EXPECT_FALSE(read("{\"a\": 1e3}", &map));
  EXPECT_FALSE(read("{\"a\": 1.5E3}", &map));
  // Integers as before.
  EXPECT_EQ(write(tag_init_s8(&tag, -5)), "-5");
  EXPECT_EQ(write(tag_init_u64(&tag, 18446744073709551615u)),
            "18446744073709551615");
  tag_init_integer_1(&tag, "-123456789012345678901234567890");
  EXPECT_EQ(write(&tag), "-123456789012345678901234567890");
  tag_clean(&tag);
  EXPECT_EQ(write(tag_init_f64(&tag, 1.0 / 0.0)), "");
  EXPECT_EQ(write(tag_init_f32(&tag, NAN)), "");
  EXPECT_NE(err().find("json_buf_inspect_tag_number: cannot cast to "
                       "Integer: "), std::string::npos);
}

TEST_F(Json, ListsTuplesRatiosAndSymbolsAreRefused)
{
  Tag list, tuple, ratio, sym;
  tag_init_plist(&list, list_new_u8(1, nullptr));
  tag_init_tuple(&tuple, 2);
  ASSERT_TRUE(read("1/2", &ratio));
  ASSERT_EQ(ratio.type, TAG_RATIO);
  tag_init_psym(&sym, sym_1("x"));
  struct { Tag *tag; const char *name; } cases[] = {
    {&list, "List"}, {&tuple, "Tuple"}, {&ratio, "Ratio"}, {&sym, "Sym"},
  };
  for (auto &c : cases) {
    Buf buf;
    buf_init_alloc(&buf, 64);
    EXPECT_EQ(json_buf_inspect(&buf, c.tag), -1) << c.name;
    buf_clean(&buf);
    EXPECT_EQ(err(), std::string("json_buf_inspect: unknown tag type: ") +
              c.name + "\n");
    Str str;
    EXPECT_EQ(json_to_str(c.tag, &str), nullptr);
    EXPECT_NE(err().find("json_to_str: buf_inspect_array_size error\n"),
              std::string::npos);
    tag_clean(c.tag);
  }

  // Inside a map the refusal fails the whole map.
  Tag map = read_ok("{\"a\": 1}");
  tag_clean(map.data.map.value);
  tag_init_plist(map.data.map.value, nullptr);
  EXPECT_EQ(write(&map), "");
  tag_clean(&map);
  err();
}

TEST_F(Json, ReaderEdgeCases)
{
  Tag tag;
  for (const char *text : {"[1, 2]", " 1", "nullish", "nullx", "{\"a\": 1,}",
                           "{\"a\" 1}", "{a: 1}", "{\"a\": 1", "\"open",
                           "", "-", "trueish", "[]", "'a'"})
    EXPECT_FALSE(read(text, &tag)) << text;

  ASSERT_TRUE(read("null,", &tag));
  EXPECT_EQ(tag.type, TAG_VOID);
  ASSERT_TRUE(read("1 trailing", &tag));
  EXPECT_EQ(tag.type, TAG_U8);
  EXPECT_EQ(tag.data.u8, 1);
  ASSERT_TRUE(read("-7", &tag));
  EXPECT_EQ(tag.type, TAG_S8);
  ASSERT_TRUE(read("false", &tag));
  EXPECT_EQ(tag.type, TAG_BOOL);
  EXPECT_FALSE(tag.data.bool_);

  tag = read_ok("{\"a\": 1, \"b\": {\"c\": null}}");
  ASSERT_EQ(tag.type, TAG_MAP);
  ASSERT_EQ(tag.data.map.count, 2u);
  const Map &m = tag.data.map;
  EXPECT_EQ(std::string(m.key[0].data.str.ptr, m.key[0].data.str.size), "a");
  EXPECT_EQ(m.key[1].type, TAG_STR);
  ASSERT_EQ(m.value[1].type, TAG_MAP);
  EXPECT_EQ(m.value[1].data.map.count, 1u);
  EXPECT_EQ(m.value[1].data.map.value[0].type, TAG_VOID);
  tag_clean(&tag);

  tag = read_ok("{ }");
  EXPECT_EQ(tag.data.map.count, 0u);
  tag_clean(&tag);
  EXPECT_EQ(err(), "");
}

// A failed object leaves the read position where it was, so that a
// caller can try another reader there.
TEST_F(Json, FailedReadsKeepThePosition)
{
  for (const char *text : {"{\"a\": 1,}", "nullish", "{\"a\": {\"b\": [",
                           "{\"a\": \"#{"}) {
    Buf buf;
    buf_init_1_const(&buf, text);
    Tag tag = {};
    EXPECT_EQ(json_buf_parse(&buf, &tag), nullptr) << text;
    EXPECT_EQ(buf.rpos, 0u) << text;
    EXPECT_EQ(buf.save, nullptr) << text;
    buf_clean(&buf);
  }
  err();
}

// "#{" in a JSON string is text: reading never makes code of it.
TEST_F(Json, InterpolationInStringsStaysText)
{
  Tag tag = read_ok("{\"#{k}\": \"#{exit(3)}\", \"s\": \"a#{b}c\"}");
  ASSERT_EQ(tag.type, TAG_MAP);
  for (Uw i = 0; i < tag.data.map.count; i++) {
    EXPECT_EQ(tag.data.map.key[i].type, TAG_STR);
    EXPECT_EQ(tag.data.map.value[i].type, TAG_STR);
  }
  EXPECT_EQ(write(&tag), "{\"#{k}\": \"#{exit(3)}\",\n \"s\": \"a#{b}c\"}");
  tag_clean(&tag);

  Tag str;
  ASSERT_TRUE(read("\"#{1 + 1}\"", &str));
  EXPECT_EQ(str.type, TAG_STR);
  tag_clean(&str);
}

TEST_F(Json, DeepNestingIsRefusedNotOverflowed)
{
  auto nested = [] (int depth) {
    std::string text;
    for (int i = 0; i < depth; i++)
      text += "{\"a\": ";
    text += "1";
    for (int i = 0; i < depth; i++)
      text += "}";
    return text;
  };
  Tag tag;
  ASSERT_TRUE(read(nested(100), &tag));
  EXPECT_EQ(write(&tag), write(&tag));
  tag_clean(&tag);
  EXPECT_FALSE(read(nested(100000), &tag));
}

TEST_F(Json, RoundTrip)
{
  const char *text =
    "{\"nested\": {\"deeper\": {\"n\": -42, \"t\": true, \"f\": false},"
    " \"none\": null},"
    " \"escapes\": \"tab\\there \\\"quoted\\\" back\\\\slash\\nline\","
    " \"unicode\": \"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82\","
    " \"big\": 123456789012345678901234567890,"
    " \"zero\": 0, \"empty\": \"\", \"map\": {}}";
  Tag first = read_ok(text);
  std::string written = write(&first);
  Tag second = read_ok(written);
  EXPECT_EQ(compare_tag(&first, &second), 0) << written;
  EXPECT_EQ(write(&second), written);
  tag_clean(&first);
  tag_clean(&second);
  EXPECT_EQ(err(), "");
}

// Python's json module reads what we write as what we read, and we
// read what it writes (raw UTF-8, ", " and ": " separators) as what we
// read from the source. The table keeps to what both sides agree on:
// integers, floats with a fraction, strings with the escapes \n \t \" \\ and printable
// characters, objects, true, false and null.
TEST_F(Json, AgreesWithPython)
{
  const char *python = "/usr/bin/python3";
  if (access(python, X_OK))
    GTEST_SKIP() << "no " << python;
  std::vector<std::string> docs = {
    "{}",
    "{\"a\": 1}",
    "{\"a\": -1, \"b\": 18446744073709551616, \"c\": 0}",
    "{\"s\": \"line\\nbreak\\ttab \\\"q\\\" \\\\\"}",
    "{\"u\": \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 caf\xc3\xa9\"}",
    "{\"t\": true, \"f\": false, \"n\": null}",
    "{\"o\": {\"p\": {\"q\": {}}, \"r\": \"x\"}, \"z\": 7}",
    "{\"#{x}\": \"#{y}\", \"key with spaces\": \"\"}",
    "{\"a\" :1 ,\"b\":\n{ \"c\" : 2 } }",
    "{\"p\": 2.5, \"q\": 0.1, \"r\": -1234.5, \"s\": 1.0}",
  };
  char dir[] = "/tmp/tyx_json_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string base = dir;
  std::vector<Tag> ours;
  for (size_t i = 0; i < docs.size(); i++) {
    Tag tag = read_ok(docs[i]);
    ours.push_back(tag);
    std::ofstream(base + "/doc" + std::to_string(i)) << docs[i];
    std::ofstream(base + "/ours" + std::to_string(i)) << write(&tag);
  }
  // For each document: Python's reading of our text must equal its
  // reading of the source; it then writes the source as it would.
  std::string script =
    "import json, sys\n"
    "d = sys.argv[1]\n"
    "for i in range(int(sys.argv[2])):\n"
    "    doc = json.load(open(f'{d}/doc{i}', encoding='utf-8'))\n"
    "    ours = json.load(open(f'{d}/ours{i}', encoding='utf-8'))\n"
    "    if doc != ours:\n"
    "        sys.exit(f'document {i}: {doc!r} != {ours!r}')\n"
    "    with open(f'{d}/theirs{i}', 'w', encoding='utf-8') as f:\n"
    "        json.dump(doc, f, ensure_ascii=False)\n";
  std::ofstream(base + "/check.py") << script;
  std::string command = std::string(python) + " " + base + "/check.py " +
    base + " " + std::to_string(docs.size());
  EXPECT_EQ(system(command.c_str()), 0);
  for (size_t i = 0; i < docs.size(); i++) {
    std::ifstream in(base + "/theirs" + std::to_string(i));
    std::string theirs((std::istreambuf_iterator<char>(in)),
                       std::istreambuf_iterator<char>());
    Tag tag = read_ok(theirs);
    EXPECT_EQ(compare_tag(&tag, &ours[i]), 0) << theirs;
    tag_clean(&tag);
    tag_clean(&ours[i]);
  }
  std::string clean = "rm -rf " + base;
  EXPECT_EQ(system(clean.c_str()), 0);
  EXPECT_EQ(err(), "");
}

} // namespace
