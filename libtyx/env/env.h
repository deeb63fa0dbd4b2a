/* tyx: the environment of a running program, one current per
 * thread: start-up, shutdown and the current and default
 * environments. */
#ifndef TYX_ENV_H
#define TYX_ENV_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The cache of call resolutions, laid out in env/env_call_cache.cpp. */
typedef struct call_cache CallCache;
/* The cache of struct-type look-ups, laid out in
 * env/env_struct_type.h. */
typedef struct struct_type_cache StructTypeCache;

/* The environment of a running program; fields in alphabetical
 * order. Extension libraries read fields of it. */
struct env {
  Sw             argc;
  List          *args;
  char         **argv;
  Str           *argv0;
  Str           *argv0_dir;
  NamedBlock    *block;
  bool           bool_ptr;
  Time           boot_time;
  CallCache     *call_cache;
  Ht            *counters;
  const Sym     *current_defmodule;
  List          *dlopen_list;
  Str            dump_path;
  Buf           *err;
  ErrorHandler  *error_handler;
  Facts         *facts;
  List          *facts_query_args;
  Frame         *frame;
  Frame         *global_frame;
  Buf           *in;
  bool           loaded;
  LoopContext   *loop_context;
  Str           *module_path;
  Ops           *ops;
  Buf           *out;
  Env           *parent_env;
  bool           pass_by_copy;
  List          *path;
  Uw             quote_level;
  Frame         *read_time_frame;
  Str            restore_path;
  List          *search_modules;
  List          *search_modules_default;
  bool           silence_errors;
  List          *stacktrace;
  Sw             stacktrace_depth;
  StructTypeCache *struct_type_cache;
  Frame          toplevel_frame;
  bool           trace;
  Uw             unquote_level;
  UnwindProtect *unwind_protect;
};

#define ENV_BUF_SIZE 65536

TYX_API extern __thread Env *g_tyx_env_global;
TYX_API extern __thread Env *g_tyx_env_default;
TYX_DATA extern const char g_env_argv0_default[];
TYX_DATA extern const char g_env_argv0_dir_default[];

TYX_API Env *  env_init (Env *env, int *argc, char ***argv);
TYX_API void   env_clean (Env *env);
/* env_clean for a process about to end: what only holds memory is
 * left to the exit. */
TYX_API void   env_clean_exit (Env *env);
TYX_API Env *  env_global (void);
TYX_API Env *  env_default (void);
TYX_API bool   env_global_set (Env *env);
TYX_API void   env_default_set (Env *env);
TYX_API bool   env_cleaning (bool set);
TYX_API List ** env_args (const Env *env, List **dest);
TYX_API Time * env_uptime (const Env *env, Time *dest);

/* Steps of start-up and shutdown. */
TYX_API Env *  env_args_init (Env *env, int *argc, char ***argv);
TYX_API Env *  env_toplevel_init (Env *env);
TYX_API Env *  env_globals_init (Env *env);
TYX_API void   env_args_clean (Env *env);
TYX_API void   env_globals_clean (Env *env);
TYX_API void   env_toplevel_clean (Env *env);

TYX_EXTERN_C_END

#endif
