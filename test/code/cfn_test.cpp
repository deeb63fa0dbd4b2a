// Native function records: the declared arity, with its limits and the
// Result argument the language does not pass.
#include "capture.h"

namespace {

class CfnRecord : public Captured {
protected:
  static List * types (std::initializer_list<const Sym *> syms)
  {
    // Nodes are added at the front, so the types are walked backwards to keep the order in which
    // they were written.
    List *list = nullptr;
    for (auto i = std::rbegin(syms); i != std::rend(syms); ++i)
      list = list_new_psym(*i, list);
    return list;
  }
  static List * u8s (int n)
  {
    List *list = nullptr;
    for (int i = 0; i < n; i++)
      list = list_new_psym(&g_sym_U8, list);
    return list;
  }
};

TEST_F(CfnRecord, Arity)
{
  Cfn c;
  // A null type list is an empty one and gives arity 0.
  ASSERT_TRUE(cfn_init(&c, sym_1("getpid"), nullptr, &g_sym_S32));
  EXPECT_EQ(cfn_arity(&c), 0);
  cfn_clean(&c);
  ASSERT_TRUE(cfn_init(&c, sym_1("add"),
                       types({&g_sym_Tag, &g_sym_Tag, &g_sym_Result}),
                       &g_sym_Result));
  // The record counts all three types; cfn_arity takes off the Result, 3 - 1 = 2.
  EXPECT_EQ(c.arity, 3);
  EXPECT_TRUE(c.arg_result);
  EXPECT_EQ(cfn_arity(&c), 2);
  cfn_clean(&c);
  EXPECT_EQ(err(), "");
}

TEST_F(CfnRecord, ArityLimits)
{
  Cfn c;
  ASSERT_TRUE(cfn_init(&c, sym_1("abs"), u8s(255), &g_sym_U8));
  // 255 still fits the record, but cfn_arity reports it and returns -1.
  EXPECT_EQ(c.arity, 255);
  EXPECT_EQ(cfn_arity(&c), -1);
  EXPECT_EQ(err(), "fn_arity: invalid arity\n");
  cfn_clean(&c);
  List *list = u8s(256);
  Cfn d = {};
  EXPECT_EQ(cfn_init(&d, sym_1("abs"), list, &g_sym_U8), nullptr);
  EXPECT_EQ(err(), "cfn_init: arity > 255\n");
  // A failed cfn_init leaves the list with the caller, which releases it.
  list_delete_all(list);
}

} // namespace
