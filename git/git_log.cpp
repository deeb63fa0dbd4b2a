/* tyx: the commit log of a revision or range, walked with libgit2's
 * revision walker, optionally limited to the commits that changed a
 * path, with a skip and a limit so that a page of history can be
 * asked for. */
#include <cstring>
#include <git2.h>
#include "git/git.h"
#include "git/git_internal.h"
#include "libtyx/tyx.h"

namespace {

constexpr Uw LOG_PATH_MAX = 1024;

// The entry at the path in one commit's tree, remembered: walking
// newest first, a commit's parent is usually the next commit walked.
struct LogEntry {
  git_oid commit;
  int found;
  git_oid id;
  git_filemode_t mode;
};

constexpr unsigned LOG_ENTRY_CACHE = 16;

// One call's walk: the walker is made on the first push.
struct LogState {
  git_repository *repo = nullptr;
  git_ptr<git_revwalk, git_revwalk_free> walk;
  LogEntry entries[LOG_ENTRY_CACHE] = {};
  unsigned next_entry = 0;
};

int log_push_rev (LogState *state, const git_object *object, bool hide)
{
  if (! state->walk.p) {
    if (git_revwalk_new(&state->walk.p, state->repo))
      return -1;
    git_revwalk_sorting(state->walk.p, GIT_SORT_TIME | GIT_SORT_TOPOLOGICAL);
  }
  if (! object)
    return git_revwalk_push_head(state->walk.p) ? -2 : 0;
  if (hide)
    return git_revwalk_hide(state->walk.p, git_object_id(object)) ? -3 : 0;
  return git_revwalk_push(state->walk.p, git_object_id(object)) ? -4 : 0;
}

// A revision whose end cannot be walked (an object that is not a
// commit) is refused like one that does not resolve: an empty log
// would pass for a history with no commits.
int log_add_revision (LogState *state, const char *revision)
{
  if (revision[0] == '^') {
    git_ptr<git_object, git_object_free> object;
    if (git_revparse_single(&object.p, state->repo, revision + 1))
      return -1;
    return log_push_rev(state, object.p, true);
  }
  // A range whose end does not resolve still gives its start, which is
  // ours to free.
  git_revspec spec = {};
  int parsed = git_revparse(&spec, state->repo, revision);
  git_ptr<git_object, git_object_free> from, to;
  from.p = spec.from;
  to.p = spec.to;
  if (parsed)
    return -2;
  if (spec.flags & GIT_REVSPEC_SINGLE)
    return log_push_rev(state, from.p, false);
  if (int e = log_push_rev(state, to.p, false))
    return e;
  if (spec.flags & GIT_REVSPEC_MERGE_BASE) {
    git_oid base;
    if (git_merge_base(&base, state->repo, git_object_id(from.p),
                       git_object_id(to.p)))
      return -3;
    git_ptr<git_commit, git_commit_free> commit;
    if (git_commit_lookup(&commit.p, state->repo, &base))
      return -4;
    if (log_push_rev(state, reinterpret_cast<git_object *>(commit.p),
                     false))
      return -5;
  }
  return log_push_rev(state, from.p, true) ? -6 : 0;
}

// The entry at a plain path of a commit's tree: 1 and its id and mode
// when there is one, 0 when not, negative when a step failed.
int log_entry_at (LogState *state, const git_commit *commit,
                  const char *path, git_oid *id, git_filemode_t *mode)
{
  const git_oid *cid = git_commit_id(commit);
  for (const LogEntry &e : state->entries)
    if (e.found >= 0 && git_oid_equal(&e.commit, cid)) {
      *id = e.id;
      *mode = e.mode;
      return e.found;
    }
  LogEntry &slot = state->entries[state->next_entry++ % LOG_ENTRY_CACHE];
  slot.found = -1;
  git_ptr<git_tree, git_tree_free> tree;
  if (git_commit_tree(&tree.p, commit))
    return -2;
  git_ptr<git_tree_entry, git_tree_entry_free> entry;
  int e = git_tree_entry_bypath(&entry.p, tree.p, path);
  if (e && e != GIT_ENOTFOUND)
    return -2;
  slot.commit = *cid;
  slot.found = e ? 0 : 1;
  slot.id = e ? git_oid{} : *git_tree_entry_id(entry.p);
  slot.mode = e ? git_filemode_t{} : git_tree_entry_filemode(entry.p);
  *id = slot.id;
  *mode = slot.mode;
  return slot.found;
}

// A path that names one file or folder exactly (no pattern, no empty
// or dot component): what a diff limited to it sees is the change of
// the one entry at it, so comparing that entry's id and mode answers
// without a diff.
bool log_plain_path (const char *path)
{
  if (! *path || strpbrk(path, "*?[\\!:"))
    return false;
  for (const char *c = path; *c; ) {
    const char *end = strchr(c, '/');
    size_t n = end ? size_t(end - c) : strlen(c);
    if (n == 0 || (n == 1 && c[0] == '.') || (n == 2 && ! strncmp(c, "..", 2)))
      return false;
    if (! end)
      break;
    c = end + 1;
  }
  return true;
}

// 1 when the commit changed the paths of opts against parent i, 0 when
// not, negative when a step failed (which counts as a change).
int log_match_with_parent (LogState *state, git_commit *commit, unsigned i,
                           const git_diff_options *opts, bool plain)
{
  git_ptr<git_commit, git_commit_free> parent;
  if (git_commit_parent(&parent.p, commit, i))
    return -1;
  if (plain) {
    const char *path = opts->pathspec.strings[0];
    git_oid a_id = {}, b_id = {};
    git_filemode_t a_mode = {}, b_mode = {};
    int a = log_entry_at(state, parent.p, path, &a_id, &a_mode);
    int b = log_entry_at(state, commit, path, &b_id, &b_mode);
    if (a < 0 || b < 0)
      return -2;
    if (a != b)
      return 1;
    return a && (a_mode != b_mode || ! git_oid_equal(&a_id, &b_id));
  }
  git_ptr<git_tree, git_tree_free> a, b;
  if (git_commit_tree(&a.p, parent.p))
    return -2;
  if (git_commit_tree(&b.p, commit))
    return -3;
  git_ptr<git_diff, git_diff_free> diff;
  if (git_diff_tree_to_tree(&diff.p, git_commit_owner(commit), a.p, b.p,
                            opts))
    return -4;
  return git_diff_num_deltas(diff.p) > 0;
}

// The commit's map at *tail; the new tail, or NULL.
List ** log_push_commit (List **tail, const git_commit *commit)
{
  List *node = list_new_map(6, nullptr);
  if (! node)
    return nullptr;
  Map *map = &node->tag.data.map;
  const char *keys[] = {"author_email", "message", "author_name",
                        "parents", "hash", "date"};
  for (Uw k = 0; k < 6; k++)
    tag_init_psym(&map->key[k], sym_1(keys[k]));
  char hex[GIT_OID_HEXSZ + 1];
  const char *message = git_commit_message(commit);
  bool ok = tag_init_str_1_alloc(&map->value[1], message ? message : "");
  git_oid_tostr(hex, sizeof hex, git_commit_id(commit));
  ok = ok && tag_init_str_1_alloc(&map->value[4], hex);
  // Every parent, the last first, whatever their number.
  List *parents = nullptr;
  unsigned count = git_commit_parentcount(commit);
  for (unsigned i = 0; ok && i < count; i++) {
    git_oid_tostr(hex, sizeof hex, git_commit_parent_id(commit, i));
    List *p = list_new_str_1_alloc(hex, parents);
    if (! p)
      ok = false;
    else
      parents = p;
  }
  tag_init_plist(&map->value[3], parents);
  if (const git_signature *author = git_commit_author(commit); ok && author) {
    // Seconds, in 64 bits: a date past 2038 keeps its value.
    S64 date = static_cast<S64>(author->when.time) +
      static_cast<S64>(author->when.offset) * 60;
    tag_init_s64(&map->value[5], date);
    ok = tag_init_str_1_alloc(&map->value[2],
                              author->name ? author->name : "") &&
      tag_init_str_1_alloc(&map->value[0],
                           author->email ? author->email : "");
  }
  if (! ok) {
    list_delete_all(node);
    return nullptr;
  }
  *tail = node;
  return &node->next.data.plist;
}

} // namespace

List ** tyx_git_log (git_repository **repo, const Str *revision,
                     const Str *path, const Tag *skip, const Tag *limit,
                     List **dest)
{
  if (! repo || ! *repo || ! revision || ! revision->size || ! path ||
      ! skip || ! limit || ! dest) {
    err_puts("tyx_git_log: invalid argument");
    return nullptr;
  }
  git_ready();
  LogState state;
  state.repo = *repo;
  CText rev(revision);
  if (log_add_revision(&state, rev.c_str())) {
    err_write_1("tyx_git_log: branch not found: ");
    err_inspect_str(revision);
    err_write_1("\n");
    return nullptr;
  }
  const Sym *s32_type = &g_sym_S32;
  S32 skip_count, limit_count;
  if (! s32_init_cast(&skip_count, &s32_type, skip) || skip_count < 0)
    return nullptr;
  if (! s32_init_cast(&limit_count, &s32_type, limit))
    return nullptr;
  git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
  char path_buf[LOG_PATH_MAX + 1] = {};
  char *path_ptr = path_buf;
  git_ptr<git_pathspec, git_pathspec_free> pathspec;
  bool plain = false;
  if (path->size) {
    if (path->size > LOG_PATH_MAX) {
      err_puts("tyx_git_log: path->size > PATH_MAX");
      return nullptr;
    }
    memcpy(path_buf, path->ptr, path->size);
    opts.pathspec.strings = &path_ptr;
    opts.pathspec.count = 1;
    plain = log_plain_path(path_buf);
    if (git_pathspec_new(&pathspec.p, &opts.pathspec)) {
      git_report("tyx_git_log: git_pathspec_new: ");
      return nullptr;
    }
  }
  List *list = nullptr;
  List **tail = &list;
  S32 counted = 0, taken = 0;
  git_oid oid;
  while (state.walk.p && ! git_revwalk_next(&oid, state.walk.p)) {
    git_ptr<git_commit, git_commit_free> commit;
    if (git_commit_lookup(&commit.p, state.repo, &oid)) {
      err_puts("tyx_git_log: git_commit_lookup");
      list_delete_all(list);
      return nullptr;
    }
    if (path->size) {
      unsigned parents = git_commit_parentcount(commit.p);
      unsigned unmatched = parents;
      if (parents == 0) {
        git_ptr<git_tree, git_tree_free> tree;
        if (git_commit_tree(&tree.p, commit.p)) {
          err_puts("tyx_git_log: git_commit_tree");
          list_delete_all(list);
          return nullptr;
        }
        if (git_pathspec_match_tree(nullptr, tree.p,
                                    GIT_PATHSPEC_NO_MATCH_ERROR,
                                    pathspec.p))
          unmatched = 1;
      }
      else if (parents == 1)
        unmatched = log_match_with_parent(&state, commit.p, 0, &opts, plain) == 0;
      else
        for (unsigned i = 0; i < parents; i++)
          if (log_match_with_parent(&state, commit.p, i, &opts, plain))
            unmatched--;
      if (unmatched > 0)
        continue;
    }
    if (++counted <= skip_count)
      continue;
    if (limit_count != -1 && taken >= limit_count)
      break;
    List **next = log_push_commit(tail, commit.p);
    if (! next) {
      err_puts("tyx_git_log: log_push_commit");
      list_delete_all(list);
      return nullptr;
    }
    tail = next;
    taken++;
  }
  *dest = list;
  return dest;
}
