/* tyx: the process and system builtins: running a program and taking
 * its output, signalling a process group, ending the process, sleeping,
 * process ids, the host name, environment variables, errno and its
 * text, access tests, and the stubs of rights that this system cannot
 * drop. */
#ifndef TYX_TYX_SYSTEM_H
#define TYX_TYX_SYSTEM_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Runs the program named by the first Str with the list as its
 * argument vector (searched along PATH, never through a shell) and
 * waits for it: dest is {status word as waitpid gives it, output and
 * error as one Str}. Every element must be a Str without a NUL byte,
 * checked before anything starts. Ends the process at a security level
 * above 0. */
TYX_API Tuple * tyx_system (List **argv, Tuple *dest);
/* The signal is named by one of the symbols SIGHUP ... SIGUSR2. The
 * group is 0 (the caller's own) or above 1: 1 and negative numbers
 * would reach every process or one process, and are refused. */
TYX_API bool    tyx_killpg (Sw group, const Sym **signal);
/* End the process with the status cast to U8 (its low byte); they
 * return only when the cast fails. tyx_exit_subprocess runs no exit
 * handlers and flushes no stream, for a child after a fork. */
TYX_API void    tyx_exit (Tag *status);
TYX_API void    tyx_exit_subprocess (Tag *status);
/* Sleeps once for the duration cast to Timespec; a signal ends it. */
TYX_API void    tyx_sleep (Tag *duration);
TYX_API S32     tyx_getpid (void);
TYX_API S32     tyx_getppid (void);
TYX_API Str *   tyx_hostname (Str *dest);
/* A copy of the variable's value, or Void when it is not set. */
TYX_API Tag *   tyx_getenv (const Str *name, Tag *dest);
TYX_API S32     tyx_errno (void);
TYX_API Str *   tyx_strerror (S32 error, Str *dest);
/* Never fails: false when the path cannot be accessed in that mode. */
TYX_API Bool *  tyx_file_access (const Str *path, const Sym **mode,
                                 Bool *dest);
/* Rights cannot be dropped here: each reports so and answers false, so
 * that a program asking for fewer rights can stop instead of going on
 * with all of them. */
TYX_API bool    tyx_pledge (const Str *promises, const Str *exec_promises);
TYX_API bool    tyx_unveil (const Str *path, const Str *permissions);
/* Not available: always NULL after a report. */
TYX_API Tag *   tyx_sysctl (Tag *query, Tag *dest);

TYX_EXTERN_C_END

#endif
