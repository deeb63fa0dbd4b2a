// Invariant checks: the debug build reports and aborts, the release
// build takes the failure path.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include "libtyx/buf/io.h"
#include "libtyx/base/tyx_assert.h"
#include "libtyx/base/tyx_assert_internal.h"

namespace {

AssertProgram g_program = nullptr;

} // namespace

void tyx_assert_program_set (AssertProgram program)
{
  g_program = program;
}

// The report goes through the output helpers: with no environment it
// writes nothing.
void tyx_assert_report (const char *file, Sw line, const char *function,
                        const char *expression)
{
  char line_text[24];
  snprintf(line_text, sizeof(line_text), "%" PRId64, line);
  if (const char *program = g_program ? g_program() : nullptr) {
    err_write_1(program);
    err_write_1(": ");
  }
  err_write_1("assertion failed: ");
  err_write_1(file);
  err_write_1(":");
  err_write_1(line_text);
  err_write_1(": ");
  err_write_1(function);
  err_write_1(": ");
  err_write_1(expression);
  err_write_1("\n");
  abort();
}
