/* tyx: the library's entry points for embedding programs, and the
 * builtins through which the language reads its environment. */
#ifndef TYX_TYX_ENV_H
#define TYX_TYX_ENV_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_DATA extern const char g_tyx_license[];
/* The exit status a program returns once its window loop has ended:
 * 1 until something that ends the program normally (closing its
 * window, a quit key) sets 0. The runtime itself never reads it. */
TYX_DATA extern Sw g_tyx_exit_code;

TYX_API Env *        tyx_init (Env *env, int *argc, char ***argv);
TYX_API void         tyx_clean (Env *env);
/* tyx_clean for a process about to end. */
TYX_API void         tyx_clean_exit (Env *env);
TYX_API List **      tyx_args (List **dest);
TYX_API Buf **       tyx_in_buf (Buf **dest);
TYX_API Buf **       tyx_out_buf (Buf **dest);
TYX_API Buf **       tyx_err_buf (Buf **dest);
TYX_API const Sym ** tyx_module (const Sym **dest);
TYX_API List **      tyx_search_modules (List **dest);
TYX_API List **      tyx_stacktrace (List **dest);
TYX_API Time *       tyx_uptime (Time *dest);
TYX_API Sw           tyx_license (void);

TYX_EXTERN_C_END

#endif
