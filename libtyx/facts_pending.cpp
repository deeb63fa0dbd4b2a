/* tyx: stand-ins for services not written yet (see facts_pending.h). */
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "facts_pending.h"
#include "alloc.h"
#include "buf.h"
#include "env.h"
#include "io.h"
#include "str.h"
#include "sym.h"
#include "tag.h"

namespace {

// Relies on the integer types from TAG_S64 to TAG_UW being adjacent in TagType; TAG_SW is tested
// on its own.
bool is_int (TagType t)
{
  return t == TAG_SW || (t >= TAG_S64 && t <= TAG_UW);
}

// Relies on the signed types coming first in that range, up to TAG_S8.
bool is_signed (TagType t)
{
  return t == TAG_SW || (t >= TAG_S64 && t <= TAG_S8);
}

// 128 bits hold the signed and the unsigned 64-bit ranges alike. Callers check is_int first, as 0
// is also the answer for other types.
__int128 int_value (const Tag *t)
{
  switch (t->type) {
  case TAG_SW:  return t->data.sw;
  case TAG_S64: return t->data.s64;
  case TAG_S32: return t->data.s32;
  case TAG_S16: return t->data.s16;
  case TAG_S8:  return t->data.s8;
  case TAG_U8:  return t->data.u8;
  case TAG_U16: return t->data.u16;
  case TAG_U32: return t->data.u32;
  case TAG_U64: return t->data.u64;
  case TAG_UW:  return t->data.uw;
  default:      return 0;
  }
}

// Follows one binding only: a bound variable gives its value, even if that is a variable again.
// NULL and unbound variables come back as they are.
const Tag * deref (const Tag *t)
{
  if (t && t->type == TAG_PVAR && t->data.pvar && t->data.pvar->bound)
    return &t->data.pvar->value;
  return t;
}

// FNV-1a, then a final mix so that low bits spread over the buckets.
struct Hasher {
  U64 h = 0xcbf29ce484222325ULL;
  void feed (const void *data, Uw size)
  {
    const U8 *p = static_cast<const U8 *>(data);
    for (Uw i = 0; i < size; i++) {
      h ^= p[i];
      h *= 0x100000001b3ULL;
    }
  }
  // Feeds the raw bytes of the value, so a pointer counts by its address and not by what it points
  // at.
  template <typename T> void feed (T v) { feed(&v, sizeof(v)); }
  U64 done () const
  {
    U64 x = h;
    x ^= x >> 33; x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33; x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
  }
};

// Feeds the type, then the content, recursing into compound values. On false the hasher has taken
// in part of the value, so its result must not be used.
bool hash_feed (Hasher &h, const Tag *t)
{
  h.feed(t->type);
  switch (t->type) {
  case TAG_VOID: return true;
  case TAG_BOOL: h.feed(t->data.bool_); return true;
  case TAG_CHARACTER: h.feed(t->data.character); return true;
  case TAG_F32: h.feed(t->data.f32); return true;
  case TAG_F64: h.feed(t->data.f64); return true;
  case TAG_STR: h.feed(t->data.str.ptr, t->data.str.size); return true;
  case TAG_PSYM: h.feed(t->data.psym); return true;
  // A variable counts by its address, so binding it later does not change the hash.
  case TAG_PVAR: h.feed(t->data.pvar); return true;
  case TAG_IDENT:
    h.feed(t->data.ident.module);
    h.feed(t->data.ident.sym);
    return true;
  case TAG_FACT:
    return hash_feed(h, t->data.fact.subject) &&
      hash_feed(h, t->data.fact.predicate) &&
      hash_feed(h, t->data.fact.object);
  case TAG_TUPLE:
    // The count marks where nested tuples end: {{1}, 2} feeds the counts 2, 1 while {{1, 2}} feeds
    // 1, 2, although both hold 1 and 2.
    h.feed(t->data.tuple.count);
    for (Uw i = 0; i < t->data.tuple.count; i++)
      if (! hash_feed(h, t->data.tuple.tag + i))
        return false;
    return true;
  case TAG_MAP:
    h.feed(t->data.map.count);
    for (Uw i = 0; i < t->data.map.count; i++)
      if (! hash_feed(h, t->data.map.key + i) ||
          ! hash_feed(h, t->data.map.value + i))
        return false;
    return true;
  case TAG_PLIST:
    for (const List *l = t->data.plist; l;
         l = l->next.type == TAG_PLIST ? l->next.data.plist : nullptr)
      if (! hash_feed(h, &l->tag))
        return false;
    return true;
  default:
    if (is_int(t->type)) {
      __int128 v = int_value(t);
      h.feed(v);
      return true;
    }
    return false;
  }
}

} // namespace

// A value that cannot be hashed is reported on the error output, and dest is left unwritten.
Uw * pending_tag_hash_uw (const Tag *tag, Uw *dest)
{
  Hasher h;
  if (! hash_feed(h, tag)) {
    err_write_1("tag_hash_uw: hash_update_tag: ");
    pending_err_inspect_tag(tag);
    err_write_1("\n");
    return nullptr;
  }
  *dest = h.done();
  return dest;
}

// For values known to be hashable: there is no way to return a failure, so it aborts.
Uw pending_hash_tag (const Tag *tag)
{
  Uw h;
  if (! pending_tag_hash_uw(tag, &h))
    abort();
  return h;
}

Uw * pending_uw_hash_uw (Uw value, Uw *dest)
{
  Hasher h;
  h.feed(value);
  *dest = h.done();
  return dest;
}

Uw * pending_fact_hash_uw (const Fact *fact, Uw *dest)
{
  Hasher h;
  // The 5 bytes include the closing zero. This prefix takes the place of the type that hash_feed
  // puts before a fact held in a tag. Unlike for tags, a failure is not reported here.
  h.feed("fact", 5);
  if (! hash_feed(h, fact->subject) || ! hash_feed(h, fact->predicate) ||
      ! hash_feed(h, fact->object))
    return nullptr;
  *dest = h.done();
  return dest;
}

// The tag holds the first reference to the new variable, to be dropped with pending_pvar_clean. On
// NULL the tag is untouched.
Tag * pending_tag_init_pvar (Tag *tag, const Sym *type)
{
  Var *var = static_cast<Var *>(alloc(sizeof(Var)));
  if (! var)
    return nullptr;
  var->type = type;
  var->ref_count = 1;
  memset(tag, 0, sizeof(Tag));
  tag->type = TAG_PVAR;
  tag->data.pvar = var;
  return tag;
}

Var * pending_var_set (Var *var, const Tag *value)
{
  Tag tmp;
  // Copying into tmp first leaves the variable as it was when the copy fails.
  if (! tag_init_copy(&tmp, value))
    return nullptr;
  var->value = tmp;
  var->bound = true;
  return var;
}

// Unbinds for every holder of the variable; the reference count stays as it is.
void pending_var_reset (Var *var)
{
  if (var->bound) {
    tag_clean(&var->value);
    memset(&var->value, 0, sizeof(Tag));
    var->bound = false;
  }
}

// Shares the variable instead of copying its value: a later binding shows through both pointers.
// Each copy needs its own pending_pvar_clean.
Var ** pending_pvar_init_copy (Var **dest, Var * const *src)
{
  (*src)->ref_count++;
  *dest = *src;
  return dest;
}

void pending_pvar_clean (Var **pvar)
{
  Var *var = *pvar;
  // The last reference cleans the bound value before the variable is freed. The caller's pointer
  // is not cleared, so it must not be used again.
  if (var && --var->ref_count <= 0) {
    pending_var_reset(var);
    free(var);
  }
}

void pending_fact_action_delete_all (FactAction *action)
{
  while (action) {
    // Read before the free, which takes the link with it.
    FactAction *next = action->next;
    free(action);
    action = next;
  }
}

// Returns the size written, or a negative value as soon as a write fails; what was written before
// that is not taken back. A bound variable shows as its value.
Sw pending_buf_inspect_tag (Buf *buf, const Tag *tag)
{
  if (! tag)
    return buf_write_1(buf, "<NULL>");
  tag = deref(tag);
  if (is_int(tag->type)) {
    if (is_signed(tag->type))
      return buf_f(buf, "%lld", (long long) int_value(tag));
    return buf_f(buf, "%llu", (unsigned long long) int_value(tag));
  }
  switch (tag->type) {
  case TAG_VOID: return buf_write_1(buf, "void");
  case TAG_BOOL: return buf_write_1(buf, tag->data.bool_ ? "true" : "false");
  case TAG_STR: {
    Sw r = buf_write_1(buf, "\"");
    if (r < 0) return r;
    Sw s = buf_write_str(buf, &tag->data.str);
    if (s < 0) return s;
    Sw e = buf_write_1(buf, "\"");
    return e < 0 ? e : r + s + e;
  }
  case TAG_PSYM: {
    Sw r = buf_write_1(buf, ":");
    if (r < 0) return r;
    Sw s = buf_write_str(buf, tag->data.psym);
    return s < 0 ? s : r + s;
  }
  case TAG_TUPLE: {
    Sw total = buf_write_1(buf, "{");
    if (total < 0) return total;
    for (Uw i = 0; i < tag->data.tuple.count; i++) {
      Sw r;
      if (i && (r = buf_write_1(buf, ", ")) < 0) return r;
      if ((r = pending_buf_inspect_tag(buf, tag->data.tuple.tag + i)) < 0)
        return r;
      // The 2 is the separator before each element but the first: {1, 2} adds up as 1 + 1 + 3 + 1
      // = 6.
      total += r + (i ? 2 : 0);
    }
    Sw r = buf_write_1(buf, "}");
    return r < 0 ? r : total + r;
  }
  // An unbound variable ends up here too and shows as its type name.
  default:
    return buf_f(buf, "<%s>", tag_type_to_string(tag->type));
  }
}

// Gives the same text as a tuple of the three tags, {subject, predicate, object}, and the same
// kind of result as pending_buf_inspect_tag.
Sw pending_buf_inspect_fact (Buf *buf, const Fact *fact)
{
  Sw total = 0, r;
  if ((r = buf_write_1(buf, "{")) < 0) return r;
  total += r;
  if ((r = pending_buf_inspect_tag(buf, fact->subject)) < 0) return r;
  total += r;
  if ((r = buf_write_1(buf, ", ")) < 0) return r;
  total += r;
  if ((r = pending_buf_inspect_tag(buf, fact->predicate)) < 0) return r;
  total += r;
  if ((r = buf_write_1(buf, ", ")) < 0) return r;
  total += r;
  if ((r = pending_buf_inspect_tag(buf, fact->object)) < 0) return r;
  total += r;
  if ((r = buf_write_1(buf, "}")) < 0) return r;
  return total + r;
}

Sw pending_err_inspect_tag (const Tag *tag)
{
  Env *env = env_global();
  // Without an environment or its error buffer nothing is written.
  if (! env || ! env->err)
    return -1;
  Sw r = pending_buf_inspect_tag(env->err, tag);
  // Flushed even after a failed write; the result is that of the inspection, not of the flush.
  buf_flush(env->err);
  return r;
}
