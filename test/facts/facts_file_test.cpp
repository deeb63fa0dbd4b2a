// The facts text format: dumps, loads, facts files and their logs.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "capture.h"
#include "started.h"
#include "libtyx/facts/facts_index.h"

namespace {

const std::string header = "%{module: TYX.Facts.Dump,\n  version: 1}\n";

// Gives each test an empty database and a directory of its own, with helpers that turn text into
// facts and back.
class FactsFile : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    char tmpl[] = "/tmp/tyx_facts_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    facts_ = facts_new();
  }
  void TearDown () override
  {
    // The database goes before the directory, since it may still have a log open on a file there.
    // The pointer is still null when SetUp stopped at mkdtemp.
    if (facts_)
      facts_delete(facts_);
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    Captured::TearDown();
  }

  // Adds the fact read from "{s, p, o}" text.
  void add (Facts *facts, const char *text)
  {
    Buf buf;
    buf_init_1_const(&buf, text);
    Fact fact;
    ASSERT_GT(buf_parse_fact(&buf, &fact), 0) << text << err();
    EXPECT_TRUE(facts_add_fact(facts, &fact)) << err();
    // The parsed fact is cleaned right after the add, so what the database keeps must not depend
    // on these tags.
    fact_clean_all(&fact);
  }
  // The fact must be present: a removal that finds nothing fails the test.
  void remove (Facts *facts, const char *text)
  {
    Buf buf;
    buf_init_1_const(&buf, text);
    Fact fact;
    ASSERT_GT(buf_parse_fact(&buf, &fact), 0) << text;
    bool removed = false;
    EXPECT_TRUE(facts_remove_fact(facts, &fact, &removed));
    EXPECT_TRUE(removed);
    fact_clean_all(&fact);
  }

  std::string dump (Facts *facts)
  {
    Buf buf;
    buf_init_alloc(&buf, 1 << 16);
    Sw r = facts_dump(facts, &buf);
    std::string text = buf_text(&buf);
    // facts_dump returns the number of bytes it wrote, which the tests use as the file size too.
    EXPECT_EQ(r, static_cast<Sw>(text.size()));
    buf_clean(&buf);
    return text;
  }

  // Returns the number of bytes read, or -1 on refusal. The name "mem" is what the error messages
  // show as the path.
  Sw load (Facts *facts, const std::string &text)
  {
    Buf buf;
    buf_init_1_const(&buf, text.c_str());
    Str path;
    str_init_1(&path, nullptr, "mem");
    return facts_open_buf(facts, &buf, &path);
  }

  std::string path (const char *name) { return dir_ + "/" + name; }
  std::string read (const std::string &p)
  {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write (const std::string &p, const std::string &text)
  {
    // The temporary stream closes at the end of the statement, so the whole text is in the file
    // before a loader opens it.
    std::ofstream(p) << text;
  }
  std::string dir_;
  Facts *facts_ = nullptr;
};

// The Str is built from the pointer c_str() gives, so callers pass a named string that outlives
// it.
Str str (const std::string &s)
{
  Str r;
  str_init_1(&r, nullptr, s.c_str());
  return r;
}

TEST_F(FactsFile, DumpAndLoad)
{
  EXPECT_EQ(dump(facts_), header);
  EXPECT_EQ(header.size(), 40u);
  Facts *other = facts_new();
  EXPECT_EQ(load(other, header), 40);
  EXPECT_EQ(other->facts.count, 0u);

  add(facts_, "{:b, :p, 1}");
  add(facts_, "{:a, :q, [1, 2 | 3]}");
  add(facts_, "{:a, :p, %{k: \"v #{x}\", \"s\" => {1, 2}}}");
  add(facts_, "{A.B, :\"x y\", (U8[]) {{1, 2}, {3, 4}}}");
  std::string text = dump(facts_);
  EXPECT_EQ(text.substr(0, 40), header);
  // Facts are dumped in the order they were added, not sorted: :b comes before :a here. The 19
  // characters are one 16-byte line and the "add" of the next.
  EXPECT_EQ(text.substr(40, 19), "add {:b, :p, 1}\nadd");
  EXPECT_EQ(load(other, text), static_cast<Sw>(text.size())) << err();
  // Dumping what was loaded must give the same text, for lists with a tail, maps, interpolated
  // strings and arrays alike.
  EXPECT_EQ(dump(other), text);
  facts_delete(other);
  EXPECT_EQ(err(), "");
}

TEST_F(FactsFile, LooseFactsAndRefusals)
{
  // Inside the braces, line breaks, a comment and missing commas are accepted; the dump then
  // writes the fact in its usual form.
  EXPECT_GT(load(facts_, header + "add {:a\n  :b\n  # c\n  1}\n"), 0);
  EXPECT_EQ(dump(facts_), header + "add {:a, :b, 1}\n");

  // A wrong version, one space missing before "version", and no header at all are refused alike.
  const char *headers[] = {"%{module: TYX.Facts.Dump,\n  version: 2}\n",
                           "%{module: TYX.Facts.Dump,\n version: 1}\n", ""};
  for (const char *h : headers) {
    EXPECT_EQ(load(facts_, std::string(h) + "add {:a, :b, 2}\n"), -1);
    EXPECT_EQ(err(), "facts_load: invalid or missing header: mem\n");
  }
  // Outside the braces nothing is loose: one space between the closing brace and the newline is an
  // error.
  EXPECT_EQ(load(facts_, header + "add {:a, :b, 2} \n"), -1);
  EXPECT_EQ(err().substr(0, 40), "facts_load: missing newline line 3: mem\n");
  EXPECT_EQ(load(facts_, header + "add {:a, :b}\n"), -1);
  EXPECT_EQ(err().substr(0, 37), "facts_load: invalid fact line 3: mem\n");
}

TEST_F(FactsFile, LogLinesAndReplace)
{
  add(facts_, "{:a, :p, 1}");
  add(facts_, "{:a, :p, 2}");
  add(facts_, "{:b, :p, 3}");
  // A blank line ends both parts; what follows it is not applied.
  EXPECT_GT(load(facts_, header + "replace {:a, :p, 9}\n"
                 "add {:c, :p, 4}\nremove {:b, :p, 3}\n"
                 "remove {:z, :p, 0}\nadd {:d, :p, 5\n"), 0) << err();
  // The replacement removed both facts of :a and :p before adding the 9. Removing the absent :z
  // fact is no error, and the last add, which lacks its closing brace, is skipped without failing
  // the load.
  EXPECT_EQ(dump(facts_), header + "add {:a, :p, 9}\nadd {:c, :p, 4}\n");
}

TEST_F(FactsFile, FileWithLogReopens)
{
  std::string db = path("db.facts");
  Str p = str(db);
  add(facts_, "{:a, :p, 1}");
  // No file exists yet, so the open writes a dump of the current facts: 40 bytes of header and 16
  // for the one line. Later changes are appended to it.
  EXPECT_EQ(facts_open_file(facts_, &p), 56) << err();
  EXPECT_EQ(read(path("db.facts")), header + "add {:a, :p, 1}\n");
  add(facts_, "{:b, :p, [1, 2]}");
  add(facts_, "{\"b c\", :p, %{x: 1}}");
  remove(facts_, "{:a, :p, 1}");
  // The file is read while its log is still open, so each change must have reached it by then. The
  // log breaks the list over two lines, where a dump is written anew on reopening.
  EXPECT_EQ(read(path("db.facts")), header + "add {:a, :p, 1}\n"
            "add {:b, :p, [1,\n              2]}\nadd {\"b c\", :p, %{x: 1}}\n"
            "remove {:a, :p, 1}\n");
  std::string before = dump(facts_);
  facts_delete(facts_);

  facts_ = facts_new();
  EXPECT_GT(facts_open_file(facts_, &p), 0) << err();
  EXPECT_EQ(dump(facts_), before);
  // The log part is folded into a fresh dump.
  EXPECT_EQ(read(path("db.facts")), before);
  facts_close(facts_);
  EXPECT_EQ(facts_->log, nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(FactsFile, UnreadInputIsNeverRewritten)
{
  std::string p = path("db.facts");
  std::string text = header + "add {:a, :p, 1}\n\nadd {:b, :p, 2}\n";
  write(p, text);
  Str sp = str(p);
  // The blank line stops the reading, with the :b fact still behind it. Opening would rewrite the
  // file from what was read and lose that fact, so it must fail, leave the bytes as they were and
  // attach no log.
  EXPECT_EQ(facts_open_file(facts_, &sp), -1);
  EXPECT_EQ(err().substr(0, 34), "facts_open_file: unread input line");
  EXPECT_EQ(read(p), text);
  EXPECT_EQ(facts_->log, nullptr);

  // A last line cut short before its newline never completed.
  Facts *other = facts_new();
  write(p, header + "add {:a, :p, 1}\nadd {:b, :p");
  EXPECT_GT(facts_open_file(other, &sp), 0) << err();
  EXPECT_EQ(read(p), header + "add {:a, :p, 1}\n");
  facts_delete(other);
  // No temporary file is left beside it.
  EXPECT_EQ(system(("test $(ls '" + dir_ + "' | wc -l) = 1").c_str()), 0);
}

// A rewrite killed before its rename leaves its temporary file; the
// next open of the same facts file removes it, and only what has its
// exact pattern and is a file of this user.
TEST_F(FactsFile, ReopenRemovesTheTemporaryFilesOfAKilledRewrite)
{
  std::string p = path("db.facts");
  write(p, header + "add {:a, :p, 1}\n");
  // The pattern is the facts file's name, ".tmp." and exactly six letters or digits.
  const char *stale[] = {"db.facts.tmp.aB3xY9", "db.facts.tmp.000000"};
  // Each misses the pattern in one way: five characters, seven, a dash among the six, another
  // file's name, a longer name that ends in this one, and the companion file's name.
  const char *kept[] = {"db.facts.tmp.aB3xY", "db.facts.tmp.aB3xY90",
                        "db.facts.tmp.aB-xY9", "other.facts.tmp.aB3xY9",
                        "xdb.facts.tmp.aB3xY9", "db.facts.bin.facts"};
  for (const char *name : stale)
    write(path(name), "add {:half");
  for (const char *name : kept)
    write(path(name), "kept");
  // The names of this directory and of the link below do fit the pattern, so they survive only
  // because neither is a regular file.
  ASSERT_EQ(mkdir(path("db.facts.tmp.dirABC").c_str(), 0700), 0);
  ASSERT_EQ(symlink(path("db.facts.tmp.aB3xY").c_str(),
                    path("db.facts.tmp.link12").c_str()), 0);
  Str sp = str(p);
  EXPECT_GT(facts_open_file(facts_, &sp), 0) << err();
  for (const char *name : stale)
    EXPECT_NE(access(path(name).c_str(), F_OK), 0) << name;
  for (const char *name : kept)
    EXPECT_EQ(read(path(name)), "kept") << name;
  EXPECT_EQ(access(path("db.facts.tmp.dirABC").c_str(), F_OK), 0);
  EXPECT_EQ(access(path("db.facts.tmp.link12").c_str(), F_OK), 0);
  EXPECT_EQ(read(p), header + "add {:a, :p, 1}\n");
  EXPECT_EQ(err(), "");
}

// A crash can cut the last line of a facts file anywhere; whatever is
// left of it, on one line or several, is a change that never happened.
TEST_F(FactsFile, EveryCutOfTheLastLineIsSkipped)
{
  // Each case is cut inside `last`; the facts that remain must be those of `before` alone.
  struct {
    std::string before;  // whole lines
    std::string last;
  } cases[] = {
    // Dump part.
    {"add {:a, :p, 1}\n", "add {:c, :p, \"x, y\"}\n"},
    {"add {:a, :p, 1}\n", "add {:d,\n  :p,\n  %{k: [1, 2]}}\n"},
    // Log part.
    {"add {:a, :p, 1}\nadd {:b, :p, [1,\n  2]}\nremove {:a, :p, 1}\n",
     "add {\"e\", :p, [1,\n  -2]}\n"},
    {"add {:b, :p, [1,\n  2]}\nremove {:a, :p, 1}\n",
     "remove {:b,\n  :p, [1,\n  2]}\n"},
  };
  std::string p = path("db.facts");
  Str sp = str(p);
  for (const auto &c : cases) {
    Facts *expected = facts_new();
    ASSERT_GT(load(expected, header + c.before), 0) << err();
    std::string want = dump(expected);
    facts_delete(expected);
    // The cuts run from the first byte to all but the newline. For the 21-byte line of :c that is
    // 1 to 20, and at 20 the fact is complete but still doesn't count, as its newline is missing.
    for (Uw cut = 1; cut < c.last.size(); cut++) {
      std::string text = header + c.before + c.last.substr(0, cut);
      Facts *loaded = facts_new();
      write(p, text);
      EXPECT_GT(facts_load_file(loaded, &sp), 0) << text << err();
      EXPECT_EQ(dump(loaded), want) << text;
      facts_delete(loaded);
      // Opening folds what was read into the file and drops the cut.
      loaded = facts_new();
      EXPECT_GT(facts_open_file(loaded, &sp), 0) << text << err();
      EXPECT_EQ(read(p), want) << text;
      facts_delete(loaded);
      // The reader may report the end it ran into; the loaders report
      // nothing.
      EXPECT_EQ(err().find("facts_"), std::string::npos) << text;
    }
  }
}

// A last line that more input could not mend, or one with a whole line
// after it, is damage, not a cut.
TEST_F(FactsFile, DamageIsNoCut)
{
  std::string p = path("db.facts");
  Str sp = str(p);
  // In turn: a bracket that no further text can make valid, a space after the closing brace, an
  // unfinished fact followed by a whole line, and an open string that runs into the next line.
  const char *tails[] = {"add {:c, ]}\n", "add {:c, :p, 1} \n",
                         "add {:c,\n  :p\nadd {:d, :p, 1}\n",
                         "add {\"c, :p, 1}\nadd {:d, :p, 1}\n"};
  for (const char *tail : tails) {
    write(p, header + "add {:a, :p, 1}\n" + tail);
    EXPECT_EQ(facts_load_file(facts_, &sp), -1) << tail;
    // Reading the report also empties it for the next case.
    EXPECT_NE(err(), "") << tail;
  }
}

TEST_F(FactsFile, LoadFileAppliesTheWholeFile)
{
  std::string p = path("m.facts");
  write(p, header + "add {:a, :p, 1}\nadd {:b, :p, 2}\n"
        "remove {:a, :p, 1}\nadd {:c, :p, 3}\n");
  Str sp = str(p);
  EXPECT_GT(facts_load_file(facts_, &sp), 0) << err();
  // The additions and the removal apply in file order, so :a is gone and the later :c is present.
  EXPECT_EQ(dump(facts_), header + "add {:b, :p, 2}\nadd {:c, :p, 3}\n");

  Facts *other = facts_new();
  write(p, header + "add {:a, :p, 1}\n# comment\nadd {:b, :p, 2}\n");
  EXPECT_EQ(facts_load_file(other, &sp), -1);
  EXPECT_EQ(err().substr(0, 39), "facts_load: unread input after line 3: ");
  facts_delete(other);
}

TEST_F(FactsFile, SaveAndCompanion)
{
  std::string sf = path("s.facts");
  Str p = str(sf);
  add(facts_, "{:a, :p, 1}");
  // Saving writes the dump and keeps the file open as the log, which is why the :b fact added
  // below reaches it.
  EXPECT_EQ(facts_save_file(facts_, &p), 56);
  Str bin;
  ASSERT_TRUE(log_path_to_binary_path(&p, &bin));
  // The companion starts with a header alone, 40 bytes, although the database already holds a
  // fact. It receives only the changes made from here on, and each one goes to both files.
  EXPECT_EQ(facts_open_file_binary(facts_, &bin), 40);
  add(facts_, "{:b, :p, 2}");
  EXPECT_EQ(read(path("s.facts.bin.facts")), header + "add {:b, :p, 2}\n");
  EXPECT_EQ(read(path("s.facts")), header + "add {:a, :p, 1}\n"
            "add {:b, :p, 2}\n");
  facts_close(facts_);

  Facts *other = facts_new();
  // The companion lacks the facts saved before it was opened, so they have to be in the database
  // first; opening it then applies the :b line, 40 + 16 bytes.
  add(other, "{:a, :p, 1}");
  EXPECT_EQ(facts_open_file_binary(other, &bin), 56) << err();
  EXPECT_EQ(dump(other), dump(facts_));
  facts_delete(other);
  str_clean(&bin);

  std::string df = path("d.facts");
  Str d = str(df);
  // The header and two lines of 16 bytes. This works after the close, since a plain dump needs no
  // log.
  EXPECT_EQ(facts_dump_file(facts_, &d), 72);
  EXPECT_EQ(read(path("d.facts")), dump(facts_));
}

TEST_F(FactsFile, LogLineWriters)
{
  Log *log = log_new();
  // The log is given no file, so the lines can be read from its buffer. Each writer returns the
  // length of its line with the newline: 16 for the add, 19 for the remove.
  Buf *text = &log->buf;
  Fact fact;
  Buf in;
  buf_init_1_const(&in, "{:a, :b, 1}");
  ASSERT_GT(buf_parse_fact(&in, &fact), 0);
  EXPECT_EQ(fact.id, 0u);
  EXPECT_EQ(facts_log_add(log, &fact), 16);
  EXPECT_EQ(facts_log_remove(log, &fact), 19);
  EXPECT_EQ(buf_text(text), "add {:a, :b, 1}\nremove {:a, :b, 1}\n");
  fact_clean_all(&fact);
  log_delete(log);
}

TEST_F(FactsFile, FactFromText)
{
  Fact f;
  ASSERT_EQ(fact_init_1(&f, "{:a, :b, 1}"), &f);
  EXPECT_EQ(f.subject->type, TAG_PSYM);
  EXPECT_EQ(f.object->type, TAG_U8);
  fact_clean_all(&f);
  // The text must hold one fact and nothing after it.
  EXPECT_EQ(fact_init_1(&f, "{:a, :b, 1} x"), nullptr);
  // Takes whatever the refusal reported, without checking it.
  err();
}

// Facts read in an environment started over the module library, whose
// special operators the reader knows.
class FactsFileInEnv : public Started {
protected:
  // Set in the constructor so that it is in place before SetUp runs.
  FactsFileInEnv () { module_library_ = true; }

  static std::string print (const Tag *tag)
  {
    Buf buf;
    buf_init_alloc(&buf, 1024);
    buf_inspect_tag(&buf, tag);
    std::string text = buf_text(&buf);
    buf_clean(&buf);
    return text;
  }

  // The value the reader reads from `text` alone, printed after its
  // type; "" when it reads none.
  static std::string read (const std::string &text)
  {
    Buf buf;
    buf_init_1_const(&buf, text.c_str());
    Tag tag = {};
    if (buf_parse_static_tag(&buf, &tag) <= 0)
      return "";
    std::string r = std::to_string(tag.type) + " " + print(&tag);
    tag_clean(&tag);
    return r;
  }
};

// Each value of a fact reads as the reader reads it where it stands,
// whichever way the facts text takes to it: symbols, module names and
// names in a module (a special operator without arguments reads as
// its call), names the reader alone reads, and names the block ends.
TEST_F(FactsFileInEnv, ValuesReadAsTheReaderReadsThem)
{
  // Plain spellings stand beside near variants of them, such as doubled spaces, leading zeros,
  // numbers beyond the range of U8 and unusual spacing in cfn, so that a shortcut taken for the
  // plain form can't misread the others.
  const char *values[] = {
    "TYX", "TYX.Facts.Dump", "A1", "U8", "TYX.Op", "TYX.def", "TYX.x_1",
    "List.length", "A1.b2", "TYX.do", "TYX.true", "TYX.__DIR__",
    "TYX.while", "TYX.break", "TYX.continue", "TYX.defcounter", ":is_a",
    ":a_b1", ":true", ":do", ":break", ":Foo", ":\"x y\"", "(U8) 0",
    "(U8) 7", "(U8) 255", "(U8) 256", "(U8) 007", "(U8) 1000", "(U8)  3",
    "(U16) 3", "(U8) -1", "(U8) 0x1f",
    "cfn Tag \"tyx_def\" (Call, Result)", "cfn Sw \"io_inspect_tag\" (Tag)",
    "cfn Tag \"tyx_identity\" (A.B,Tag,  Result)",
    "cfn Sw \"tyx_license\" ()", "cfn_macro Tag \"tyx_identity\" (Tag)",
    "cfn  Tag \"tyx_identity\" (Tag)", "cfn Facts* \"tyx_env_db\" (Result)",
    "cfn TYX.Tag \"tyx_identity\" (Tag)", "cfn Tag \"tyx_identity\" (Tag )",
    "TYX.Def.x", "TYX._\"[]\"", ":a?", "TYX.a?", "(U8) 1", "[:a]",
    "\"s\"", "TYX.def(:a)", "A.\u00e9", "true"};
  for (const char *v : values) {
    // The expected values are read with the character that follows them in a fact, a comma after
    // the subject and a brace after the object, because what comes next can decide where a name
    // ends.
    std::string subject = read(std::string(v) + ",");
    std::string object = read(std::string(v) + "}");
    ASSERT_NE(subject, "") << v << err();
    std::string text = "%{module: TYX.Facts.Dump,\n  version: 1}\nadd {" +
      std::string(v) + ", :p, " + v + "}\n";
    Facts *facts = facts_new();
    Buf buf;
    buf_init_1_const(&buf, text.c_str());
    Str path;
    str_init_1(&path, nullptr, "mem");
    EXPECT_EQ(facts_open_buf(facts, &buf, &path),
              static_cast<Sw>(text.size())) << v << err();
    ASSERT_EQ(facts->index->count, 1u) << v;
    // With one fact in the index, it is the first entry of the first leaf.
    const Fact *f = facts->index->first->fact[0];
    EXPECT_EQ(std::to_string(f->subject->type) + " " + print(f->subject),
              subject) << v;
    EXPECT_EQ(std::to_string(f->object->type) + " " + print(f->object),
              object) << v;
    facts_delete(facts);
  }
  // A name the block cuts reads whole from the next block.
  std::string file = lib_path("cut.facts");
  std::string line = "add {TYX.def, :p, TYX}\n";
  std::string text = "%{module: TYX.Facts.Dump,\n  version: 1}\n";
  // Each line is 23 bytes after the 40 of the header, so offset 65536 falls inside a fact: 2847
  // lines end at 65521, and 15 bytes further is the "p" of ":p". The extra two lines leave whole
  // facts to read after that point.
  while (text.size() < 65536 + 2 * line.size())
    text += line;
  std::ofstream(file) << text;
  Facts *facts = facts_new();
  Str path;
  str_init_1(&path, nullptr, file.c_str());
  EXPECT_EQ(facts_load_file(facts, &path), static_cast<Sw>(text.size()))
    << err();
  // The same fact added on each line is stored once.
  EXPECT_EQ(facts->facts.count, 1u);
  facts_delete(facts);
  EXPECT_EQ(err(), "");
}

} // namespace
