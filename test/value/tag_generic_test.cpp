// Tag operations: narrowing, predicates, type, size, alignment and
// payload addresses.
#include <cmath>
#include <cstring>
#include "capture.h"

namespace {

class TagOps : public Captured {};

// Makes a big integer tag even for a small value, so the narrowing code has something to narrow.
// The caller owns the digits and must release them once with mp_clear; the returned struct shares
// them with any plain copy. EXPECT is used because ASSERT needs a function that returns void.
Tag integer (const char *decimal)
{
  Tag t;
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_INTEGER;
  EXPECT_EQ(mp_init(&t.data.integer), MP_OKAY);
  EXPECT_EQ(mp_read_radix(&t.data.integer, decimal, 10), MP_OKAY);
  return t;
}

TEST_F(TagOps, IntegerReduce)
{
  struct Case { const char *value; TagType type; S64 s; U64 u; };
  // Values from zero up take the narrowest unsigned type and negative ones the narrowest signed
  // type: 255 fits U8, 256 needs U16, -128 fits S8 and -129 needs S16. Of the columns s and u,
  // only the one matching the type is compared.
  const Case cases[] = {
    {"255",         TAG_U8,  0, 255},
    {"256",         TAG_U16, 0, 256},
    {"0",           TAG_U8,  0, 0},
    {"-1",          TAG_S8,  -1, 0},
    {"-128",        TAG_S8,  -128, 0},
    {"-129",        TAG_S16, -129, 0},
    {"-32769",      TAG_S32, -32769, 0},
    {"-2147483649", TAG_S64, -2147483649ll, 0},
    {"-9223372036854775808", TAG_S64, S64_MIN, 0},
    {"4294967296",  TAG_U64, 0, 4294967296ull},
    {"18446744073709551615", TAG_U64, 0, U64_MAX},
  };
  for (const Case &c : cases) {
    Tag src = integer(c.value), dest;
    ASSERT_EQ(tag_integer_reduce(&src, &dest), &dest) << c.value;
    EXPECT_EQ(dest.type, c.type) << c.value;
    // There is no case for U32, as no row yields it. A new row that does needs a case here, or its
    // value goes unchecked.
    switch (dest.type) {
    case TAG_U8:  EXPECT_EQ(dest.data.u8, c.u); break;
    case TAG_U16: EXPECT_EQ(dest.data.u16, c.u); break;
    case TAG_U64: EXPECT_EQ(dest.data.u64, c.u); break;
    case TAG_S8:  EXPECT_EQ(dest.data.s8, c.s); break;
    case TAG_S16: EXPECT_EQ(dest.data.s16, c.s); break;
    case TAG_S32: EXPECT_EQ(dest.data.s32, c.s); break;
    case TAG_S64: EXPECT_EQ(dest.data.s64, c.s); break;
    default: break;
    }
    mp_clear(&src.data.integer);
  }

  Tag src, dest;
  // Fixed-width tags are narrowed by value too, not by their own width or sign: the signed 300
  // becomes U16, and the S16 holding 5 becomes U8.
  tag_init_sw(&src, 300);
  tag_integer_reduce(&src, &dest);
  EXPECT_EQ(dest.type, TAG_U16);
  EXPECT_EQ(dest.data.u16, 300);
  tag_init_s16(&src, 5);
  tag_integer_reduce(&src, &dest);
  EXPECT_EQ(dest.type, TAG_U8);
  tag_init_uw(&src, 70000);
  tag_integer_reduce(&src, &dest);
  EXPECT_EQ(dest.type, TAG_U32);
  tag_init_s64(&src, -40000);
  tag_integer_reduce(&src, &dest);
  EXPECT_EQ(dest.type, TAG_S32);
  EXPECT_EQ(dest.data.s32, -40000);
  tag_init_u8(&src, 7);
  tag_integer_reduce(&src, &dest);
  EXPECT_EQ(dest.type, TAG_U8);
  EXPECT_EQ(dest.data.u8, 7);
  EXPECT_EQ(err(), "");

  tag_init_str_empty(&src);
  EXPECT_EQ(tag_integer_reduce(&src, &dest), nullptr);
  EXPECT_EQ(err(), "tag_integer_reduce: not an integer\n");
}

TEST_F(TagOps, UwReduceUsesStrictBounds)
{
  struct Case { Uw value; TagType type; };
  // A type's largest value already moves on to the next type: 255 gives U16 here, whereas
  // tag_integer_reduce keeps it in U8. The last step ends in UW, not U64.
  const Case cases[] = {
    {0, TAG_U8}, {254, TAG_U8}, {255, TAG_U16}, {65534, TAG_U16},
    {65535, TAG_U32}, {4294967294ull, TAG_U32}, {4294967295ull, TAG_UW},
  };
  for (const Case &c : cases) {
    Tag t;
    tag_init_uw_reduce(&t, c.value);
    EXPECT_EQ(t.type, c.type) << c.value;
  }
}

TEST_F(TagOps, Predicates)
{
  Tag t;
  Tag zero_int = integer("0"), minus = integer("-5"), plus = integer("5");
  // The init functions return the tag they fill, so one tag can be refilled inside each check.
  EXPECT_TRUE(tag_is_zero(tag_init_sw(&t, 0)));
  EXPECT_TRUE(tag_is_zero(tag_init_u8(&t, 0)));
  EXPECT_TRUE(tag_is_zero(tag_init_f64(&t, 0.0)));
  EXPECT_TRUE(tag_is_zero(tag_init_f32(&t, -0.0f)));
  EXPECT_TRUE(tag_is_zero(&zero_int));
  EXPECT_FALSE(tag_is_zero(&plus));
  // NaN compares unequal to zero. Void and false are not numbers and do not count as zero either.
  EXPECT_FALSE(tag_is_zero(tag_init_f64(&t, NAN)));
  EXPECT_FALSE(tag_is_zero(tag_init_void(&t)));
  EXPECT_FALSE(tag_is_zero(tag_init_bool(&t, false)));

  EXPECT_TRUE(tag_is_integer(&plus));
  EXPECT_TRUE(tag_is_integer(tag_init_uw(&t, 1)));
  EXPECT_FALSE(tag_is_integer(tag_init_f32(&t, 1)));
  EXPECT_FALSE(tag_is_integer(tag_init_character(&t, 'a')));
  EXPECT_TRUE(tag_is_number(tag_init_f32(&t, 1)));
  EXPECT_TRUE(tag_is_number(tag_init_s8(&t, 1)));
  EXPECT_FALSE(tag_is_number(tag_init_bool(&t, true)));
  // Only the type code is set, as these answers depend on the kind of number and not on its value.
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_RATIO;
  EXPECT_TRUE(tag_is_number(&t));
  EXPECT_FALSE(tag_is_integer(&t));
  t.type = TAG_PCOMPLEX;
  EXPECT_TRUE(tag_is_number(&t));

  EXPECT_FALSE(tag_is_positive_integer(tag_init_s8(&t, -1)));
  EXPECT_TRUE(tag_is_positive_integer(tag_init_u64(&t, 1)));
  EXPECT_FALSE(tag_is_positive_integer(tag_init_u64(&t, 0)));
  EXPECT_TRUE(tag_is_positive_integer(&plus));
  EXPECT_FALSE(tag_is_positive_integer(&minus));
  EXPECT_FALSE(tag_is_positive_integer(&zero_int));
  EXPECT_FALSE(tag_is_positive_integer(tag_init_f64(&t, 2)));

  Bool b;
  EXPECT_EQ(tag_is_unbound_var(nullptr, &b), nullptr);
  EXPECT_EQ(err(), "tag_is_unbound_var: NULL tag\n");
  // This Var lives on the stack and the tag merely points to it, so the tag must not be cleaned.
  Var var = {};
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_PVAR;
  t.data.pvar = &var;
  EXPECT_TRUE(*tag_is_unbound_var(&t, &b));
  var.bound = true;
  EXPECT_FALSE(*tag_is_unbound_var(&t, &b));
  EXPECT_FALSE(*tag_is_unbound_var(tag_init_void(&t), &b));

  mp_clear(&zero_int.data.integer);
  mp_clear(&minus.data.integer);
  mp_clear(&plus.data.integer);
}

// Death tests read the report on the standard error stream.
Sw flush_to_stderr (Buf *buf)
{
  // Writes the bytes between the read and write positions, then moves the read position up so that
  // a second flush does not repeat them. The result is the room left behind the write position.
  fwrite(buf->ptr + buf->rpos, 1, buf->wpos - buf->rpos, stderr);
  buf->rpos = buf->wpos;
  return static_cast<Sw>(buf->size - buf->wpos);
}

TEST_F(TagOps, InvalidCodesEndTheProcess)
{
  Tag bad;
  memset(&bad, 0, sizeof(Tag));
  bad.type = 7;
  // The child process of a death test inherits this hook, and its report reaches the stream that
  // EXPECT_DEATH matches. The hook is taken off at the end so that later output stays in the
  // buffer.
  env_->err->flush = flush_to_stderr;
  EXPECT_DEATH(tag_is_integer(&bad), "tag_is_integer: invalid tag type");
  EXPECT_DEATH(tag_is_number(&bad), "tag_is_number: invalid tag type");
  bad.type = 43;
  EXPECT_DEATH(tag_is_positive_integer(&bad),
               "tag_is_positive_integer: invalid tag type");
  env_->err->flush = nullptr;
}

TEST_F(TagOps, TypeSizeAndAlignment)
{
  Tag t;
  const Sym *type;
  Uw size;
  U8 align;
  tag_init_u16(&t, 1);
  EXPECT_EQ(*tag_type_var(&t, &type), &g_sym_U16);
  EXPECT_EQ(*tag_size(&t, &size), 2u);
  EXPECT_EQ(*tag_alignment(&t, &align), 2);
  tag_init_str_empty(&t);
  EXPECT_EQ(*tag_size(&t, &size), sizeof(Str));
  EXPECT_EQ(*tag_alignment(&t, &align), 8);

  // A variable answers by its declared type, bound or not.
  Var var = {};
  var.type = &g_sym_U8;
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_PVAR;
  t.data.pvar = &var;
  EXPECT_EQ(*tag_type_var(&t, &type), &g_sym_U8);
  EXPECT_EQ(*tag_size(&t, &size), 1u);
  EXPECT_EQ(*tag_alignment(&t, &align), 1);
  // Declared with an array type, it has no Array to read: the element
  // type decides.
  var.type = sym_1("U16[]");
  EXPECT_EQ(*tag_alignment(&t, &align), 2);

  // An Array aligns by its element type, or to 16 with 16 data bytes.
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_ARRAY;
  // No data is attached: the types and the size are enough for these answers.
  t.data.array.array_type = sym_1("U32[]");
  t.data.array.element_type = &g_sym_U32;
  t.data.array.size = 12;
  EXPECT_EQ(*tag_alignment(&t, &align), 4);
  t.data.array.size = 16;
  EXPECT_EQ(*tag_alignment(&t, &align), 16);
  EXPECT_EQ(*tag_size(&t, &size), sizeof(Array));
  EXPECT_EQ(err(), "");
}

TEST_F(TagOps, PayloadAddress)
{
  Tag t;
  // Starting from a non-null address shows that the Void case really stores null.
  void *p = &t;
  tag_init_void(&t);
  EXPECT_TRUE(tag_to_pointer(&t, &g_sym_Void, &p));
  EXPECT_EQ(p, nullptr);
  tag_init_u8(&t, 3);
  // Asking for Tag gives the address of the whole tag, while asking for its own type gives the
  // address of the payload inside it.
  EXPECT_TRUE(tag_to_pointer(&t, &g_sym_Tag, &p));
  EXPECT_EQ(p, &t);
  EXPECT_TRUE(tag_to_pointer(&t, &g_sym_U8, &p));
  EXPECT_EQ(p, &t.data.u8);
  EXPECT_FALSE(tag_to_pointer(&t, &g_sym_Str, &p));
  EXPECT_EQ(err(), "tag_to_pointer: cannot cast U8 to Str\n\n");

  memset(&t, 0, sizeof(Tag));
  t.type = TAG_POINTER;
  t.data.pointer.pointer_type = sym_1("U8*");
  t.data.pointer.target_type = &g_sym_U8;
  EXPECT_TRUE(tag_to_pointer(&t, sym_1("U8*"), &p));
  EXPECT_EQ(p, &t.data.pointer);
  // Pointer accepts a pointer to any target. A named pointer type has to match the one stored, so
  // U16* is refused for a U8*.
  EXPECT_TRUE(tag_to_pointer(&t, &g_sym_Pointer, &p));
  EXPECT_FALSE(tag_to_pointer(&t, sym_1("U16*"), &p));
  EXPECT_EQ(err(), "tag_to_pointer: invalid cast from Pointer to U16*\n");

  Var var = {};
  memset(&t, 0, sizeof(Tag));
  t.type = TAG_PVAR;
  t.data.pvar = &var;
  EXPECT_TRUE(tag_to_pointer(&t, &g_sym_Var, &p));
  // The result is the Var itself, not the address of the field in the tag that points to it.
  EXPECT_EQ(p, &var);
}

} // namespace
