/* tyx: git repositories read through libgit2: repositories, references,
 * branches, tags, blobs, trees and the commit log. */
#ifndef TYX_GIT_H
#define TYX_GIT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

typedef struct git_repository git_repository;
typedef struct git_reference git_reference;

/* Repositories and references live in cells of the caller (Ptr):
 * operations take a pointer to the cell; constructors fill a
 * destination cell and return it, or write a message to the error Buf
 * and return NULL with the cell unchanged. Freeing clears the cell,
 * and every operation refuses a cleared cell, so a freed handle is
 * never used again. Texts and lists given back are new values the
 * caller owns and releases. */
TYX_API git_repository ** tyx_git_repository_open (git_repository **dest,
                                                   const Str *path);
TYX_API git_repository ** tyx_git_repository_open_bare
  (git_repository **dest, const Str *path);
TYX_API git_repository ** tyx_git_repository_init (git_repository **dest,
                                                   const Str *path);
TYX_API git_repository ** tyx_git_repository_init_bare
  (git_repository **dest, const Str *path);
TYX_API git_reference **  tyx_git_repository_head (git_repository **repo,
                                                   git_reference **dest);
TYX_API void              tyx_git_repository_free (git_repository **repo);

TYX_API git_reference **  tyx_git_reference_lookup (git_reference **dest,
                                                    git_repository **repo,
                                                    const Str *name);
TYX_API void              tyx_git_reference_free (git_reference **ref);

/* Local branches only. A list of names is in the reverse of libgit2's
 * order. */
TYX_API git_reference **  tyx_git_branch_lookup (git_reference **dest,
                                                 git_repository **repo,
                                                 const Str *name);
TYX_API Str *             tyx_git_branch_name (Str *dest,
                                               git_reference **ref);
TYX_API List **           tyx_git_branch_list (git_repository **repo,
                                               List **dest);
TYX_API List **           tyx_git_tag_list (git_repository **repo,
                                            List **dest);

/* The blob's bytes, zero bytes included, by its hexadecimal id. */
TYX_API Str *             tyx_git_blob_to_str (git_repository **repo,
                                               const Str *hash,
                                               Str *dest);

/* The entries of the tree at path ("" or "." for the root) of a
 * revision, keyed by name, each a map of :name, :type, :mode and
 * :hash; a file path gives one entry keyed by the whole path. */
TYX_API Map *             tyx_git_files (git_repository **repo,
                                         const Str *revision,
                                         const Str *path, Map *dest);

/* The commits of a revision ("main", "a..b", "a...b", "^a"), newest
 * first, each a map of :author_email, :message, :author_name, :parents
 * (every parent, the last first), :hash and :date (S64: author time
 * plus its zone offset, in seconds). With a path, only the commits
 * that changed it; skip commits are passed over, then at most limit
 * taken (-1: all). */
TYX_API List **           tyx_git_log (git_repository **repo,
                                       const Str *revision,
                                       const Str *path, const Tag *skip,
                                       const Tag *limit, List **dest);

TYX_EXTERN_C_END

#endif
