// tyx_run: runs a program file. Starts the runtime, loads the file named
// on the command line and hands the arguments after it to the program.
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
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

const char usage_text[] =
  "usage: tyx_run [OPTION...] FILE [ARG...]\n"
  "Runs the program in FILE (\"-\": standard input). The program reads\n"
  "its arguments with args(): the runner's path, FILE, then each ARG.\n"
  "\n"
  "Options, before FILE:\n"
  "  --trace         report each module and file as it loads\n"
  "  --copy          copy values instead of sharing them\n"
  "  --dump PATH     once started, write the environment to PATH\n"
  "  --restore PATH  start from the environment dump PATH\n"
  "  --bool-ptr      print pointers as 1 or 0\n"
  "  --help          print this and exit\n"
  "  --version       print the version and exit\n"
  "\n"
  "The module library lib/tyx/0.1/ is searched for from the runner's\n"
  "directory and the directories above it (../lib/tyx/0.1/ in an\n"
  "installation); TYX_DIR names a directory to search first, taken\n"
  "relative to the runner's directory.\n";

int usage ()
{
  fputs(usage_text, stderr);
  return 2;
}

bool is (const char *arg, const char *option)
{
  return ! strcmp(arg, option);
}

} // namespace

int main (int argc, char **argv)
{
  // The runner's own options, among the runtime's, before FILE.
  for (int i = 1; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i++) {
    if (is(argv[i], "--help")) {
      fputs(usage_text, stdout);
      return 0;
    }
    if (is(argv[i], "--version")) {
      puts("tyx_run " TYX_VERSION);
      return 0;
    }
    if (is(argv[i], "--dump") || is(argv[i], "--restore"))
      i++;
    else if (! is(argv[i], "--trace") && ! is(argv[i], "--copy") &&
             ! is(argv[i], "--bool-ptr")) {
      fprintf(stderr, "tyx_run: unknown option: %s\n", argv[i]);
      return usage();
    }
  }
  if (argc < 2)
    return usage();
  if (! tyx_init(nullptr, &argc, &argv))
    return 1;
  // What start-up left: FILE, then the program's own arguments.
  if (argc == 0) {
    tyx_clean(nullptr);
    return usage();
  }
  int status = 0;
  struct stat st;
  if (stat(argv[0], &st) == 0 && S_ISDIR(st.st_mode)) {
    fprintf(stderr, "tyx_run: %s: is a directory\n", argv[0]);
    status = 1;
  }
  else {
    Str path;
    str_init_1(&path, nullptr, is(argv[0], "-") ? "/dev/stdin" : argv[0]);
    if (! env_load(env_global(), &path))
      status = 1;
  }
  tyx_clean_exit(nullptr);
  return status;
}
