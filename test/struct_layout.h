// Test helper: a struct type of the module library checked against the
// native record that programs fill and read through it by position.
#pragma once

#include <vector>
#include <gtest/gtest.h>
#include <libtyx/tyx.h>

struct LayoutMember {
  const char *name;
  Uw offset;
};

struct Layout {
  const char *module;
  Uw size;
  U8 align;
  std::vector<LayoutMember> members;
};

// The struct type's size, alignment and the offset of each member
// listed, found by name.
inline void expect_layout (Env *env, const Layout &r)
{
  const Sym *module = sym_1(r.module);
  StructType *st = nullptr;
  ASSERT_TRUE(env_pstruct_type_find(env, module, &st));
  ASSERT_TRUE(st) << r.module;
  EXPECT_EQ(st->size, r.size) << r.module;
  EXPECT_EQ(st->align, r.align) << r.module;
  for (const LayoutMember &m : r.members) {
    const Sym *key = sym_1(m.name);
    Uw offset = 0;
    ASSERT_TRUE(tyx_offsetof(&module, &key, &offset)) << m.name;
    EXPECT_EQ(offset, m.offset) << r.module << "." << m.name;
  }
}
