// Environment dumps from the environment's side: the traced write and
// restore, the check that a dump may be trusted as code, and the
// choice of the dump that start-up restores.
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include "libtyx/buf/file_path.h"
#include "libtyx/buf/io.h"
#include "libtyx/env/dumper.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_dump.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"
#include "libtyx/text/str_join.h"
#include "libtyx/value/sym.h"

namespace {

Dumper g_dumper = {};

void path_line (const char *who, const Str *path, const char *tail)
{
  err_write_1(who);
  err_inspect_str(path);
  err_puts(tail);
}

// Why a dump may not be restored, or null when it may: a dump runs
// with the user's rights, so nobody else may have written it.
const char * untrusted (const Str *path)
{
  char text[PATH_MAX];
  if (path->size >= sizeof(text))
    return "path too long";
  memcpy(text, path->ptr, path->size);
  text[path->size] = 0;
  struct stat st;
  if (stat(text, &st))
    return strerror(errno);
  if (! S_ISREG(st.st_mode))
    return "not a regular file";
  if (st.st_uid != geteuid())
    return "not owned by the user";
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return "writable by group or others";
  return nullptr;
}

// A candidate that exists and may be restored; one that exists but may
// not is skipped with a line saying why.
bool candidate (const Str *path)
{
  if (! file_access(path, &g_sym_r))
    return false;
  if (const char *why = untrusted(path)) {
    err_write_1("env_dump_restore_path_resolve: skipped ");
    err_inspect_str(path);
    err_write_1(": ");
    err_puts(why);
    return false;
  }
  return true;
}

const Str g_dump_suffix = {nullptr, 5, ".dump"};
const Str g_tyx_dump = {nullptr, 8, "tyx.dump"};
const Str g_slash = {nullptr, 1, "/"};

} // namespace

void dumper_set (const Dumper &dumper)
{
  g_dumper = dumper;
}

Sw env_dump (Env *env, const Str *path)
{
  if (env->trace)
    path_line("env_dump: ", path, "");
  Sw r = g_dumper.write ? g_dumper.write(env, path) : -1;
  if (env->trace)
    path_line("env_dump: ", path, r > 0 ? ": OK" : ": ERROR");
  return r;
}

Sw env_dump_restore (Env *env, const Str *path)
{
  if (env->trace)
    path_line("env_dump_restore: ", path, "");
  Sw r = -1;
  if (const char *why = untrusted(path)) {
    err_write_1("env_dump_restore: ");
    err_inspect_str(path);
    err_write_1(": ");
    err_puts(why);
  }
  else if (g_dumper.read)
    r = g_dumper.read(env, path);
  if (env->trace)
    path_line("env_dump_restore: ", path, r > 0 ? ": OK" : ": ERROR");
  return r;
}

bool env_dump_restore_path_resolve (Env *env)
{
  Str name;
  if (! file_name(env->argv0, &name))
    return false;
  const Str *parts[] = {env->module_path, &g_slash, &name, &g_dump_suffix};
  Str named, library;
  bool made = str_init_concatenate_v(&named, 4, parts);
  str_clean(&name);
  if (! made)
    return false;
  if (! str_init_concatenate(&library, env->module_path, &g_tyx_dump)) {
    str_clean(&named);
    return false;
  }
  // In the order of the search; the one chosen moves into restore_path.
  Str *candidates[] = {&named, const_cast<Str *>(&g_tyx_dump), &library};
  bool found = false;
  for (Str *path : candidates) {
    if (! found && candidate(path)) {
      str_clean(&env->restore_path);
      env->restore_path = *path;
      found = true;
    }
    else if (path != &g_tyx_dump)
      str_clean(path);
  }
  return true;
}
