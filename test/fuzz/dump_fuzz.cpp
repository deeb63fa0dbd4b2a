// Fuzz target: an environment dump restored from bytes nobody vouches
// for, into an environment of its own (facts, operators, counters and
// libraries) beside the started one, whose struct types it reads by.
// Functions are not read: a dump's code binds any native symbol by
// design, which is why start-up restores only the user's own files.
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  Env *started = fuzz::begin();
  if (! size)
    return 0;
  MarshallRead mr;
  if (! marshall_read_init_1(&mr, reinterpret_cast<const char *>(data),
                             size))
    return 0;
  Env scratch = {};
  scratch.module_path = started->module_path;
  scratch.facts = facts_new();
  scratch.ops = ops_new();
  scratch.counters = counter_ht_new();
  if (scratch.facts && scratch.ops && scratch.counters)
    marshall_read_env(&mr, false, &scratch);
  marshall_read_clean(&mr);
  list_delete_all(scratch.dlopen_list);
  if (scratch.counters)
    counter_ht_delete(scratch.counters);
  if (scratch.ops)
    ops_delete(scratch.ops);
  if (scratch.facts)
    facts_delete(scratch.facts);
  return 0;
}
