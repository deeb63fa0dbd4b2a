// Identifiers, module paths and the Sym, Ptag, Var and Callable slot
// adaptors.
#include <cstdlib>
#include "capture.h"

namespace {

// The copy takes the size from the Str, so it does not stop at a zero byte and does not look for
// one.
std::string text (const Str &s) { return std::string(s.ptr, s.size); }

class IdentTest : public Captured {};

TEST_F(IdentTest, ModulePaths)
{
  struct Case { const char *module, *prefix, *ext, *path; };
  // A dot turns into a slash, letters go to lower case, and an underscore goes in only where a
  // capital follows a lower-case letter. So FooBar gives foo_bar, while HTTPRequest, A1Bc and A_Bc
  // gain nothing, because their capitals follow a capital, a digit or an underscore. The last row
  // holds the same rule for letters outside ASCII.
  const Case cases[] = {
    {"TYX", "lib/tyx/0.1/", ".tyx", "lib/tyx/0.1/tyx.tyx"},
    {"Init", "lib/tyx/0.1/", ".tyx", "lib/tyx/0.1/init.tyx"},
    {"HTTP.Request", "lib/tyx/0.1/", ".tyx", "lib/tyx/0.1/http/request.tyx"},
    {"HTTPd", "lib/tyx/0.1/", ".tyx", "lib/tyx/0.1/httpd.tyx"},
    {"MarshallRead", "lib/tyx/0.1/", ".tyx",
     "lib/tyx/0.1/marshall_read.tyx"},
    {"RPC.Response", "lib/tyx/0.1/", ".facts", "lib/tyx/0.1/rpc/response.facts"},
    {"HTTP.Request", "", ".tyx", "http/request.tyx"},
    {"FooBar", "", "", "foo_bar"},
    {"HTTPRequest", "", "", "httprequest"},
    {"A_Bc", "", "", "a_bc"},
    {"A1Bc", "", "", "a1bc"},
    {"\xc3\x89t\xc3\x89", "", "", "\xc3\xa9t_\xc3\xa9"},
  };
  for (const Case &c : cases) {
    Str prefix, dest;
    str_init_1(&prefix, nullptr, c.prefix);
    // A failure has to end the test here, since dest starts uninitialised and the lines below read
    // and clean it.
    ASSERT_TRUE(module_path(sym_1(c.module), &prefix, c.ext, &dest))
      << c.module;
    EXPECT_EQ(text(dest), c.path);
    str_clean(&dest);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(IdentTest, ModulePathTooLong)
{
  std::string big(70000, 'a');
  // Starting dest at zero lets the last check show that a failed call leaves no pointer behind to
  // be released.
  Str prefix, dest = {};
  str_init_1(&prefix, nullptr, big.c_str());
  EXPECT_EQ(module_path(&g_sym_TYX, &prefix, ".tyx", &dest), nullptr);
  std::string e = err();
  // Only the closing line is compared, 19 characters with its newline, so other reports may come
  // before it.
  EXPECT_EQ(e.substr(e.size() - 19), "module_path: error\n");
  EXPECT_EQ(dest.ptr, nullptr);
}

TEST_F(IdentTest, IdentsAndCasts)
{
  Ident id;
  ASSERT_TRUE(ident_init_1(&id, "HTTP.x"));
  // The text is not split at the dot: HTTP.x becomes one symbol and the module stays null.
  EXPECT_EQ(id.module, nullptr);
  EXPECT_EQ(id.sym, sym_1("HTTP.x"));
  Tag tag;
  ASSERT_TRUE(tag_init_ident_1(&tag, "y"));
  Ident copy;
  const Sym *ident_type = &g_sym_Ident;
  ASSERT_TRUE(ident_init_cast(&copy, &ident_type, &tag));
  EXPECT_EQ(copy.sym, sym_1("y"));
  TagType type;
  ident_init(&id, nullptr, &g_sym_U8);
  ASSERT_TRUE(ident_to_tag_type(&id, &type));
  EXPECT_EQ(type, TAG_U8);
  Tag s;
  tag_init_str_1(&s, nullptr, "x");
  EXPECT_EQ(ident_init_cast(&copy, &ident_type, &s), nullptr);
  EXPECT_EQ(err(), "ident_init_cast: cannot cast Str to Ident\n");
  // A requested type with another name adds "aka Ident" to the report. Each err() here compares
  // equal to one message alone, so a call hands back only what was written since the call before
  // it.
  const Sym *other = sym_1("Foo");
  EXPECT_EQ(ident_init_cast(&copy, &other, &s), nullptr);
  EXPECT_EQ(err(), "ident_init_cast: cannot cast Str to Foo aka Ident\n");
}

TEST_F(IdentTest, AnonymousSymbolsSkipTakenNames)
{
  // The names come from a serial shared by the whole process, so it is set first to make the
  // expected numbers hold.
  psym_anon_serial_set(0);
  Str prefix;
  str_init_1(&prefix, nullptr, "op");
  const Sym *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_TRUE(psym_init_anon(&a, &prefix));
  ASSERT_TRUE(psym_init_anon(&b, &prefix));
  EXPECT_EQ(text(*a), "op_1");
  EXPECT_EQ(text(*b), "op_2");
  // Interning op_3 by hand takes that name, so the next anonymous symbol steps over serial 3 and
  // the counter ends at 4.
  sym_1("op_3");
  ASSERT_TRUE(psym_init_anon(&c, &prefix));
  EXPECT_EQ(text(*c), "op_4");
  EXPECT_EQ(g_psym_anon_serial, 4u);
  Tag t;
  ASSERT_TRUE(tag_init_psym_anon(&t, &prefix));
  EXPECT_EQ(t.data.psym, sym_1("op_5"));
  // Serials of many digits, a prefix too long for the stack, none.
  psym_anon_serial_set(18446744073709551614u);
  // The serial stood at 2^64 - 2, so this name gets 2^64 - 1, twenty digits and the largest value
  // 64 bits hold.
  ASSERT_TRUE(psym_init_anon(&a, &prefix));
  EXPECT_EQ(text(*a), "op_18446744073709551615");
  psym_anon_serial_set(1233);
  std::string long_prefix(200, 'p');
  Str lp;
  str_init(&lp, nullptr, long_prefix.size(), long_prefix.data());
  ASSERT_TRUE(psym_init_anon(&a, &lp));
  EXPECT_EQ(text(*a), long_prefix + "_1234");
  Str empty;
  str_init(&empty, nullptr, 0, "");
  ASSERT_TRUE(psym_init_anon(&a, &empty));
  EXPECT_EQ(text(*a), "_1235");
  // The serial as the test found it after its first names.
  psym_anon_serial_set(5);
}

TEST_F(IdentTest, SymCasts)
{
  Tag s;
  tag_init_str_1(&s, nullptr, "hello");
  const Sym *type = &g_sym_Sym, *dest = nullptr, *again = nullptr;
  ASSERT_TRUE(psym_init_cast(&dest, &type, &s));
  // Casting the same text twice must give the same pointer, as symbols are compared by address.
  ASSERT_TRUE(psym_init_cast(&again, &type, &s));
  EXPECT_EQ(dest, sym_1("hello"));
  EXPECT_EQ(dest, again);
  Tag u;
  tag_init_u8(&u, 1);
  EXPECT_EQ(psym_init_cast(&dest, &type, &u), nullptr);
  EXPECT_EQ(err(), "psym_init_cast: cannot cast U8 to Sym\n");
  const Sym *slot = &g_sym_U16;
  Uw size = 0;
  // The slot is passed by address, and the size is that of the type it names: 2 bytes for U16.
  ASSERT_TRUE(psym_type_size(&slot, &size));
  EXPECT_EQ(size, 2u);
  EXPECT_TRUE(psym_type_is_integer(&slot));
}

TEST_F(IdentTest, PtagAndCallableSlots)
{
  Tag *target = tag_new();
  tag_init_str_1_alloc(target, "kept");
  Tag cell = {};
  cell.type = TAG_PTAG;
  cell.data.ptag = target;
  Tag copy;
  ASSERT_TRUE(tag_init_copy(&copy, &cell));
  // Cleaning both cells must leave the target alone: a Ptag cell points to a Tag without owning
  // it. The target is released by ptag_clean below, after its text has been read.
  tag_clean(&copy);
  tag_clean(&cell);
  EXPECT_EQ(text(target->data.str), "kept");
  const Sym *ptag = &g_sym_Ptag;
  Tag u;
  tag_init_u8(&u, 1);
  Tag *dest = nullptr;
  EXPECT_EQ(ptag_init_cast(&dest, &ptag, &u), nullptr);
  EXPECT_EQ(err(), "ptag_init_cast: cannot cast U8 to Ptag\n");
  ptag_clean(&target);
  Callable *c = nullptr;
  const Sym *callable = &g_sym_Callable;
  EXPECT_EQ(pcallable_init_cast(&c, &callable, &u), nullptr);
  EXPECT_EQ(err(), "pcallable_init_cast: cannot cast from U8 to Callable"
            " aka Callable.\n");
  // The code alone marks this tag as a Callable; its pointer is null. It reaches the branch for a
  // matching type, which reports differently from the U8 above.
  Tag fake = {};
  fake.type = TAG_PCALLABLE;
  EXPECT_EQ(pcallable_init_cast(&c, &callable, &fake), nullptr);
  EXPECT_EQ(err(), "pcallable_init_cast: not implemented.\n");
}

TEST_F(IdentTest, VarCasts)
{
  // Another requested type makes a new bound variable of that type.
  Tag u;
  tag_init_u8(&u, 9);
  const Sym *type = &g_sym_U8;
  Var *var = nullptr;
  ASSERT_TRUE(pvar_init_cast(&var, &type, &u));
  EXPECT_TRUE(var->bound);
  EXPECT_EQ(var->type, &g_sym_U8);
  EXPECT_EQ(var->value.data.u8, 9);
  // An address cast takes the reference its slot releases.
  Tag address;
  tag_init_uw(&address, reinterpret_cast<Uw>(var));
  const Sym *var_type = &g_sym_Var;
  Var *same = nullptr;
  ASSERT_TRUE(pvar_init_cast(&same, &var_type, &address));
  EXPECT_EQ(same, var);
  EXPECT_EQ(var->ref_count, 2);
  pvar_clean(&same);
  EXPECT_EQ(var->ref_count, 1);
  Tag s;
  tag_init_str_1(&s, nullptr, "x");
  EXPECT_EQ(pvar_init_cast(&same, &var_type, &s), nullptr);
  EXPECT_EQ(err(), "pvar_init_cast: cannot cast to Var\n");
  // Above level 0 a number never becomes a Var pointer.
  EXPECT_DEATH({
      Buf *buf = buf_new_alloc(1024);
      buf_file_open_w(buf, stderr);
      env_->err = buf;
      securelevel(1);
      pvar_init_cast(&same, &var_type, &address);
    }, "pvar_init_cast: cannot cast to Var with securelevel > 0");
  // The death test ran in a child process, so neither the raised level nor the replaced err buffer
  // reaches this one. The last reference to var is still held here.
  pvar_clean(&var);
}

TEST_F(IdentTest, BufSlot)
{
  Tag size;
  // The tag's number is the size of the new buffer; 300 does not fit a U8.
  tag_init_u16(&size, 300);
  Buf *buf = nullptr;
  ASSERT_TRUE(pbuf_init_alloc(&buf, &size));
  EXPECT_EQ(buf->size, 300u);
  pbuf_clean(&buf);
}

} // namespace
