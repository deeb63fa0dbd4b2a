// Text escaped for HTML: each character that the setting HTML.escapes
// lists is replaced by its entity. The setting is read on every call,
// so that a program may change it.
#include <cstring>
#include "etyx/etyx.h"
#include "etyx/text_internal.h"

namespace {

// The replacement the first matching entry gives the character held
// in `bytes`, or NULL for none; false after a message when an entry is
// malformed.
bool find (const List *escapes, const char *bytes, Uw size,
           const Str **dest)
{
  *dest = nullptr;
  for (const List *l = escapes; l; l = list_next(l)) {
    const Tag *entry = l->tag.data.tuple.tag;
    if (entry[0].type != TAG_STR) {
      err_puts("html_escape: HTML.escapes: reserved that is not a Str");
      return false;
    }
    const Str &reserved = entry[0].data.str;
    if (reserved.size == size && ! memcmp(reserved.ptr, bytes, size)) {
      if (entry[1].type != TAG_STR) {
        err_puts("html_escape: HTML.escapes: replacement that is not a "
                 "Str");
        return false;
      }
      *dest = &entry[1].data.str;
      return true;
    }
  }
  return true;
}

bool escape (const Str *text, const List *escapes, Text *out)
{
  Str cursor = *text;
  while (cursor.size) {
    const char *bytes = cursor.ptr;
    Character c;
    Sw n = str_read_character_utf8(&cursor, &c);
    if (n <= 0) {
      err_puts("html_escape: invalid character");
      return false;
    }
    const Str *replacement;
    if (! find(escapes, bytes, static_cast<Uw>(n), &replacement))
      return false;
    if (replacement && ! replacement->size) {
      err_puts("html_escape: buf_write_str");
      return false;
    }
    bool ok = replacement
      ? text_write(out, replacement->ptr, replacement->size)
      : text_write(out, bytes, static_cast<Uw>(n));
    if (! ok)
      return false;
  }
  return true;
}

} // namespace

Str * html_escape (const Tag *value, Str *dest)
{
  Str text;
  const Sym *type = &g_sym_Str;
  if (! value || ! dest || ! str_init_cast(&text, &type, value)) {
    err_puts("html_escape: cannot cast to Str");
    err_stacktrace();
    return nullptr;
  }
  Ident ident = {sym_1("HTML"), sym_1("escapes")};
  // Borrowed from its definition, looked up again only when the facts
  // change; escaping evaluates nothing, so it stays in place while read.
  thread_local IdentAddressCache cache;
  const Tag *escapes =
    env_ident_get_address_cached(env_global(), &ident, &cache);
  Text out = {};
  bool ok = escapes != nullptr;
  if (! ok)
    err_puts("html_escape: ident_get");
  else if (! (ok = tag_is_alist(escapes)))
    err_puts("html_escape: HTML.escapes is not an associative List");
  ok = ok && escape(&text, escapes->data.plist, &out);
  Str result;
  if (ok) {
    ok = out.size ? str_init_alloc_copy(&result, out.size, out.ptr) != nullptr
                  : str_init_empty(&result) != nullptr;
    if (! ok)
      err_puts("html_escape: buf_read_to_str");
  }
  text_clean(&out);
  str_clean(&text);
  if (! ok)
    return nullptr;
  *dest = result;
  return dest;
}
