/* tyx: native libraries opened at run time. */
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include "libtyx/env/env_dlopen.h"
#include "libtyx/env/env.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/init/list_init.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/text/str.h"

namespace {

// The library directory followed by the path, zero-terminated for
// dlopen.
bool full_path (const Str *dir, const Str *path, Str *dest)
{
  Str tmp;
  if (! str_init_alloc(&tmp, static_cast<Uw>(dir->size) + path->size))
    return false;
  char *bytes = static_cast<char *>(tmp.free);
  if (dir->size)
    memcpy(bytes, dir->ptr, dir->size);
  if (path->size)
    memcpy(bytes + dir->size, path->ptr, path->size);
  *dest = tmp;
  return true;
}

#ifdef TYX_DEBUG
// The debug runtime opens the debug build of a library when it is
// there: the release build would bring the release runtime in beside
// this one, with globals of its own.
void debug_twin (Str *full)
{
  static constexpr char so[] = ".so";
  static constexpr char debug[] = "_debug";
  Uw so_size = sizeof(so) - 1;
  Uw debug_size = sizeof(debug) - 1;
  if (full->size < so_size ||
      memcmp(full->ptr + full->size - so_size, so, so_size))
    return;
  Uw stem = full->size - so_size;
  Str twin;
  if (! str_init_alloc(&twin, full->size + debug_size))
    return;
  char *bytes = static_cast<char *>(twin.free);
  memcpy(bytes, full->ptr, stem);
  memcpy(bytes + stem, debug, debug_size);
  memcpy(bytes + stem + debug_size, so, so_size);
  if (access(twin.ptr, F_OK)) {
    str_clean(&twin);
    return;
  }
  str_clean(full);
  *full = twin;
}
#endif

} // namespace

void ** env_dlopen (Env *env, const Str *path, void **dest)
{
  if (securelevel(0) > 0) {
    err_puts("env_dlopen: cannot dlopen with securelevel > 0");
    abort();
  }
  Str none = {};
  Str full;
  if (! full_path(env->module_path ? env->module_path : &none, path, &full))
    return nullptr;
#ifdef TYX_DEBUG
  debug_twin(&full);
#endif
  if (env->trace) {
    err_write_1("tyx_dlopen: ");
    err_inspect_str(&full);
    err_puts("");
  }
  // Global, so that every later by-name binding sees its symbols.
  void *handle = dlopen(full.ptr, RTLD_GLOBAL | RTLD_LAZY);
  if (! handle) {
    const char *reason = dlerror();
    err_write_1("tyx_dlopen: ");
    err_inspect_str(&full);
    err_write_1(": dlopen: ");
    err_puts(reason ? reason : "");
    str_clean(&full);
    return nullptr;
  }
  str_clean(&full);
  List *head = list_new_str_copy(path, env->dlopen_list);
  if (! head) {
    dlclose(handle);
    return nullptr;
  }
  env->dlopen_list = head;
  *dest = handle;
  return dest;
}
