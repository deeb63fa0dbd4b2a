// Quote, a quoted form held in one owned heap cell.
#include "libtyx/buf/io.h"
#include "libtyx/cell/quote.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/value_internal.h"
#include "libtyx/value/tag.h"

// Stores a deep copy of a form in a Quote and releases it again. Copying and casting both end in
// quote_init, so each Quote has its own cell, and quote is written only after the copy succeeds.
Quote * quote_init (Quote *quote, const Tag *src)
{
  Tag *tag = tag_new_copy(src);
  if (! tag)
    return nullptr;
  quote->tag = tag;
  return quote;
}

Quote * quote_init_copy (Quote *quote, const Quote *src)
{
  return quote_init(quote, src->tag);
}

Quote * quote_init_cast (Quote *quote, const Sym **type, const Tag *src)
{
  if (src->type == TAG_QUOTE)
    return quote_init_copy(quote, &src->data.quote);
  err_write_1("quote_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  if (*type == &g_sym_Quote)
    err_puts(" to Quote");
  else {
    err_write_1(" to ");
    err_write_sym(*type);
    err_puts(" aka Quote");
  }
  return nullptr;
}

// Does not reset quote->tag, so a cleaned Quote must be filled again before another clean.
void quote_clean (Quote *quote)
{
  if (quote->tag)
    tag_delete(quote->tag);
}
