// The library's entry points for embedding programs, and the builtins
// through which the language reads its environment.
#include "libtyx/env/env.h"
#include "libtyx/env/env_module.h"
#include "libtyx/eval/env_special.h"
#include "libtyx/buf/io.h"
#include "libtyx/builtins/tyx_env.h"

// Gives embedding programs and the language one plain function for each request and leaves the
// work to the env functions. The calls that start and clean up take the Env from the caller, so
// tyx_init comes first and one of the two cleaning calls last. The calls that read the environment
// use what env_global() gives at that moment, and their results go out through dest.
const char g_tyx_license[] =
  "tyx: a programming language and its runtime library.\n"
  "Permission to use, copy, modify, and distribute this software for any\n"
  "purpose with or without fee is hereby granted, provided that the above\n"
  "copyright notice and this permission notice appear in all copies.\n"
  "THE SOFTWARE IS PROVIDED \"AS IS\" AND THE AUTHORS DISCLAIM ALL\n"
  "WARRANTIES WITH REGARD TO THIS SOFTWARE.\n";

Sw g_tyx_exit_code = 1;

Env * tyx_init (Env *env, int *argc, char ***argv)
{
  return env_init(env, argc, argv);
}

void tyx_clean (Env *env)
{
  env_clean(env);
}

void tyx_clean_exit (Env *env)
{
  env_clean_exit(env);
}

List ** tyx_args (List **dest)
{
  return env_args(env_global(), dest);
}

// Hands out the environment's own Buf pointer, not a copy, so reading through it advances the same
// input.
Buf ** tyx_in_buf (Buf **dest)
{
  *dest = env_global()->in;
  return dest;
}

Buf ** tyx_out_buf (Buf **dest)
{
  *dest = env_global()->out;
  return dest;
}

Buf ** tyx_err_buf (Buf **dest)
{
  *dest = env_global()->err;
  return dest;
}

const Sym ** tyx_module (const Sym **dest)
{
  return env_module(env_global(), dest);
}

List ** tyx_search_modules (List **dest)
{
  return env_search_modules(env_global(), dest);
}

List ** tyx_stacktrace (List **dest)
{
  return env_stacktrace(env_global(), dest);
}

Time * tyx_uptime (Time *dest)
{
  return env_uptime(env_global(), dest);
}

Sw tyx_license (void)
{
  return io_write_1(g_tyx_license);
}
