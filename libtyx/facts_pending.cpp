/* tyx: stand-ins for services not written yet (see facts_pending.h). */
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "facts_pending.h"
#include "alloc.h"
#include "buf.h"
#include "env.h"
#include "hash.h"
#include "io.h"
#include "str.h"
#include "sym.h"
#include "tag.h"

namespace {

bool is_int (TagType t)
{
  return t == TAG_SW || (t >= TAG_S64 && t <= TAG_UW);
}

bool is_signed (TagType t)
{
  return t == TAG_SW || (t >= TAG_S64 && t <= TAG_S8);
}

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

const Tag * deref (const Tag *t)
{
  if (t && t->type == TAG_PVAR && t->data.pvar && t->data.pvar->bound)
    return &t->data.pvar->value;
  return t;
}

} // namespace

Uw * pending_tag_hash_uw (const Tag *tag, Uw *dest)
{
  Hash h;
  hash_init(&h);
  if (! hash_update_tag(&h, tag)) {
    hash_clean(&h);
    err_write_1("tag_hash_uw: hash_update_tag: ");
    pending_err_inspect_tag(tag);
    err_write_1("\n");
    return nullptr;
  }
  *dest = hash_to_uw(&h);
  return dest;
}

Uw * pending_uw_hash_uw (Uw value, Uw *dest)
{
  Hash h;
  hash_init(&h);
  hash_update(&h, "uw", 3);
  hash_update(&h, &value, sizeof(value));
  *dest = hash_to_uw(&h);
  return dest;
}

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
  if (! tag_init_copy(&tmp, value))
    return nullptr;
  var->value = tmp;
  var->bound = true;
  return var;
}

void pending_var_reset (Var *var)
{
  if (var->bound) {
    tag_clean(&var->value);
    memset(&var->value, 0, sizeof(Tag));
    var->bound = false;
  }
}

Var ** pending_pvar_init_copy (Var **dest, Var * const *src)
{
  (*src)->ref_count++;
  *dest = *src;
  return dest;
}

void pending_pvar_clean (Var **pvar)
{
  Var *var = *pvar;
  if (var && --var->ref_count <= 0) {
    pending_var_reset(var);
    free(var);
  }
}

void pending_fact_action_delete_all (FactAction *action)
{
  while (action) {
    FactAction *next = action->next;
    free(action);
    action = next;
  }
}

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
      total += r + (i ? 2 : 0);
    }
    Sw r = buf_write_1(buf, "}");
    return r < 0 ? r : total + r;
  }
  default:
    return buf_f(buf, "<%s>", tag_type_to_string(tag->type));
  }
}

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
  if (! env || ! env->err)
    return -1;
  Sw r = pending_buf_inspect_tag(env->err, tag);
  buf_flush(env->err);
  return r;
}
