// Readers of pointers, variables, copy-on-write cells and times.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_compound.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/cell/cow.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/cell/pointer.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"

// Reads a pointer literal: a type name and one or more stars in parentheses, then an unsigned
// address, as in "(U8*) 0". A positive answer is the bytes read, 0 is no match and a negative one
// an error. *dest is written on success alone, so a caller must not use it after 0 or less.
Sw buf_parse_pointer (Buf *buf, Pointer *dest)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "(");
  if (r <= 0)
    return r;
  Sw total = r;
  const Sym *type;
  if ((r = parse_module_name_sym(buf, &type)) <= 0)
    return save.fail(r);
  total += r;
  Uw stars = 0;
  while ((r = parse_read_text(buf, "*")) > 0) {
    stars++;
    total += r;
  }
  if (r < 0)
    return save.fail(r);
  // Without a star this is a type before some other value, such as "(U8) 5", so it is no match
  // rather than an error.
  if (! stars)
    return save.fail(0);
  char name[1024];
  // The stars become part of the type's name: U8 with two stars takes 2 + 2 = 4 bytes and is
  // looked up as "U8**". The bound keeps the sum at 1023 or less, so it fits the block and
  // survives the cast to U32 below.
  if (type->size + stars >= sizeof(name))
    return save.fail(-1);
  memcpy(name, type->ptr, type->size);
  memset(name + type->size, '*', stars);
  Str text = {nullptr, static_cast<U32>(type->size + stars), name};
  const Sym *pointer_type = str_to_sym(&text);
  if (! pointer_type)
    return save.fail(-1);
  if ((r = parse_read_text(buf, ")")) <= 0)
    return save.fail(r);
  total += r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(r);
  total += r;
  Uw address;
  if ((r = buf_parse_uw(buf, &address)) <= 0)
    return save.fail(r);
  total += r;
  // Text never becomes a live address unless native code is trusted.
  if (address && securelevel(0) > 0) {
    err_puts("buf_parse_pointer: non-null address refused above"
             " securelevel 0");
    return save.fail(-1);
  }
  Pointer p;
  if (! pointer_init(&p, pointer_type, nullptr,
                     reinterpret_cast<void *>(address)))
    return save.fail(-1);
  *dest = p;
  return total;
}

namespace {

// Shared by the two raw pointer readers. After a positive answer the caller owns *value and must
// release it with mp_clear; after 0 or less both callers leave it alone.
Sw parse_raw_pointer (Buf *buf, const char *prefix, Integer *value)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, prefix);
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(parse_no_match_at_end(buf, r));
  total += r;
  if ((r = buf_parse_integer(buf, value)) <= 0)
    return save.fail(parse_no_match_at_end(buf, r));
  return total + r;
}

} // namespace

Sw buf_parse_ptr (Buf *buf, void **dest)
{
  Integer i;
  Sw r = parse_raw_pointer(buf, "(Ptr)", &i);
  if (r <= 0)
    return r;
  // A value other than zero is reported but not refused: its bytes count as read and the result is
  // still a null pointer.
  if (! mp_iszero(&i)) {
    err_write_1("buf_parse_ptr: non-null Ptr 0x");
    err_inspect_integer_hexadecimal(&i);
    err_puts("");
  }
  mp_clear(&i);
  *dest = nullptr;
  return r;
}

Sw buf_parse_ptr_free (Buf *buf, void **dest)
{
  // The helper's own save ends once it succeeds, so this outer one is needed to step back before
  // the prefix when the integer is not zero. Unlike buf_parse_ptr, that case is no match here.
  ParseSave save(buf);
  Integer i;
  Sw r = parse_raw_pointer(buf, "(PtrFree)", &i);
  if (r <= 0)
    return r;
  bool zero = mp_iszero(&i);
  mp_clear(&i);
  if (! zero)
    return save.fail(0);
  *dest = nullptr;
  return r;
}

Sw buf_parse_ptag (Buf *buf, Tag **dest)
{
  (void) buf;
  (void) dest;
  err_puts("buf_parse_ptag: not implemented");
  return -1;
}

namespace {

// An optional type in parentheses, then at least one white-space
// character; `Tag` without one.
Sw parse_declared_type (Buf *buf, const Sym **type)
{
  ParseSave save(buf);
  *type = &g_sym_Tag;
  Sw r = parse_paren_type_name(buf, type);
  if (r < 0)
    return save.fail(r);
  if (! r)
    return 0;
  Sw s = parse_spaces(buf);
  // The answer 0 already means that no type was given and `Tag` applies, so a type with no white
  // space after it needs an answer of its own. Both callers turn -2 into no match.
  if (s <= 0)
    return save.fail(parse_no_match_at_end(buf, s) ? s : -2);
  return r + s;
}

} // namespace

// Reads "?" as a new variable of the declared type, or "?0x" and digits as one more reference to
// the variable at that address. The type's bytes count too: "(U8) ?" is 4 + 1 + 1 = 6.
Sw buf_parse_pvar (Buf *buf, Var **dest)
{
  ParseSave save(buf);
  const Sym *type;
  Sw total = parse_declared_type(buf, &type);
  if (total < 0)
    return save.fail(total == -2 ? 0 : total);
  Sw r = parse_read_text(buf, "?");
  if (r <= 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, "0x")) < 0)
    return save.fail(r);
  if (r > 0) {
    total += r;
    Uw address;
    if ((r = buf_parse_uw_hexadecimal(buf, &address)) <= 0)
      return save.fail(r);
    total += r;
    Character c;
    // The digits must end the word: "?0x1fz" is no match because z could go on an identifier. The
    // end of the input is accepted as an end.
    Sw p = buf_peek_character_utf8(buf, &c);
    if (p > 0 && ! ident_character_is_reserved(c))
      return save.fail(0);
    // Program text must not name live records by their address.
    if (securelevel(0) > 0) {
      err_puts("buf_parse_pvar: variable address refused above"
               " securelevel 0");
      return save.fail(-1);
    }
    Var *var = reinterpret_cast<Var *>(address);
    Var *ref = nullptr;
    // Address 0 names no variable and is an error, tested before the copy is tried.
    if (! var || ! pvar_init_copy(&ref, &var))
      return save.fail(-1);
    *dest = ref;
    return total;
  }
  Var *var = nullptr;
  if (! pvar_init(&var, type))
    return save.fail(-1);
  *dest = var;
  return total;
}

Sw buf_parse_cow (Buf *buf, Cow *dest)
{
  ParseSave save(buf);
  const Sym *type;
  Sw total = parse_declared_type(buf, &type);
  if (total < 0)
    return save.fail(total == -2 ? 0 : total);
  Sw r = parse_read_text(buf, "cow");
  if (r <= 0)
    return save.fail(r);
  total += r;
  // At least one white-space character must follow, so a longer word such as "cowboy" is not taken
  // for a cell.
  Sw s = parse_spaces(buf);
  if (s <= 0)
    return save.fail(s);
  total += s;
  Cow cow;
  if (! cow_init(&cow, type))
    return save.fail(-1);
  // From here on the cell is owned by this function, so each failing path cleans it before
  // rewinding.
  if ((r = buf_parse_tag(buf, cow_read_write(&cow))) <= 0) {
    cow_clean(&cow);
    return save.fail(r);
  }
  total += r;
  // `Tag` takes a value of any type. Any other declared type must be the very symbol that tag_type
  // gives for the value; nothing is converted to fit.
  if (type != &g_sym_Tag) {
    const Sym *value_type;
    if (! tag_type(cow_read_write(&cow), &value_type)) {
      cow_clean(&cow);
      return save.fail(-1);
    }
    if (value_type != type) {
      err_write_1("buf_parse_cow: type mismatch: ");
      err_inspect_sym(type);
      err_write_1(" != ");
      err_inspect_sym(value_type);
      cow_clean(&cow);
      return save.fail(-1);
    }
  }
  // Freezing comes last because both the reading and the type check go through cow_read_write.
  if (! cow_freeze(&cow)) {
    cow_clean(&cow);
    return save.fail(-1);
  }
  *dest = cow;
  return total;
}

Sw buf_parse_pcow (Buf *buf, Cow **dest)
{
  return parse_new(buf, dest, buf_parse_cow, cow_clean);
}

namespace {

// Comments and white space of any kind, as often as they come.
Sw gaps (Buf *buf)
{
  return parse_gaps(buf, nullptr, 0);
}

// The pair is one block of two tags, tv_sec first and tv_nsec second. Both must hold valid tags by
// the time this is called, as both are cleaned.
void time_pair_delete (Tag *pair)
{
  if (pair) {
    tag_clean(pair);
    tag_clean(pair + 1);
    free(pair);
  }
}

// After a member's value of a time: 2 for the closing brace, 1 for a
// separator and the gaps after it, 0 for neither (1 when `lenient`);
// the bytes read are added to *total.
Sw after_member (Buf *buf, Sw *total, bool lenient)
{
  Sw g = gaps(buf);
  if (g < 0)
    return g;
  *total += g;
  Sw e = parse_read_text(buf, "}");
  if (e < 0)
    return e;
  if (e > 0) {
    *total += e;
    return 2;
  }
  if ((e = parse_read_text(buf, ",")) < 0)
    return e;
  // With "tv_sec: 1 tv_nsec: 2" the strict caller gets 0 after the 1, while the lenient one goes
  // on with e at 0 and gets 1, as if a comma had been there.
  if (! e && ! lenient)
    return 0;
  *total += e;
  if ((g = gaps(buf)) < 0)
    return g;
  *total += g;
  return 1;
}

// The number form: members read as signed words.
Sw parse_time_sw (Buf *buf, Time *dest)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "%Time{");
  if (r <= 0)
    return r;
  Sw total = r;
  if ((r = gaps(buf)) < 0)
    return save.fail(r);
  total += r;
  Time t = {};
  if ((r = parse_read_text(buf, "}")) < 0)
    return save.fail(r);
  if (r > 0) {
    *dest = t;
    return total + r;
  }
  auto after_value = [&] () { return after_member(buf, &total, false); };
  // A member left out keeps the zero it started with, so "%Time{tv_nsec: 5}" gives 0 and 5; one
  // that is repeated takes its last value.
  for (;;) {
    Sw end = 0;
    if ((r = parse_read_text(buf, "tv_sec:")) < 0)
      return save.fail(r);
    if (r > 0) {
      total += r;
      if ((r = gaps(buf)) < 0)
        return save.fail(r);
      total += r;
      if ((r = buf_parse_sw(buf, &t.tv_sec)) <= 0)
        return save.fail(r);
      total += r;
      if ((end = after_value()) < 0)
        return save.fail(end);
      if (end == 2)
        break;
      // A separator starts the loop again, so either member may follow. With none (0), control
      // falls through and tv_nsec must come next, the gaps before it being read already.
      if (end == 1)
        continue;
    }
    if ((r = parse_read_text(buf, "tv_nsec:")) < 0)
      return save.fail(r);
    // Neither name is here, which also refuses a comma just before the closing brace.
    if (! r)
      return save.fail(-1);
    total += r;
    if ((r = gaps(buf)) < 0)
      return save.fail(r);
    total += r;
    if ((r = buf_parse_sw(buf, &t.tv_nsec)) <= 0)
      return save.fail(r);
    total += r;
    if ((end = after_value()) < 0)
      return save.fail(end);
    if (end == 2)
      break;
    if (end == 0)
      return save.fail(-1);
  }
  *dest = t;
  return total;
}

// The form-list form: members read as any forms, kept for evaluation.
Sw parse_time_tags (Buf *buf, Time *dest)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "%Time{");
  if (r <= 0)
    return r;
  Sw total = r;
  Tag *pair = static_cast<Tag *>(alloc(2 * sizeof(Tag)));
  if (! pair)
    return save.fail(-1);
  // Both slots get a type that owns nothing before the first step that can fail, since the failure
  // path cleans both.
  pair[0].type = pair[1].type = TAG_SW;
  // Every failure after the allocation must leave through this lambda, or the pair would leak.
  auto fail = [&] (Sw v) {
    time_pair_delete(pair);
    return save.fail(v);
  };
  if ((r = gaps(buf)) < 0)
    return fail(r);
  total += r;
  // The separator is taken when it is there.
  auto after_value = [&] () { return after_member(buf, &total, true); };
  // Answers 0 when the name is not there, -3 when the name is there but no form follows, and
  // otherwise what after_value gives. As the lenient mode does not answer 0, a 0 here means that
  // nothing was read.
  auto member = [&] (const char *name, Tag *slot) -> Sw {
    Sw m = parse_read_text(buf, name);
    if (m <= 0)
      return m;
    total += m;
    Sw g = gaps(buf);
    if (g < 0)
      return g;
    total += g;
    Tag value = {};
    Sw v = buf_parse_tag(buf, &value);
    if (v <= 0)
      return v ? v : -3;
    // A repeated member replaces the earlier value, which has to be released first.
    tag_clean(slot);
    *slot = value;
    total += v;
    return after_value();
  };
  if ((r = parse_read_text(buf, "}")) < 0)
    return fail(r);
  if (r > 0)
    total += r;
  else {
    for (;;) {
      Sw sec = member("tv_sec:", pair);
      if (sec == -3)
        return fail(0);
      if (sec < 0)
        return fail(sec);
      if (sec == 2)
        break;
      Sw nsec = member("tv_nsec:", pair + 1);
      if (nsec == -3)
        return fail(0);
      if (nsec < 0)
        return fail(nsec);
      if (nsec == 2)
        break;
      // A pass that reads neither member would repeat forever at the same position, so it ends as
      // an error. One absent member is fine: "tv_nsec: b, tv_sec: a" takes tv_nsec in the first
      // pass and tv_sec in the second.
      if (! sec && ! nsec)
        return fail(-1);
    }
  }
  Time t = {};
  // The pair now belongs to *dest, and its owner has to release it.
  t.tag = pair;
  *dest = t;
  return total;
}

} // namespace

Sw buf_parse_time_as_sw (Buf *buf, Time *dest)
{
  return parse_time_sw(buf, dest);
}

Sw buf_parse_time_as_tags (Buf *buf, Time *dest)
{
  return parse_time_tags(buf, dest);
}

// The number form goes first, and any answer of 0 or less, errors included, leads to a second
// reading from the start as forms. "%Time{tv_sec: a}" takes that route because a is no number,
// while "%Time{}" is settled by the first reader as zeros.
Sw buf_parse_time (Buf *buf, Time *dest)
{
  Sw r = parse_time_sw(buf, dest);
  if (r > 0)
    return r;
  return parse_time_tags(buf, dest);
}

TYX_PARSE_TAG(pointer, buf_parse_pointer, pointer, TAG_POINTER)
TYX_PARSE_TAG(ptr, buf_parse_ptr, ptr, TAG_PTR)
TYX_PARSE_TAG(ptr_free, buf_parse_ptr_free, ptr_free, TAG_PTR_FREE)
TYX_PARSE_TAG(pvar, buf_parse_pvar, pvar, TAG_PVAR)
TYX_PARSE_TAG(time, buf_parse_time, time, TAG_TIME)
Sw buf_parse_tag_cow (Buf *buf, Tag *dest)
{
  // Fast path: text in the block that begins with neither a type in
  // brackets nor "cow" is no copy-on-write cell.
  if (buf->rpos + 3 <= buf->wpos && buf->wpos <= buf->size &&
      buf->ptr[buf->rpos] != '(' && memcmp(buf->ptr + buf->rpos, "cow", 3))
    return 0;
  // The tag's type changes on success alone, so after 0 or an error it is still what the caller
  // had.
  Sw r = buf_parse_pcow(buf, &dest->data.pcow);
  if (r > 0)
    dest->type = TAG_PCOW;
  return r;
}
