/* tyx: the language's counter builtins. */
#include "libtyx/env/counter.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/tag.h"
#include "libtyx/builtins/tyx_counter.h"

namespace {

// The signature counter_increase and counter_decrease share, which lets change serve both.
typedef Tag * (*f_change) (Counter *counter, const Tag *amount, Tag *dest);

// The counter is looked up before the amount form is evaluated, so an
// unknown counter evaluates nothing.
Tag * change (const Ident *ident, const Tag *amount, Tag *dest,
              f_change op, const char *not_found, const char *failed)
{
  Counter *counter = nullptr;
  if (! counter_find(ident, &counter)) {
    err_puts(not_found);
    return nullptr;
  }
  Tag value;
  if (! eval_tag(amount, &value)) {
    err_puts(not_found);
    return nullptr;
  }
  // op takes the amount as const, so value still belongs to this function, which releases it below
  // whether op succeeded or not.
  Tag *r = op(counter, &value, dest);
  if (! r)
    err_puts(failed);
  tag_clean(&value);
  return r;
}

} // namespace

Tag * tyx_counter_get (const Ident *ident, Tag *dest)
{
  // Starts out null and is used only once counter_find has succeeded.
  Counter *counter = nullptr;
  if (! counter_find(ident, &counter)) {
    err_puts("tyx_counter_get: counter_find");
    return nullptr;
  }
  return counter_get(counter, dest);
}

Tag * tyx_counter_increase (const Ident *ident, Tag *amount, Tag *dest)
{
  // The amount is passed on as an unevaluated form, which change evaluates.
  return change(ident, amount, dest, counter_increase,
                "tyx_counter_increase: counter_find",
                "tyx_counter_increase: counter_increase");
}

Tag * tyx_counter_decrease (const Ident *ident, Tag *amount, Tag *dest)
{
  // The amount is not negated here: the direction comes only from the operation passed in.
  return change(ident, amount, dest, counter_decrease,
                "tyx_counter_decrease: counter_find",
                "tyx_counter_decrease: counter_decrease");
}
