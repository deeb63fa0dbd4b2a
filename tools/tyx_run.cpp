// tyx_run: runs program files. Starts the runtime, loads each file named
// on the command line in order, and stops at the first that fails.
#include <sys/stat.h>
#include <cstdio>
#include <libtyx/tyx.h>

// Functions for golden programs to bind with cfn: the runner is linked
// with its symbols exported so that dlsym finds them.
extern "C" {

__attribute__((visibility("default")))
F64 tyx_run_scaled (S64 n, F64 factor)
{
  return n * factor;
}

// The sum of a list of integers that fit in an S64; NULL for anything
// else in the list.
__attribute__((visibility("default")))
S64 * tyx_run_sum (List **list, S64 *dest)
{
  S64 sum = 0;
  for (const List *l = *list; l; l = list_next(l)) {
    S64 n;
    const Sym *type = &g_sym_S64;
    if (! tag_is_integer(&l->tag) || ! s64_init_cast(&n, &type, &l->tag))
      return nullptr;
    sum += n;
  }
  *dest = sum;
  return dest;
}

}

namespace {

int usage ()
{
  fputs("usage: tyx_run [runtime options] FILE.tyx...\n", stderr);
  return 2;
}

} // namespace

int main (int argc, char **argv)
{
  if (argc < 2)
    return usage();
  if (! tyx_init(nullptr, &argc, &argv))
    return 1;
  int status = argc == 0 ? usage() : 0;
  for (int i = 0; i < argc && status == 0; i++) {
    struct stat st;
    if (stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode)) {
      fprintf(stderr, "tyx_run: %s: is a directory\n", argv[i]);
      status = 1;
      break;
    }
    Str path;
    str_init_1(&path, nullptr, argv[i]);
    if (! env_load(env_global(), &path))
      status = 1;
  }
  tyx_clean(nullptr);
  return status;
}
