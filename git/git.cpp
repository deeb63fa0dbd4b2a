/* tyx: repositories, references, branches, tags, blobs and trees of
 * git, read through libgit2 into values of the language. Nothing here
 * calls back into the language, and libgit2 objects are released on
 * every path through git_ptr. */
#include <cstring>
#include <git2.h>
#include "git/git.h"
#include "git/git_internal.h"
#include "libtyx/tyx.h"

// A local static is initialised on the first call only, and C++ makes threads that arrive
// meanwhile wait for it, so callers may repeat this freely.
void git_ready ()
{
  // libgit2 wants its global state made once before any call; it is
  // kept for the life of the process.
  static const int ready = git_libgit2_init();
  (void) ready;
}

// Call it right after the failing libgit2 call, since a later one may replace the stored error.
// The prefix brings its own separator.
void git_report (const char *prefix)
{
  err_write_1(prefix);
  const git_error *e = git_error_last();
  err_puts(e && e->message ? e->message : "unknown error");
}

// Makes a copy because libgit2 wants text ended by a NUL, while a Str goes by its size. A null Str
// gives an empty text.
CText::CText (const Str *str)
{
  if (str)
    text.assign(str->ptr, str->size);
}

namespace {

using OpenFn = int (const char *path);

// The common body of the four functions that open or create a repository; fn is the public name
// shown in messages. *dest is written only on success, and the caller then owns the repository
// until tyx_git_repository_free.
git_repository ** repository_make (git_repository **dest, const Str *path,
                                   const char *fn, bool bare, bool init)
{
  TYX_ASSERT(dest);
  TYX_ASSERT(path);
  if (! dest || ! path) {
    err_write_1(fn);
    err_puts(": invalid argument");
    return nullptr;
  }
  git_ready();
  CText p(path);
  git_repository *repo = nullptr;
  // When creating, bare is passed on as libgit2's own flag; when opening, it picks the function
  // instead.
  int r = init ? git_repository_init(&repo, p.c_str(), bare)
    : bare ? git_repository_open_bare(&repo, p.c_str())
    : git_repository_open(&repo, p.c_str());
  if (r) {
    err_write_1(fn);
    err_write_1(": ");
    err_inspect_str(path);
    const git_error *e = git_error_last();
    err_puts(e && e->message ? e->message : "");
    return nullptr;
  }
  *dest = repo;
  return dest;
}

} // namespace

// libgit2 does not search parent directories here: the path must be the repository's own, either
// its working directory or its .git directory.
git_repository ** tyx_git_repository_open (git_repository **dest,
                                           const Str *path)
{
  return repository_make(dest, path, "tyx_git_repository_open", false,
                         false);
}

git_repository ** tyx_git_repository_open_bare (git_repository **dest,
                                                const Str *path)
{
  return repository_make(dest, path, "tyx_git_repository_open_bare", true,
                         false);
}

git_repository ** tyx_git_repository_init (git_repository **dest,
                                           const Str *path)
{
  return repository_make(dest, path, "tyx_git_repository_init", false,
                         true);
}

git_repository ** tyx_git_repository_init_bare (git_repository **dest,
                                                const Str *path)
{
  return repository_make(dest, path, "tyx_git_repository_init_bare", true,
                         true);
}

// The reference comes back resolved to the current branch, or as HEAD itself when detached. A
// repository without a first commit has no such reference and fails here. The caller frees the
// result with tyx_git_reference_free.
git_reference ** tyx_git_repository_head (git_repository **repo,
                                          git_reference **dest)
{
  TYX_ASSERT(dest);
  git_repository *r = git_handle(repo, "tyx_git_repository_head",
                                 "repository");
  if (! r || ! dest)
    return nullptr;
  git_reference *ref = nullptr;
  if (git_repository_head(&ref, r)) {
    git_report("tyx_git_repository_head: ");
    return nullptr;
  }
  *dest = ref;
  return dest;
}

void tyx_git_repository_free (git_repository **repo)
{
  git_repository *r = git_handle(repo, "tyx_git_repository_free",
                                 "repository");
  // The cell is cleared before the release, so the program is not left holding a pointer to a
  // freed repository.
  if (! r)
    return;
  *repo = nullptr;
  git_repository_free(r);
}

// Takes the full name, such as "refs/heads/main"; the short "main" is for tyx_git_branch_lookup.
// The caller owns the reference found.
git_reference ** tyx_git_reference_lookup (git_reference **dest,
                                           git_repository **repo,
                                           const Str *name)
{
  TYX_ASSERT(dest);
  TYX_ASSERT(name);
  git_repository *r = git_handle(repo, "tyx_git_reference_lookup",
                                 "repository");
  if (! r || ! dest || ! name)
    return nullptr;
  CText n(name);
  git_reference *ref = nullptr;
  if (git_reference_lookup(&ref, r, n.c_str())) {
    git_report("tyx_git_reference_lookup: ");
    return nullptr;
  }
  *dest = ref;
  return dest;
}

void tyx_git_reference_free (git_reference **ref)
{
  git_reference *r = git_handle(ref, "tyx_git_reference_free",
                                "reference");
  if (! r)
    return;
  *ref = nullptr;
  git_reference_free(r);
}

// Looks among local branches only, so "main" means "refs/heads/main" and a remote-tracking branch
// is not found. The reference is freed like any other, with tyx_git_reference_free.
git_reference ** tyx_git_branch_lookup (git_reference **dest,
                                        git_repository **repo,
                                        const Str *name)
{
  TYX_ASSERT(dest);
  TYX_ASSERT(name);
  git_repository *r = git_handle(repo, "tyx_git_branch_lookup",
                                 "repository");
  if (! r || ! dest || ! name)
    return nullptr;
  CText n(name);
  git_reference *ref = nullptr;
  if (git_branch_lookup(&ref, r, n.c_str(), GIT_BRANCH_LOCAL)) {
    git_report("tyx_git_branch_lookup: ");
    return nullptr;
  }
  *dest = ref;
  return dest;
}

Str * tyx_git_branch_name (Str *dest, git_reference **ref)
{
  TYX_ASSERT(dest);
  git_reference *r = git_handle(ref, "tyx_git_branch_name", "reference");
  if (! r || ! dest)
    return nullptr;
  // The name belongs to the reference, so the Str gets a copy that outlives it. A reference that
  // is not a branch, such as a tag, is an error.
  const char *name = nullptr;
  if (git_branch_name(&name, r)) {
    git_report("tyx_git_branch_name: ");
    return nullptr;
  }
  return str_init_1_alloc(dest, name);
}

// Builds the names in a local list and stores it only when complete. Each node goes in front, so
// the order is the reverse of libgit2's. Without branches *dest becomes null while the function
// still returns dest; a null return means failure.
List ** tyx_git_branch_list (git_repository **repo, List **dest)
{
  TYX_ASSERT(dest);
  git_repository *r = git_handle(repo, "tyx_git_branch_list", "repository");
  if (! r || ! dest)
    return nullptr;
  git_ptr<git_branch_iterator, git_branch_iterator_free> it;
  if (git_branch_iterator_new(&it.p, r, GIT_BRANCH_LOCAL)) {
    git_report("tyx_git_branch_list: git_branch_iterator_new: ");
    return nullptr;
  }
  List *list = nullptr;
  for (;;) {
    // Declared inside the loop so that each reference is released before the next is fetched.
    git_ptr<git_reference, git_reference_free> ref;
    git_branch_t type;
    int e = git_branch_next(&ref.p, &type, it.p);
    // The end of the iteration is also a nonzero code, so it is tested before errors are.
    if (e == GIT_ITEROVER)
      break;
    const char *name = nullptr;
    // The order matters: after a failed step ref.p holds no branch, and the || keeps
    // git_branch_name from being called on it.
    if (e || git_branch_name(&name, ref.p)) {
      git_report("tyx_git_branch_list: git_branch_name: ");
      list_delete_all(list);
      return nullptr;
    }
    List *node = list_new_str_1_alloc(name, list);
    if (! node) {
      list_delete_all(list);
      return nullptr;
    }
    list = node;
  }
  *dest = list;
  return dest;
}

List ** tyx_git_tag_list (git_repository **repo, List **dest)
{
  TYX_ASSERT(dest);
  git_repository *r = git_handle(repo, "tyx_git_tag_list", "repository");
  if (! r || ! dest)
    return nullptr;
  git_strarray names = {};
  if (git_tag_list(&names, r))
    git_report("tyx_git_repository_tag_list: ");
  List *list = nullptr;
  for (size_t i = 0; i < names.count; i++) {
    // Each name is copied, as the strings go away with the array. Putting nodes in front turns a,
    // b, c into c, b, a.
    List *node = list_new_str_1_alloc(names.strings[i], list);
    if (! node) {
      list_delete_all(list);
      // The array is not held by a git_ptr, so this early return has to release it by hand.
      git_strarray_dispose(&names);
      return nullptr;
    }
    list = node;
  }
  git_strarray_dispose(&names);
  *dest = list;
  return dest;
}

// Copies the content of a blob named by its full id into dest. The length is tested apart from the
// digits because git_oid_fromstrn accepts a shorter text and fills the rest with zeros.
Str * tyx_git_blob_to_str (git_repository **repo, const Str *hash,
                           Str *dest)
{
  TYX_ASSERT(hash);
  TYX_ASSERT(dest);
  git_repository *r = git_handle(repo, "tyx_git_blob_to_str", "repository");
  if (! r || ! hash || ! dest)
    return nullptr;
  git_oid oid;
  // A full id only: a shorter or longer text, or one with a byte that is
  // not a hexadecimal digit, names no blob.
  if (hash->size != GIT_OID_HEXSZ ||
      git_oid_fromstrn(&oid, hash->ptr, hash->size)) {
    err_puts("tyx_git_blob_to_str: invalid hash");
    return nullptr;
  }
  git_ptr<git_blob, git_blob_free> blob;
  if (git_blob_lookup(&blob.p, r, &oid)) {
    err_puts("tyx_git_blob_to_str: blob not found in repo");
    return nullptr;
  }
  git_object_size_t size = git_blob_rawsize(blob.p);
  // Answered before the content is asked for, so that a null content pointer below can only mean
  // an error.
  if (size == 0)
    return str_init_empty(dest);
  const void *bytes = git_blob_rawcontent(blob.p);
  if (! bytes) {
    err_puts("tyx_git_blob_to_str: git_blob_rawcontent");
    return nullptr;
  }
  // The size is 64 bits wide; 4294967295 bytes is the most that passes.
  if (size > UINT32_MAX) {
    err_puts("tyx_git_blob_to_str: blob too large for a Str");
    return nullptr;
  }
  // The bytes belong to the blob, which git_ptr releases on return, hence the copy.
  return str_init_alloc_copy(dest, size, bytes);
}

namespace {

// In a tree, a commit entry is a submodule link. Null tells files_set_entry that the type has no
// symbol.
const Sym * entry_type_sym (git_object_t type)
{
  switch (type) {
  case GIT_OBJECT_COMMIT: return sym_1("commit");
  case GIT_OBJECT_TREE:   return sym_1("tree");
  case GIT_OBJECT_BLOB:   return sym_1("blob");
  default:                return nullptr;
  }
}

// Fills index i of map from a tree entry, named name; false when a value
// cannot be made.
bool files_set_entry (Map *map, Uw i, const git_tree_entry *entry,
                      const char *name)
{
  git_object_t type = git_tree_entry_type(entry);
  const Sym *type_sym = entry_type_sym(type);
  if (! type_sym) {
    err_write_1("tyx_git: files_set_entry: skipping entry type ");
    err_inspect_s32(static_cast<S32>(type));
    err_write_1("\n");
    return true;
  }
  // One byte more than the digits, for the NUL that git_oid_tostr adds.
  char hex[GIT_OID_HEXSZ + 1];
  git_oid_tostr(hex, sizeof hex, git_tree_entry_id(entry));
  // On a failure from here on, what was already made stays in the map, and the caller releases it
  // with map_clean.
  if (! tag_init_str_1_alloc(&map->key[i], name))
    return false;
  Tag *value = &map->value[i];
  if (! tag_init_map(value, 4))
    return false;
  Map *m = &value->data.map;
  // The order must match the value indexes below: 0 name, 1 type, 2 mode, 3 hash. The mode is a
  // plain number, so a regular file, octal 100644, shows as 33188.
  const char *keys[] = {"name", "type", "mode", "hash"};
  for (Uw k = 0; k < 4; k++)
    tag_init_psym(&m->key[k], sym_1(keys[k]));
  return tag_init_str_1_alloc(&m->value[0], name) &&
    tag_init_psym(&m->value[1], type_sym) &&
    tag_init_s32(&m->value[2], static_cast<S32>(git_tree_entry_filemode(entry))) &&
    tag_init_str_1_alloc(&m->value[3], hex);
}

// Lists one level only; subtrees appear as entries and are not entered. When it answers false the
// map is already cleaned, or was never made, so callers must not clean it again.
bool files_list_tree (Map *map, const git_tree *tree)
{
  Uw count = git_tree_entrycount(tree);
  if (! map_init(map, count))
    return false;
  for (Uw i = 0; i < count; i++) {
    const git_tree_entry *e = git_tree_entry_byindex(tree, i);
    if (! files_set_entry(map, i, e, git_tree_entry_name(e))) {
      map_clean(map);
      return false;
    }
  }
  return true;
}

} // namespace

// Resolves the revision to its root tree, then lists that tree, the subtree at path, or the single
// file at path. The result is built in a local map, and dest is written only on success.
Map * tyx_git_files (git_repository **repo, const Str *revision,
                     const Str *path, Map *dest)
{
  TYX_ASSERT(revision);
  TYX_ASSERT(path);
  TYX_ASSERT(dest);
  git_repository *r = git_handle(repo, "tyx_git_files", "repository");
  if (! r || ! revision || ! path || ! dest)
    return nullptr;
  CText spec(revision);
  // Asks libgit2 to peel the revision down to a tree: "HEAD" becomes "HEAD^{tree}". The cast of
  // root.p below relies on it.
  spec.text += "^{tree}";
  git_ptr<git_object, git_object_free> root;
  if (git_revparse_single(&root.p, r, spec.c_str())) {
    err_puts("tyx_git_files: git_revparse_single");
    return nullptr;
  }
  const git_tree *root_tree = reinterpret_cast<const git_tree *>(root.p);
  Map map;
  // An empty path and "." both mean the root, which has no entry of its own to look up by path.
  bool whole_root = path->size == 0 ||
    (path->size == 1 && path->ptr[0] == '.');
  if (whole_root) {
    if (! files_list_tree(&map, root_tree))
      return nullptr;
    *dest = map;
    return dest;
  }
  CText p(path);
  // Unlike the entries read by index, which belong to their tree, one found by path is the
  // caller's to free.
  git_ptr<git_tree_entry, git_tree_entry_free> entry;
  if (git_tree_entry_bypath(&entry.p, root_tree, p.c_str())) {
    err_puts("tyx_git_files: git_tree_entry_bypath");
    return nullptr;
  }
  switch (git_tree_entry_type(entry.p)) {
  case GIT_OBJECT_TREE: {
    // The tree may go at the end of this case, since the map holds copies of its names and ids.
    git_ptr<git_tree, git_tree_free> tree;
    if (git_tree_lookup(&tree.p, r, git_tree_entry_id(entry.p))) {
      err_puts("tyx_git_files: git_tree_lookup");
      return nullptr;
    }
    if (! files_list_tree(&map, tree.p))
      return nullptr;
    break;
  }
  case GIT_OBJECT_BLOB:
    if (! map_init(&map, 1))
      return nullptr;
    // The key and name are the path as given, such as "src/a.c", while a listed directory has bare
    // names such as "a.c".
    if (! files_set_entry(&map, 0, entry.p, p.c_str())) {
      map_clean(&map);
      return nullptr;
    }
    break;
  // A path that names a submodule ends here, its entry being a commit.
  default:
    err_puts("tyx_git_files: git_tree_entry_type: unknown type");
    return nullptr;
  }
  *dest = map;
  return dest;
}
