// Characters cast from numbers.
#include <cmath>
#include <cstring>
#include "capture.h"

namespace {

// The fixture supplies err(), which the tests expect to stay empty after casts that succeed.
class CharacterCast : public Captured {};

// Copies all eight bytes over the payload whatever the type, so a narrower member sees the low
// bytes on a little-endian machine. With TAG_S8, 0xFF reads back as -1.
Tag fixed (TagType type, U64 bits)
{
  Tag t = {};
  t.type = type;
  memcpy(&t.data, &bits, sizeof(bits));
  return t;
}

TEST_F(CharacterCast, FromNumbers)
{
  const Sym *type = &g_sym_Character;
  Tag f64 = {};
  f64.type = TAG_F64;
  // Wide integers keep their low 32 bits before the range check: 0x100000041 becomes 0x41, which
  // is A, and the negative Sw becomes 0x43, which is C.
  struct { Tag src; Character expected; } good[] = {
    {fixed(TAG_U32, 0x10FFFF), 0x10FFFF},
    {fixed(TAG_U64, 0x100000041), 'A'},
    {fixed(TAG_UW, 0x200000042), 'B'},
    {fixed(TAG_SW, 0xFFFFFFFF00000043), 'C'},
    {fixed(TAG_U8, 0xE9), 0xE9},
    {fixed(TAG_CHARACTER, 0x1F600), 0x1F600},
    {fixed(TAG_S16, 0x4E00), 0x4E00},
  };
  for (auto &k : good) {
    // No expected value is 1, so a cast that forgets to write is noticed.
    Character c = 1;
    EXPECT_EQ(character_init_cast(&c, &type, &k.src), &c);
    EXPECT_EQ(c, k.expected);
  }
  // Fractions are dropped, and negative values and NaN give 0, where a plain C conversion to an
  // unsigned type would be undefined.
  struct { double x; Character expected; } floats[] = {
    {65.9, 'A'}, {-3.0, 0}, {NAN, 0}, {0.5, 0},
  };
  for (auto &k : floats) {
    Character c = 1;
    f64.data.f64 = k.x;
    EXPECT_EQ(character_init_cast(&c, &type, &f64), &c);
    EXPECT_EQ(c, k.expected) << k.x;
  }
  Tag f32 = {};
  f32.type = TAG_F32;
  f32.data.f32 = 66.5f;
  Character c = 0;
  EXPECT_EQ(character_init_cast(&c, &type, &f32), &c);
  EXPECT_EQ(c, 'B');
  EXPECT_EQ(err(), "");

  Tag integer = {};
  integer.type = TAG_INTEGER;
  ASSERT_EQ(mp_init(&integer.data.integer), MP_OKAY);
  mp_set_u64(&integer.data.integer, 0x300000044ull);
  EXPECT_EQ(character_init_cast(&c, &type, &integer), &c);
  EXPECT_EQ(c, 'D');
  // -4294967231 is 65 modulo 2^32.
  mp_set_i64(&integer.data.integer, -4294967231ll);
  EXPECT_EQ(character_init_cast(&c, &type, &integer), &c);
  EXPECT_EQ(c, 'A');
  // Modulo 2^32 this is 0xFFFFFFFF, far above 0x10FFFF, so it is refused, while the negative
  // number before it landed on a valid character.
  mp_set_i64(&integer.data.integer, -1);
  c = 'z';
  EXPECT_EQ(character_init_cast(&c, &type, &integer), nullptr);
  // The integer owns memory from mp_init, so it is cleared after its last use.
  mp_clear(&integer.data.integer);
  EXPECT_EQ(err(), "character_cast: invalid Unicode character\n");

  // The first value past the Unicode range, and -1 as an S8.
  Tag bad[] = {fixed(TAG_U32, 0x110000), fixed(TAG_S8, 0xFF)};
  f64.data.f64 = 1e10;
  for (auto &src : {bad[0], bad[1], f64}) {
    c = 'z';
    EXPECT_EQ(character_init_cast(&c, &type, &src), nullptr);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(err(), "character_cast: invalid Unicode character\n");
  }

  Tag str = {};
  str.type = TAG_STR;
  EXPECT_EQ(character_init_cast(&c, &type, &str), nullptr);
  EXPECT_EQ(err(), "character_cast: cannot cast Str to Character\n");
  // When the target symbol is not Character itself, the message names it and adds the alias.
  const Sym *u8 = &g_sym_U8;
  Tag boolean = fixed(TAG_BOOL, 1);
  EXPECT_EQ(character_init_cast(&c, &u8, &boolean), nullptr);
  EXPECT_EQ(err(), "character_cast: cannot cast Bool to U8 aka Character\n");
  // Still the z set in the last round of the loop: neither refused type wrote to it.
  EXPECT_EQ(c, 'z');
}

} // namespace
