// The marshall format: the bytes of each encoding, the round trip of a
// value of every type, sharing on the heap, and input that is cut,
// wrong or hostile: refused with a report and no value.
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "started.h"

namespace {

using Bytes = std::string;

Bytes u64_bytes (U64 v)
{
  return Bytes(reinterpret_cast<const char *>(&v), 8);
}

class Marshalling : public Started {
protected:
  Marshalling () { module_library_ = true; }

  Tag form (const char *text)
  {
    Tag t{};
    EXPECT_TRUE(tag_init_1(&t, text)) << text << "\n" << err();
    return t;
  }

  static std::string print (const Tag &t)
  {
    Str s{};
    if (! inspect_tag(&t, &s))
      return "<unprintable>";
    std::string r(s.ptr, s.size);
    str_clean(&s);
    return r;
  }

  // The whole marshalled form of one value written at the top.
  static Bytes marshalled (const Tag &t)
  {
    Marshall m;
    EXPECT_TRUE(marshall_init(&m));
    Bytes r;
    Str s{};
    if (marshall_tag(&m, false, &t) && marshall_to_str(&m, &s))
      r.assign(s.ptr, s.size);
    str_clean(&s);
    marshall_clean(&m);
    return r;
  }

  // Reads one value back from bytes; false after the reader's report.
  static bool read_back (const Bytes &bytes, Tag *dest, bool code = false)
  {
    MarshallRead mr;
    if (! marshall_read_init_1(&mr, bytes.data(), bytes.size()))
      return false;
    mr.code = code;
    bool ok = marshall_read_tag(&mr, false, dest);
    marshall_read_clean(&mr);
    return ok;
  }
};

// The header: magic, heap count, heap size, main size.
Bytes header (U64 count, U64 heap, U64 main)
{
  return "TYXMARSH" + u64_bytes(count) + u64_bytes(heap) + u64_bytes(main);
}

TEST_F(Marshalling, EncodingsAreByteExact)
{
  Marshall m;
  ASSERT_TRUE(marshall_init(&m));
  EXPECT_EQ(marshall_size(&m), 32);
  EXPECT_EQ(marshall_size(nullptr), -1);
  Str s{};
  ASSERT_TRUE(marshall_to_str(&m, &s));
  EXPECT_EQ(Bytes(s.ptr, s.size), header(0, 0, 0));
  str_clean(&s);
  marshall_clean(&m);

  Str abc;
  str_init_1(&abc, nullptr, "abc");
  Str empty;
  str_init_empty(&empty);
  Integer minus_one, zero, max28, two28;
  integer_init_s64(&minus_one, -1);
  integer_init_s64(&zero, 0);
  integer_init_s64(&max28, (1 << 28) - 1);
  integer_init_s64(&two28, 1 << 28);
  const Bytes tag = "_TYXTAG__TYXU8_";
  struct Case {
    const char *what;
    std::function<Marshall * (Marshall *)> write;
    Bytes main;
  } cases[] = {
    {"Void tag", [] (Marshall *w) {
        Tag t{}; return marshall_tag(w, false, &t); },
     tag + Bytes(1, '\0')},
    {"U8 5 tag", [] (Marshall *w) {
        Tag t{}; tag_init_u8(&t, 5); return marshall_tag(w, false, &t); },
     tag + "\x11" "_TYXU8_\x05"},
    {"U16 0x1234", [] (Marshall *w) { return marshall_u16(w, false, 0x1234); },
     "_TYXU16_\x34\x12"},
    {"Uw 1", [] (Marshall *w) { return marshall_uw(w, false, 1); },
     "_TYXUW__TYXU64_" + u64_bytes(1)},
    {"Bool true", [] (Marshall *w) { return marshall_bool(w, false, true); },
     "_TYXBOOL_\x01"},
    {"F64 1.0", [] (Marshall *w) { return marshall_f64(w, false, 1.0); },
     Bytes("_TYXF64_\0\0\0\0\0\0\xF0\x3F", 16)},
    {"Str abc", [&] (Marshall *w) { return marshall_str(w, false, &abc); },
     Bytes("_TYXSTR__TYXU32_\x03\0\0\0abc", 23)},
    {"empty Str", [&] (Marshall *w) {
        return marshall_str(w, false, &empty); },
     Bytes("_TYXSTR__TYXU32_\0\0\0\0", 20)},
    {"Integer 0", [&] (Marshall *w) {
        return marshall_integer(w, false, &zero); },
     Bytes("_TYXINTEGER_\0\0\0\0\0", 17)},
    {"Integer -1", [&] (Marshall *w) {
        return marshall_integer(w, false, &minus_one); },
     Bytes("_TYXINTEGER_\x01\x01\0\0\0\x01\0\0\0", 21)},
    {"Integer 2^28 - 1", [&] (Marshall *w) {
        return marshall_integer(w, false, &max28); },
     Bytes("_TYXINTEGER_\0\x01\0\0\0\xFF\xFF\xFF\x0F", 21)},
    {"Integer 2^28", [&] (Marshall *w) {
        return marshall_integer(w, false, &two28); },
     Bytes("_TYXINTEGER_\0\x02\0\0\0\0\0\0\0\x01\0\0\0", 25)},
    {"character U+00E9", [] (Marshall *w) {
        return marshall_character(w, false, 0xE9); },
     "\xC3\xA9"},
    {"empty list tag", [] (Marshall *w) {
        Tag t{}; t.type = TAG_PLIST; return marshall_tag(w, false, &t); },
     tag + "\x16" "_TYXPLIST_" + u64_bytes(0)},
    {"null Ptr", [] (Marshall *w) { return marshall_ptr(w, false, nullptr); },
     "_TYXPTR__TYXUW__TYXU64_" + u64_bytes(0)},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(marshall_init(&m));
    EXPECT_TRUE(c.write(&m)) << c.what << "\n" << err();
    Bytes written(reinterpret_cast<const char *>(m.buf.ptr), m.buf.wpos);
    EXPECT_EQ(written, c.main) << c.what;
    EXPECT_EQ(m.buf_pos, c.main.size()) << c.what;
    EXPECT_EQ(m.heap_pos, 0u) << c.what;
    marshall_clean(&m);
  }
  integer_clean(&minus_one);
  integer_clean(&zero);
  integer_clean(&max28);
  integer_clean(&two28);
}

// A list of one element: a reference in the main section, the node and
// its ending reference in the heap.
TEST_F(Marshalling, ListBodyGoesToTheHeap)
{
  Tag list = form("[(U8) 5]");
  Bytes node = "_TYXLIST__TYXTAG__TYXU8_\x11_TYXU8_\x05"
    "_TYXTAG__TYXU8_\x16_TYXPLIST_" + u64_bytes(0);
  Bytes main = "_TYXTAG__TYXU8_\x16_TYXPLIST_" + u64_bytes(32);
  EXPECT_EQ(node.size(), 67u);
  EXPECT_EQ(marshalled(list), header(1, 67, 34) + node + main);
  tag_clean(&list);
}

// A call held twice is one body and two references to it, and reads
// back as one call held twice.
TEST_F(Marshalling, SharedCallIsOneBody)
{
  Tag call = form("f(1)");
  ASSERT_EQ(call.type, TAG_PCALL);
  Tag pair{};
  ASSERT_TRUE(tag_init_tuple(&pair, 2));
  tag_init_copy(pair.data.tuple.tag, &call);
  tag_init_copy(pair.data.tuple.tag + 1, &call);
  Bytes bytes = marshalled(pair);
  U64 count, heap;
  memcpy(&count, bytes.data() + 8, 8);
  memcpy(&heap, bytes.data() + 16, 8);
  // The call's body and, inside it, the body of the symbol f.
  EXPECT_EQ(count, 2u);
  Bytes body = bytes.substr(32, heap);
  EXPECT_EQ(body.find("_TYXSYM_"), body.rfind("_TYXSYM_"));
  Bytes ref = "_TYXTAG__TYXU8_\x18_TYXPCALL_" + u64_bytes(32);
  Bytes main = bytes.substr(32 + heap);
  EXPECT_NE(main.find(ref), Bytes::npos);
  EXPECT_NE(main.find(ref, main.find(ref) + 1), Bytes::npos);

  Tag back{};
  ASSERT_TRUE(read_back(bytes, &back)) << err();
  ASSERT_EQ(back.type, TAG_TUPLE);
  Call *a = back.data.tuple.tag[0].data.pcall;
  EXPECT_EQ(a, back.data.tuple.tag[1].data.pcall);
  EXPECT_EQ(a->ref_count, 2);
  EXPECT_EQ(print(back), print(pair));
  tag_clean(&back);
  tag_clean(&pair);
  tag_clean(&call);
}

// Every kind of value comes back equal and prints the same. Calls,
// callables and variables are equal only to themselves, so for values
// holding them the printed text is the equality.
TEST_F(Marshalling, EveryValueTypeRoundTrips)
{
  struct Case {
    const char *text;
    bool by_identity;
  } cases[] = {
    {"void", false}, {"true", false}, {"false", false}, {"'a'", false},
    {"'é'", false}, {"(F32) 1.5", false}, {"2.25", false},
    {"123456789012345678901234567890", false},
    {"-98765432109876543210", false}, {"-1", false}, {"0", false},
    {"1/3", false}, {"-7/2", false}, {"(Sw) -5", false},
    {"(S64) -6", false}, {"(S32) -7", false}, {"(S16) -8", false},
    {"(S8) -9", false}, {"(U8) 10", false}, {"(U16) 11", false},
    {"(U32) 12", false}, {"(U64) 13", false}, {"(Uw) 14", false},
    {"[]", false}, {"[1, [2, 3], \"x\"]", false}, {"[1, 2 | 3]", false},
    {"%{a: 1, b: [2]}", false}, {"%{}", false}, {":abc", false},
    {"Abc.Def", false}, {"\"\"", false}, {"\"abc\"", false},
    {"{1, :b, \"c\"}", false}, {"x", false}, {"Mod.x", false},
    {"quote x", false}, {"(Ptr) 0", false},
    {"%Time{tv_sec: 3, tv_nsec: 4}", false}, {"(U8[]) {1, 2, 3}", false},
    {"(Tag[]) {1, :a}", false},
    {"f(1, g(2))", true}, {"quote [1, unquote(y)]", true},
    {"do 1; 2 end", true}, {"1 + 2", true}, {"%Counter{}", true},
    {"?", true}, {"(U8) ?", true}, {"fn (x) { x + 1 }", true},
    {"cfn Tag \"tag_equal\" (Tag, Tag, Result)", true},
  };
  std::vector<std::pair<std::string, Tag>> values;
  for (const Case &c : cases)
    values.push_back({c.text, form(c.text)});
  Tag complex{};
  complex.type = TAG_PCOMPLEX;
  complex.data.pcomplex = complex_new();
  tag_init_u8(&complex.data.pcomplex->x, 1);
  tag_init_s8(&complex.data.pcomplex->y, -2);
  values.push_back({"complex", complex});
  Tag pointer{};
  pointer.type = TAG_POINTER;
  pointer_init(&pointer.data.pointer, sym_1("U8*"), &g_sym_U8, nullptr);
  values.push_back({"null pointer", pointer});
  Tag ptr_free{};
  ptr_free.type = TAG_PTR_FREE;
  values.push_back({"null PtrFree", ptr_free});
  Tag struct_type{};
  struct_type.type = TAG_PSTRUCT_TYPE;
  ASSERT_TRUE(env_pstruct_type_find(env_, &g_sym_Counter,
                                    &struct_type.data.pstruct_type));
  ASSERT_TRUE(struct_type.data.pstruct_type);
  struct_type.data.pstruct_type->ref_count++;
  values.push_back({"struct type", struct_type});
  for (auto &[text, t] : values) {
    bool by_identity = text == "struct type";
    for (const Case &c : cases)
      if (text == c.text)
        by_identity = c.by_identity;
    Tag back{};
    ASSERT_TRUE(read_back(marshalled(t), &back, true)) << text << "\n"
                                                      << err();
    EXPECT_EQ(back.type, t.type) << text;
    if (! by_identity)
      EXPECT_EQ(compare_tag(&t, &back), 0) << text;
    EXPECT_EQ(print(back), print(t)) << text;
    tag_clean(&back);
    tag_clean(&t);
  }
}

} // namespace

namespace {

// Marshalled data around hand-made sections.
Bytes data (const Bytes &heap, const Bytes &main, U64 count = 1)
{
  return header(heap.empty() ? 0 : count, heap.size(), main.size()) + heap +
    main;
}

const Bytes tag_u8 = "_TYXTAG__TYXU8_";

Bytes type (U8 code)
{
  return tag_u8 + Bytes(1, static_cast<char>(code));
}

Bytes plist (U64 offset)
{
  return type(TAG_PLIST) + "_TYXPLIST_" + u64_bytes(offset);
}

Bytes u32_bytes (U32 v)
{
  return Bytes(reinterpret_cast<const char *>(&v), 4);
}

// Bad input gives the report, no value, and nothing else.
TEST_F(Marshalling, BadInputIsRefusedWithItsReport)
{
  Bytes u8_5 = type(TAG_U8) + "_TYXU8_\x05";
  Bytes node_self = "_TYXLIST_" + u8_5 + plist(32);
  struct Case {
    const char *what;
    Bytes input;
    const char *report;
  } cases[] = {
    {"31 bytes", header(0, 0, 0).substr(0, 31),
     "marshall_read_header: buf_read\n"
     "marshall_read_init_str: marshall_read_header\n"},
    {"wrong magic", "X" + header(0, 0, 0).substr(1),
     "marshall_read_header: invalid magic\n"
     "marshall_read_init_str: marshall_read_header\n"},
    {"heap without count", header(0, 10, 0) + Bytes(10, 'x'),
     "marshall_read_header: invalid heap count\n"
     "marshall_read_init_str: marshall_read_header\n"},
    {"one byte more", header(0, 0, 16) + type(0) + "x",
     "marshall_read_init_str: invalid buffer size\n"},
    {"sizes past the data", header(1, U64(1) << 62, U64(1) << 62) + "x",
     "marshall_read_init_str: invalid buffer size\n"},
    {"truncated value", data("", u8_5.substr(0, 23)),
     "marshall_read_u8: buf_read_u8\n"},
    {"Bool byte 2", data("", type(TAG_BOOL) + "_TYXBOOL_\x02"),
     "marshall_read_bool: not 0 or 1\n"},
    {"heap count past the data", header(~U64(0), ~U64(0), 16) + type(0),
     "marshall_read_init_str: invalid buffer size\n"},
    {"type 7", data("", type(7)),
     "marshall_read_tag: unknown tag type: 7\n"},
    {"type 43", data("", type(43)),
     "marshall_read_tag: unknown tag type: 43\n"},
    {"Str longer than the data",
     data("", type(TAG_STR) + "_TYXSTR__TYXU32_" + u32_bytes(~0u) + "ab"),
     "marshall_read_str: count larger than the data\n"},
    {"map count past the data",
     data("", type(TAG_MAP) + "_TYXMAP__TYXUW__TYXU64_" +
          u64_bytes(U64(1) << 60)),
     "marshall_read_map: count larger than the data\n"},
    {"tuple count past the data",
     data("", type(TAG_TUPLE) + "_TYXUW__TYXU64_" + u64_bytes(~U64(0))),
     "marshall_read_tuple: count larger than the data\n"},
    {"tuple of one", data("", type(TAG_TUPLE) + "_TYXUW__TYXU64_" +
                          u64_bytes(1) + u8_5),
     "marshall_read_tuple: fewer than two elements\n"},
    {"integer words past the data",
     data("", type(TAG_INTEGER) + "_TYXINTEGER_\x01" + u32_bytes(1000)),
     "marshall_read_integer: short read\n"},
    {"ratio over zero",
     data("", type(TAG_RATIO) + "_TYXRATIO_" +
          Bytes("_TYXINTEGER_\0\x01\0\0\0\x01\0\0\0", 21) +
          Bytes("_TYXINTEGER_\0\0\0\0\0", 17)),
     "marshall_read_ratio: not in lowest terms over a positive "
     "denominator\n"},
    {"heap offset in the header", data("x", plist(5)),
     "marshall_read_plist: buf_seek\n"},
    {"heap offset past the heap", data("x", plist(33)),
     "marshall_read_plist: buf_seek\n"},
    {"list node that is its own next", data(node_self, plist(32)),
     "marshall_read_heap_pointer: reference to an object being read\n"
     "marshall_read_plist: marshall_read_heap_pointer\n"
     "marshall_read_plist: marshall_list\n"},
    {"function from data not marked as code",
     data("x", type(TAG_PCALLABLE) + "_TYXPCALLABLE_" + u64_bytes(32)),
     "marshall_read_callable: functions are read only from a dump\n"
     "marshall_read_pcallable: marshall_callable\n"},
    {"cell", data("", type(TAG_PCOW) + "_TYXPCOW_" + u64_bytes(0)), ""},
    {"Sym tag without a symbol",
     data("", type(TAG_PSYM) + "_TYXPSYM_" + u64_bytes(0)),
     "marshall_read_tag: null reference\n"},
    {"identifier without a symbol",
     data("", type(TAG_IDENT) + "_TYXIDENT__TYXPSYM_" + u64_bytes(0) +
          "_TYXPSYM_" + u64_bytes(0)),
     "marshall_read_tag: identifier without a symbol\n"},
    {"tag held by pointer", data("", type(TAG_PTAG)),
     "marshall_read_tag: not read as a value: Ptag\n"},
  };
  for (const Case &c : cases) {
    err();
    Tag t{};
    t.type = TAG_U8;
    EXPECT_FALSE(read_back(c.input, &t)) << c.what;
    EXPECT_EQ(t.type, TAG_U8) << c.what;
    EXPECT_EQ(err(), c.report) << c.what;
  }
}

// A body is found again only as the kind it was read as: data that
// names a list's body as a call reads the body as a call, and fails,
// rather than hand the list out as a call.
TEST_F(Marshalling, BodyIsFoundAgainOnlyAsItsKind)
{
  Bytes u8_5 = type(TAG_U8) + "_TYXU8_\x05";
  Bytes main = type(TAG_TUPLE) + "_TYXUW__TYXU64_" + u64_bytes(2) +
    plist(32) + type(TAG_PCALL) + "_TYXPCALL_" + u64_bytes(32);
  Tag t{};
  EXPECT_FALSE(read_back(data("_TYXLIST_" + u8_5 + plist(0), main), &t));
  EXPECT_NE(err().find("marshall_read_pcall: marshall_call\n"),
            std::string::npos);
}

// A marker out of place is reported with what was expected and where.
TEST_F(Marshalling, MarkerMismatchShowsTheBuffer)
{
  Tag t{};
  EXPECT_FALSE(read_back(data("", "_TYXU8_\x05"), &t));
  std::string report = err();
  EXPECT_EQ(report.rfind("marshall_read_1: buf_read_1\n"
                         "Expected: _TYXTAG_\nBuffer contents:\n", 0), 0u)
    << report;
  EXPECT_NE(report.find("---HERE---"), std::string::npos);
  EXPECT_NE(report.find("marshall_read_tag: marshall_read_1 magic\n"),
            std::string::npos);
}

// Cut anywhere, with a header that agrees with the cut, a value with
// every kind of section reads back as nothing.
TEST_F(Marshalling, TruncatedDataGivesNoValue)
{
  Tag t = form("[1, {\"two\", 3/4}, %{a: quote f(x)}, (U8[]) {1, 2}]");
  Bytes whole = marshalled(t);
  tag_clean(&t);
  U64 count, heap;
  memcpy(&count, whole.data() + 8, 8);
  memcpy(&heap, whole.data() + 16, 8);
  Bytes h = whole.substr(32, heap);
  Bytes main = whole.substr(32 + heap);
  for (Uw cut = 0; cut < main.size(); cut++) {
    Tag back{};
    EXPECT_FALSE(read_back(data(h, main.substr(0, cut), count), &back))
      << cut;
  }
  for (Uw cut = 1; cut < h.size(); cut++) {
    Tag back{};
    EXPECT_FALSE(read_back(data(h.substr(0, cut), main, count), &back))
      << cut;
  }
  err();
}

// Nesting deeper than the reader goes is refused, not followed.
TEST_F(Marshalling, DeepNestingIsRefused)
{
  Bytes main;
  for (int i = 0; i < 5000; i++)
    main += type(TAG_QUOTE) + "_TYXQUOTE_";
  main += type(0);
  Tag t{};
  EXPECT_FALSE(read_back(data("", main), &t));
  EXPECT_NE(err().find("marshall_read_tag: nesting too deep"),
            std::string::npos);
}

// Each list holds the one inside it twice, the second time by a back
// reference, as a writer lays it out: read naively, the copies double
// at every level. They stop at the size of the data.
TEST_F(Marshalling, SharedBodiesCannotAmplify)
{
  // The body of level `k` at absolute position `at`.
  std::function<Bytes (int, U64)> body = [&] (int k, U64 at) -> Bytes {
    if (! k)
      return "_TYXLIST_" + type(TAG_U8) + "_TYXU8_\x05" + plist(0);
    U64 inner_at = at + 9 + plist(0).size();
    Bytes b = "_TYXLIST_" + plist(inner_at) + body(k - 1, inner_at);
    b += plist(at + b.size() + plist(0).size());
    return b + "_TYXLIST_" + plist(inner_at) + plist(0);
  };
  Bytes heap = body(60, 32);
  Tag t{};
  EXPECT_FALSE(read_back(data(heap, plist(32), 121), &t));
  std::string report = err();
  EXPECT_NE(report.find("marshall_read_plist: copies larger than the data"),
            std::string::npos) << report.substr(0, 2000);
}

// Arrays whose sizes disagree would be read past their block.
TEST_F(Marshalling, ArrayLayoutMustAgree)
{
  Tag t = form("(U8[]) {1, 2, 3}");
  Bytes bytes = marshalled(t);
  tag_clean(&t);
  // The size field follows the element count: make it 2.
  Bytes size = "_TYXUW__TYXU64_" + u64_bytes(3);
  Uw at = bytes.rfind(size);
  ASSERT_NE(at, Bytes::npos);
  bytes.replace(at, size.size(), "_TYXUW__TYXU64_" + u64_bytes(2));
  Tag back{};
  EXPECT_FALSE(read_back(bytes, &back));
  EXPECT_EQ(err(), "marshall_read_array: dimensions and size disagree\n");
}

// A long list is written and read in a loop, not by recursion.
// The reader's table of bodies read: it grows past the count a header
// gives, and between two values at the top it is emptied, again and
// again (its stamps wrap after 65535 values): a body read for the
// first value and met again in the last one is read again, not taken
// from the released first value.
TEST_F(Marshalling, TheReadersTableGrowsAndEmptiesBetweenValues)
{
  std::string text = "{";
  for (int i = 0; i < 60; i++)
    text += (i ? ", f" : "f") + std::to_string(i) + "(" + std::to_string(i) +
      ")";
  Tag calls = form((text + "}").c_str());
  Bytes bytes = marshalled(calls);
  U64 one = 1;
  memcpy(&bytes[8], &one, 8);
  Tag back{};
  ASSERT_TRUE(read_back(bytes, &back)) << err();
  EXPECT_EQ(print(back), print(calls));
  tag_clean(&back);
  tag_clean(&calls);

  Bytes a = "_TYXLIST_" + type(TAG_U8) + "_TYXU8_\x05" + plist(0);
  Bytes b = "_TYXLIST_" + type(TAG_U8) + "_TYXU8_\x06" + plist(0);
  // The first value and the first after the stamps wrap read A.
  const int values = 65536;
  Bytes main = plist(32);
  for (int i = 1; i < values - 1; i++)
    main += plist(32 + a.size());
  main += plist(32);
  Bytes all = data(a + b, main, 2);
  MarshallRead mr;
  ASSERT_TRUE(marshall_read_init_1(&mr, all.data(), all.size()));
  for (int i = 0; i < values; i++) {
    Tag t{};
    ASSERT_TRUE(marshall_read_tag(&mr, false, &t)) << i << err();
    ASSERT_EQ(print(t), i && i < values - 1 ? "[6]" : "[5]") << i;
    tag_clean(&t);
  }
  marshall_read_clean(&mr);
}

TEST_F(Marshalling, LongListRoundTrips)
{
  Tag list{};
  list.type = TAG_PLIST;
  for (int i = 0; i < 100000; i++) {
    List *node = list_new(list.data.plist);
    tag_init_u8(&node->tag, static_cast<U8>(i));
    list.data.plist = node;
  }
  Marshall m;
  ASSERT_TRUE(marshall_init(&m));
  ASSERT_TRUE(marshall_tag(&m, false, &list));
  Buf out;
  buf_init_alloc(&out, 16 << 20);
  Sw size = marshall_to_buf(&m, &out);
  ASSERT_GT(size, 0);
  Tag back{};
  ASSERT_TRUE(read_back(Bytes(reinterpret_cast<char *>(out.ptr), size),
                        &back)) << err();
  EXPECT_EQ(compare_tag(&list, &back), 0);
  tag_clean(&back);
  buf_clean(&out);
  marshall_clean(&m);
  tag_clean(&list);
}

} // namespace
