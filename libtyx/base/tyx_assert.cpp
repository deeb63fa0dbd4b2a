// Invariant checks: the debug build reports and aborts, the release
// build takes the failure path.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include "libtyx/buf/buf.h"
#include "libtyx/env/env.h"
#include "libtyx/buf/io.h"
#include "libtyx/base/tyx_assert.h"

void tyx_assert_report (const char *file, Sw line, const char *function,
                        const char *expression)
{
  Env *env = env_global();
  if (! env)
    env = env_default();
  if (env && env->err) {
    Buf *err = env->err;
    char line_text[24];
    snprintf(line_text, sizeof(line_text), "%" PRId64, line);
    if (env->argc > 0 && env->argv && env->argv[0]) {
      buf_write_1(err, env->argv[0]);
      buf_write_1(err, ": ");
    }
    buf_write_1(err, "assertion failed: ");
    buf_write_1(err, file);
    buf_write_1(err, ":");
    buf_write_1(err, line_text);
    buf_write_1(err, ": ");
    buf_write_1(err, function);
    buf_write_1(err, ": ");
    buf_write_1(err, expression);
    buf_write_1(err, "\n");
    buf_flush(err);
  }
  abort();
}
