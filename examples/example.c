/* Builds a few values with libtyx and prints them through the output
 * helpers. Written in C: the public headers are C headers. */
#include <libtyx/tyx.h>

int main (int argc, char **argv)
{
  Env *env = env_init(NULL, &argc, &argv);
  if (! env)
    return 1;
  Str greeting;
  str_init_f(&greeting, "hello from %s", "tyx");
  io_write_str(&greeting);
  io_puts("");
  const Sym *sym = sym_1("example");
  io_write_1("interned: ");
  io_write_str(sym);
  io_puts(sym == sym_1("example") ? " (one record)" : " (two records)");
  Tag tag;
  tag_init(&tag);
  tag.type = TAG_STR;
  str_init_1_alloc(&tag.data.str, "a value");
  Tag copy;
  tag_init_copy(&copy, &tag);
  io_write_1("type of the copy: ");
  io_inspect_tag_type(copy.type);
  io_puts("");
  io_write_1("its text: ");
  io_write_str(&copy.data.str);
  io_puts("");
  tag_clean(&copy);
  tag_clean(&tag);
  str_clean(&greeting);
  env_clean(NULL);
  return 0;
}
