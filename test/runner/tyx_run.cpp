// tyx_run: test-only runner. Starts the runtime, loads each file named
// on the command line in order, and stops at the first that fails.
#include <libtyx/tyx.h>

int main (int argc, char **argv)
{
  if (! tyx_init(nullptr, &argc, &argv))
    return 1;
  int status = 0;
  for (int i = 0; i < argc && status == 0; i++) {
    Str path;
    str_init_1(&path, nullptr, argv[i]);
    if (! env_load(env_global(), &path))
      status = 1;
  }
  tyx_clean(nullptr);
  return status;
}
