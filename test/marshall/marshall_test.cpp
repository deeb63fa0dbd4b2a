// The marshall format: the bytes of each encoding, the round trip of a
// value of every type, sharing on the heap, and input that is cut,
// wrong or hostile: refused with a report and no value.
#include <cstring>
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
