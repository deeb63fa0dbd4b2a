// A small singly linked list of word-size payloads.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/arg.h"

// Chains nodes through next, with null as the empty list, so deleting a list repeatedly frees the
// head and continues from what followed it.
ArgNode * arg_init (ArgNode *arg)
{
  memset(arg, 0, sizeof(ArgNode));
  return arg;
}

ArgNode * arg_new (void)
{
  return static_cast<ArgNode *>(alloc(sizeof(ArgNode)));
}

ArgNode * arg_delete (ArgNode *arg)
{
  if (! arg)
    return nullptr;
  // Read before the free, since the node cannot be touched afterwards.
  ArgNode *next = arg->next;
  free(arg);
  return next;
}

void arg_delete_all (ArgNode *arg)
{
  while (arg)
    arg = arg_delete(arg);
}

Uw arg_length (const ArgNode *arg)
{
  Uw n = 0;
  for (; arg; arg = arg->next)
    n++;
  return n;
}
