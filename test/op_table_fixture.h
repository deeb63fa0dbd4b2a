// Test helper: an environment with a facts database, the struct type
// TYX.Op and an operator table filled through ops_add, as the
// language's root module would fill it.
#pragma once

#include <cstdlib>
#include "capture.h"
#include "values.h"

class OpsEnv : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    env_->facts = facts_new();
    env_->ops = ops_new();
    env_->current_defmodule = &g_sym_TYX;
    env_->search_modules = list_new_psym(&g_sym_TYX, nullptr);
    env_->loaded = true;
    callable_ = callable_new();
    callable_->type = CALLABLE_FN;
  }
  void TearDown () override
  {
    callable_delete(callable_);
    ops_delete(env_->ops);
    facts_delete(env_->facts);
    if (op_type_)
      struct_type_delete(op_type_);
    list_delete_all(env_->search_modules);
    Captured::TearDown();
  }

  // The struct type TYX.Op, members in the order of the Op record,
  // stored in the facts as the language's definition would.
  StructType * define_op_type ()
  {
    Var *callable = var_new(&g_sym_Callable);
    Tag var = {};
    var.type = TAG_PVAR;
    var.data.pvar = callable;
    Tag spec = list({tuple({sym("sym"), sym("+")}),
                     tuple({sym("arity"), u8(2)}),
                     tuple({sym("special"), bool_tag(false)}),
                     tuple({sym("precedence"), u8(0)}),
                     tuple({sym("associativity"), u8(1)}),
                     tuple({sym("callable"), var})});
    op_type_ = struct_type_new(&g_sym_TYX_Op, spec.data.plist);
    value_free(&spec);
    var_delete(callable);
    if (! op_type_)
      return nullptr;
    Tag module = sym("TYX.Op");
    Tag predicate = {};
    predicate.type = TAG_PSYM;
    predicate.data.psym = &g_sym_struct_type;
    Tag st = {};
    st.type = TAG_PSTRUCT_TYPE;
    st.data.pstruct_type = op_type_;
    if (! facts_add_tags(env_->facts, &module, &predicate, &st))
      return nullptr;
    return op_type_;
  }

  // Adds an operator with the shared test callable.
  bool def_op (const char *name, U8 arity, U8 precedence, U8 assoc,
               bool special = false)
  {
    Op op;
    op_init(&op);
    op.sym = sym_1(name);
    op.arity = arity;
    op.precedence = precedence;
    op.associativity = assoc;
    op.special = special;
    op.callable = callable_;
    return ops_add(env_->ops, &op);
  }

  // The usual table: "()" as a tight prefix, "[]" for indexing, "-" as
  // both prefix and infix, "+" and "-" below "*", and right-grouping
  // "=" and "^".
  void standard_ops ()
  {
    ASSERT_TRUE(define_op_type());
    ASSERT_TRUE(def_op("()", 1, 255, 1));
    ASSERT_TRUE(def_op("[]", 2, 250, 1));
    ASSERT_TRUE(def_op("^", 2, 20, 2));
    ASSERT_TRUE(def_op("*", 2, 15, 1));
    ASSERT_TRUE(def_op("/", 2, 15, 1));
    ASSERT_TRUE(def_op("+", 2, 10, 1));
    ASSERT_TRUE(def_op("-", 2, 10, 1));
    ASSERT_TRUE(def_op("-", 1, 30, 1));
    ASSERT_TRUE(def_op("!", 1, 30, 1));
    ASSERT_TRUE(def_op("==", 2, 5, 1));
    ASSERT_TRUE(def_op("=", 2, 1, 2));
  }

  // Declares a special operator of the module TYX through the facts.
  void def_special (const char *name, U8 arity)
  {
    Tag ident = {};
    ident.type = TAG_IDENT;
    ident.data.ident.module = &g_sym_TYX;
    ident.data.ident.sym = sym_1(name);
    Tag is_a = sym("is_a"), special = sym("special_operator");
    Tag a = sym("arity"), n = u8(arity);
    ASSERT_TRUE(facts_add_tags(env_->facts, &ident, &is_a, &special));
    ASSERT_TRUE(facts_add_tags(env_->facts, &ident, &a, &n));
  }

  static Tag bool_tag (bool b)
  {
    Tag t{};
    t.type = TAG_BOOL;
    t.data.bool_ = b;
    return t;
  }

  Callable *callable_ = nullptr;
  StructType *op_type_ = nullptr;
};
