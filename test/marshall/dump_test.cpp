// Environment dump records: a facts database read back in order with
// one body per shared value, the paths a dump may name (libraries inside
// the library tree, logs below the working directory), files of
// marshalled fact records, and the facts of the module library re-read
// from their text dump. Whole dumps through start-up are dump.sh's.
#include <cstring>
#include <string>
#include "started.h"

namespace {

class Dumps : public Started {
protected:
  Dumps () { module_library_ = true; }

  void add (Facts *facts, const char *text)
  {
    Fact f;
    ASSERT_TRUE(fact_init_1(&f, text)) << text;
    EXPECT_TRUE(facts_add_fact(facts, &f)) << text;
    fact_clean_all(&f);
  }

  // The marshalled bytes of what `write` puts in a fresh writer.
  template <typename F>
  static std::string written (F write)
  {
    Marshall m;
    EXPECT_TRUE(marshall_init(&m));
    std::string r;
    Str s{};
    if (write(&m) && marshall_to_str(&m, &s))
      r.assign(s.ptr, s.size);
    str_clean(&s);
    marshall_clean(&m);
    return r;
  }

  static std::string facts_text (Facts *facts)
  {
    Buf buf;
    EXPECT_TRUE(buf_init_alloc(&buf, 1 << 20));
    facts_dump(facts, &buf);
    std::string r(reinterpret_cast<const char *>(buf.ptr), buf.wpos);
    buf_clean(&buf);
    return r;
  }

  static size_t occurrences (const std::string &s, const std::string &what)
  {
    size_t n = 0;
    for (size_t at = s.find(what); at != s.npos; at = s.find(what, at + 1))
      n++;
    return n;
  }
};

TEST_F(Dumps, FactsRecordKeepsOrderAndSharesValues)
{
  Facts *from = facts_new();
  add(from, "{:alice, :likes, [1, 2, \"shared\"]}");
  add(from, "{:bob, :likes, [1, 2, \"shared\"]}");
  add(from, "{:alice, :age, (U8) 30}");
  std::string bytes = written([&] (Marshall *m) {
    return marshall_facts(m, false, from);
  });
  // The list and :likes are one body each, however many facts hold them.
  EXPECT_EQ(occurrences(bytes, "shared"), 1u);
  EXPECT_EQ(occurrences(bytes, "likes"), 1u);
  MarshallRead mr;
  ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
  Facts *to = facts_new();
  add(to, "{:first, :is, :here}");
  ASSERT_TRUE(marshall_read_facts(&mr, false, to)) << err();
  marshall_read_clean(&mr);
  // Added after what the database held, in the order written, with the
  // ids the database gives next.
  std::string text = facts_text(to);
  size_t first = text.find(":first"), alice = text.find(":alice");
  size_t bob = text.find(":bob"), age = text.find(":age");
  EXPECT_TRUE(first < alice && alice < bob && bob < age) << text;
  EXPECT_EQ(to->facts.count, 4u);
  EXPECT_EQ(to->next_id, 5u);
  facts_delete(to);
  facts_delete(from);
}

TEST_F(Dumps, LibraryPathsStayInTheLibraryTree)
{
  struct Case { const char *path; const char *report; };
  const Case cases[] = {
    {"/usr/lib/evil.so", "library path outside the library tree"},
    {"../../../evil.so", "library path outside the library tree"},
    {"a/../../../../evil.so", "library path outside the library tree"},
    {"../..", "library path outside the library tree"},
    // Two levels up is the prefix's lib/: the path is tried, and fails
    // only because no such library exists.
    {"../../tyx_none/libnone.so", "tyx_dlopen: "},
    {"libnone.so", "tyx_dlopen: "},
  };
  for (const Case &c : cases) {
    std::string bytes = written([&] (Marshall *m) {
      List *list = list_new_str_1(nullptr, c.path, nullptr);
      bool ok = marshall_1(m, false, "_TYXENV_") &&
        marshall_plist(m, false, &list);
      list_delete_all(list);
      return ok;
    });
    MarshallRead mr;
    ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
    mr.code = true;
    List *before = env_->dlopen_list;
    EXPECT_FALSE(marshall_read_env(&mr, false, env_)) << c.path;
    marshall_read_clean(&mr);
    EXPECT_NE(err().find(c.report), std::string::npos) << c.path;
    EXPECT_EQ(env_->dlopen_list, before) << c.path;
  }
}

TEST_F(Dumps, LogPathsStayBelowTheWorkingDirectory)
{
  const char *refused[] = {"/tmp/tyx_log.facts", "../tyx_log.facts",
                           "logs/../../x.facts"};
  for (const char *path : refused) {
    std::string bytes = written([&] (Marshall *m) {
      Str p;
      str_init_1(&p, nullptr, path);
      Str empty{};
      return marshall_1(m, false, "_TYXFACTS_") &&
        marshall_uw(m, false, 0) && marshall_bool(m, false, true) &&
        marshall_str(m, false, &p) && marshall_str(m, false, &empty);
    });
    MarshallRead mr;
    ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
    Facts *facts = facts_new();
    EXPECT_FALSE(marshall_read_facts(&mr, false, facts)) << path;
    EXPECT_NE(err().find("marshall_read_facts: log path outside the working"
                         " directory: \""), std::string::npos) << path;
    EXPECT_EQ(facts->log, nullptr);
    facts_delete(facts);
    marshall_read_clean(&mr);
  }
}

TEST_F(Dumps, FactRecordFileStopsAtAnInvalidAction)
{
  Facts *from = facts_new();
  add(from, "{:a, :b, :c}");
  add(from, "{:d, :e, :f}");
  std::string bytes = written([&] (Marshall *m) {
    Fact *fact = nullptr;
    Fact probe;
    Tag s = sym("a"), p = sym("b"), o = sym("c");
    fact_init(&probe, &s, &p, &o);
    bool ok = facts_find_fact(from, &probe, &fact) && fact &&
      marshall_u8(m, false, 0) && marshall_fact(m, false, fact);
    Tag d = sym("d"), e = sym("e"), f = sym("f");
    fact_init(&probe, &d, &e, &f);
    return ok && facts_find_fact(from, &probe, &fact) && fact &&
      marshall_u8(m, false, 1) && marshall_fact(m, false, fact);
  });
  std::string path = (dir_ / "records.bin").string();
  {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  Str p;
  str_init_1(&p, nullptr, path.c_str());
  Facts *to = facts_new();
  EXPECT_EQ(facts_load_binary(to, &p), -1);
  EXPECT_EQ(err(), "facts_load_binary: invalid fact action\n");
  EXPECT_EQ(facts_text(to), "%{module: TYX.Facts.Dump,\n  version: 1}\n"
                            "add {:a, :b, :c}\n");
  facts_delete(to);
  facts_delete(from);
}

// The facts of the module library, special operators among them, read
// back from their text dump. (A struct type's value has no text that
// reads back: those facts are left out.)
TEST_F(Dumps, ModuleLibraryFactsReadBackFromText)
{
  std::string all = facts_text(env_->facts);
  std::string text;
  size_t kept = 0;
  for (size_t at = 0; at < all.size(); ) {
    size_t next = all.find("\nadd ", at);
    next = next == all.npos ? all.size() : next + 1;
    std::string record = all.substr(at, next - at);
    if (record.find("%StructType{") == record.npos) {
      text += record;
      kept += record.rfind("add ", 0) == 0;
    }
    at = next;
  }
  Buf buf;
  buf_init_const(&buf, text.size(),
                 reinterpret_cast<const U8 *>(text.data()));
  Facts *copy = facts_new();
  Str path;
  str_init_1(&path, nullptr, "dump");
  EXPECT_GT(facts_load(copy, &buf, &path), 0) << err();
  EXPECT_GT(kept, 300u);
  EXPECT_EQ(copy->facts.count, kept);
  EXPECT_EQ(facts_text(copy), text);
  facts_delete(copy);
  buf_clean(&buf);
}

} // namespace
