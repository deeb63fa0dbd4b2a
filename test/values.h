// Test helper: building values by hand (the list and variable
// constructors come with other parts of the library).
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <libtyx/tyx.h>

inline Tag u8 (U8 v) { Tag t{}; t.type = TAG_U8; t.data.u8 = v; return t; }
inline Tag s64 (S64 v) { Tag t{}; t.type = TAG_S64; t.data.s64 = v; return t; }
inline Tag f64 (F64 v) { Tag t{}; t.type = TAG_F64; t.data.f64 = v; return t; }
inline Tag u64 (U64 v) { Tag t{}; t.type = TAG_U64; t.data.u64 = v; return t; }
inline Tag u32 (U32 v) { Tag t{}; t.type = TAG_U32; t.data.u32 = v; return t; }

// A symbol value; the name is interned.
inline Tag sym (const char *name)
{
  Tag t{};
  t.type = TAG_PSYM;
  t.data.psym = sym_1(name);
  return t;
}

// A Str value owning a copy of the text.
inline Tag str (const char *text)
{
  Tag t{};
  t.type = TAG_STR;
  str_init_1_alloc(&t.data.str, text);
  return t;
}

inline Tag tuple (std::initializer_list<Tag> items)
{
  Tag t{};
  t.type = TAG_TUPLE;
  tuple_init(&t.data.tuple, items.size());
  Uw i = 0;
  for (const Tag &item : items)
    t.data.tuple.tag[i++] = item;  // takes the items over
  return t;
}

// A list value made of the given cells (taken over). Freed with
// list_free.
inline Tag list (std::initializer_list<Tag> items)
{
  List *head = nullptr, **link = &head;
  for (const Tag &item : items) {
    List *node = static_cast<List *>(calloc(1, sizeof(List)));
    node->tag = item;
    node->next.type = TAG_PLIST;
    *link = node;
    link = &node->next.data.plist;
  }
  Tag t{};
  t.type = TAG_PLIST;
  t.data.plist = head;
  return t;
}

// Releases a value built here, lists included.
inline void value_free (Tag *t)
{
  if (t->type == TAG_PLIST) {
    List *l = t->data.plist;
    while (l) {
      List *next = l->next.data.plist;
      value_free(&l->tag);
      free(l);
      l = next;
    }
    t->data.plist = nullptr;
    return;
  }
  if (t->type == TAG_TUPLE) {
    for (Uw i = 0; i < t->data.tuple.count; i++)
      value_free(t->data.tuple.tag + i);
    free(t->data.tuple.tag);
    t->data.tuple.tag = nullptr;
    return;
  }
  // Variables in these values are the TestVars' own cells, copied
  // without a reference: their TestVar releases them.
  if (t->type == TAG_PVAR)
    return;
  tag_clean(t);
}

// A query variable of the given type, held by the test (one
// reference) until var_free.
struct TestVar {
  Var *var;
  Tag tag{};
  explicit TestVar (const Sym *type = &g_sym_Tag)
  {
    var = static_cast<Var *>(calloc(1, sizeof(Var)));
    var->type = type;
    var->ref_count = 1;
    tag.type = TAG_PVAR;
    tag.data.pvar = var;
  }
  ~TestVar ()
  {
    if (var->bound)
      tag_clean(&var->value);
    free(var);
  }
  TestVar (const TestVar &) = delete;
  TestVar & operator= (const TestVar &) = delete;
  const Tag & value () const { return var->value; }
};
