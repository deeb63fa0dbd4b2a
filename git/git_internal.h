/* tyx: internal to libtyx_git (C++): the handle check, owned libgit2
 * objects and zero-terminated copies of texts. Nothing in this library
 * calls back into the language, so these destructors never meet a long
 * jump. */
#pragma once

#include <string>
#include "libtyx/tyx.h"

/* Makes libgit2's global state once. */
void git_ready ();

/* Writes prefix and libgit2's last error as one line. */
void git_report (const char *prefix);

/* The handle a cell holds, or NULL after writing "<fn>: NULL <what>". */
template <typename T>
T * git_handle (T **cell, const char *fn, const char *what)
{
  TYX_ASSERT(cell);
  if (cell && *cell)
    return *cell;
  err_write_1(fn);
  err_write_1(": NULL ");
  err_puts(what);
  return nullptr;
}

/* A libgit2 object released by its own free function. */
template <typename T, void (*Free) (T *)>
struct git_ptr {
  T *p = nullptr;
  git_ptr () = default;
  git_ptr (const git_ptr &) = delete;
  git_ptr & operator= (const git_ptr &) = delete;
  ~git_ptr () { if (p) Free(p); }
};

/* A Str's bytes with the zero byte libgit2 reads up to: a Str need not
 * keep one after its bytes. */
struct CText {
  std::string text;
  explicit CText (const Str *str);
  const char * c_str () const { return text.c_str(); }
};
