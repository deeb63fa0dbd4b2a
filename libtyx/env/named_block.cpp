// Named blocks, the targets of returns.
#include <cstdlib>
#include <cstring>
#include "libtyx/env/named_block.h"
#include "libtyx/env/named_block_internal.h"
#include "libtyx/env/env.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/tag.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/value/value_internal.h"

// Blocks form a stack on the global environment: init pushes, clean pops, and a return searches
// from the top, stores its value and jumps.
NamedBlock * block_init (NamedBlock *block, const Sym *name)
{
  return block_push(env_global(), block, name);
}

void block_clean (NamedBlock *block)
{
  block_pop(env_global(), block);
}

// Returns the link, never null itself: test `*link` for a match. A null name selects the innermost
// block.
NamedBlock ** block_find (const Sym *name)
{
  NamedBlock **link = &env_global()->block;
  if (name)
    while (*link && (*link)->name != name)
      link = &(*link)->next;
  return link;
}

void block_jump (NamedBlock *block)
{
  env_longjmp(env_global(), &block->jump_buf);
}

void block_return (NamedBlock *block, Tag *value)
{
  // Stored before the jump, since nothing after it runs here.
  block->value = *value;
  block_jump(block);
}

void block_return_from (const Sym *name, Tag *value)
{
  NamedBlock **link = block_find(name);
  // With no target there is nowhere to jump, so the process ends.
  if (! *link) {
    err_write_1("block_return_from: ");
    if (name)
      err_write_sym(name);
    else
      err_write_1("void");
    err_puts(": no matching block found");
    err_stacktrace();
    abort();
  }
  block_return(*link, value);
}
