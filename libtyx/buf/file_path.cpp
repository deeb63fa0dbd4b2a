// Paths: access tests, the directory part of a path, the working
// directory and the search along the search path.
#include <cstring>
#include <unistd.h>
#include "libtyx/env/env.h"
#include "libtyx/buf/file_path.h"
#include "libtyx/compound/list.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"

namespace {

constexpr Uw PATH_SIZE = 1024;

int access_mode (const Sym *mode)
{
  if (mode == &g_sym_r)   return R_OK;
  if (mode == &g_sym_w)   return W_OK;
  if (mode == &g_sym_x)   return X_OK;
  if (mode == &g_sym_rw)  return R_OK | W_OK;
  if (mode == &g_sym_rx)  return R_OK | X_OK;
  if (mode == &g_sym_wx)  return W_OK | X_OK;
  if (mode == &g_sym_rwx) return R_OK | W_OK | X_OK;
  return F_OK;
}

// Appends size bytes at *pos; false when they do not fit with the
// final zero byte.
bool append (char *path, Uw *pos, const void *bytes, Uw size)
{
  if (*pos + size >= PATH_SIZE)
    return false;
  if (size)
    memcpy(path + *pos, bytes, size);
  *pos += size;
  path[*pos] = 0;
  return true;
}

} // namespace

bool file_access (const Str *path, const Sym *mode)
{
  char buf[PATH_SIZE];
  if (path->size >= PATH_SIZE)
    return false;
  memcpy(buf, path->ptr, path->size);
  buf[path->size] = 0;
  return ! access(buf, access_mode(mode));
}

Str * file_dirname (const Str *path, Str *dest)
{
  if (path->size == 1 && path->ptr[0] == '/')
    return nullptr;
  Sw last = -1;
  for (Uw i = 0; i + 1 < path->size; i++)
    if (path->ptr[i] == '/')
      last = static_cast<Sw>(i);
  if (last < 0)
    return str_init_empty(dest);
  return str_init_alloc_copy(dest, static_cast<Uw>(last) + 1, path->ptr);
}

Str * file_pwd (Str *dest)
{
  char buf[PATH_SIZE];
  if (! getcwd(buf, sizeof(buf)))
    return nullptr;
  return str_init_alloc_copy(dest, strlen(buf), buf);
}

// Every entry, absolute ones included, is taken relative to the
// program's directory.
Str * file_search (const Str *name, const Sym *mode, Str *dest)
{
  if (name->size && (name->ptr[0] == '.' || name->ptr[0] == '/')) {
    if (! file_access(name, mode))
      return nullptr;
    return str_init_copy(dest, name);
  }
  const Env *env = env_global();
  if (! env)
    return nullptr;
  char path[PATH_SIZE];
  Uw dir_size = 0;
  path[0] = 0;
  if (env->argv0_dir &&
      ! append(path, &dir_size, env->argv0_dir->ptr, env->argv0_dir->size))
    return nullptr;
  for (const List *l = env->path; l; l = list_next(l)) {
    if (l->tag.type != TAG_STR)
      continue;
    const Str *entry = &l->tag.data.str;
    Uw pos = dir_size;
    if (! append(path, &pos, entry->ptr, entry->size))
      return nullptr;
    if (entry->size && entry->ptr[entry->size - 1] != '/' &&
        name->size && name->ptr[0] != '/' &&
        ! append(path, &pos, "/", 1))
      return nullptr;
    if (! append(path, &pos, name->ptr, name->size))
      return nullptr;
    Str candidate;
    str_init(&candidate, nullptr, pos, path);
    if (file_access(&candidate, mode))
      return str_init_alloc_copy(dest, pos, path);
  }
  return nullptr;
}
