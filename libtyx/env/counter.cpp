/* tyx: named integer counters. */
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/arith/compare.h"
#include "libtyx/code/call.h"
#include "libtyx/env/counter.h"
#include "libtyx/env/env.h"
#include "libtyx/arith/hash.h"
#include "libtyx/compound/ht.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/struct.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/base/tyx_assert.h"

// A Counter is the data of a struct of type Counter, laid out from the
// member list in init.tyx: the record must keep that order and those
// types.
static_assert(offsetof(Counter, reserved) == sizeof(Ident) &&
              offsetof(Counter, value) == sizeof(Ident) + sizeof(U64) &&
              sizeof(Counter) == sizeof(Ident) + sizeof(U64) + sizeof(Tag),
              "Counter matches the Counter struct type");

namespace {

constexpr Uw COUNTER_HT_SIZE = 1024;

// Failures are reported, answered with NULL, and stop the debug build.
template <typename T = Tag>
T * fail (const char *report)
{
  err_puts(report);
  TYX_ASSERT(! "counter failure");
  return nullptr;
}

// The record of a counters-table entry; any other entry breaks the
// table.
Counter * entry_counter (const Tag *tag, const char *report)
{
  // The tests run from the outside in, as each one reads through a pointer that the one before
  // found to be set.
  if (tag->type != TAG_PSTRUCT || ! tag->data.pstruct ||
      ! tag->data.pstruct->pstruct_type ||
      tag->data.pstruct->pstruct_type->module != &g_sym_Counter ||
      ! tag->data.pstruct->data) {
    err_puts(report);
    abort();
  }
  return static_cast<Counter *>(tag->data.pstruct->data);
}

// An operator call `=` with an identifier on its left.
bool is_equal_call (const Call *call)
{
  // Accepts exactly two arguments: a second must exist and nothing may follow it. Only the first
  // has its type checked here; env_defcounter checks the second.
  return call && call->ident.sym == &g_sym__equal &&
    (! call->ident.module || call->ident.module == &g_sym_TYX) &&
    call->arguments && call->arguments->tag.type == TAG_IDENT &&
    list_next(call->arguments) &&
    ! list_next(list_next(call->arguments));
}

typedef Tag * (*f_op) (const Tag *a, const Tag *b, Tag *dest);

// Shared body of counter_increase and counter_decrease: op gives the direction, which is why the
// amount itself must be positive. The counter and dest are written only once the result and its
// copy both exist, so a failure changes neither.
Tag * change (Counter *counter, const Tag *amount, Tag *dest, f_op op,
              const char *not_positive, bool print_amount,
              const char *op_failed)
{
  if (! tag_is_positive_integer(amount)) {
    if (! print_amount)
      return fail(not_positive);
    err_write_1(not_positive);
    err_write_1(": ");
    err_inspect_tag(amount);
    return fail("");
  }
  Tag result;
  if (! op(&counter->value, tag_resolve_cow(amount), &result)) {
    // With a null op_failed nothing is printed here and only the debug build stops.
    if (op_failed)
      return fail(op_failed);
    TYX_ASSERT(! "counter failure");
    return nullptr;
  }
  // The counter's copy is made before its old value goes, so that a
  // failed copy leaves the counter as it was.
  Tag copy;
  // Counter and caller each get a value of their own to clean: raising 5 by 3 puts one 8 in dest
  // and another in the counter.
  if (! tag_init_copy(&copy, &result)) {
    tag_clean(&result);
    return nullptr;
  }
  tag_clean(&counter->value);
  counter->value = copy;
  *dest = result;
  return dest;
}

} // namespace

Ht * counter_ht_init (Ht *ht)
{
  if (! ht_init(ht, &g_sym_Ident, COUNTER_HT_SIZE))
    return nullptr;
  // These two make the identifier alone the key. A counter's value can then change in place
  // without its entry landing in the wrong bucket. Both must be set before the first entry goes
  // in.
  ht->compare = counter_ht_compare;
  ht->hash = counter_ht_hash;
  return ht;
}

Ht * counter_ht_new (void)
{
  Ht *ht = static_cast<Ht *>(alloc(sizeof(Ht)));
  if (! ht)
    return nullptr;
  if (! counter_ht_init(ht)) {
    // A failed init leaves only the table's own block to give back.
    free(ht);
    return nullptr;
  }
  return ht;
}

void counter_ht_clean (Ht *ht)
{
  ht_clean(ht);
}

void counter_ht_delete (Ht *ht)
{
  ht_delete(ht);
}

// Values play no part, so two records with the same identifier are equal whatever they count. That
// is how env_defcounter notices a second definition.
S8 counter_ht_compare (const Tag *a, const Tag *b)
{
  const Counter *ca = entry_counter(a, "counter_ht_compare: invalid argument");
  const Counter *cb = entry_counter(b, "counter_ht_compare: invalid argument");
  S8 r = compare_ident(&ca->ident, &cb->ident);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

Uw counter_ht_hash (const Tag *tag)
{
  Uw h;
  // The hash has no spare value to signal failure with, and a made-up one would misplace the
  // entry, so failure ends the program.
  if (! ident_hash_uw(&entry_counter(tag, "counter_ht_hash: invalid argument")
                      ->ident, &h))
    abort();
  return h;
}

// Looks the identifier up with a temporary record as key. dest receives the table's own record,
// not a copy: changes through it are seen by later lookups, and the caller must not free it. A
// missing counter gives NULL without a report.
Counter ** counter_ht_find (Ht *ht, const Ident *ident, Counter **dest)
{
  Counter key;
  // Only the identifier is read by the hash and the comparison; the rest is zeroed so that no
  // field is left indeterminate.
  memset(&key, 0, sizeof(key));
  key.ident = *ident;
  // A name without a module is looked up in the current module, matching how env_defcounter
  // completes it before storing. Without a current module the lookup simply finds nothing.
  if (! key.ident.module) {
    Env *env = env_global();
    if (! env || ! env->current_defmodule)
      return nullptr;
    key.ident.module = env->current_defmodule;
  }
  Tag key_tag;
  // The key record is a local, so the tag must not own it; hence false here, where env_defcounter
  // passes true for its heap record.
  if (! tag_init_pstruct_with_data(&key_tag, &g_sym_Counter, &key, false))
    return nullptr;
  Tag *found = nullptr;
  Tag **got = ht_get(ht, &key_tag, &found);
  // Cleaned ahead of the tests so that every exit below has already let go of the key.
  tag_clean(&key_tag);
  if (! got || ! found)
    return nullptr;
  if (found->type != TAG_PSTRUCT || ! found->data.pstruct ||
      ! found->data.pstruct->pstruct_type ||
      found->data.pstruct->pstruct_type->module != &g_sym_Counter ||
      ! found->data.pstruct->data)
    return fail<Counter *>("counter_ht_find: ht_get: invalid value");
  *dest = static_cast<Counter *>(found->data.pstruct->data);
  return dest;
}

Counter ** counter_find (const Ident *ident, Counter **dest)
{
  Env *env = env_global();
  // An Env without a counters table is treated like a name that was not found.
  if (! env || ! env->counters)
    return nullptr;
  return counter_ht_find(env->counters, ident, dest);
}

// Fills a record in a local and stores it last, so a failure leaves counter untouched. An earlier
// value in counter is overwritten, not cleaned.
Counter * counter_init (Counter *counter, const Ident *ident,
                        const Tag *value)
{
  if (! tag_is_integer(value))
    return fail<Counter>("counter_init: value is not an integer");
  Counter tmp;
  memset(&tmp, 0, sizeof(tmp));
  tmp.ident = *ident;
  if (! tag_init_copy(&tmp.value, tag_resolve_cow(value)))
    return nullptr;
  *counter = tmp;
  return counter;
}

Counter * counter_new (const Ident *ident, const Tag *value)
{
  Counter *counter = static_cast<Counter *>(alloc(sizeof(Counter)));
  if (! counter)
    return nullptr;
  if (! counter_init(counter, ident, value)) {
    free(counter);
    return nullptr;
  }
  return counter;
}

// The value is all that is released; the identifier's symbols are left alone.
void counter_clean (Counter *counter)
{
  tag_clean(&counter->value);
}

void counter_delete (Counter *counter)
{
  counter_clean(counter);
  free(counter);
}

// Gives a copy, so the caller can clean dest without touching the counter.
Tag * counter_get (Counter *counter, Tag *dest)
{
  return tag_init_copy(dest, &counter->value);
}

Tag * counter_increase (Counter *counter, const Tag *amount, Tag *dest)
{
  // A refused amount is printed with the report, but a failed addition is not reported from here.
  return change(counter, amount, dest, tag_add,
                "counter_increase: tag_is_positive_integer", true, nullptr);
}

Tag * counter_decrease (Counter *counter, const Tag *amount, Tag *dest)
{
  // No lower bound is tested here: taking 5 from a counter at 2 goes to tag_sub like any other
  // amount.
  return change(counter, amount, dest, tag_sub,
                "counter_decrease: tag_is_positive_integer", false,
                "counter_decrease: tag_sub");
}

// Defines a counter in three steps: build the record, wrap it in a struct tag, and add that to the
// table unless the name is taken. dest receives a copy of the starting value.
Tag * env_defcounter (Env *env, const Ident *ident, const Tag *value,
                      Tag *dest)
{
  // Resolved first, so that the integer test, the new counter and the answer all use the same
  // underlying value.
  value = tag_resolve_cow(value);
  if (! tag_is_integer(value))
    return fail("env_defcounter: value is not an integer");
  // The module is filled in on a copy, so the caller's identifier stays as written. It comes from
  // the env passed in, whereas counter_ht_find uses the global one.
  Ident id = *ident;
  if (! id.module)
    id.module = env->current_defmodule;
  Counter *counter = counter_new(&id, value);
  if (! counter)
    return nullptr;
  Tag entry;
  // From here on the entry owns the record, and cleaning the entry releases both. Only when this
  // call fails does the record need its own delete.
  if (! tag_init_pstruct_with_data(&entry, &g_sym_Counter, counter, true)) {
    counter_delete(counter);
    return nullptr;
  }
  // Checked before adding, so a second definition is refused and the existing counter keeps its
  // value.
  if (ht_has(env->counters, &entry)) {
    tag_clean(&entry);
    return fail("env_defcounter: counter is already defined");
  }
  if (! ht_add(env->counters, &entry)) {
    tag_clean(&entry);
    return fail("env_defcounter: ht_add");
  }
  // Lets go of the local hold on the entry; the table has to have its own by now.
  tag_clean(&entry);
  // If this last copy fails the answer is NULL, yet the counter stays defined.
  return tag_init_copy(dest, value);
}

Tag * env_tyx_defcounter (Env *env, const Call *call, Tag *dest)
{
  if (! is_equal_call(call))
    return fail("env_tyx_defcounter: expected Ident = value");
  const List *args = call->arguments;
  // The right-hand side is handed over as it stands in the call, without being evaluated here, so
  // it must already be an integer.
  return env_defcounter(env, &args->tag.data.ident, &list_next(args)->tag,
                        dest);
}
