/*
 * Sets up and takes down the runtime environment: arguments and options, the standard streams, and
 * per-thread pointers to the current and the default Env. env_init makes its Env current first,
 * then reads the arguments, sets up the symbols and opens the streams. env_clean undoes this and
 * passes the current place to the parent or the default Env. env_global_set puts an Env on top of
 * the current one through parent_env, the link that env_clean follows back.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include "alloc.h"
#include "buf.h"
#include "buf_file.h"
#include "env.h"
#include "io.h"
#include "str.h"
#include "sym.h"

__thread Env *g_tyx_env_global = nullptr;
__thread Env *g_tyx_env_default = nullptr;
const char g_env_argv0_default[] = "";
const char g_env_argv0_dir_default[] = "";

namespace {

bool g_cleaning = false;

Buf * std_buf (FILE *fp, bool write)
{
  Buf *buf = buf_new_alloc(ENV_BUF_SIZE);
  if (! buf)
    return nullptr;
  // When the stream cannot be attached the buffer is given back, so callers get a complete Buf or
  // null.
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
  // The close works on the Buf, so it has to come before the delete.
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
  // With "--trace --dump x file" the passes take 1, then 2, then 0 arguments, and "file" is left
  // in front. An option behind the first unknown argument stays with the program.
  while (*argc > 0 && took) {
    char **a = *argv;
    int take = 0;
    if (arg_is(a[0], "--trace")) {
      env->trace = true;
      take = 1;
    }
    else if (arg_is(a[0], "--copy")) {
      env->pass_by_copy = true;
      take = 1;
    }
    else if (*argc >= 2 && a[1] && arg_is(a[0], "--dump")) {
      // Reached only when a path follows; a lone "--dump" takes nothing, ends the scan and stays
      // in the arguments.
      str_init_1(&env->dump_path, nullptr, a[1]);
      take = 2;
    }
    else if (*argc >= 2 && a[1] && arg_is(a[0], "--restore")) {
      str_init_1(&env->restore_path, nullptr, a[1]);
      take = 2;
    }
    else if (arg_is(a[0], "--bool-ptr")) {
      env->bool_ptr = true;
      take = 1;
    }
    *argc -= take;
    *argv += take;
    took = take > 0;
  }
}

} // namespace

Env * env_args_init (Env *env, int *argc, char ***argv)
{
  if (argc && argv && *argc && *argv) {
    // The Env keeps the full argument list, while the caller's argc and argv move past the program
    // name and the options taken.
    env->argc = *argc;
    env->argv = *argv;
    const char *name = (*argv)[0];
    (*argc)--;
    (*argv)++;
    char real[PATH_MAX];
    // realpath fails when the name does not lead to a file from the current directory, as for a
    // program found through PATH; the name is then kept as given.
    env->argv0 = realpath(name, real) ? str_new_1_alloc(real)
                                      : str_new_1(nullptr, name);
    if (! env->argv0)
      return nullptr;
    take_options(env, argc, argv);
  }
  else {
    env->argc = 0;
    env->argv = nullptr;
    env->argv0 = str_new_1(nullptr, g_env_argv0_default);
    if (! env->argv0)
      return nullptr;
  }
  return env;
}

void env_args_clean (Env *env)
{
  if (env->argv0) {
    str_delete(env->argv0);
    env->argv0 = nullptr;
  }
}

Env * env_init (Env *env, int *argc, char ***argv)
{
  // A null env stands for this thread's default Env, allocated on first use and reused afterwards.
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
  // This drops whatever the Env held, so one in use must be cleaned first. The null pointers it
  // leaves let env_clean run after a setup that stopped halfway.
  memset(env, 0, sizeof(Env));
  if (! env_args_init(env, argc, argv))
    return nullptr;
  sym_init_g_sym();
  env->toplevel_frame.bindings = nullptr;
  env->toplevel_frame.next = nullptr;
  env->frame = &env->toplevel_frame;
  if (! (env->in = std_buf(stdin, false)) ||
      ! (env->out = std_buf(stdout, true)) ||
      ! (env->err = std_buf(stderr, true)))
    return nullptr;
  env->current_defmodule = &g_sym_TYX;
  return env;
}

void env_clean (Env *env)
{
  if (! env)
    env = g_tyx_env_global ? g_tyx_env_global : g_tyx_env_default;
  if (! env)
    return;
  // Both answers are taken now because the global pointer changes before the last steps need them.
  bool current = env == g_tyx_env_global;
  bool is_default = env == g_tyx_env_default;
  str_clean(&env->restore_path);
  str_clean(&env->dump_path);
  if (current)
    env_cleaning(true);
  env_args_clean(env);
  if (current)
    g_tyx_env_global = env->parent_env ? env->parent_env
                     : is_default ? nullptr : g_tyx_env_default;
  // The symbols go only with the default Env; cleaning another one leaves them in place.
  if (is_default)
    sym_delete_all();
  std_buf_delete(&env->in);
  std_buf_delete(&env->out);
  std_buf_delete(&env->err);
  if (is_default) {
    free(env);
    g_tyx_env_default = nullptr;
  }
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
  // Overwriting a parent that is already set would break the chain env_clean follows back.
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

// The flag can only be raised: passing false just reads it. Unlike the Env pointers it is shared
// by all threads.
bool env_cleaning (bool set)
{
  if (set)
    g_cleaning = true;
  return g_cleaning;
}
