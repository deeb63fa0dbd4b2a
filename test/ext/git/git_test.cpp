// The git library on repositories made here with the git command
// (branches, tags, merges, renames, an empty blob), and the commit log
// held against `git log` on a clone of this project's own repository.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include "capture.h"
#include "git/git.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell command; its standard output.
std::string sh (const std::string &command)
{
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (! p)
    return out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
    out.append(chunk, n);
  pclose(p);
  return out;
}

// A Str over a text kept until the end of the test, so that a Str made
// from a temporary stays valid.
Str text (const std::string &s)
{
  static std::deque<std::string> kept;
  if (kept.size() > 1000)
    kept.clear();
  kept.push_back(s);
  Str str;
  str_init(&str, nullptr, kept.back().size(), kept.back().data());
  return str;
}

std::string str_of (const Tag &tag)
{
  EXPECT_EQ(tag.type, TAG_STR);
  return tag.type == TAG_STR ? std::string(tag.data.str.ptr, tag.data.str.size)
                             : "";
}

std::vector<std::string> names (const List *list)
{
  std::vector<std::string> v;
  for (const List *l = list; l; l = list_next(l))
    v.push_back(str_of(l->tag));
  return v;
}

// The value of key k of a map of symbol keys.
const Tag & member (const Map &map, const char *k)
{
  const Sym *sym = sym_1(k);
  for (Uw i = 0; i < map.count; i++)
    if (map.key[i].type == TAG_PSYM && map.key[i].data.psym == sym)
      return map.value[i];
  static Tag none = {};
  ADD_FAILURE() << "no key " << k;
  return none;
}

// A commit of the log in the fields the tests compare.
struct Commit {
  std::string hash, name, email;
  std::vector<std::string> parents;
  S64 date;
  bool operator== (const Commit &) const = default;
};

std::vector<Commit> commits (const List *log)
{
  std::vector<Commit> v;
  for (const List *l = log; l; l = list_next(l)) {
    EXPECT_EQ(l->tag.type, TAG_MAP);
    const Map &m = l->tag.data.map;
    EXPECT_EQ(m.count, 6u);
    Commit c;
    c.hash = str_of(member(m, "hash"));
    c.name = str_of(member(m, "author_name"));
    c.email = str_of(member(m, "author_email"));
    c.parents = names(member(m, "parents").data.plist);
    const Tag &date = member(m, "date");
    EXPECT_EQ(date.type, TAG_S64);
    c.date = date.data.s64;
    v.push_back(c);
  }
  return v;
}

class Git : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    char tmpl[] = "/tmp/tyx_git_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }

  void TearDown () override
  {
    if (repo_)
      tyx_git_repository_free(&repo_);
    fs::remove_all(dir_);
    Captured::TearDown();
  }

  // Runs git in the test's directory with a fixed identity and clock
  // (seconds after 1700000000, zone +02:00, unless a whole date is
  // given).
  void git (const std::string &args, int second = 0,
            const std::string &when = "")
  {
    std::string date = when.empty()
      ? std::to_string(1700000000 + second) + " +0200" : when;
    std::string command = "cd " + dir_ +
      " && export GIT_AUTHOR_NAME=Ann GIT_AUTHOR_EMAIL=ann@example.org"
      " GIT_COMMITTER_NAME=Ann GIT_COMMITTER_EMAIL=ann@example.org"
      " GIT_AUTHOR_DATE='" + date + "' GIT_COMMITTER_DATE='" + date + "'"
      " GIT_CONFIG_NOSYSTEM=1 HOME=" + dir_ + " && git " + args +
      " > /dev/null 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command;
  }

  std::string rev (const std::string &name)
  {
    std::string out = sh("git -C " + dir_ + " rev-parse " + name);
    return out.substr(0, out.find('\n'));
  }

  // A history with two branches merged, a rename, an empty file and
  // tags: main: c1 (a.txt, empty) - c2 (dir/b.txt) - c4 merge of side
  // (c3: renames a.txt to z.txt) - c5 (a.txt back).
  void make_history ()
  {
    git("init -q -b main .");
    fs::create_directories(dir_ + "/dir");
    write("a.txt", "one\n");
    write("empty", "");
    git("add -A && git commit -q -m c1", 1);
    git("tag v1");
    write("dir/b.txt", "bee\n");
    git("add -A && git commit -q -m c2", 2);
    git("checkout -q -b side");
    git("mv a.txt z.txt && git commit -q -m c3", 3);
    git("checkout -q main");
    write("dir/b.txt", "bee2\n");
    git("commit -q -am c3main", 4);
    git("merge -q --no-edit side", 5);
    write("a.txt", "back\n");
    git("add -A && git commit -q -m c5", 6);
    git("tag v2");
  }

  void write (const std::string &path, const std::string &content)
  {
    FILE *f = fopen((dir_ + "/" + path).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }

  void open ()
  {
    Str path = text(dir_);
    ASSERT_EQ(tyx_git_repository_open(&repo_, &path), &repo_) << err();
  }

  // The log as commits, or a failed expectation.
  std::vector<Commit> log (const std::string &revision,
                           const std::string &path = "", S32 skip = 0,
                           S32 limit = -1)
  {
    Str r = text(revision), p = text(path);
    Tag s, l;
    tag_init_s32(&s, skip);
    tag_init_s32(&l, limit);
    List *list = nullptr;
    EXPECT_EQ(tyx_git_log(&repo_, &r, &p, &s, &l, &list), &list) << err();
    std::vector<Commit> v = commits(list);
    list_delete_all(list);
    return v;
  }

  std::vector<std::string> hashes (const std::vector<Commit> &v)
  {
    std::vector<std::string> h;
    for (const Commit &c : v)
      h.push_back(c.hash);
    return h;
  }

  std::string dir_;
  git_repository *repo_ = nullptr;
};

TEST_F(Git, OpenInitAndTheirRefusals)
{
  Str missing = text(dir_ + "/none");
  git_repository *r = reinterpret_cast<git_repository *>(1);
  EXPECT_EQ(tyx_git_repository_open(&r, &missing), nullptr);
  EXPECT_EQ(r, reinterpret_cast<git_repository *>(1));
  EXPECT_EQ(err().rfind("tyx_git_repository_open: \"" + dir_ + "/none\"", 0),
            0u);
  Str bare = text(dir_ + "/bare.git");
  r = nullptr;
  ASSERT_EQ(tyx_git_repository_init_bare(&r, &bare), &r) << err();
  tyx_git_repository_free(&r);
  EXPECT_EQ(r, nullptr);
  ASSERT_EQ(tyx_git_repository_open_bare(&r, &bare), &r) << err();
  // A repository without commits has no head yet.
  git_reference *head = nullptr;
  EXPECT_EQ(tyx_git_repository_head(&r, &head), nullptr);
  EXPECT_EQ(err().rfind("tyx_git_repository_head: ", 0), 0u);
  tyx_git_repository_free(&r);
  // A freed cell is refused, not used.
  tyx_git_repository_free(&r);
  EXPECT_EQ(err(), "tyx_git_repository_free: NULL repository\n");
}

// libgit2 refuses a repository that another user owns.
TEST_F(Git, ARepositoryOfAnotherOwnerIsRefused)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can give a repository to another user";
  git("init -q -b main .");
  ASSERT_EQ(system(("chown -R nobody " + dir_).c_str()), 0);
  Str path = text(dir_);
  EXPECT_EQ(tyx_git_repository_open(&repo_, &path), nullptr);
  EXPECT_NE(err().find("safe.directory"), std::string::npos);
}

TEST_F(Git, BranchesTagsAndReferences)
{
  git("init -q -b main .");
  write("f", "x");
  git("add f && git commit -q -m one", 1);
  git("branch a && git branch b && git branch c");
  git("tag t1 && git tag t2");
  open();
  List *list = nullptr;
  ASSERT_EQ(tyx_git_branch_list(&repo_, &list), &list);
  // libgit2 walks a, b, c, main: the list is the reverse.
  EXPECT_EQ(names(list),
            (std::vector<std::string>{"main", "c", "b", "a"}));
  list_delete_all(list);
  list = nullptr;
  ASSERT_EQ(tyx_git_tag_list(&repo_, &list), &list);
  EXPECT_EQ(names(list), (std::vector<std::string>{"t2", "t1"}));
  list_delete_all(list);

  git_reference *ref = nullptr;
  Str b = text("b");
  ASSERT_EQ(tyx_git_branch_lookup(&ref, &repo_, &b), &ref) << err();
  Str name;
  ASSERT_EQ(tyx_git_branch_name(&name, &ref), &name);
  EXPECT_EQ(std::string(name.ptr, name.size), "b");
  str_clean(&name);
  tyx_git_reference_free(&ref);
  Str full = text("refs/heads/c");
  ASSERT_EQ(tyx_git_reference_lookup(&ref, &repo_, &full), &ref) << err();
  tyx_git_reference_free(&ref);
  ASSERT_EQ(tyx_git_repository_head(&repo_, &ref), &ref) << err();
  ASSERT_EQ(tyx_git_branch_name(&name, &ref), &name);
  EXPECT_EQ(std::string(name.ptr, name.size), "main");
  str_clean(&name);
  tyx_git_reference_free(&ref);
  Str nope = text("nope");
  EXPECT_EQ(tyx_git_branch_lookup(&ref, &repo_, &nope), nullptr);
  EXPECT_EQ(err().rfind("tyx_git_branch_lookup: ", 0), 0u);
}

TEST_F(Git, BlobsByHash)
{
  make_history();
  open();
  struct Case { std::string hash, content, error; bool ok; };
  std::string zero(1, '\0');
  write("bin", "a" + zero + "b");
  git("add bin && git commit -q -m bin", 7);
  std::vector<Case> cases = {
    {rev("HEAD:a.txt"), "back\n", "", true},
    {rev("HEAD:empty"), "", "", true},
    {rev("HEAD:bin"), "a" + zero + "b", "", true},
    {"not-hex-not-hex-not-hex-not-hex-not-hex!", "",
     "tyx_git_blob_to_str: invalid hash\n", false},
    {"abc", "", "tyx_git_blob_to_str: invalid hash\n", false},
    {std::string(40, '0'), "", "tyx_git_blob_to_str: blob not found in repo\n",
     false},
  };
  for (const Case &c : cases) {
    Str h = text(c.hash), dest;
    Str *r = tyx_git_blob_to_str(&repo_, &h, &dest);
    EXPECT_EQ(r != nullptr, c.ok) << c.hash;
    if (r) {
      EXPECT_EQ(std::string(dest.ptr, dest.size), c.content);
      str_clean(&dest);
    }
    EXPECT_EQ(err(), c.error) << c.hash;
  }
}

TEST_F(Git, FilesOfATree)
{
  make_history();
  open();
  auto files = [&] (const std::string &revision, const std::string &path,
                    Map *map) {
    Str r = text(revision), p = text(path);
    return tyx_git_files(&repo_, &r, &p, map) == map;
  };
  Map dot, empty;
  ASSERT_TRUE(files("main", ".", &dot)) << err();
  ASSERT_TRUE(files("main", "", &empty)) << err();
  Tag a, b;
  a.type = b.type = TAG_MAP;
  a.data.map = dot;
  b.data.map = empty;
  EXPECT_EQ(compare_tag(&a, &b), 0);
  // The root tree in git's order: a.txt, dir, empty, z.txt.
  ASSERT_EQ(dot.count, 4u);
  EXPECT_EQ(str_of(dot.key[1]), "dir");
  EXPECT_EQ(member(dot.value[1].data.map, "type").data.psym, sym_1("tree"));
  EXPECT_EQ(member(dot.value[1].data.map, "mode").data.s32, 040000);
  EXPECT_EQ(member(dot.value[0].data.map, "mode").data.s32, 0100644);
  EXPECT_EQ(str_of(member(dot.value[0].data.map, "hash")),
            rev("main:a.txt"));
  tag_clean(&a);
  tag_clean(&b);

  Map one;
  ASSERT_TRUE(files("v1", "", &one));
  EXPECT_EQ(one.count, 2u);
  map_clean(&one);
  ASSERT_TRUE(files("main", "dir/b.txt", &one)) << err();
  ASSERT_EQ(one.count, 1u);
  EXPECT_EQ(str_of(one.key[0]), "dir/b.txt");
  EXPECT_EQ(str_of(member(one.value[0].data.map, "name")), "dir/b.txt");
  EXPECT_EQ(member(one.value[0].data.map, "type").data.psym, sym_1("blob"));
  map_clean(&one);
  ASSERT_TRUE(files("main", "dir", &one)) << err();
  ASSERT_EQ(one.count, 1u);
  EXPECT_EQ(str_of(one.key[0]), "b.txt");
  map_clean(&one);

  EXPECT_FALSE(files("main", "none", &one));
  EXPECT_EQ(err(), "tyx_git_files: git_tree_entry_bypath\n");
  EXPECT_FALSE(files("nope", "", &one));
  EXPECT_EQ(err(), "tyx_git_files: git_revparse_single\n");
}

TEST_F(Git, LogRangesSkipAndLimit)
{
  make_history();
  open();
  std::vector<Commit> all = log("main");
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].hash, rev("main"));
  EXPECT_EQ(all[0].name, "Ann");
  EXPECT_EQ(all[0].email, "ann@example.org");
  // Author time plus its zone offset (+02:00).
  EXPECT_EQ(all[0].date, 1700000006 + 7200);
  // Every commit lists all its parents, the last first.
  EXPECT_EQ(all[0].parents, (std::vector<std::string>{rev("main~1")}));
  EXPECT_EQ(all[1].parents,
            (std::vector<std::string>{rev("side"), rev("main~2")}));
  EXPECT_TRUE(all.back().parents.empty());

  EXPECT_EQ(log("main", "", 0, 0).size(), 0u);
  EXPECT_EQ(log("main", "", 0, 2).size(), 2u);
  EXPECT_EQ(hashes(log("main", "", 2, 2)),
            (std::vector<std::string>{all[2].hash, all[3].hash}));
  EXPECT_EQ(log("main", "", 0, -5).size(), 0u);
  // A two-dot range leaves out what its start reaches.
  EXPECT_EQ(hashes(log("v1..side")),
            (std::vector<std::string>{rev("side"), rev("side~1")}));
  EXPECT_EQ(log("^main").size(), 0u);
  EXPECT_EQ(err(), "");

  Str main = text("main"), none = text("");
  Tag s, l;
  tag_init_s32(&s, -1);
  tag_init_s32(&l, -1);
  List *list = nullptr;
  EXPECT_EQ(tyx_git_log(&repo_, &main, &none, &s, &l, &list), nullptr);
  Str nope = text("nope");
  tag_init_s32(&s, 0);
  EXPECT_EQ(tyx_git_log(&repo_, &nope, &none, &s, &l, &list), nullptr);
  EXPECT_EQ(err(), "tyx_git_log: branch not found: \"nope\"\n");
  // A range whose end does not resolve is an error, not an empty log.
  Str range = text("main..nope");
  EXPECT_EQ(tyx_git_log(&repo_, &range, &none, &s, &l, &list), nullptr);
  EXPECT_EQ(err(), "tyx_git_log: branch not found: \"main..nope\"\n");
  // A blob is no commit to walk from.
  std::string blob = rev("main:a.txt");
  Str b = text(blob);
  EXPECT_EQ(tyx_git_log(&repo_, &b, &none, &s, &l, &list), nullptr);
  EXPECT_NE(err(), "");
  EXPECT_EQ(tyx_git_log(&repo_, &none, &none, &s, &l, &list), nullptr);
  EXPECT_EQ(err(), "tyx_git_log: invalid argument\n");
}

TEST_F(Git, LogByPath)
{
  make_history();
  open();
  // a.txt: made in c1, renamed away on side (c3), made again in c5; the
  // merge differs from main's parent (a.txt gone) but not from side's.
  EXPECT_EQ(hashes(log("main", "a.txt")),
            (std::vector<std::string>{rev("main"), rev("side"),
                                      rev("v1")}));
  // dir/b.txt: c2 and c3main; the merge takes main's version, equal to
  // its first parent's, so it is left out.
  EXPECT_EQ(hashes(log("main", "dir/b.txt")),
            (std::vector<std::string>{rev("main~2"), rev("main~3")}));
  // A folder, and the same files named by a pattern (read by a diff
  // rather than by comparing the folder's entry), keep the same commits.
  EXPECT_EQ(hashes(log("main", "dir")), hashes(log("main", "dir/b.txt")));
  EXPECT_EQ(hashes(log("main", "dir/*")), hashes(log("main", "dir")));
  // Under *.txt the merge differs from both parents (a.txt gone against
  // main's, dir/b.txt changed against side's).
  EXPECT_EQ(hashes(log("main", "*.txt")),
            (std::vector<std::string>{rev("main"), rev("main~1"), rev("main~2"),
                                      rev("side"), rev("main~3"),
                                      rev("v1")}));
  // Skip counts only the commits the path keeps.
  EXPECT_EQ(hashes(log("main", "a.txt", 1, 1)),
            (std::vector<std::string>{rev("side")}));
  // z.txt exists only after the merge: the merge differs from main's
  // parent there, but not from side's, so only c3 shows.
  EXPECT_EQ(hashes(log("main", "z.txt")),
            (std::vector<std::string>{rev("side")}));
  std::string long_path(1025, 'p');
  Str main = text("main"), p = text(long_path);
  Tag s, l;
  tag_init_s32(&s, 0);
  tag_init_s32(&l, -1);
  List *list = nullptr;
  EXPECT_EQ(tyx_git_log(&repo_, &main, &p, &s, &l, &list), nullptr);
  EXPECT_EQ(err(), "tyx_git_log: path->size > PATH_MAX\n");
  EXPECT_EQ(log("main", std::string(1024, 'p')).size(), 0u);
  EXPECT_EQ(err(), "");
}

TEST_F(Git, LogDatesPast2038)
{
  git("init -q -b main .");
  write("f", "x");
  git("add f && git commit -q -m future", 0, "@4102444800 +0000");
  open();
  std::vector<Commit> v = log("main");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].date, 4102444800);
}

// The log of this project's own history, against git's own log: the
// same commits in the same order with the same authors, dates and
// parents.
TEST_F(Git, LogOfThisRepositoryAgreesWithGit)
{
  std::string source = TYX_TEST_DIR "/..";
  if (sh("git -C " + source + " rev-parse --is-inside-work-tree 2>/dev/null")
      != "true\n")
    GTEST_SKIP() << "the source tree is not a git repository";
  std::string clone = dir_ + "/clone";
  ASSERT_EQ(system(("git clone -q --no-local " + source + " " + clone +
                    " > /dev/null 2>&1").c_str()), 0);
  std::string out = sh("git -C " + clone +
                       " log --format='%H|%P|%an|%ae|%at|%ai' HEAD");
  std::vector<Commit> want;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string> f;
    size_t a = 0, b;
    while ((b = line.find('|', a)) != std::string::npos) {
      f.push_back(line.substr(a, b - a));
      a = b + 1;
    }
    f.push_back(line.substr(a));
    ASSERT_EQ(f.size(), 6u) << line;
    Commit c;
    c.hash = f[0];
    for (size_t s = 0, e; s < f[1].size(); s = e + 1) {
      e = f[1].find(' ', s);
      if (e == std::string::npos)
        e = f[1].size();
      c.parents.insert(c.parents.begin(), f[1].substr(s, e - s));
    }
    c.name = f[2];
    c.email = f[3];
    std::string zone = f[5].substr(f[5].size() - 5);
    int offset = std::stoi(zone.substr(1, 2)) * 3600 +
      std::stoi(zone.substr(3, 2)) * 60;
    c.date = std::stoll(f[4]) + (zone[0] == '-' ? -offset : offset);
    want.push_back(c);
  }
  Str path = text(clone);
  ASSERT_EQ(tyx_git_repository_open(&repo_, &path), &repo_) << err();
  std::vector<Commit> got = log("HEAD");
  // Hundreds of commits in a full clone; a shallow one has fewer.
  ASSERT_GT(want.size(), 0u);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++)
    ASSERT_EQ(got[i], want[i]) << "commit " << i << " " << want[i].hash
                               << " got " << got[i].hash;
}

} // namespace
