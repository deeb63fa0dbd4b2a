// Value hashing: a SHA-1 digest fed with a short ASCII marker per kind
// of value and the bytes of each part, in the machine's byte order.
#include <cstdlib>
#include <cstring>
#include "libtyx/arith/hash.h"
#include "libtyx/arith/hash_internal.h"
#include "libtyx/arith/hash_sha1.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/data.h"
#include "libtyx/value/value_internal.h"

namespace {

bool feed (Hash *h, const void *data, Uw size)
{
  if (size)
    hash_sha1_update(h, static_cast<const U8 *>(data), size);
  return true;
}

// A marker with its zero byte and a raw value, fed in one piece: the
// same bytes as mark0 then raw.
template <Uw N, typename T>
bool mark0_raw (Hash *h, const char (&marker)[N], T value)
{
  U8 bytes[N + sizeof(T)];
  memcpy(bytes, marker, N);
  memcpy(bytes + N, &value, sizeof(T));
  return feed(h, bytes, sizeof(bytes));
}

// A marker of letters alone.
bool mark (Hash *h, const char *marker)
{
  return feed(h, marker, strlen(marker));
}

// A marker followed by its zero byte.
bool mark0 (Hash *h, const char *marker)
{
  return feed(h, marker, strlen(marker) + 1);
}

template <typename T>
bool raw (Hash *h, T value)
{
  return feed(h, &value, sizeof(T));
}

bool address (Hash *h, const void *p)
{
  return raw<U64>(h, reinterpret_cast<uintptr_t>(p));
}

const List * next_node (const List *l)
{
  return l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
}

} // namespace

Hash * hash_init (Hash *h)
{
  SHA1Init(h);
  return h;
}

bool hash_update (Hash *h, const void *data, Uw size)
{
  return feed(h, data, size);
}

namespace {

// Digests of short inputs, keyed by the input bytes themselves: the
// same few symbols and identifiers are hashed over and over by every
// look-up of the facts database, and a compare costs less than a block.
constexpr Uw MEMO_MAX = SHA1_BLOCK_LENGTH - 9;
// Few entries: the table sits in every thread's static block, which is
// zeroed, every page of it touched, when the thread starts.
constexpr Uw MEMO_SIZE = 64;

struct MemoEntry {
  U8 size;    // 0: empty, else the input size plus one
  U8 bytes[MEMO_MAX];
  U64 value;
};

thread_local MemoEntry g_memo[MEMO_SIZE];

Uw memo_index (const U8 *bytes, Uw size)
{
  U64 x = size * 0x9E3779B97F4A7C15ULL;
  Uw i = 0;
  for (; i + 8 <= size; i += 8) {
    U64 w;
    memcpy(&w, bytes + i, 8);
    x = (x ^ w) * 0xFF51AFD7ED558CCDULL;
  }
  U64 w = 0;
  memcpy(&w, bytes + i, size - i);
  x = (x ^ w) * 0xC4CEB9FE1A85EC53ULL;
  return static_cast<Uw>(x >> 40) % MEMO_SIZE;
}

U64 digest (Hash *h)
{
  // SHA-1's padding written straight into the block buffer: the 0x80
  // byte, zeros, and the bit count big endian in the last eight bytes.
  U64 bits = h->count;
  Uw used = (bits >> 3) & 63;
  h->buffer[used++] = 0x80;
  if (used > SHA1_BLOCK_LENGTH - 8) {
    memset(h->buffer + used, 0, SHA1_BLOCK_LENGTH - used);
    hash_sha1_blocks(h->state, h->buffer, 1);
    used = 0;
  }
  memset(h->buffer + used, 0, SHA1_BLOCK_LENGTH - 8 - used);
  for (int i = 0; i < 8; i++)
    h->buffer[SHA1_BLOCK_LENGTH - 8 + i] =
      static_cast<U8>(bits >> (56 - 8 * i));
  hash_sha1_blocks(h->state, h->buffer, 1);
  // The first eight digest bytes are the first two state words, big
  // endian; read as a little-endian number.
  U64 r = 0;
  for (int i = 0; i < 8; i++)
    r |= static_cast<U64>(static_cast<U8>(h->state[i / 4] >>
                                          (24 - 8 * (i % 4)))) << (8 * i);
  return r;
}

// A fresh hash fed one value and finished into *dest; NULL when the
// value cannot be fed.
template <typename V, typename T>
T * hash_into (V value, bool (*feed) (Hash *, V), T (*finish) (Hash *),
               T *dest)
{
  Hash h;
  hash_init(&h);
  bool fed = feed(&h, value);
  if (fed)
    *dest = finish(&h);
  hash_clean(&h);
  return fed ? dest : nullptr;
}

} // namespace

U64 hash_to_u64 (Hash *h)
{
  // An input shorter than a block is still whole in the buffer.
  Uw size = h->count >> 3;
  U64 r;
  if (size <= MEMO_MAX) {
    MemoEntry *e = g_memo + memo_index(h->buffer, size);
    if (e->size == size + 1 && ! memcmp(e->bytes, h->buffer, size))
      r = e->value;
    else {
      e->size = 0;
      memcpy(e->bytes, h->buffer, size);
      r = digest(h);
      e->value = r;
      e->size = static_cast<U8>(size + 1);
    }
  }
  else
    r = digest(h);
  memset(h, 0, sizeof(Hash));
  return r;
}

Uw hash_to_uw (Hash *h)
{
  return hash_to_u64(h);
}

void hash_clean (Hash *h)
{
  memset(h, 0, sizeof(Hash));
}

Uw hash_tag (const Tag *tag)
{
  Hash h;
  hash_init(&h);
  if (! hash_update_tag(&h, tag))
    abort();
  Uw r = hash_to_uw(&h);
  hash_clean(&h);
  return r;
}

namespace {

// A fixed-width integer is digested without the memo: its few bytes
// always fit the block, and the values a database interns seldom come
// again, so the memo would only be filled and checked.
bool fixed_hash (const Tag *tag, U64 *dest)
{
  if (! tag_arith::is_fixed(tag->type))
    return false;
  Hash h;
  hash_init(&h);
  hash_update_tag(&h, tag);
  *dest = digest(&h);
  hash_clean(&h);
  return true;
}

} // namespace

Uw * tag_hash_uw (const Tag *tag, Uw *dest)
{
  U64 fixed;
  if (fixed_hash(tag, &fixed)) {
    *dest = fixed;
    return dest;
  }
  if (hash_into(tag, hash_update_tag, hash_to_uw, dest))
    return dest;
  err_write_1("tag_hash_uw: hash_update_tag: ");
  err_inspect_tag(tag);
  err_write_1("\n");
  return nullptr;
}

U64 * tag_hash_u64 (const Tag *tag, U64 *dest)
{
  if (fixed_hash(tag, dest))
    return dest;
  return hash_into(tag, hash_update_tag, hash_to_u64, dest);
}

namespace {

namespace quick {

// One word into the state: both steps are one to one, so two inputs
// that differ in one word only never meet.
inline U64 step (U64 h, U64 w)
{
  h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 32);
}

// The size, then the bytes eight at a time.
U64 bytes (U64 h, const char *p, Uw size)
{
  h = step(h, size);
  for (; size >= 8; size -= 8, p += 8) {
    U64 w;
    memcpy(&w, p, 8);
    h = step(h, w);
  }
  if (size) {
    U64 w = 0;
    memcpy(&w, p, size);
    h = step(h, w);
  }
  return h;
}

// The bits of a float as hash_update_f32 and _f64 feed them.
template <typename T, typename F>
U64 bits (F x)
{
  T b;
  memcpy(&b, &x, sizeof(T));
  return b;
}

// False for a kind of value left to the digest, anywhere inside the
// value: the choice depends on the value alone.
bool feed (const Tag *tag, U64 *h)
{
  U64 x = step(*h, static_cast<U64>(tag->type) + 1);
  const union tag_data *d = &tag->data;
  switch (tag->type) {
  case TAG_VOID:      break;
  case TAG_BOOL:      x = step(x, d->u8 != 0); break;
  case TAG_CHARACTER: x = step(x, d->character); break;
  case TAG_F32:       x = step(x, bits<U32>(d->f32)); break;
  case TAG_F64:       x = step(x, bits<U64>(d->f64)); break;
  case TAG_S8:        x = step(x, static_cast<U64>(d->s8)); break;
  case TAG_S16:       x = step(x, static_cast<U64>(d->s16)); break;
  case TAG_S32:       x = step(x, static_cast<U64>(d->s32)); break;
  case TAG_S64:       x = step(x, static_cast<U64>(d->s64)); break;
  case TAG_SW:        x = step(x, static_cast<U64>(d->sw)); break;
  case TAG_U8:        x = step(x, d->u8); break;
  case TAG_U16:       x = step(x, d->u16); break;
  case TAG_U32:       x = step(x, d->u32); break;
  case TAG_U64:       x = step(x, d->u64); break;
  case TAG_UW:        x = step(x, d->uw); break;
  case TAG_STR:       x = bytes(x, d->str.ptr, d->str.size); break;
  case TAG_PSYM:
    if (! d->psym)
      return false;
    x = bytes(x, d->psym->ptr, d->psym->size);
    break;
  case TAG_IDENT: {
    const Ident *i = &d->ident;
    x = step(x, (i->module ? 1 : 0) | (i->sym ? 2 : 0));
    if (i->module)
      x = bytes(x, i->module->ptr, i->module->size);
    if (i->sym)
      x = bytes(x, i->sym->ptr, i->sym->size);
    break;
  }
  case TAG_TUPLE:
    x = step(x, d->tuple.count);
    for (Uw i = 0; i < d->tuple.count; i++)
      if (! feed(d->tuple.tag + i, &x))
        return false;
    break;
  case TAG_PCALL:
  case TAG_PCALLABLE:
    // By address, as the digest feeds them: two are equal only when
    // they are one record.
    x = step(x, reinterpret_cast<uintptr_t>(d->ptr));
    break;
  case TAG_PSTRUCT_TYPE: {
    // By the module and the member count, which struct types equal in
    // compare_struct_type share: a restore files a few, and the digest
    // of the member map costs ten thousand instructions each.
    const StructType *st = d->pstruct_type;
    if (! st || ! st->module)
      return false;
    x = bytes(x, st->module->ptr, st->module->size);
    x = step(x, st->map.count);
    break;
  }
  case TAG_TIME:
    // A time made of two numbers; one holding cells goes to the
    // digest, which feeds them.
    if (d->time.tag)
      return false;
    x = step(x, static_cast<U64>(d->time.tv_sec));
    x = step(x, static_cast<U64>(d->time.tv_nsec));
    break;
  case TAG_PLIST: {
    // The items, then the tail of the last node, as hash_update_list.
    const List *last = nullptr;
    for (const List *l = d->plist; l; l = next_node(l)) {
      if (! feed(&l->tag, &x))
        return false;
      last = l;
    }
    if (last && ! feed(&last->next, &x))
      return false;
    x = step(x, 0);
    break;
  }
  default:
    return false;
  }
  *h = x;
  return true;
}

// The final mix: every bit of the state reaches the low bits a set's
// bucket is taken from.
U64 finish (U64 h)
{
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 33);
}

} // namespace quick

} // namespace

Uw * tag_hash_set (const Tag *tag, Uw *dest)
{
  U64 h = 0;
  if (! quick::feed(tag, &h))
    return tag_hash_uw(tag, dest);
  *dest = quick::finish(h);
  return dest;
}

Uw * ident_hash_uw (const Ident *ident, Uw *dest)
{
  return hash_into(ident, hash_update_ident, hash_to_uw, dest);
}

bool hash_update_1 (Hash *h, const char *text)
{
  Uw size = strlen(text);
  return mark0(h, "s8*") && raw<Uw>(h, size) && feed(h, text, size);
}

bool hash_update_char (Hash *h, char c)
{
  return mark0_raw(h, "char", c);
}

bool hash_update_tag (Hash *h, const Tag *tag)
{
  // The marker and the type as hash_update_u8 feeds it.
  U8 head[3 + 3 + 1] = {'t', 'a', 'g', 'u', '8', 0,
                        static_cast<U8>(tag->type)};
  feed(h, head, sizeof(head));
  const union tag_data *d = &tag->data;
  switch (tag->type) {
  case TAG_VOID:         return hash_update_void(h);
  case TAG_ARRAY:        return hash_update_array(h, &d->array);
  case TAG_DO_BLOCK:     return hash_update_do_block(h, &d->do_block);
  case TAG_BOOL:         return hash_update_bool(h, d->u8 != 0);
  case TAG_CHARACTER:    return hash_update_character(h, d->character);
  case TAG_F32:          return hash_update_f32(h, d->f32);
  case TAG_F64:          return hash_update_f64(h, d->f64);
  case TAG_FACT:         return hash_update_fact(h, &d->fact);
  case TAG_INTEGER:      return hash_update_integer(h, &d->integer);
  case TAG_RATIO:        return hash_update_ratio(h, &d->ratio);
  case TAG_SW:           return hash_update_sw(h, d->sw);
  case TAG_S64:          return hash_update_s64(h, d->s64);
  case TAG_S32:          return hash_update_s32(h, d->s32);
  case TAG_S16:          return hash_update_s16(h, d->s16);
  case TAG_S8:           return hash_update_s8(h, d->s8);
  case TAG_U8:           return hash_update_u8(h, d->u8);
  case TAG_U16:          return hash_update_u16(h, d->u16);
  case TAG_U32:          return hash_update_u32(h, d->u32);
  case TAG_U64:          return hash_update_u64(h, d->u64);
  case TAG_UW:           return hash_update_uw(h, d->uw);
  case TAG_PLIST:        return hash_update_list(h, d->plist);
  case TAG_MAP:          return hash_update_map(h, &d->map);
  case TAG_PCOMPLEX:     return hash_update_complex(h, d->pcomplex);
  case TAG_PCOW:         return hash_update_cow(h, d->pcow);
  case TAG_PFACTS:       return hash_update_pfacts(h, d->pfacts);
  case TAG_POINTER:      return hash_update_pointer(h, &d->pointer);
  case TAG_PSYM:         return hash_update_sym(h, d->psym);
  case TAG_PTAG:         return hash_update_ptag(h, d->ptag);
  case TAG_PTR:          return hash_update_ptr(h, d->ptr);
  case TAG_PTR_FREE:     return hash_update_ptr_free(h, d->ptr_free);
  case TAG_PVAR:         return hash_update_var(h, d->pvar);
  case TAG_QUOTE:        return hash_update_quote(h, &d->quote);
  case TAG_STR:          return hash_update_str(h, &d->str);
  case TAG_TIME:         return hash_update_time(h, &d->time);
  case TAG_TUPLE:        return hash_update_tuple(h, &d->tuple);
  case TAG_UNQUOTE:      return hash_update_unquote(h, &d->unquote);
  case TAG_IDENT:        return hash_update_ident(h, &d->ident);
  case TAG_PSTRUCT:
    return d->pstruct ? hash_update_struct(h, d->pstruct)
      : address(h, nullptr);
  case TAG_PSTRUCT_TYPE:
    return d->pstruct_type ? hash_update_struct_type(h, d->pstruct_type)
      : address(h, nullptr);
  // Calls and callables are fed by address: two hash alike only when
  // they are one record.
  case TAG_PCALL: case TAG_PCALLABLE:
    return address(h, d->ptr);
  default:
    err_puts("hash_update_tag: unknown tag type");
    return false;
  }
}

bool hash_update_array (Hash *h, const Array *a)
{
  mark0(h, "array");
  if (! hash_update_sym(h, a->array_type))
    return false;
  raw<Uw>(h, a->dimension_count);
  for (Uw i = 0; i < a->dimension_count; i++) {
    raw<Uw>(h, a->dimensions[i].count);
    raw<Uw>(h, a->dimensions[i].item_size);
  }
  Uw size = 0;
  if (a->data && a->element_type &&
      sym_type_size(a->element_type, &size) && size) {
    const U8 *p = static_cast<const U8 *>(a->data);
    for (Uw i = 0; i < a->count; i++)
      if (! data_hash_update(a->element_type, h, p + i * size))
        return false;
    return true;
  }
  if (a->tag)
    for (Uw i = 0; i < a->count; i++)
      if (! hash_update_tag(h, a->tag + i))
        return false;
  return true;
}

bool hash_update_bool (Hash *h, Bool b)
{
  return mark0_raw<sizeof("bool"), U8>(h, "bool", b ? 1 : 0);
}

bool hash_update_character (Hash *h, Character c)
{
  return mark0_raw(h, "character", c);
}

bool hash_update_complex (Hash *h, const Complex *c)
{
  return mark0(h, "complex") && hash_update_tag(h, &c->x) &&
    hash_update_tag(h, &c->y);
}

// A cell that was never frozen has no value to feed: Void stands for it.
bool hash_update_cow (Hash *h, const Cow *cow)
{
  mark0(h, "cow");
  if (! hash_update_sym(h, cow->type))
    return false;
  const Tag *frozen = cow_frozen(cow);
  if (! frozen) {
    Tag none;
    memset(&none, 0, sizeof(Tag));
    return hash_update_tag(h, &none);
  }
  return hash_update_tag(h, frozen);
}

bool hash_update_do_block (Hash *h, const Block *b)
{
  raw<Uw>(h, b->count);
  for (Uw i = 0; i < b->count; i++)
    if (! hash_update_tag(h, b->tag + i))
      return false;
  return true;
}

bool hash_update_f32 (Hash *h, F32 x)
{
  return mark0_raw(h, "f32", x);
}

bool hash_update_f64 (Hash *h, F64 x)
{
  return mark0_raw(h, "f64", x);
}

bool hash_update_fact (Hash *h, const Fact *fact)
{
  return mark0(h, "fact") && hash_update_tag(h, fact->subject) &&
    hash_update_tag(h, fact->predicate) && hash_update_tag(h, fact->object);
}

bool hash_update_ident (Hash *h, const Ident *ident)
{
  mark0(h, "ident");
  if (ident->module &&
      ! (hash_update_sym(h, ident->module) && hash_update_char(h, '.')))
    return false;
  // An empty identifier (no symbol yet) hashes as its mark alone.
  return ! ident->sym || hash_update_sym(h, ident->sym);
}

// The used digits, least significant first; the sign is not fed.
bool hash_update_integer (Hash *h, const Integer *i)
{
  mark0(h, "integer");
  raw<S32>(h, i->used);
  for (int k = 0; k < i->used; k++)
    raw<U64>(h, i->dp[k]);
  return true;
}

bool hash_update_list (Hash *h, const List *list)
{
  Uw count = 0;
  const List *last = nullptr;
  for (const List *l = list; l; l = next_node(l)) {
    count++;
    last = l;
  }
  mark0(h, "list");
  hash_update_uw(h, count);
  for (const List *l = list; l; l = next_node(l))
    if (! hash_update_tag(h, &l->tag))
      return false;
  return ! last || hash_update_tag(h, &last->next);
}

bool hash_update_map (Hash *h, const Map *map)
{
  mark(h, "map");
  raw<Uw>(h, map->count);
  for (Uw i = 0; i < map->count; i++)
    if (! hash_update_tag(h, map->key + i) ||
        ! hash_update_tag(h, map->value + i))
      return false;
  return true;
}

bool hash_update_pcomplex (Hash *h, Complex * const *c)
{
  return hash_update_complex(h, *c);
}

bool hash_update_pfacts (Hash *h, const Facts *facts)
{
  return mark(h, "facts*") && address(h, facts);
}

bool hash_update_plist (Hash *h, List * const *list)
{
  return hash_update_list(h, *list);
}

bool hash_update_pointer (Hash *h, const Pointer *p)
{
  mark(h, "pointer");
  return hash_update_sym(h, p->target_type) && address(h, p->ptr);
}

bool hash_update_psym (Hash *h, const Sym * const *sym)
{
  return hash_update_sym(h, *sym);
}

bool hash_update_ptag (Hash *h, const Tag *ptag)
{
  return mark0(h, "ptag") && address(h, ptag);
}

bool hash_update_ptr (Hash *h, const void *ptr)
{
  return mark(h, "ptr") && address(h, ptr);
}

bool hash_update_ptr_free (Hash *h, const void *ptr)
{
  return mark(h, "ptr_free") && address(h, ptr);
}

bool hash_update_quote (Hash *h, const Quote *quote)
{
  return mark(h, "quote") && hash_update_tag(h, quote->tag);
}

bool hash_update_unquote (Hash *h, const Unquote *unquote)
{
  return mark(h, "unquote") && hash_update_tag(h, unquote->tag);
}

bool hash_update_ratio (Hash *h, const Ratio *r)
{
  return mark0(h, "ratio") && hash_update_integer(h, &r->numerator) &&
    hash_update_integer(h, &r->denominator);
}

bool hash_update_s8 (Hash *h, S8 x)   { return mark0_raw(h, "s8", x); }
bool hash_update_s16 (Hash *h, S16 x) { return mark0_raw(h, "s16", x); }
bool hash_update_s32 (Hash *h, S32 x) { return mark0_raw(h, "s32", x); }
bool hash_update_s64 (Hash *h, S64 x) { return mark0_raw(h, "s64", x); }
bool hash_update_sw (Hash *h, Sw x)   { return mark0_raw(h, "sw", x); }
bool hash_update_u8 (Hash *h, U8 x)   { return mark0_raw(h, "u8", x); }
bool hash_update_u16 (Hash *h, U16 x) { return mark0_raw(h, "u16", x); }
bool hash_update_u32 (Hash *h, U32 x) { return mark0_raw(h, "u32", x); }
bool hash_update_u64 (Hash *h, U64 x) { return mark0_raw(h, "u64", x); }
bool hash_update_uw (Hash *h, Uw x)   { return mark0_raw(h, "uw", x); }

bool hash_update_str (Hash *h, const Str *str)
{
  // The marker and the size in one piece.
  U8 head[3 + sizeof(U32)] = {'s', 't', 'r'};
  U32 size = str->size;
  memcpy(head + 3, &size, sizeof(U32));
  return feed(h, head, sizeof(head)) && feed(h, str->ptr, str->size);
}

bool hash_update_sym (Hash *h, const Sym *sym)
{
  return mark0(h, "sym") && hash_update_str(h, sym);
}

bool hash_update_time (Hash *h, const Time *time)
{
  mark0(h, "time");
  hash_update_bool(h, time->tag != nullptr);
  if (time->tag)
    return hash_update_tag(h, time->tag) && hash_update_tag(h, time->tag + 1);
  return hash_update_sw(h, time->tv_sec) && hash_update_sw(h, time->tv_nsec);
}

bool hash_update_tuple (Hash *h, const Tuple *tuple)
{
  mark0(h, "tuple");
  raw<Uw>(h, tuple->count);
  for (Uw i = 0; i < tuple->count; i++)
    if (! hash_update_tag(h, tuple->tag + i))
      return false;
  return true;
}

bool hash_update_var (Hash *h, const Var *var)
{
  return mark(h, "var") &&
    hash_update_u64(h, reinterpret_cast<uintptr_t>(var));
}

bool hash_update_void (Hash *h)
{
  return mark(h, "void");
}

#define TYX_HASH_UW(t, T)                                             \
  Uw * t ## _hash_uw (T value, Uw *dest)                              \
  { return hash_into(value, hash_update_ ## t, hash_to_uw, dest); }
TYX_HASH_UW(u8, U8)
TYX_HASH_UW(u16, U16)
TYX_HASH_UW(u32, U32)
TYX_HASH_UW(u64, U64)
TYX_HASH_UW(uw, Uw)
#undef TYX_HASH_UW
