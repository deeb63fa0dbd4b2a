/* tyx: pattern queries. */
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "libtyx/facts/facts_with.h"
#include "libtyx/facts/facts.h"
#include "libtyx/base/alloc.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/compound/list.h"
#include "libtyx/arith/compare.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/cell/var.h"
#include "libtyx/buf/io.h"
#include "libtyx/facts/facts_index.h"
#include "libtyx/facts/facts_internal.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

// Lets a bound variable stand for its value in a range key: the key gets the address of the value
// inside the variable, not a copy, so the variable must outlive the cursor and keep its value
// while the cursor walks. A tag of another type, a NULL tag and a TAG_PVAR without a variable come
// back as they are.
Tag * key_place (Tag *tag)
{
  if (tag && tag->type == TAG_PVAR && tag->data.pvar)
    return &tag->data.pvar->value;
  return tag;
}

// Builds one end of a range. With a source fact the struct is copied but the three tags stay the
// caller's, so they must live as long as the cursor; without one, all three places take the same
// sentinel, which leaves that end open.
void key_init (Fact *dest, const Fact *src, Tag *place, U64 id)
{
  if (src) {
    *dest = *src;
    dest->subject = key_place(dest->subject);
    dest->predicate = key_place(dest->predicate);
    dest->object = key_place(dest->object);
  }
  else {
    dest->subject = dest->predicate = dest->object = place;
    dest->id = id;
  }
}

// Unbinds the variable while the slot still holds it, then gives up the hold. The reset matters to
// a join: the variable must be unbound again before an outer pattern moves on and this pattern is
// planned anew.
void release_var (Var **slot)
{
  if (*slot) {
    var_reset(*slot);
    pvar_clean(slot);
    *slot = nullptr;
  }
}

// A NULL variable marks a place that needs no binding and leaves the slot untouched, so
// facts_cursor_init must have zeroed the cursor first.
void take_var (Var **slot, Var *var)
{
  if (var)
    pvar_init_copy(slot, &var);
}

// Binds a place's variable to the fact's value: 1 bound, 0 the value
// is not of the variable's type, -1 an error.
int bind (Var *var, Tag *value)
{
  if (! var)
    return 1;
  // Drops the value of the fact before this one, and does so ahead of the type test, so that a
  // mismatch leaves the variable unbound rather than holding a stale value.
  var_reset(var);
  const Sym *type;
  if (! tag_type(value, &type))
    return -1;
  // Types are compared as pointers. A variable of type Tag takes a value of any type; another one
  // takes exact matches only, and a mismatch makes the caller pass on to the next fact.
  if (var->type != &g_sym_Tag && var->type != type)
    return 0;
  return var_set(var, value) ? 1 : -1;
}

} // namespace

// Places a cursor before the first fact not below the start, with both ends inclusive; a NULL end
// leaves that side open. The old contents of the cursor are overwritten without being released, so
// a cursor still in use must go through facts_cursor_clean first.
FactsCursor * facts_cursor_init (Facts *facts, FactsCursor *cursor,
                                 FactsIndex *index, const Fact *start,
                                 const Fact *end)
{
  if (facts)
    facts_settle_index(facts, index);
  FactsCursor tmp;
  memset(&tmp, 0, sizeof(tmp));
  key_init(&tmp.start, start, &g_tag_first, 0);
  key_init(&tmp.end, end, &g_tag_last, UINT64_MAX);
  facts_index_seek(index, &tmp.start, false, &tmp.leaf, &tmp.slot);
  // Read after the index is settled and the place is found, so that leaf and slot belong to this
  // version; facts_cursor_next trusts them only while the two versions agree.
  tmp.version = index->version;
  tmp.facts = facts;
  tmp.index = index;
  *cursor = tmp;
  return cursor;
}

// Gives back the values of the fact returned last.
static void forget_last (FactsCursor *cursor)
{
  // The subject doubles as the flag that a fact is held. Clearing it makes a second call harmless,
  // which lets facts_cursor_clean run again on a cursor that has already ended.
  if (cursor->last.subject) {
    facts_release_values(cursor->facts, &cursor->last);
    cursor->last.subject = nullptr;
  }
}

// Steps to the next fact in the range whose values fit the variables. Returning dest with NULL in
// it means the end, while returning NULL itself means an error, so callers must test both. Facts
// that fail a type test are skipped inside the loop.
Fact ** facts_cursor_next (FactsCursor *cursor, Fact **dest)
{
  if (cursor->facts)
    facts_settle_index(cursor->facts, cursor->index);
  for (;;) {
    Fact *f = nullptr;
    // Once leaf is NULL the walk is over for good: a later change to the index does not revive it,
    // since the new search is made only for a cursor that still has a leaf.
    if (cursor->leaf) {
      const FactsIndex *index = cursor->index;
      // A change to the index may have moved the facts between leaves,
      // or removed the one returned last: take up the walk by value.
      if (cursor->version != index->version) {
        if (cursor->last.subject)
          facts_index_seek(index, &cursor->last, true, &cursor->leaf,
                           &cursor->slot);
        else
          facts_index_seek(index, &cursor->start, false, &cursor->leaf,
                           &cursor->slot);
        cursor->version = index->version;
      }
      // A slot equal to the count stands past the last fact of its leaf. This is a loop, not a
      // single step, so that an empty leaf is passed over as well.
      while (cursor->leaf && cursor->slot == cursor->leaf->count) {
        cursor->leaf = cursor->leaf->next;
        cursor->slot = 0;
      }
      if (cursor->leaf) {
        // The slot moves on before the fact is matched, so the cursor already stands after it
        // whether the fact is returned or skipped.
        f = cursor->leaf->fact[cursor->slot++];
        // The values of the next facts lie far apart: ask for them
        // while this one is matched.
        if (cursor->slot < cursor->leaf->count) {
          const Fact *n = cursor->leaf->fact[cursor->slot];
          __builtin_prefetch(n->subject);
          __builtin_prefetch(n->predicate);
          __builtin_prefetch(n->object);
          // The use counts a step takes may lie on the next line.
          for (Tag *t : {n->subject, n->predicate, n->object})
            __builtin_prefetch(&facts_interned_item(t)->usage, 1);
          if (cursor->slot + 1 < cursor->leaf->count)
            __builtin_prefetch(cursor->leaf->fact[cursor->slot + 1]);
        }
        // The end belongs to the range: a fact equal to it is still taken, and the first greater
        // one closes the walk.
        if (index->compare(&cursor->end, f) < 0)
          cursor->leaf = nullptr;
        else {
          // Kept before the last one is given back: both may share
          // a value used by nothing else.
          facts_keep_values(f);
          forget_last(cursor);
          // Copied by value, since the item behind f may be gone by the next call; the values it
          // points to stay alive through the hold just taken. Skipped facts are recorded too, so a
          // new search does not go back over them.
          cursor->last = *f;
        }
      }
    }
    if (! cursor->leaf) {
      // Reaching the end cleans the cursor by itself: the held values are given back and the
      // variables are unbound and released. A caller that walks to the end owes no further clean.
      facts_cursor_clean(cursor);
      *dest = nullptr;
      return dest;
    }
    int r;
    // The chain stops at the first place that does not bind, and r keeps its result: 0 tries the
    // next fact, -1 leaves with an error.
    if ((r = bind(cursor->pvar_subject, f->subject)) == 1 &&
        (r = bind(cursor->pvar_predicate, f->predicate)) == 1)
      r = bind(cursor->pvar_object, f->object);
    if (r == 1) {
      *dest = f;
      return dest;
    }
    if (r < 0) {
      // After an error no variable is left half bound. The cursor still holds them and the last
      // fact, so facts_cursor_clean is still due.
      for (Var *v : {cursor->pvar_subject, cursor->pvar_predicate,
                     cursor->pvar_object})
        if (v)
          var_reset(v);
      return nullptr;
    }
  }
}

void facts_cursor_clean (FactsCursor *cursor)
{
  forget_last(cursor);
  release_var(&cursor->pvar_subject);
  release_var(&cursor->pvar_predicate);
  release_var(&cursor->pvar_object);
}

// Picks the walk by which places are unbound at this moment. A variable bound earlier counts as a
// known value, which is how a join passes the values of one pattern on to the next.
FactsCursor * facts_with_tags (Facts *facts, FactsCursor *cursor,
                               Tag *subject, Tag *predicate, Tag *object)
{
  bool us, up, uo;
  if (! tag_is_unbound_var(subject, &us) ||
      ! tag_is_unbound_var(predicate, &up) ||
      ! tag_is_unbound_var(object, &uo))
    return nullptr;
  if (us && up && uo)
    return facts_with_0(facts, cursor, subject->data.pvar,
                        predicate->data.pvar, object->data.pvar);
  if (! us && ! up && ! uo)
    return facts_with_3(facts, cursor, subject, predicate, object);
  return facts_with_1_2(facts, cursor, subject, predicate, object,
                        us ? subject->data.pvar : nullptr,
                        up ? predicate->data.pvar : nullptr,
                        uo ? object->data.pvar : nullptr);
}

static FactsCursor * with_all (Facts *facts, FactsCursor *cursor,
                               FactsIndex *index, Var *s, Var *p,
                               Var *o)
{
  if (! facts_cursor_init(facts, cursor, index, nullptr, nullptr))
    return nullptr;
  // The variables are taken after the init, which zeroes the cursor and would wipe slots filled
  // before it.
  take_var(&cursor->pvar_subject, s);
  take_var(&cursor->pvar_predicate, p);
  take_var(&cursor->pvar_object, o);
  return cursor;
}

FactsCursor * facts_with_0 (Facts *facts, FactsCursor *cursor,
                            Var *pvar_subject, Var *pvar_predicate,
                            Var *pvar_object)
{
  return with_all(facts, cursor, facts->index_spo, pvar_subject,
                  pvar_predicate, pvar_object);
}

// Walks the whole database as facts_with_0 does, but through another index, so the facts come in
// that index's order.
FactsCursor * facts_with_0_id (Facts *facts, FactsCursor *cursor,
                               Var *pvar_subject, Var *pvar_predicate,
                               Var *pvar_object)
{
  return with_all(facts, cursor, facts->index, pvar_subject,
                  pvar_predicate, pvar_object);
}

// Handles one or two known places. A place with a variable spans from the first sentinel to the
// last, a known one has the same tag at both ends. Both facts are locals, which is fine as
// facts_cursor_init copies them.
FactsCursor * facts_with_1_2 (Facts *facts, FactsCursor *cursor,
                              Tag *subject, Tag *predicate, Tag *object,
                              Var *pvar_subject, Var *pvar_predicate,
                              Var *pvar_object)
{
  Fact start, end;
  start.subject = pvar_subject ? &g_tag_first : subject;
  start.predicate = pvar_predicate ? &g_tag_first : predicate;
  start.object = pvar_object ? &g_tag_first : object;
  start.id = 0;
  end.subject = pvar_subject ? &g_tag_last : subject;
  end.predicate = pvar_predicate ? &g_tag_last : predicate;
  end.object = pvar_object ? &g_tag_last : object;
  end.id = UINT64_MAX;
  FactsIndex *index;
  // The known places are not checked again during the walk, so the index must order them ahead of
  // the unknown ones. With subject and object known and predicate unknown, the first test fails on
  // the object, the second on the predicate, and index_osp is left.
  if (! pvar_subject && pvar_object)
    index = facts->index_spo;
  else if (! pvar_predicate)
    index = facts->index_pos;
  else
    index = facts->index_osp;
  if (! facts_cursor_init(facts, cursor, index, &start, &end))
    return nullptr;
  take_var(&cursor->pvar_subject, pvar_subject);
  take_var(&cursor->pvar_predicate, pvar_predicate);
  take_var(&cursor->pvar_object, pvar_object);
  return cursor;
}

FactsCursor * facts_with_3 (Facts *facts, FactsCursor *cursor,
                            Tag *subject, Tag *predicate, Tag *object)
{
  Fact key = {subject, predicate, object, 0};
  return facts_cursor_init(facts, cursor, facts->index_spo, &key, &key);
}

FactsCursor * facts_with_tuple (Facts *facts, FactsCursor *cursor,
                                Tuple *tuple)
{
  if (tuple->count != 3) {
    err_write_1("facts_with_tuple: Tuple count != 3: ");
    Tag t = {};
    t.type = TAG_TUPLE;
    t.data.tuple = *tuple;
    err_inspect_tag(&t);
    err_write_1("\n");
    return nullptr;
  }
  return facts_with_tags(facts, cursor, tuple->tag, tuple->tag + 1,
                         tuple->tag + 2);
}

// Flattens a list of lists into a spec whose pointers lead into the list's own tags. The array is
// the caller's to free, and the list must outlive every use of the spec or of a cursor made from
// it.
FactsSpec facts_spec_new_list (const List *list)
{
  if (! list)
    return nullptr;
  // The first pass checks and sizes everything, so the second needs no tests. Lists of 3 and 5
  // elements give 1 + 4 + 6 = 11 slots: a NULL after each group and one more to end the spec.
  Uw size = 1;
  for (const List *l = list; l; l = list_next(l)) {
    if (l->tag.type != TAG_PLIST) {
      err_puts("facts_spec_new_list: invalid spec: not a List of List");
      return nullptr;
    }
    Sw n = list_length(l->tag.data.plist);
    if (n < 3) {
      err_puts("facts_spec_new_list: invalid spec: list length < 3");
      return nullptr;
    }
    if (! (n & 1)) {
      err_puts("facts_spec_new_list: invalid spec: list length != 3 + 2 * n");
      return nullptr;
    }
    size += n + 1;
  }
  FactsSpec spec = static_cast<FactsSpec>(alloc(size * sizeof(Tag *)));
  if (! spec)
    return nullptr;
  Uw pos = 0;
  for (const List *l = list; l; l = list_next(l)) {
    for (List *e = l->tag.data.plist; e; e = list_next(e))
      spec[pos++] = &e->tag;
    spec[pos++] = nullptr;
  }
  spec[pos] = nullptr;
  return spec;
}

FactsSpecCursor * facts_spec_cursor_init (FactsSpecCursor *cursor,
                                          FactsSpec spec)
{
  cursor->spec = spec;
  cursor->subject = spec[0];
  cursor->pos = 1;
  return cursor;
}

bool facts_spec_cursor_next (FactsSpecCursor *cursor, Fact *dest)
{
  while (cursor->subject) {
    Tag *p = cursor->spec[cursor->pos];
    if (! p) {
      // The slot after the separator is the next subject, or the NULL that ends the spec and so
      // the loop. Adding 2 steps over both to that group's first predicate.
      cursor->subject = cursor->spec[cursor->pos + 1];
      cursor->pos += 2;
      continue;
    }
    Tag *o = cursor->spec[cursor->pos + 1];
    if (! o) {
      err_puts("facts_spec_cursor_next: NULL object");
      return false;
    }
    cursor->pos += 2;
    dest->subject = cursor->subject;
    dest->predicate = p;
    dest->object = o;
    dest->id = 0;
    return true;
  }
  return false;
}

U64 facts_spec_count_facts (FactsSpec spec)
{
  FactsSpecCursor cursor;
  Fact f;
  U64 n = 0;
  facts_spec_cursor_init(&cursor, spec);
  while (facts_spec_cursor_next(&cursor, &f))
    n++;
  return n;
}

// Rewrites each pair as a group of its own with the subject repeated: {s, p1, o1, p2, o2, NULL,
// NULL} becomes {s, p1, o1, NULL, s, p2, o2, NULL, NULL}, 4 * 2 + 1 = 9 slots. The fixed stride of
// 4 is what sorting and the join levels rely on. An empty spec gives NULL, just as a failed
// allocation does.
FactsSpec facts_spec_new_expand (FactsSpec spec)
{
  U64 n = facts_spec_count_facts(spec);
  if (! n)
    return nullptr;
  FactsSpec expanded = static_cast<FactsSpec>
    (alloc((4 * n + 1) * sizeof(Tag *)));
  if (! expanded)
    return nullptr;
  FactsSpecCursor cursor;
  Fact f;
  Uw pos = 0;
  facts_spec_cursor_init(&cursor, spec);
  while (facts_spec_cursor_next(&cursor, &f)) {
    expanded[pos++] = f.subject;
    expanded[pos++] = f.predicate;
    expanded[pos++] = f.object;
    expanded[pos++] = nullptr;
  }
  expanded[pos] = nullptr;
  return expanded;
}

// Bubble sort in place, for an expanded spec only, since it steps by 4. Equal patterns keep their
// order. An error may leave the patterns partly sorted, but each one whole.
FactsSpec facts_spec_sort (FactsSpec spec)
{
  U64 n = facts_spec_count_facts(spec);
  // Written as i + 1 < n because n is unsigned: with n = 0, n - 1 would wrap around.
  for (U64 i = 0; i + 1 < n; i++)
    for (U64 j = 0; j + i + 1 < n; j++) {
      Tag **a = spec + 4 * j, **b = spec + 4 * (j + 1);
      Fact fa = {a[0], a[1], a[2], 0}, fb = {b[0], b[1], b[2], 0};
      S8 r = compare_fact_unbound_var_count(&fa, &fb);
      if (r == -2)
        return nullptr;
      if (r > 0)
        for (int k = 0; k < 3; k++) {
          Tag *t = a[k];
          a[k] = b[k];
          b[k] = t;
        }
    }
  return spec;
}

FactsWithCursor * facts_with (Facts *facts, FactsWithCursor *cursor,
                              FactsSpec spec)
{
  FactsWithCursor tmp;
  memset(&tmp, 0, sizeof(tmp));
  tmp.facts = facts;
  tmp.facts_count = facts_spec_count_facts(spec);
  // A spec without patterns gets no levels, and its cursor ends at the first step.
  if (tmp.facts_count) {
    tmp.levels = static_cast<FactsWithCursorLevel *>
      (alloc(tmp.facts_count * sizeof(FactsWithCursorLevel)));
    if (! tmp.levels)
      return nullptr;
    if (! (tmp.spec = facts_spec_new_expand(spec))) {
      free(tmp.levels);
      return nullptr;
    }
  }
  *cursor = tmp;
  return cursor;
}

FactsWithCursor * facts_with_list (Facts *facts, FactsWithCursor *cursor,
                                   const List *list)
{
  FactsSpec spec = facts_spec_new_list(list);
  if (! spec) {
    err_puts("facts_with_list: facts_spec_new_list");
    return nullptr;
  }
  FactsWithCursor *r = facts_with(facts, cursor, spec);
  free(spec);
  return r;
}

static Fact ** with_end (FactsWithCursor *cursor, Fact **dest)
{
  // With the count at 0, further steps report the end at once and facts_with_cursor_clean does
  // nothing, so the arrays are not freed twice.
  cursor->facts_count = 0;
  free(cursor->levels);
  cursor->levels = nullptr;
  free(cursor->spec);
  cursor->spec = nullptr;
  *dest = nullptr;
  return dest;
}

// Nested loops over the patterns, one level each, walked with backtracking. A solution is one fact
// per level; dest receives the last pattern's fact, while the variables hold the values of all of
// them.
Fact ** facts_with_cursor_next (FactsWithCursor *cursor, Fact **dest)
{
  Fact *f = nullptr;
  if (! cursor->facts_count) {
    *dest = nullptr;
    return dest;
  }
  // Level equal to the count means the last call found a solution, so the innermost cursor is
  // advanced first. With 2 patterns, when it runs out the level goes 2, 1, 0 and the loop below
  // advances the outer pattern.
  if (cursor->level == cursor->facts_count) {
    FactsWithCursorLevel *last = cursor->levels + cursor->level - 1;
    if (! facts_cursor_next(&last->cursor, &last->fact))
      return nullptr;
    if (last->fact) {
      *dest = last->fact;
      return dest;
    }
    free(last->spec);
    last->spec = nullptr;
    if (--cursor->level == 0)
      return with_end(cursor, dest);
    cursor->level--;
  }
  while (cursor->level < cursor->facts_count) {
    FactsWithCursorLevel *l = cursor->levels + cursor->level;
    // A level's spec doubles as the sign that its cursor is open. It is built on entering the
    // level and dropped when the level runs out, so the pattern is planned again for each outer
    // fact, with the variables as they are bound then.
    if (! l->spec) {
      // Skips the previous level's own pattern and its NULL. Level i thus holds the patterns from
      // i on, at least one, so the expansion is not given an empty spec.
      FactsSpec from = cursor->level ? (l - 1)->spec + 4 : cursor->spec;
      if (! (l->spec = facts_spec_new_expand(from)))
        return nullptr;
      if (! facts_with_tags(cursor->facts, &l->cursor, l->spec[0],
                            l->spec[1], l->spec[2]))
        return nullptr;
    }
    if (! facts_cursor_next(&l->cursor, &f))
      return nullptr;
    l->fact = f;
    if (f)
      cursor->level++;
    else {
      // The exhausted range cursor has already cleaned itself, leaving just the spec to free
      // before stepping back to the outer pattern.
      free(l->spec);
      l->spec = nullptr;
      if (cursor->level == 0)
        return with_end(cursor, dest);
      cursor->level--;
    }
  }
  *dest = f;
  return dest;
}

void facts_with_cursor_clean (FactsWithCursor *cursor)
{
  if (! cursor->facts_count)
    return;
  for (U64 i = 0; i < cursor->facts_count; i++) {
    FactsWithCursorLevel *l = cursor->levels + i;
    // For a join dropped before its end. Levels without a spec are either not yet entered or
    // already run out, and need no cursor clean.
    if (l->spec) {
      free(l->spec);
      l->spec = nullptr;
      facts_cursor_clean(&l->cursor);
    }
  }
  free(cursor->levels);
  cursor->levels = nullptr;
  free(cursor->spec);
  cursor->spec = nullptr;
  cursor->facts_count = 0;
}
