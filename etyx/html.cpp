// Text escaped for HTML: each character that the setting HTML.escapes
// lists is replaced by its entity. The setting is read on every call,
// so that a program may change it. Escaping measures the result, then
// writes it once into a block of that size; a text with nothing to
// replace is copied whole.
#include <cstring>
#include "etyx/etyx.h"

namespace {

const char reserved_not_str[] =
  "html_escape: HTML.escapes: reserved that is not a Str";

// The first entry whose reserved is the character held in `bytes`, or
// NULL for none; false after a message at an entry whose reserved is
// not a Str, met before a match.
bool find (const List *escapes, const char *bytes, Uw size,
           const Tag **dest)
{
  *dest = nullptr;
  for (const List *l = escapes; l; l = list_next(l)) {
    const Tag *entry = l->tag.data.tuple.tag;
    if (entry[0].type != TAG_STR) {
      err_puts(reserved_not_str);
      return false;
    }
    const Str &reserved = entry[0].data.str;
    if (reserved.size == size && ! memcmp(reserved.ptr, bytes, size)) {
      *dest = entry;
      return true;
    }
  }
  return true;
}

// What find answers for each one-byte character, read in one walk of
// the setting: the entries before the first whose reserved is not a
// Str (`malformed`), the first of them naming each byte.
struct Table {
  U64 marked[2];
  const Tag *entry[128];
  bool malformed;
};

void table_init (Table *table, const List *escapes)
{
  table->marked[0] = table->marked[1] = 0;
  table->malformed = false;
  for (const List *l = escapes; l; l = list_next(l)) {
    const Tag *entry = l->tag.data.tuple.tag;
    if (entry[0].type != TAG_STR) {
      table->malformed = true;
      return;
    }
    const Str &reserved = entry[0].data.str;
    if (reserved.size != 1)
      continue;
    U8 b = static_cast<U8>(reserved.ptr[0]);
    U64 bit = U64{1} << (b & 63);
    if (b < 0x80 && ! (table->marked[b >> 6] & bit)) {
      table->marked[b >> 6] |= bit;
      table->entry[b] = entry;
    }
  }
}

// The replacement an entry gives, or NULL after a message when it is
// not a Str or is empty.
const Str * replacement_of (const Tag *entry)
{
  if (entry[1].type != TAG_STR) {
    err_puts("html_escape: HTML.escapes: replacement that is not a Str");
    return nullptr;
  }
  if (! entry[1].data.str.size) {
    err_puts("html_escape: buf_write_str");
    return nullptr;
  }
  return &entry[1].data.str;
}

// One walk over the text: the size of the escaped text and the number
// of characters replaced, the text written to `out` when it is not
// NULL; false after a message. A byte below 0x80 is a character of its
// own; a longer one is decoded as str_read_character_utf8 reads it.
bool escape (const Str *text, const Table *table, const List *escapes,
             char *out, Uw *size, Uw *replaced)
{
  const char *p = text->ptr;
  const char *end = p + text->size;
  Uw written = 0;
  Uw count = 0;
  // The one-byte characters that stay as they are: none when the
  // setting is malformed, since each then needs a look at the entry.
  U64 stay[2] = {~table->marked[0], ~table->marked[1]};
  if (table->malformed)
    stay[0] = stay[1] = 0;
  while (p < end) {
    const char *run = p;
    for (U8 b; p < end && (b = static_cast<U8>(*p)) < 0x80 &&
           (stay[b >> 6] >> (b & 63) & 1); )
      p++;
    if (p > run) {
      if (out)
        memcpy(out + written, run, static_cast<Uw>(p - run));
      written += static_cast<Uw>(p - run);
      if (p == end)
        break;
    }
    U8 b = static_cast<U8>(*p);
    Uw n = 1;
    const Tag *entry = nullptr;
    if (b < 0x80) {
      if (table->malformed &&
          ! (table->marked[b >> 6] & (U64{1} << (b & 63)))) {
        err_puts(reserved_not_str);
        return false;
      }
      entry = table->entry[b];
    }
    else {
      Str cursor;
      str_init(&cursor, nullptr, static_cast<Uw>(end - p), p);
      Character c;
      Sw r = str_read_character_utf8(&cursor, &c);
      if (r <= 0) {
        err_puts("html_escape: invalid character");
        return false;
      }
      n = static_cast<Uw>(r);
      if (! find(escapes, p, n, &entry))
        return false;
    }
    const Str *replacement = nullptr;
    if (entry && ! (replacement = replacement_of(entry)))
      return false;
    const char *bytes = replacement ? replacement->ptr : p;
    Uw bytes_size = replacement ? replacement->size : n;
    if (out)
      memcpy(out + written, bytes, bytes_size);
    written += bytes_size;
    count += replacement != nullptr;
    p += n;
  }
  *size = written;
  *replaced = count;
  return true;
}

// The escaped text of `text` into dest, false after a message; when
// `owned`, dest may take text's block over, and *taken says it did.
bool escape_into (const Str *text, bool owned, const List *escapes,
                  const Table *table, Str *dest, bool *taken)
{
  *taken = false;
  Uw size, replaced;
  if (! escape(text, table, escapes, nullptr, &size, &replaced))
    return false;
  if (! size)
    return str_init_empty(dest) != nullptr;
  if (! replaced && owned) {
    *dest = *text;
    *taken = true;
    return true;
  }
  Str tmp;
  if (! (replaced ? str_init_alloc(&tmp, size)
                  : str_init_alloc_copy(&tmp, size, text->ptr))) {
    err_puts("html_escape: buf_read_to_str");
    return false;
  }
  if (replaced)
    escape(text, table, escapes, static_cast<char *>(tmp.free), &size,
           &replaced);
  *dest = tmp;
  return true;
}

// HTML.escapes, borrowed from its definition, and what is read of it
// once: both are read again only when the facts change; escaping
// evaluates nothing, so the definition stays in place while read.
struct Setting {
  IdentAddressCache address;
  U64 stamp;     // the address's stamp when the rest was read; 0: never
  bool alist;
  Table table;   // when alist
};

// The setting's value, NULL when it is not bound; *dest what is read
// of it.
const Tag * setting (Env *env, const Setting **dest)
{
  thread_local Setting tls;
  // The thread's record found once: each access to a thread_local of a
  // loaded library is a call, which the compiler would repeat for
  // every use of a plain pointer to it.
  Setting *volatile found = &tls;
  Setting *s = found;
  *dest = s;
  const Tag *escapes;
  // A hit needs not even the name's symbols.
  if (s->address.stamp && s->address.stamp == env->facts->stamp)
    escapes = s->address.value;
  else {
    Ident ident = {sym_1("HTML"), sym_1("escapes")};
    escapes = env_ident_get_address_cached(env, &ident, &s->address);
  }
  if (escapes && ! (s->stamp && s->stamp == s->address.stamp)) {
    s->alist = tag_is_alist(escapes);
    if (s->alist)
      table_init(&s->table, escapes->data.plist);
    s->stamp = s->address.stamp;
  }
  return escapes;
}

} // namespace

Str * html_escape (const Tag *value, Str *dest)
{
  // A Str is read in place; any other value is cast into a Str owned
  // here.
  Str text;
  bool owned = value && value->type != TAG_STR;
  const Sym *type = &g_sym_Str;
  if (! value || ! dest ||
      ! (owned ? str_init_cast(&text, &type, value)
               : &(text = value->data.str))) {
    err_puts("html_escape: cannot cast to Str");
    err_stacktrace();
    return nullptr;
  }
  const Setting *read;
  const Tag *escapes = setting(env_global(), &read);
  bool ok = escapes != nullptr;
  if (! ok)
    err_puts("html_escape: ident_get");
  else if (! (ok = read->alist))
    err_puts("html_escape: HTML.escapes is not an associative List");
  Str result;
  bool taken = false;
  ok = ok && escape_into(&text, owned, escapes->data.plist, &read->table,
                         &result, &taken);
  if (owned && ! taken)
    str_clean(&text);
  if (! ok)
    return nullptr;
  *dest = result;
  return dest;
}
