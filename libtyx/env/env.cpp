// The environment of a running program, one current per thread.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <unistd.h>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_file.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/env/counter.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_call_cache.h"
#include "libtyx/env/env_struct_type.h"
#include "libtyx/env/env_dump.h"
#include "libtyx/env/env_module.h"
#include "libtyx/read/op_table.h"
#include "libtyx/env/error_handler.h"
#include "libtyx/facts/facts.h"
#include "libtyx/buf/file_path.h"
#include "libtyx/env/frame.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/init/list_init.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"
#include "libtyx/init/tag_init.h"

__thread Env *g_tyx_env_global = nullptr;
__thread Env *g_tyx_env_default = nullptr;
const char g_env_argv0_default[] = "";
const char g_env_argv0_dir_default[] = "";

namespace {

bool g_cleaning = false;

const char * const g_search_path[] = {
  "./", "./share/tyx/", "../", "../share/tyx/", "../Resources/", "../../",
  "../../../", "../../../../", "../../../../../", "../../../../../../",
  "/usr/", "/usr/local/", "/usr/share/tyx", "/usr/local/share/tyx",
};

const char g_lib_dir[] = "lib/tyx/0.1/";
const char g_lib_dir_fallback[] = "/Applications/tyx/lib/tyx/0.1/";

Buf * std_buf (FILE *fp, bool write)
{
  Buf *buf = buf_new_alloc_unfilled(ENV_BUF_SIZE);
  if (! buf)
    return nullptr;
  if (! (write ? buf_file_open_w(buf, fp) : buf_file_open_r(buf, fp))) {
    buf_delete(buf);
    return nullptr;
  }
  return buf;
}

void std_buf_delete (Buf **buf)
{
  if (! *buf)
    return;
  buf_file_close(*buf);
  buf_delete(*buf);
  *buf = nullptr;
}

bool arg_is (const char *arg, const char *option)
{
  return arg && ! strcmp(arg, option);
}

// Takes the runtime's options from the front of the arguments, in
// passes, until a pass takes nothing.
void take_options (Env *env, int *argc, char ***argv)
{
  bool took = true;
  while (*argc > 0 && took) {
    took = false;
    char **a = *argv;
    auto take = [&] (int n) {
      *argc -= n;
      *argv += n;
      a = *argv;
      took = true;
    };
    if (*argc > 0 && arg_is(a[0], "--trace")) {
      env->trace = true;
      take(1);
    }
    if (*argc > 0 && arg_is(a[0], "--copy")) {
      env->pass_by_copy = true;
      take(1);
    }
    if (*argc >= 2 && a[0] && a[1] && arg_is(a[0], "--dump")) {
      str_init_1(&env->dump_path, nullptr, a[1]);
      take(2);
    }
    if (*argc >= 2 && a[0] && a[1] && arg_is(a[0], "--restore")) {
      str_init_1(&env->restore_path, nullptr, a[1]);
      take(2);
    }
    if (*argc > 0 && arg_is(a[0], "--bool-ptr")) {
      env->bool_ptr = true;
      take(1);
    }
  }
}

// The real path of the program. A bare name was found through PATH,
// not in the working directory, and realpath would resolve it against
// the latter: the system's own link to the executable says where it
// is.
Str * program_path (const char *name)
{
  char real[PATH_MAX];
  if (strchr(name, '/') && realpath(name, real))
    return str_new_1_alloc(real);
  ssize_t n = readlink("/proc/self/exe", real, sizeof(real) - 1);
  if (n > 0) {
    real[n] = 0;
    return str_new_1_alloc(real);
  }
  err_write_1("env_args_init: cannot resolve the path of the program: ");
  err_puts(name);
  return nullptr;
}

// The remaining arguments, in order, after a copy of the program path.
List * args_list (const Str *argv0, int argc, char **argv)
{
  List *list = nullptr;
  for (int i = argc - 1; i >= 0; i--) {
    List *node = list_new_str_1(nullptr, argv[i], list);
    if (! node) {
      list_delete_all(list);
      return nullptr;
    }
    list = node;
  }
  List *head = list_new_str_copy(argv0, list);
  if (! head)
    list_delete_all(list);
  return head;
}

List * search_path (void)
{
  List *list = nullptr;
  constexpr int n = sizeof(g_search_path) / sizeof(*g_search_path);
  for (int i = n - 1; i >= 0; i--) {
    List *node = list_new_str_1(nullptr, g_search_path[i], list);
    if (! node) {
      list_delete_all(list);
      return nullptr;
    }
    list = node;
  }
  if (const char *dir = getenv("TYX_DIR")) {
    List *node = list_new_str_1_alloc(dir, list);
    if (! node) {
      list_delete_all(list);
      return nullptr;
    }
    list = node;
  }
  return list;
}

// Where the library directory was looked for, so that a user can put
// it there or point TYX_DIR at it.
void report_search (const Env *env)
{
  err_write_1("env_init: looked for ");
  err_write_1(g_lib_dir);
  err_puts(" in:");
  for (const List *l = env->path; l; l = list_next(l)) {
    if (l->tag.type != TAG_STR)
      continue;
    const Str *entry = &l->tag.data.str;
    err_write_1("  ");
    if (env->argv0_dir)
      err_write_str(env->argv0_dir);
    err_write_str(entry);
    if (entry->size && entry->ptr[entry->size - 1] != '/')
      err_write_1("/");
    err_puts("");
  }
  err_write_1("  ");
  err_puts(g_lib_dir_fallback);
  err_puts("env_init: the environment variable TYX_DIR names a directory"
           " to look in first, relative to the program's");
}

bool find_module_path (Env *env)
{
  if (! (env->module_path = str_new_empty()))
    return false;
  Str name;
  str_init_1(&name, nullptr, g_lib_dir);
  Str found;
  if (file_search(&name, &g_sym_x, &found)) {
    *env->module_path = found;
    return true;
  }
  str_init_1(&name, nullptr, g_lib_dir_fallback);
  if (file_access(&name, &g_sym_x)) {
    *env->module_path = name;
    return true;
  }
  err_puts("env_init: /Applications/tyx/lib/tyx/0.1 and lib/tyx/0.1 not"
           " found in module path");
  report_search(env);
  return false;
}

// Start-up's later steps: the operator and counters tables, then a
// dump restored or else the modules TYX and Init, then the dump asked
// for written. A dump that does not restore fails start-up: nothing
// falls back to the modules.
bool later_steps (Env *env)
{
  if (! (env->ops = ops_new()) ||
      ! (env->counters = counter_ht_new()))
    return false;
  if (! env->restore_path.size && ! env_dump_restore_path_resolve(env))
    return false;
  if (env->restore_path.size) {
    if (env_dump_restore(env, &env->restore_path) <= 0)
      return false;
    env->loaded = true;
  }
  else {
    // Loading the library reads one index of the database and seldom
    // the others: they are filled at once when first read.
    facts_defer_indexes(env->facts);
    if (! env_module_load(env, &g_sym_TYX))
      return false;
    env->loaded = true;
    const Sym *init = sym_1("Init");
    if (! init || ! env_module_load(env, init))
      return false;
  }
  return ! env->dump_path.size || env_dump(env, &env->dump_path) > 0;
}

Env * fail (Env *env)
{
  env_clean(env);
  return nullptr;
}

} // namespace

Env * env_args_init (Env *env, int *argc, char ***argv)
{
  if (argc && argv && *argc > 0 && *argv) {
    env->argc = *argc;
    env->argv = *argv;
    const char *name = (*argv)[0];
    (*argc)--;
    (*argv)++;
    if (! (env->argv0 = program_path(name ? name : "")))
      return nullptr;
    take_options(env, argc, argv);
  }
  else {
    env->argc = 0;
    env->argv = nullptr;
    if (! (env->argv0 = str_new_1(nullptr, g_env_argv0_default)))
      return nullptr;
  }
  Str dir;
  if (! file_dirname(env->argv0, &dir))
    return nullptr;
  if (! (env->argv0_dir = str_new_empty())) {
    str_clean(&dir);
    return nullptr;
  }
  *env->argv0_dir = dir;
  int rest = env->argc ? *argc : 0;
  char **rest_v = env->argc ? *argv : nullptr;
  if (! (env->args = args_list(env->argv0, rest, rest_v)))
    return nullptr;
  return env;
}

void env_args_clean (Env *env)
{
  list_delete_all(env->args);
  env->args = nullptr;
  if (env->argv0) {
    str_delete(env->argv0);
    env->argv0 = nullptr;
  }
  if (env->argv0_dir) {
    str_delete(env->argv0_dir);
    env->argv0_dir = nullptr;
  }
}

Env * env_toplevel_init (Env *env)
{
  frame_init(&env->toplevel_frame, nullptr);
  env->frame = &env->toplevel_frame;
  return env;
}

void env_toplevel_clean (Env *env)
{
  frame_clean(&env->toplevel_frame);
}

// __DIR__, __FILE__ and ncpu are read-time bindings: the reader puts
// their values in place of the names.
Env * env_globals_init (Env *env)
{
  if (! (env->read_time_frame = frame_new(nullptr)))
    return nullptr;
  Tag value;
  tag_init_void(&value);
  value.type = TAG_STR;
  if (! file_pwd(&value.data.str))
    return nullptr;
  bool ok = frame_binding_new(env->read_time_frame, &g_sym___DIR__, &value);
  tag_clean(&value);
  if (! ok ||
      ! tag_init_str_1(&value, nullptr, "stdin") ||
      ! frame_binding_new(env->read_time_frame, &g_sym___FILE__, &value) ||
      ! tag_init_u8(&value, 1) ||
      ! frame_binding_new(env->read_time_frame, &g_sym_ncpu, &value))
    return nullptr;
  if (! (env->global_frame = frame_new(env->read_time_frame)))
    return nullptr;
  return env;
}

void env_globals_clean (Env *env)
{
  frame_delete(env->global_frame);
  env->global_frame = nullptr;
  frame_delete(env->read_time_frame);
  env->read_time_frame = nullptr;
}

// A failed start-up cleans what it built, so that no environment and
// no memory is left behind.
Env * env_init (Env *env, int *argc, char ***argv)
{
  if (! env) {
    env = g_tyx_env_default;
    if (! env) {
      env = static_cast<Env *>(alloc(sizeof(Env)));
      if (! env)
        return nullptr;
      g_tyx_env_default = env;
    }
  }
  g_tyx_env_global = env;
  memset(env, 0, sizeof(Env));
  sym_init_g_sym();
  if (! (env->err = std_buf(stderr, true)) ||
      ! env_args_init(env, argc, argv) ||
      ! env_toplevel_init(env) ||
      ! env_globals_init(env) ||
      ! (env->in = std_buf(stdin, false)) ||
      ! (env->out = std_buf(stdout, true)) ||
      ! (env->facts = facts_new()) ||
      ! (env->path = search_path()) ||
      ! find_module_path(env))
    return fail(env);
  env->current_defmodule = &g_sym_TYX;
  if (! (env->search_modules_default = list_new_psym(&g_sym_TYX, nullptr)))
    return fail(env);
  env->search_modules = env->search_modules_default;
  if (! later_steps(env) || ! time_init_now(&env->boot_time))
    return fail(env);
  return env;
}

namespace {

// A process about to end leaves its symbols to the exit: they hold
// memory only, and freeing them one by one is a tenth of an empty
// program's start from a dump. Builds that check for leaks (address
// sanitizer, debug) release them all the same.
#if defined(__SANITIZE_ADDRESS__) || defined(TYX_DEBUG)
constexpr bool k_release_at_exit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool k_release_at_exit = true;
#else
constexpr bool k_release_at_exit = false;
#endif
#else
constexpr bool k_release_at_exit = false;
#endif

void clean (Env *env, bool exiting)
{
  if (! env)
    env = g_tyx_env_global ? g_tyx_env_global : g_tyx_env_default;
  if (! env)
    return;
  bool current = env == g_tyx_env_global;
  bool is_default = env == g_tyx_env_default;
  str_clean(&env->restore_path);
  str_clean(&env->dump_path);
  list_delete_all(env->dlopen_list);
  env->dlopen_list = nullptr;
  env_globals_clean(env);
  env_toplevel_clean(env);
  error_handler_delete_all(env->error_handler);
  env->error_handler = nullptr;
  if (current)
    env_cleaning(true);
  env_call_cache_clean(env);
  list_delete_all(env->facts_query_args);
  env->facts_query_args = nullptr;
  if (env->facts) {
    facts_delete(env->facts);
    env->facts = nullptr;
  }
  // After the database: cleaning its values may still ask for types.
  env_struct_type_cache_clean(env);
  if (env->ops)
    ops_delete(env->ops);
  env->ops = nullptr;
  if (current && env->counters) {
    counter_ht_delete(env->counters);
    env->counters = nullptr;
  }
  env_args_clean(env);
  if (env->module_path) {
    str_delete(env->module_path);
    env->module_path = nullptr;
  }
  list_delete_all(env->path);
  env->path = nullptr;
  list_delete_all(env->search_modules_default);
  env->search_modules_default = nullptr;
  env->search_modules = nullptr;
  if (current)
    g_tyx_env_global = env->parent_env ? env->parent_env
                     : is_default ? nullptr : g_tyx_env_default;
  if (is_default && (! exiting || k_release_at_exit))
    sym_delete_all();
  std_buf_delete(&env->in);
  std_buf_delete(&env->out);
  std_buf_delete(&env->err);
  if (is_default) {
    free(env);
    g_tyx_env_default = nullptr;
  }
}

} // namespace

void env_clean (Env *env)
{
  clean(env, false);
}

void env_clean_exit (Env *env)
{
  // The process ends next: giving the heap's top back to the system
  // as each value is released only costs time.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  clean(env, true);
}

Env * env_global (void)
{
  return g_tyx_env_global;
}

Env * env_default (void)
{
  return g_tyx_env_default;
}

bool env_global_set (Env *env)
{
  if (env->parent_env) {
    err_puts("env_global_set: argument already has a parent env");
    return false;
  }
  env->parent_env = g_tyx_env_global;
  g_tyx_env_global = env;
  return true;
}

void env_default_set (Env *env)
{
  g_tyx_env_default = env;
  g_tyx_env_global = env;
}

bool env_cleaning (bool set)
{
  if (set)
    g_cleaning = true;
  return g_cleaning;
}

List ** env_args (const Env *env, List **dest)
{
  List *copy = list_new_copy_all(env->args);
  if (env->args && ! copy)
    return nullptr;
  *dest = copy;
  return dest;
}

Time * env_uptime (const Env *env, Time *dest)
{
  Time now;
  return time_sub(time_init_now(&now), &env->boot_time, dest);
}
