/* tyx: the facts database. */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "libtyx/facts/facts.h"
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/compound/list.h"
#include "libtyx/arith/compare.h"
#include "libtyx/buf/buf.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/facts/fact.h"
#include "libtyx/facts/facts_hooks.h"
#include "libtyx/facts/facts_internal.h"
#include "libtyx/value/value_internal.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/facts/facts_with.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/buf/log.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/facts/set.h"
#include "libtyx/facts/set_internal.h"
#include "libtyx/facts/facts_index.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/value/sym.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/value/tag.h"

namespace {

// Stamps are drawn from one counter for every database, so that no two
// states of any two databases share one. A database takes them by
// blocks: most changes move its stamp without an atomic operation,
// which would wait for every store still pending.
constexpr U64 STAMP_BLOCK = U64(1) << 16;
std::atomic<U64> g_stamp{0};

void stamp (Facts *facts)
{
  // A block's first stamp is never used: no stamp is 0.
  if (facts->stamp % STAMP_BLOCK == STAMP_BLOCK - 1 || ! facts->stamp)
    facts->stamp = g_stamp.fetch_add(STAMP_BLOCK,
                                     std::memory_order_relaxed);
  facts->stamp++;
}

// A change of one fact: the stamp moves, and the fact's parts take it.
void stamp_fact (Facts *facts, const Fact *fact)
{
  stamp(facts);
  for (U64 parts = facts_env_parts(fact); parts; parts &= parts - 1)
    facts->part_stamp[__builtin_ctzll(parts)] = facts->stamp;
}

// A change of the database whole: every part takes the new stamp.
void stamp_all (Facts *facts)
{
  stamp(facts);
  for (U64 &part : facts->part_stamp)
    part = facts->stamp;
}

// One journal line, "<verb> <fact>\n", into a sink. A line that
// cannot be written whole is taken back from the block, so the journal
// never holds half a line of a change that did not happen.
Sw log_line_buf (Buf *buf, const char *verb, const Fact *fact)
{
  Uw wpos = buf->wpos;
  Sw r = buf_inspect_fact_line(buf, verb, fact);
  if (r < 0)
    goto fail;
  // A write keeps what its sink refused in the block: ask the sink
  // whether the line went out.
  if (buf_flush(buf) < 0)
    goto fail;
  return r;
 fail:
  if (buf->wpos >= wpos)
    buf->wpos = wpos;
  return -1;
}

Sw log_line (Log *log, const char *verb, const Fact *fact)
{
  Sw r = log_line_buf(&log->buf, verb, fact);
  if (r < 0)
    return r;
  if (log->binary_path.size && log_line_buf(&log->binary_buf, verb, fact) < 0)
    return -1;
  return r;
}

SetItem__tag * interned_item (const Tag *interned)
{
  return reinterpret_cast<SetItem__tag *>(const_cast<Tag *>(interned));
}

// The fact set's hash of a fact of interned values, mixed from the
// hashes they were interned under: no value is read or hashed again.
// Equal values of two types are interned apart, so, as with a hash of
// the values themselves, their facts hash apart.
Uw fact_hash_of (U64 subject, U64 predicate, U64 object)
{
  U64 h = subject;
  h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL + predicate;
  h = (h ^ (h >> 29)) * 0x94D049BB133111EBULL + object;
  return static_cast<Uw>(h ^ (h >> 31));
}

Uw interned_fact_hash (const Fact *fact)
{
  return fact_hash_of(interned_item(fact->subject)->hash,
                      interned_item(fact->predicate)->hash,
                      interned_item(fact->object)->hash);
}

// Values used by more than one fact, found again by their bits: a
// value whose type holds it whole in one word hashes and compares by
// that word alone, so an item of the same type and bits is the one
// the set would find, and no hash is needed to find it; an identifier
// is its two interned symbols, compared by address. 16 KB: a larger
// table finds hardly more at a load, and costs a page fault for each
// 4 KB the values spread over.
constexpr Uw RECENT = 1024;

} // namespace

// A value's bits beside its item, so that a slot held by another value
// is told apart without reading that value's item.
struct facts_recent {
  U64 bits;
  SetItem__tag *item;
};

namespace {

[[gnu::always_inline]] inline bool recent_bits (const Tag *tag, U64 *bits)
{
  const union tag_data *d = &tag->data;
  // Most values of the definitions are symbols.
  if (tag->type == TAG_PSYM) {
    *bits = reinterpret_cast<uintptr_t>(d->psym);
    return true;
  }
  switch (tag->type) {
  case TAG_S8:   *bits = static_cast<U64>(d->s8);  return true;
  case TAG_S16:  *bits = static_cast<U64>(d->s16); return true;
  case TAG_S32:  *bits = static_cast<U64>(d->s32); return true;
  case TAG_S64:  *bits = static_cast<U64>(d->s64); return true;
  case TAG_SW:   *bits = static_cast<U64>(d->sw);  return true;
  case TAG_U8:   *bits = d->u8;  return true;
  case TAG_U16:  *bits = d->u16; return true;
  case TAG_U32:  *bits = d->u32; return true;
  case TAG_U64:  *bits = d->u64; return true;
  case TAG_UW:   *bits = d->uw;  return true;
  case TAG_PSYM: *bits = reinterpret_cast<uintptr_t>(d->psym); return true;
  case TAG_IDENT:
    // Two interned symbols: mixed into one word, which may be shared
    // by two identifiers; same_value tells them apart.
    *bits = reinterpret_cast<uintptr_t>(d->ident.module) *
      0xD6E8FEB86659FD93ULL ^ reinterpret_cast<uintptr_t>(d->ident.sym);
    return true;
  default:       return false;
  }
}

// Whether the interned value `held` is `tag`, whose bits are `bits`:
// one type and the same word, or for an identifier the same two
// symbols.
[[gnu::always_inline]] inline bool same_value (const Tag *held, const Tag *tag,
                                              U64 bits)
{
  if (held->type != tag->type)
    return false;
  if (tag->type == TAG_IDENT)
    return held->data.ident.module == tag->data.ident.module &&
      held->data.ident.sym == tag->data.ident.sym;
  if (tag->type == TAG_PSYM)
    return held->data.psym == tag->data.psym;
  U64 own;
  return recent_bits(held, &own) && own == bits;
}

[[gnu::always_inline]] inline FactsRecent * recent_slot (const Facts *facts,
                                                       const Tag *tag,
                                                       U64 *bits)
{
  if (! facts->recent || ! recent_bits(tag, bits))
    return nullptr;
  U64 h = (*bits ^ (static_cast<U64>(tag->type) << 56)) *
    0x9E3779B97F4A7C15ULL;
  return facts->recent + (h >> 53) % RECENT;
}

// Inline: every value of every addition and look-up passes by.
[[gnu::always_inline]] inline SetItem__tag * recent_find (const Facts *facts,
                                                      const Tag *tag)
{
  U64 bits;
  FactsRecent *slot = recent_slot(facts, tag, &bits);
  if (! slot || ! slot->item || slot->bits != bits)
    return nullptr;
  // The item's own value is checked too: a look-up notes values, and a
  // slot written by two threads at once must not pair one value's bits
  // with another's item.
  SetItem__tag *item = slot->item;
  return same_value(&item->data, tag, bits) ? item : nullptr;
}

void recent_note (Facts *facts, SetItem__tag *item)
{
  U64 bits;
  // A table kept while the database lives, mostly empty: of pages the
  // system zeroes.
  if (! facts->recent && recent_bits(&item->data, &bits))
    facts->recent = static_cast<FactsRecent *>
      (alloc_table(RECENT * sizeof(FactsRecent)));
  if (FactsRecent *slot = recent_slot(facts, &item->data, &bits)) {
    slot->bits = bits;
    slot->item = item;
  }
}

// An item about to be removed is forgotten.
void recent_forget (Facts *facts, SetItem__tag *item)
{
  U64 bits;
  FactsRecent *slot = recent_slot(facts, &item->data, &bits);
  if (slot && slot->item == item)
    slot->item = nullptr;
}

// Releases one use of an interned value: the value is the first field
// of its set item, so no hashing or search is needed to find it.
void unref_interned (Facts *facts, Tag *interned)
{
  SetItem__tag *item = interned_item(interned);
  if (item->usage-- == 1) {
    recent_forget(facts, item);
    set_remove_item_pooled__tag(&facts->tags, item, &facts->tag_items);
  }
}

void unref3 (Facts *facts, const Fact *fact)
{
  unref_interned(facts, fact->subject);
  unref_interned(facts, fact->predicate);
  unref_interned(facts, fact->object);
}

FactsIndex ** index_of (Facts *facts, int i)
{
  FactsIndex **all[] = {&facts->index, &facts->index_spo,
                        &facts->index_pos, &facts->index_osp};
  return all[i];
}

const char * const g_index_names[] = {"index", "spo", "pos", "osp"};
const char * const g_place_names[] = {"subject", "predicate", "object"};

// The environment's own database is closed to changes above security
// level 1; removals stay open while the environment is being cleaned.
void refuse_add (const Facts *facts, const char *message)
{
  if (securelevel(0) > 1 && facts_env_owns(facts)) {
    err_puts(message);
    abort();
  }
}

void refuse_remove (const Facts *facts, const char *message)
{
  if (securelevel(0) > 1 && ! facts_env_cleaning() &&
      facts_env_owns(facts)) {
    err_puts(message);
    abort();
  }
}

void refuse_remove_all (const Facts *facts)
{
  refuse_remove(facts, "facts_remove_all: cannot remove all facts from env"
                " facts with securelevel > 1 unless cleaning global env");
}

// The sets keep about one item per bucket: their chains are walked on
// every add and lookup. Growing moves the items, so the pointers the
// database hands out stay valid; a failed growth only keeps the
// longer chains.
template <typename Set, typename Grow>
void grow (Set *set, Grow g)
{
  if (set->count > set->max)
    g(set, set->max * 2);
}

void report_ref (const Tag *tag)
{
  err_write_1("facts_ref_tag: set_add__tag: ");
  err_inspect_tag(tag);
  err_write_1("\n");
}

// The hash of the value of place `i` of a fact: a value met lately is
// found by its bits (known), another is hashed, its bucket brought in
// when `prefetch`. False after a report.
bool hash_value (Facts *facts, const Tag *value, SetItem__tag **known,
                 Uw *value_hash, bool prefetch, int i)
{
  if ((*known = recent_find(facts, value))) {
    *value_hash = (*known)->hash;
    return true;
  }
  if (! set_hash__tag(value, value_hash)) {
    report_ref(value);
    err_write_1("facts_add_fact: facts_ref_tag ");
    err_puts(g_place_names[i]);
    return false;
  }
  if (prefetch)
    set_prefetch__tag(&facts->tags, *value_hash);
  return true;
}

// The hashes of a fact's three values.
bool hash_values (Facts *facts, const Tag * const value[3],
                  SetItem__tag *known[3], Uw value_hash[3], bool prefetch)
{
  for (int i = 0; i < 3; i++)
    if (! hash_value(facts, value[i], known + i, value_hash + i, prefetch,
                     i))
      return false;
  return true;
}

// facts_ref_tag of a value whose hash is known.
Tag * ref_tag_h (Facts *facts, const Tag *tag, Uw hash)
{
  SetItem__tag *item = set_add_pooled_h__tag(&facts->tags, tag, hash,
                                             &facts->tag_items);
  if (! item) {
    report_ref(tag);
    return nullptr;
  }
  item->usage++;
  Tag *interned = &item->data;
  grow(&facts->tags, set_grow__tag);
  return interned;
}

// Whether a restore's facts are being filed, or wait with the facts
// added after them for the indexes.
bool restoring (const Facts *facts);

// Interns the value of place `i` of an addition under its hash; false
// (the place left NULL) after a report when it cannot.
bool intern (Facts *facts, const Tag * const *value, const Uw *value_hash,
             Tag ** const *interned, int i)
{
  if ((*interned[i] = ref_tag_h(facts, value[i], value_hash[i]))) {
    // A value interned is likely to come again: the next fact of a
    // definition names it again (the name, its module, a new symbol).
    // In a restore it comes again as the cell it came in (seen_note),
    // and the memo is left to the look-ups that follow.
    if (! restoring(facts))
      recent_note(facts, interned_item(*interned[i]));
    return true;
  }
  err_write_1("facts_add_fact: facts_ref_tag ");
  err_puts(g_place_names[i]);
  return false;
}

// Releases the places of an addition interned so far (not NULL).
void unref_held (Facts *facts, const Fact *fact)
{
  for (Tag *t : {fact->subject, fact->predicate, fact->object})
    if (t)
      unref_interned(facts, t);
}

// The places of an addition interned before the indexes are searched:
// a known value takes its record, any other value is interned, save a
// new integer (`later`), which the searches order by its value alone
// and meanwhile bring its bucket in. False, with what was taken
// released, after a report.
bool intern_early (Facts *facts, const Tag * const *value,
                   const Uw *value_hash, SetItem__tag * const *known,
                   Tag ** const *interned, bool *later, Fact *tmp)
{
  for (int i = 0; i < 3; i++) {
    later[i] = ! known[i] && tag_arith::is_fixed(value[i]->type);
    if (known[i]) {
      known[i]->usage++;
      *interned[i] = &known[i]->data;
    }
    else if (! later[i] && ! intern(facts, value, value_hash, interned, i)) {
      unref_held(facts, tmp);
      return false;
    }
  }
  return true;
}

// Whether a value of a fact of interned values is used by it alone.
bool first_use (const Fact *fact)
{
  return interned_item(fact->subject)->usage == 1 ||
    interned_item(fact->predicate)->usage == 1 ||
    interned_item(fact->object)->usage == 1;
}

bool bulk_drop (const Facts *facts, FactsBulk *bulk, const Fact *fact);

// Removes a fact known to be stored: the removal of `facts_remove_fact`
// after its lookup.
bool remove_stored (Facts *facts, Fact *stored)
{
  if (facts->bulk && ! bulk_drop(facts, facts->bulk, stored))
    facts_settle(facts);
  // The journal is what a reload replays: a removal it does not hold
  // would come back, so it fails like an addition does.
  if (facts->log && log_line(facts->log, "remove", stored) < 0) {
    err_puts("facts_remove_fact: facts_log_remove");
    return false;
  }
  stamp_fact(facts, stored);
  for (int i = 0; i < 4; i++)
    facts_index_remove(*index_of(facts, i), stored);
  Fact copy = *stored;
  set_remove_item_pooled__fact(&facts->facts,
                               reinterpret_cast<SetItem__fact *>(stored),
                               &facts->fact_items);
  unref3(facts, &copy);
  return true;
}

// Undoing a recorded action must succeed; a rollback that cannot undo
// leaves the database in a state nobody asked for.
void undo (Facts *facts, FactAction *action)
{
  switch (action->kind) {
  case 0: {
    bool removed = false;
    if (! facts_remove_fact(facts, &action->fact, &removed) || ! removed)
      abort();
    break;
  }
  case 1:
    if (! facts_add_fact(facts, &action->fact))
      abort();
    break;
  case 2: {
    Fact fact;
    fact_init(&fact, action->fact.subject, action->fact.predicate,
              &action->old_object);
    if (! facts_replace_fact(facts, &fact))
      abort();
    break;
  }
  default:
    break;
  }
}

} // namespace

void facts_forget_value (Facts *facts, Tag *interned)
{
  SetItem__tag *item = interned_item(interned);
  recent_forget(facts, item);
  set_remove_item_pooled__tag(&facts->tags, item, &facts->tag_items);
}

void fact_action_delete_all (FactAction *action)
{
  while (action) {
    FactAction *next = action->next;
    free(action);
    action = next;
  }
}

Facts * facts_init (Facts *facts)
{
  Facts tmp;
  memset(&tmp, 0, sizeof(Facts));
  if (! set_init__tag(&tmp.tags, FACTS_SET_MAX))
    return nullptr;
  if (! set_init__fact(&tmp.facts, FACTS_SET_MAX)) {
    set_clean__tag(&tmp.tags);
    return nullptr;
  }
  FactsOrder orders[] = {FactsOrder::ID, FactsOrder::SPO, FactsOrder::POS,
                         FactsOrder::OSP};
  for (int i = 0; i < 4; i++) {
    FactsIndex *index = facts_index_new(orders[i]);
    if (! index) {
      // No database goes on with a missing index.
      for (int j = 0; j < i; j++)
        facts_index_delete(*index_of(&tmp, j));
      set_clean__fact(&tmp.facts);
      set_clean__tag(&tmp.tags);
      return nullptr;
    }
    *index_of(&tmp, i) = index;
  }
  set_pool_init(&tmp.tag_items, sizeof(SetItem__tag));
  set_pool_init(&tmp.fact_items, sizeof(SetItem__fact));
  tmp.next_id = 1;
  tmp.ref_count = 1;
  stamp_all(&tmp);
  *facts = tmp;
  return facts;
}

Facts * facts_new (void)
{
  Facts *facts = static_cast<Facts *>(alloc(sizeof(Facts)));
  if (! facts)
    return nullptr;
  if (! facts_init(facts)) {
    free(facts);
    return nullptr;
  }
  return facts;
}

Facts * facts_new_ref (Facts *facts)
{
  if (facts->ref_count <= 0) {
    err_puts("facts_new_ref: invalid reference count");
    abort();
  }
  facts->ref_count++;
  return facts;
}

void facts_delete (Facts *facts)
{
  if (! facts) {
    err_puts("facts_delete: invalid argument");
    return;
  }
  if (facts->ref_count <= 0) {
    err_puts("facts_delete: invalid reference count");
    abort();
  }
  if (--facts->ref_count == 0) {
    facts_clean(facts);
    free(facts);
  }
}

namespace {
void bulk_delete (Facts *facts, FactsBulk *bulk);
bool bulk_takes_late (const Facts *facts);
bool bulk_defers (const FactsBulk *bulk, const Fact *fact);
Fact * bulk_add_late (Facts *facts, FactsBulk *bulk, const Fact *fact);
}

void facts_clean (Facts *facts)
{
  if (facts->log) {
    log_close(facts->log);
    log_delete(facts->log);
    facts->log = nullptr;
  }
  refuse_remove_all(facts);
  // Indexes still waiting for the facts of a restore go unfilled.
  if (FactsBulk *bulk = facts->bulk) {
    facts->bulk = nullptr;
    bulk_delete(facts, bulk);
  }
  stamp_all(facts);
  // The database goes whole: each value is released once with the
  // value set, not one use at a time with each fact.
  facts_index_delete(facts->index);
  facts_index_delete(facts->index_osp);
  facts_index_delete(facts->index_pos);
  facts_index_delete(facts->index_spo);
  set_clean_pooled__fact(&facts->facts, &facts->fact_items);
  set_clean_pooled__tag(&facts->tags, &facts->tag_items);
  alloc_table_free(facts->recent);
  facts->recent = nullptr;
}

Tag * facts_ref_tag (Facts *facts, const Tag *tag)
{
  Uw hash;
  if (! set_hash__tag(tag, &hash)) {
    report_ref(tag);
    return nullptr;
  }
  return ref_tag_h(facts, tag, hash);
}

bool facts_unref_tag (Facts *facts, const Tag *tag)
{
  SetItem__tag *item = set_get__tag(&facts->tags, tag);
  if (! item)
    return false;
  unref_interned(facts, &item->data);
  return true;
}

// A look-up finds a value met lately by its bits, without hashing it
// (a symbol's hash reads its whole name); a value found by its hash is
// noted, as names are mostly looked up again soon.
Tag ** facts_find_tag (Facts *facts, const Tag *tag, Tag **dest)
{
  SetItem__tag *item = recent_find(facts, tag);
  if (! item && (item = set_get__tag(&facts->tags, tag)))
    recent_note(facts, item);
  *dest = item ? &item->data : nullptr;
  return dest;
}

Fact * facts_add_fact (Facts *facts, const Fact *fact)
{
  refuse_add(facts, "facts_add_fact: cannot add fact to env facts with"
             " securelevel > 1");
  if (facts->bulk && bulk_takes_late(facts) && bulk_defers(facts->bulk, fact))
    return bulk_add_late(facts, facts->bulk, fact);
  facts_settle(facts);
  Fact tmp = {};
  SetItem__fact *item;
  Fact *stored;
  Uw hash;
  int filled = 0;
  FactsIndex *all[] = {facts->index, facts->index_spo, facts->index_pos,
                       facts->index_osp};
  FactsIndexPlace place[4];
  FactsIndexKey words;
  Uw value_hash[3];
  const Tag *value[3] = {fact->subject, fact->predicate, fact->object};
  SetItem__tag *known[3];
  Tag **interned[3] = {&tmp.subject, &tmp.predicate, &tmp.object};
  if (! hash_values(facts, value, known, value_hash, true))
    return nullptr;
  // An integer is interned after the searches of the indexes, which
  // order it by its value alone and meanwhile bring its bucket in; any
  // other value is interned before them.
  bool later[3];
  if (! intern_early(facts, value, value_hash, known, interned, later, &tmp))
    return nullptr;
  hash = fact_hash_of(value_hash[0], value_hash[1], value_hash[2]);
  // A value first interned by this addition is in no stored fact.
  if (! later[0] && ! later[1] && ! later[2] && ! first_use(&tmp) &&
      (item = set_get_h__fact(&facts->facts, &tmp, hash))) {
    unref3(facts, &tmp);
    return &item->data;
  }
  if (facts->next_id == UINT64_MAX) {
    err_puts("facts_add_fact: facts serial id exhausted");
    unref_held(facts, &tmp);
    return nullptr;
  }
  // The indexes order facts by their values and id, never by their
  // address: the places found for the values as given are those of
  // the stored copy, and the set's bucket comes in while they are
  // searched.
  set_prefetch__fact(&facts->facts, hash);
  {
    Fact key = {};
    Tag **places[3] = {&key.subject, &key.predicate, &key.object};
    for (int i = 0; i < 3; i++)
      *places[i] = later[i] ? const_cast<Tag *>(value[i]) : *interned[i];
    key.id = facts->next_id;
    facts_index_locate(all, 4, &key, place);
  }
  for (int i = 0; i < 3; i++)
    if (later[i] && ! intern(facts, value, value_hash, interned, i)) {
      unref_held(facts, &tmp);
      return nullptr;
    }
  // A value interned after the searches may have been in a stored
  // fact: the fact itself may be stored already.
  if ((later[0] || later[1] || later[2]) && ! first_use(&tmp) &&
      (item = set_get_h__fact(&facts->facts, &tmp, hash))) {
    unref3(facts, &tmp);
    return &item->data;
  }
  tmp.id = facts->next_id;
  if (! (item = set_add_absent_h__fact(&facts->facts, &tmp, hash,
                                       &facts->fact_items))) {
    err_puts("set_add_h__fact: set_item_new__fact");
    err_puts("facts_add_fact: set_add__fact");
    unref3(facts, &tmp);
    return nullptr;
  }
  stored = &item->data;
  words = facts_index_words(stored);
  for (; filled < 4; filled++)
    if (! facts_index_insert_at(all[filled], place + filled, stored,
                                &words)) {
      err_write_1("facts_add_fact: skiplist_insert__fact ");
      err_puts(g_index_names[filled]);
      goto undo;
    }
  if (facts->log && log_line(facts->log, "add", stored) < 0) {
    err_puts("facts_add_fact: facts_log_add");
    goto undo;
  }
  facts->next_id++;
  stamp_fact(facts, stored);
  grow(&facts->facts, set_grow__fact);
  return stored;
 undo:
  for (int i = 0; i < filled; i++)
    facts_index_remove(*index_of(facts, i), stored);
  set_remove_item_pooled__fact(&facts->facts, item, &facts->fact_items);
  unref3(facts, &tmp);
  return nullptr;
}

struct FactsBulkSeen {
  const Tag *cell;
  SetItem__tag *item;
};

struct FactsBulkPair {
  const Tag *subject;           // NULL: a free slot
  const Tag *predicate;
  U32 head;                     // the newest node of the pair's facts
  U32 count;                    // its facts not dropped
};

struct FactsBulkPairNode {
  const Fact *fact;             // NULL once dropped
  U32 next;
};

// The facts of a restore filed in the set, in id order, how many of
// them each index has received, and what the indexes take to receive
// them at once.
struct facts_bulk {
  Fact **stored;
  U64 count;
  U64 room;
  FactsIndexEntry *entries;     // 2 * room: facts_index_fill sorts in them
  FactsIndexFill fill[4];
  U64 given[4];
  // Filled once at its first read, then given the later facts one at
  // a time.
  bool filled[4];
  // The restore is over: facts added later are filed here while room
  // is left, and the indexes filled have every fact.
  bool ended;
  // The order of the values, shared by the indexes filled at once.
  FactsIndexRanks ranks;
  // The interned value of each cell given to facts_bulk_add so far, by
  // the cell's address, in a table at most half full (none when
  // `seen_mask` is 0): a reader hands one cell for a value that several
  // facts share, which is then neither hashed nor looked up again.
  FactsBulkSeen *seen;
  Uw seen_mask;
  Uw seen_count;
  // An index could not take a fact: the restore fails.
  bool failed;
  // Begun by facts_defer_indexes: nothing reserved ahead, `stored`
  // grows, and each index takes its nodes and room when it is filled.
  bool deferred;
  // The facts read by facts_bulk_first so far, and how many of the
  // first ones it found ordered totally.
  U64 scanned;
  U64 orderly;
  // The facts filed whose subject and predicate are each a symbol, a
  // string or an identifier, by those two interned values, for
  // facts_bulk_first: a slot a pair, open addressing at most half
  // full, each slot the head of a chain of its facts in `pair_nodes`
  // (node 0 ends a chain; a dropped fact's node stays, emptied). None
  // until the first look-up of such a pair (`pairs_mask` 0), as most
  // restores are never asked.
  FactsBulkPair *pairs;
  Uw pairs_mask;
  Uw pairs_used;
  FactsBulkPairNode *pair_nodes;
  U32 pair_nodes_count;
  U32 pair_nodes_room;
  // A fact filed whose subject or predicate does not order totally
  // may order as equal to any pair: the index must answer.
  bool pairs_disorderly;
  // The table could not grow: the index answers from then on.
  bool pairs_lost;
};

namespace {

bool restoring (const Facts *facts)
{
  return facts->bulk && ! facts->bulk->deferred;
}

void bulk_delete (Facts *facts, FactsBulk *bulk)
{
  for (int i = 0; i < 4; i++)
    facts_index_fill_release(*index_of(facts, i), bulk->fill + i);
  facts_index_ranks_release(&bulk->ranks);
  alloc_table_free(bulk->pairs);
  free(bulk->pair_nodes);
  alloc_table_free(bulk->seen);
  free(bulk->stored);
  free(bulk->entries);
  free(bulk);
}

Uw seen_slot (const Tag *cell, Uw mask)
{
  U64 h = static_cast<U64>(reinterpret_cast<uintptr_t>(cell)) *
    0x9E3779B97F4A7C15ULL;
  return static_cast<Uw>(h >> 32) & mask;
}

SetItem__tag * seen_find (const FactsBulk *bulk, const Tag *cell)
{
  if (! bulk->seen_mask)
    return nullptr;
  for (Uw i = seen_slot(cell, bulk->seen_mask); bulk->seen[i].cell;
       i = (i + 1) & bulk->seen_mask)
    if (bulk->seen[i].cell == cell)
      return bulk->seen[i].item;
  return nullptr;
}

void seen_put (FactsBulkSeen *seen, Uw mask, const Tag *cell,
               SetItem__tag *item)
{
  Uw i = seen_slot(cell, mask);
  while (seen[i].cell && seen[i].cell != cell)
    i = (i + 1) & mask;
  seen[i] = {cell, item};
}

// The slot of a subject and predicate in the pair table: interned
// values are one address each.
Uw pair_slot (const Tag *subject, const Tag *predicate, Uw mask)
{
  U64 h = (static_cast<U64>(reinterpret_cast<uintptr_t>(subject)) ^
           static_cast<U64>(reinterpret_cast<uintptr_t>(predicate)) *
           0xC2B2AE3D27D4EB4FULL) * 0x9E3779B97F4A7C15ULL;
  return static_cast<Uw>(h >> 32) & mask;
}

// The types whose values order as equal only when they are one
// interned value (interned_alone, below).
bool interned_alone (TagType type);
inline bool orders_totally (const Tag *t);

bool pair_kept (const Fact *fact)
{
  return interned_alone(fact->subject->type) &&
    interned_alone(fact->predicate->type);
}

// The slot of a pair in a table, or the free slot where it goes.
FactsBulkPair * pair_find (FactsBulkPair *pairs, Uw mask, const Tag *subject,
                           const Tag *predicate)
{
  Uw i = pair_slot(subject, predicate, mask);
  while (pairs[i].subject && (pairs[i].subject != subject ||
                              pairs[i].predicate != predicate))
    i = (i + 1) & mask;
  return pairs + i;
}

// The slots a pair table starts with: room at most half full for a
// pair a fact filed so far, and for a load (which files its facts
// after the table is made) for the 200 or so pairs of the module
// library, which then never grows.
constexpr Uw PAIRS_FIRST = 64;
constexpr Uw PAIRS_LOAD = 512;

// The pair table grown to twice its size (at first, room for the facts
// filed); false without the memory.
bool pairs_grow (FactsBulk *bulk)
{
  Uw size = 2 * (bulk->pairs_mask + 1);
  if (! bulk->pairs) {
    size = bulk->deferred ? PAIRS_LOAD : PAIRS_FIRST;
    while (size < 2 * bulk->count)
      size *= 2;
  }
  auto *grown = static_cast<FactsBulkPair *>
    (alloc_table(size * sizeof(FactsBulkPair)));
  if (! grown)
    return false;
  for (Uw i = 0; bulk->pairs && i <= bulk->pairs_mask; i++)
    if (const FactsBulkPair &old = bulk->pairs[i]; old.subject)
      *pair_find(grown, size - 1, old.subject, old.predicate) = old;
  alloc_table_free(bulk->pairs);
  bulk->pairs = grown;
  bulk->pairs_mask = size - 1;
  return true;
}

// Room for one more node; false without the memory.
bool pair_node_room (FactsBulk *bulk)
{
  if (bulk->pair_nodes_count < bulk->pair_nodes_room)
    return true;
  U32 room = bulk->pair_nodes_room ? 2 * bulk->pair_nodes_room
    : static_cast<U32>(bulk->deferred ? PAIRS_LOAD : 256);
  auto *nodes = static_cast<FactsBulkPairNode *>
    (alloc_uninit(room * sizeof(FactsBulkPairNode)));
  if (! nodes)
    return false;
  if (bulk->pair_nodes)
    memcpy(nodes, bulk->pair_nodes,
           bulk->pair_nodes_count * sizeof(FactsBulkPairNode));
  free(bulk->pair_nodes);
  bulk->pair_nodes = nodes;
  bulk->pair_nodes_room = room;
  return true;
}

void pairs_lose (FactsBulk *bulk)
{
  alloc_table_free(bulk->pairs);
  free(bulk->pair_nodes);
  bulk->pairs = nullptr;
  bulk->pair_nodes = nullptr;
  bulk->pairs_mask = bulk->pairs_used = 0;
  bulk->pair_nodes_count = bulk->pair_nodes_room = 0;
  bulk->pairs_lost = true;
}

// Files a fact in the pair table once it is made. Without the memory to
// grow it, the table goes: the index answers from then on.
void pair_note (FactsBulk *bulk, const Fact *fact)
{
  if (! bulk->pairs)
    return;
  // Symbols, strings and identifiers order totally.
  if (! pair_kept(fact)) {
    if (! orders_totally(fact->subject) || ! orders_totally(fact->predicate))
      bulk->pairs_disorderly = true;
    return;
  }
  if (((bulk->pairs_used + 1) * 2 > bulk->pairs_mask + 1 &&
       ! pairs_grow(bulk)) || ! pair_node_room(bulk) ||
      bulk->pair_nodes_count == UINT32_MAX) {
    pairs_lose(bulk);
    return;
  }
  FactsBulkPair *pair = pair_find(bulk->pairs, bulk->pairs_mask,
                                  fact->subject, fact->predicate);
  if (! pair->subject) {
    *pair = {fact->subject, fact->predicate, 0, 0};
    bulk->pairs_used++;
  }
  U32 node = bulk->pair_nodes_count++;
  bulk->pair_nodes[node] = {fact, pair->head};
  pair->head = node;
  pair->count++;
}

// A dropped fact leaves its node emptied.
void pair_forget (FactsBulk *bulk, const Fact *fact)
{
  if (! bulk->pairs || ! pair_kept(fact))
    return;
  FactsBulkPair *pair = pair_find(bulk->pairs, bulk->pairs_mask,
                                  fact->subject, fact->predicate);
  for (U32 n = pair->head; n; n = bulk->pair_nodes[n].next)
    if (bulk->pair_nodes[n].fact == fact) {
      bulk->pair_nodes[n].fact = nullptr;
      pair->count--;
      return;
    }
}

// The pair table of every fact filed so far, made at its first use;
// false without the memory.
bool pairs_ready (FactsBulk *bulk)
{
  if (bulk->pairs)
    return true;
  if (bulk->pairs_lost || ! pairs_grow(bulk) || ! pair_node_room(bulk)) {
    pairs_lose(bulk);
    return false;
  }
  // Node 0 ends the chains.
  bulk->pair_nodes[0] = {nullptr, 0};
  bulk->pair_nodes_count = 1;
  for (U64 k = 0; k < bulk->count; k++)
    pair_note(bulk, bulk->stored[k]);
  return bulk->pairs != nullptr;
}

// Whether the pair table answers for the facts (subject, predicate, _)
// while the spo index waits, with the pair's slot (NULL when none holds
// it: no fact does).
bool pairs_answer (Facts *facts, const Tag *subject, const Tag *predicate,
                   const FactsBulkPair **pair)
{
  FactsBulk *bulk = facts->bulk;
  if (! bulk || bulk->filled[1] || bulk->failed ||
      ! interned_alone(subject->type) || ! interned_alone(predicate->type) ||
      ! pairs_ready(bulk) || bulk->pairs_disorderly)
    return false;
  Tag *s, *p;
  *pair = nullptr;
  if (*facts_find_tag(facts, subject, &s) &&
      *facts_find_tag(facts, predicate, &p)) {
    const FactsBulkPair *found = pair_find(bulk->pairs, bulk->pairs_mask,
                                           s, p);
    if (found->subject && found->count)
      *pair = found;
  }
  return true;
}

// The fact of node `*n` or of the first node after it that holds one,
// the next node in `*n`; NULL at the chain's end.
const Fact * pairs_next (const FactsBulk *bulk, U32 *n)
{
  while (*n) {
    const FactsBulkPairNode &node = bulk->pair_nodes[*n];
    *n = node.next;
    if (node.fact)
      return node.fact;
  }
  return nullptr;
}

bool pairs_first (Facts *facts, const Tag *subject, const Tag *predicate,
                  Fact **dest)
{
  const FactsBulkPair *pair;
  if (! pairs_answer(facts, subject, predicate, &pair))
    return false;
  // Which of several comes first is the index's to say.
  if (pair && pair->count > 1)
    return false;
  U32 n = pair ? pair->head : 0;
  *dest = const_cast<Fact *>(pairs_next(facts->bulk, &n));
  return true;
}

// Notes the interned value of a cell; without the memory to grow the
// table, the cell is only not noted.
void seen_note (FactsBulk *bulk, const Tag *cell, SetItem__tag *item)
{
  if ((bulk->seen_count + 1) * 2 > bulk->seen_mask + 1) {
    // At first room for a distinct cell a fact, at most half full: a
    // restore's facts share most of their values.
    Uw size = 512;
    if (bulk->seen_mask)
      size = 2 * (bulk->seen_mask + 1);
    else
      while (size < 2 * bulk->room)
        size *= 2;
    // Fresh pages, which need no fill: a start from a dump makes the
    // table once.
    auto *grown = static_cast<FactsBulkSeen *>
      (alloc_table_quiet(size * sizeof(FactsBulkSeen)));
    if (! grown)
      return;
    for (Uw i = 0; bulk->seen_mask && i <= bulk->seen_mask; i++)
      if (bulk->seen[i].cell)
        seen_put(grown, size - 1, bulk->seen[i].cell, bulk->seen[i].item);
    alloc_table_free(bulk->seen);
    bulk->seen = grown;
    bulk->seen_mask = size - 1;
  }
  Uw before = bulk->seen_count;
  Uw i = seen_slot(cell, bulk->seen_mask);
  while (bulk->seen[i].cell && bulk->seen[i].cell != cell)
    i = (i + 1) & bulk->seen_mask;
  if (! bulk->seen[i].cell)
    bulk->seen_count = before + 1;
  bulk->seen[i] = {cell, item};
}

// The addition of facts_add_fact without the indexes: the values
// interned in the same order, a fact already stored found, the fact
// filed in the set under the next id. The stored fact (`added` when it
// is new) or NULL after a report; `seen` tells which cells the restore
// had given before (seen_find).
Fact * add_unindexed (Facts *facts, FactsBulk *bulk, const Fact *fact,
                      bool *added, bool seen[3])
{
  *added = false;
  Fact tmp = {};
  SetItem__fact *item;
  Uw value_hash[3];
  const Tag *value[3] = {fact->subject, fact->predicate, fact->object};
  SetItem__tag *known[3];
  Tag **interned[3] = {&tmp.subject, &tmp.predicate, &tmp.object};
  for (int i = 0; i < 3; i++) {
    known[i] = seen_find(bulk, value[i]);
    seen[i] = known[i] != nullptr;
    if (known[i])
      value_hash[i] = known[i]->hash;
    else if (! hash_value(facts, value[i], known + i, value_hash + i, false,
                          i))
      return nullptr;
  }
  // Integers are interned after the other values, as facts_add_fact
  // does.
  bool later[3];
  if (! intern_early(facts, value, value_hash, known, interned, later, &tmp))
    return nullptr;
  Uw hash = fact_hash_of(value_hash[0], value_hash[1], value_hash[2]);
  bool any_later = later[0] || later[1] || later[2];
  if (! any_later && ! first_use(&tmp) &&
      (item = set_get_h__fact(&facts->facts, &tmp, hash))) {
    unref3(facts, &tmp);
    return &item->data;
  }
  if (facts->next_id == UINT64_MAX) {
    err_puts("facts_add_fact: facts serial id exhausted");
    unref_held(facts, &tmp);
    return nullptr;
  }
  for (int i = 0; i < 3; i++)
    if (later[i] && ! intern(facts, value, value_hash, interned, i)) {
      unref_held(facts, &tmp);
      return nullptr;
    }
  if (any_later && ! first_use(&tmp) &&
      (item = set_get_h__fact(&facts->facts, &tmp, hash))) {
    unref3(facts, &tmp);
    return &item->data;
  }
  tmp.id = facts->next_id;
  if (! (item = set_add_absent_h__fact(&facts->facts, &tmp, hash,
                                       &facts->fact_items))) {
    err_puts("set_add_h__fact: set_item_new__fact");
    err_puts("facts_add_fact: set_add__fact");
    unref3(facts, &tmp);
    return nullptr;
  }
  facts->next_id++;
  stamp_fact(facts, &item->data);
  grow(&facts->facts, set_grow__fact);
  *added = true;
  return &item->data;
}

// What filling index `i` takes, taken now: its nodes, and for a
// deferred bulk the room to sort in (a restore's is taken with it).
// False, nothing held, without them. The nodes are taken only when an
// index is filled: an empty program started from a dump reads no
// index, and the nodes for four of them are a tenth of its page faults.
bool fill_room (FactsIndex *index, FactsBulk *bulk, int i)
{
  if (! facts_index_fill_reserve(index, bulk->count, bulk->fill + i))
    return false;
  if (! bulk->deferred)
    return true;
  bulk->entries = static_cast<FactsIndexEntry *>
    (alloc_uninit(2 * bulk->count * sizeof(FactsIndexEntry)));
  if (! bulk->entries) {
    facts_index_fill_release(index, bulk->fill + i);
    return false;
  }
  return true;
}

// Room for one more fact in a deferred bulk, `stored` doubled when
// full; false when a bulk of a restore is full or the memory cannot
// be had.
bool bulk_room (FactsBulk *bulk)
{
  if (bulk->count < bulk->room)
    return true;
  if (! bulk->deferred)
    return false;
  Uw room = 2 * bulk->room;
  auto *stored = static_cast<Fact **>(alloc_uninit(room * sizeof(Fact *)));
  if (! stored)
    return false;
  memcpy(stored, bulk->stored, bulk->count * sizeof(Fact *));
  free(bulk->stored);
  bulk->stored = stored;
  bulk->room = room;
  return true;
}

// Two values of these types order as equal only when they are one
// interned value.
bool interned_alone (TagType type)
{
  return type == TAG_PSYM || type == TAG_STR || type == TAG_IDENT;
}

// Whether two stored facts order as equal in every index by values
// (an index keeps the first and leaves out the other).
bool same_in_order (const Fact *a, const Fact *b)
{
  for (fact_order::Place place : {&Fact::subject, &Fact::predicate,
                                  &Fact::object}) {
    const Tag *x = a->*place, *y = b->*place;
    if (x == y)
      continue;
    if (x->type == y->type && interned_alone(x->type))
      return false;
    if (fact_order::compare_place(x, y))
      return false;
  }
  return true;
}

// The removal of a stored fact from a deferred bulk: the indexes
// filled lose it as any removal does (remove_stored), those still
// waiting never receive it. False when the indexes must be given
// their facts first: with a journal, or when a later fact orders as
// equal to it, which an index filled one fact at a time would have
// left out and a fill without it would keep. A restore's bulk gives
// the indexes their facts at any removal.
bool bulk_drop (const Facts *facts, FactsBulk *bulk, const Fact *fact)
{
  if (! bulk->deferred || facts->log)
    return false;
  U64 k = bulk->count;
  while (k && bulk->stored[k - 1] != fact)
    k--;
  if (! k--)
    return false;
  for (U64 j = k + 1; j < bulk->count; j++)
    if (same_in_order(fact, bulk->stored[j]))
      return false;
  memmove(bulk->stored + k, bulk->stored + k + 1,
          (bulk->count - k - 1) * sizeof(Fact *));
  bulk->count--;
  if (k < bulk->orderly)
    bulk->orderly--;
  pair_forget(bulk, fact);
  for (int i = 0; i < 4; i++)
    if (bulk->given[i] > k)
      bulk->given[i]--;
  // Ranks are by position.
  facts_index_ranks_release(&bulk->ranks);
  return true;
}

// Brings index `i` up to every fact filed: all at once the first time
// (even with no fact filed yet: the nodes reserved for it go back),
// else one insertion each, as facts_add_fact inserts.
void bulk_give (Facts *facts, FactsBulk *bulk, int i)
{
  FactsIndex *index = *index_of(facts, i);
  U64 from = bulk->given[i];
  bulk->given[i] = bulk->count;
  if (! bulk->filled[i]) {
    bulk->filled[i] = true;
    // An empty index filled with nothing is as it was.
    if (bulk->deferred && ! bulk->count)
      return;
    if (fill_room(index, bulk, i)) {
      // Without the memory to rank the values, the fill compares them.
      if (! index->by_id)
        facts_index_rank(&bulk->ranks, bulk->stored, bulk->count);
      facts_index_fill(index, bulk->fill + i, bulk->stored, bulk->count,
                       bulk->entries, &bulk->ranks);
      if (bulk->deferred) {
        free(bulk->entries);
        bulk->entries = nullptr;
      }
      return;
    }
    // Without that room the index takes its facts one at a time, as
    // the additions would have given them.
  }
  for (U64 k = from; k < bulk->count; k++) {
    Fact *stored = bulk->stored[k];
    FactsIndexPlace place;
    facts_index_locate(&index, 1, stored, &place);
    FactsIndexKey words = facts_index_words(stored);
    if (! facts_index_insert_at(index, &place, stored, &words)) {
      err_write_1("facts_add_fact: skiplist_insert__fact ");
      err_puts(g_index_names[i]);
      bulk->failed = true;
    }
  }
}

// Whether the index orders place a value among others by a total
// order, whatever was filed before: a float that is no number compares
// equal to every number, a variable as whatever it is bound to, and a
// container as what it holds. An index filled one fact at a time can
// keep such values in an order that sorting all at once would not
// give.
inline bool orders_totally (const Tag *t)
{
  switch (t->type) {
  case TAG_F32: return t->data.f32 == t->data.f32;
  case TAG_F64: return t->data.f64 == t->data.f64;
  case TAG_VOID: case TAG_BOOL: case TAG_CHARACTER: case TAG_INTEGER:
  case TAG_RATIO: case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16:
  case TAG_S8: case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64:
  case TAG_UW: case TAG_PCALLABLE: case TAG_PFACTS: case TAG_POINTER:
  case TAG_PSTRUCT_TYPE: case TAG_PSYM: case TAG_PTR: case TAG_PTR_FREE:
  case TAG_STR: case TAG_TIME: case TAG_IDENT:
    return true;
  default:
    return false;
  }
}

// Whether a deferred bulk files this fact: the indexes receive any
// other after every fact filed before it, one at a time from then on.
// A restore's bulk files every fact.
bool bulk_defers (const FactsBulk *bulk, const Fact *fact)
{
  return ! bulk->deferred || (orders_totally(fact->subject) &&
                              orders_totally(fact->predicate) &&
                              orders_totally(fact->object));
}

// Whether facts_add_fact files a fact with those of a restore over,
// its indexes waiting, rather than filling them first.
bool bulk_takes_late (const Facts *facts)
{
  FactsBulk *bulk = facts->bulk;
  return bulk->ended && ! facts->log && bulk_room(bulk);
}

// facts_add_fact while the indexes of a restore wait: the fact filed
// as the restore files its facts and given at once to the indexes
// filled, which have every other fact; NULL after a report, the
// database as it was.
Fact * bulk_add_late (Facts *facts, FactsBulk *bulk, const Fact *fact)
{
  U64 next_id = facts->next_id;
  bool added;
  bool seen[3];
  Fact *stored = add_unindexed(facts, bulk, fact, &added, seen);
  if (! stored || ! added)
    return stored;
  // Ranks are of the facts filed so far.
  facts_index_ranks_release(&bulk->ranks);
  bulk->stored[bulk->count++] = stored;
  int given = 0;
  for (; given < 4; given++)
    if (bulk->filled[given]) {
      bulk_give(facts, bulk, given);
      if (bulk->failed)
        break;
    }
  if (given == 4) {
    pair_note(bulk, stored);
    return stored;
  }
  bulk->failed = false;
  for (int i = 0; i <= given; i++)
    if (bulk->filled[i]) {
      facts_index_remove(*index_of(facts, i), stored);
      bulk->given[i] = bulk->count - 1;
    }
  bulk->count--;
  if (bulk->orderly > bulk->count)
    bulk->orderly = bulk->count;
  Fact copy = *stored;
  set_remove_item_pooled__fact(&facts->facts,
                               reinterpret_cast<SetItem__fact *>(stored),
                               &facts->fact_items);
  unref3(facts, &copy);
  facts->next_id = next_id;
  return nullptr;
}

// Whether a bulk may begin: nothing filed, logged or under way.
bool bulk_may_begin (Facts *facts)
{
  if (facts->bulk || facts->facts.count || facts->log || facts->transaction)
    return false;
  for (int i = 0; i < 4; i++)
    if ((*index_of(facts, i))->count)
      return false;
  return true;
}

} // namespace

// Facts added once a restore is over, before its indexes are read (a
// program records the load of its file): each index takes them when
// it is filled, with the others.
constexpr Uw BULK_LATE = 16;

bool facts_bulk_begin (Facts *facts, Uw count)
{
  if (! count || ! bulk_may_begin(facts))
    return false;
  FactsBulk *bulk = static_cast<FactsBulk *>(alloc(sizeof(FactsBulk)));
  if (! bulk)
    return false;
  bulk->room = count + BULK_LATE;
  bulk->stored = static_cast<Fact **>(alloc(bulk->room * sizeof(Fact *)));
  bulk->entries = static_cast<FactsIndexEntry *>
    (alloc_uninit(2 * bulk->room * sizeof(FactsIndexEntry)));
  bool ok = bulk->stored && bulk->entries;
  if (! ok) {
    bulk_delete(facts, bulk);
    return false;
  }
  facts->bulk = bulk;
  return true;
}

// Room for the first facts of a deferred bulk; it doubles as needed.
constexpr Uw DEFER_ROOM = 256;

bool facts_defer_indexes (Facts *facts)
{
  if (! bulk_may_begin(facts))
    return false;
  FactsBulk *bulk = static_cast<FactsBulk *>(alloc(sizeof(FactsBulk)));
  if (! bulk)
    return false;
  bulk->room = DEFER_ROOM;
  if (! (bulk->stored = static_cast<Fact **>
         (alloc_uninit(bulk->room * sizeof(Fact *))))) {
    free(bulk);
    return false;
  }
  bulk->ended = true;
  bulk->deferred = true;
  facts->bulk = bulk;
  return true;
}

Fact * facts_bulk_add (Facts *facts, const Fact *fact)
{
  FactsBulk *bulk = facts->bulk;
  if (! bulk || bulk->ended || bulk->count == bulk->room)
    return facts_add_fact(facts, fact);
  if (bulk->failed)
    return nullptr;
  refuse_add(facts, "facts_add_fact: cannot add fact to env facts with"
             " securelevel > 1");
  bool added;
  bool seen[3];
  Fact *stored = add_unindexed(facts, bulk, fact, &added, seen);
  if (! stored)
    return nullptr;
  if (added) {
    bulk->stored[bulk->count++] = stored;
    pair_note(bulk, stored);
  }
  // The stored fact holds the interned values, which stay while it does;
  // a cell given before is noted with its value already.
  const Tag *value[3] = {fact->subject, fact->predicate, fact->object};
  Tag *held[3] = {stored->subject, stored->predicate, stored->object};
  for (int i = 0; i < 3; i++)
    if (! seen[i])
      seen_note(bulk, value[i], interned_item(held[i]));
  return stored;
}

bool facts_bulk_end (Facts *facts)
{
  FactsBulk *bulk = facts->bulk;
  if (! bulk)
    return true;
  // An index read during the restore takes the rest of its facts now,
  // so that one it cannot take fails the restore (as a fill without
  // the memory for its nodes, which files them one at a time, fails
  // it); an index not read yet waits for its first read.
  bool all = true;
  for (int i = 0; i < 4; i++) {
    if (bulk->filled[i])
      bulk_give(facts, bulk, i);
    else
      all = false;
  }
  bulk->ended = true;
  // The cells given are the reader's: they go with the restore.
  alloc_table_free(bulk->seen);
  bulk->seen = nullptr;
  bulk->seen_mask = bulk->seen_count = 0;
  bool ok = ! bulk->failed;
  if (all || ! ok)
    facts_settle(facts);
  return ok;
}

void facts_bulk_index (Facts *facts, const FactsIndex *index)
{
  FactsBulk *bulk = facts->bulk;
  bool all = true;
  for (int i = 0; i < 4; i++) {
    if (! index || *index_of(facts, i) == index)
      bulk_give(facts, bulk, i);
    all = all && bulk->filled[i];
  }
  // Once the restore is over and every index filled, nothing waits.
  if (! index || (bulk->ended && all)) {
    facts->bulk = nullptr;
    bulk_delete(facts, bulk);
  }
}

// Each look-up reads every fact filed, about one hundredth of what
// filling the index costs a fact: the look-ups together read at most
// this many times the facts filed; a pair of symbols, strings or
// identifiers is found in the pair table, any other pair then fills
// the index.
constexpr U64 BULK_SCANS = 4;

namespace {

// The look-up of facts_bulk_first by reading every fact filed: false
// when the index or the pair table must answer.
bool scan_first (Facts *facts, FactsBulk *bulk, const Tag *subject,
                 const Tag *predicate, Fact **dest)
{
  if (bulk->scanned + bulk->count > BULK_SCANS * bulk->count ||
      ! orders_totally(subject) || ! orders_totally(predicate))
    return false;
  // Orders taken by the index's sort of every fact: the facts of one
  // subject and predicate are then the range a cursor walks. Checked
  // once a fact, for those filed since the last look-up.
  for (; bulk->orderly < bulk->count; bulk->orderly++) {
    const Fact *f = bulk->stored[bulk->orderly];
    if (! orders_totally(f->subject) || ! orders_totally(f->predicate))
      return false;
  }
  // A pair of symbols, strings or identifiers is the facts holding its
  // interned values, found by address; none when one is not interned.
  bool by_address = interned_alone(subject->type) &&
    interned_alone(predicate->type);
  if (by_address) {
    // Found without noting them as recent: the table of recent values
    // is not worth its pages for a look-up or two after a restore.
    SetItem__tag *s = set_get__tag(&facts->tags, subject);
    SetItem__tag *p = s ? set_get__tag(&facts->tags, predicate) : nullptr;
    if (! p) {
      *dest = nullptr;
      return true;
    }
    subject = &s->data;
    predicate = &p->data;
  }
  bulk->scanned += bulk->count;
  Fact *found = nullptr;
  for (U64 k = 0; k < bulk->count; k++) {
    Fact *f = bulk->stored[k];
    if (by_address ? f->subject == subject && f->predicate == predicate
        : ! fact_order::compare_place(f->subject, subject) &&
        ! fact_order::compare_place(f->predicate, predicate)) {
      // Which of several comes first is the index's to say.
      if (found)
        return false;
      found = f;
    }
  }
  *dest = found;
  return true;
}

} // namespace

bool facts_bulk_first (Facts *facts, const Tag *subject,
                       const Tag *predicate, Fact **dest)
{
  FactsBulk *bulk = facts->bulk;
  if (! bulk || bulk->filled[1] || bulk->failed)
    return false;
  // A load looks a name up at almost every form it reads: the pair
  // table answers from the first; the few look-ups after a restore
  // read fewer facts than making the table of them all.
  if (bulk->deferred)
    return pairs_first(facts, subject, predicate, dest) ||
      scan_first(facts, bulk, subject, predicate, dest);
  return scan_first(facts, bulk, subject, predicate, dest) ||
    pairs_first(facts, subject, predicate, dest);
}

bool facts_bulk_walk_init (Facts *facts, const Tag *subject,
                           const Tag *predicate, FactsBulkWalk *walk)
{
  const FactsBulkPair *pair;
  if (! pairs_answer(facts, subject, predicate, &pair))
    return false;
  walk->facts = facts;
  walk->node = pair ? pair->head : 0;
  return true;
}

Fact * facts_bulk_walk_next (FactsBulkWalk *walk)
{
  return const_cast<Fact *>(pairs_next(walk->facts->bulk, &walk->node));
}

Fact * facts_add_tags (Facts *facts, const Tag *subject,
                       const Tag *predicate, const Tag *object)
{
  refuse_add(facts, "facts_add_tags: cannot add tags to env facts with"
             " securelevel > 1");
  Fact fact;
  fact_init(&fact, const_cast<Tag *>(subject), const_cast<Tag *>(predicate),
            const_cast<Tag *>(object));
  return facts_add_fact(facts, &fact);
}

Fact ** facts_find_fact (Facts *facts, const Fact *fact, Fact **dest)
{
  Fact tmp = {};
  *dest = nullptr;
  if (! *facts_find_tag(facts, fact->subject, &tmp.subject) ||
      ! *facts_find_tag(facts, fact->predicate, &tmp.predicate) ||
      ! *facts_find_tag(facts, fact->object, &tmp.object))
    return dest;
  SetItem__fact *item = set_get_h__fact(&facts->facts, &tmp,
                                        interned_fact_hash(&tmp));
  if (item)
    *dest = &item->data;
  return dest;
}

Fact ** facts_find_fact_by_tags (Facts *facts, const Tag *subject,
                                 const Tag *predicate, const Tag *object,
                                 Fact **dest)
{
  Fact fact;
  fact_init(&fact, const_cast<Tag *>(subject), const_cast<Tag *>(predicate),
            const_cast<Tag *>(object));
  return facts_find_fact(facts, &fact, dest);
}

bool * facts_remove_fact (Facts *facts, const Fact *fact, bool *dest)
{
  refuse_remove(facts, "facts_remove_fact: cannot remove fact from env facts"
                " with securelevel > 1 unless cleaning global env");
  Fact *stored;
  facts_find_fact(facts, fact, &stored);
  if (! stored) {
    *dest = false;
    return dest;
  }
  if (! remove_stored(facts, stored))
    return nullptr;
  *dest = true;
  return dest;
}

bool * facts_remove_fact_tags (Facts *facts, const Tag *subject,
                               const Tag *predicate, const Tag *object,
                               bool *dest)
{
  refuse_remove(facts, "facts_remove_fact_tags: cannot remove tags from env"
                " facts with securelevel > 1");
  Fact fact;
  fact_init(&fact, const_cast<Tag *>(subject), const_cast<Tag *>(predicate),
            const_cast<Tag *>(object));
  return facts_remove_fact(facts, &fact, dest);
}

Facts * facts_remove_all (Facts *facts)
{
  refuse_remove_all(facts);
  facts_settle(facts);
  FactsIndex *by_id = facts->index;
  // The newest fact first: the journal receives its removals in
  // descending id order.
  if (facts->log) {
    while (by_id->count)
      if (! remove_stored(facts, by_id->last->fact[by_id->last->count - 1]))
        return nullptr;
    return facts;
  }
  // Without a journal nothing needs the removals one by one: release
  // the values of every fact, then drop the indexes and the facts
  // whole.
  stamp_all(facts);
  for (FactsIndexLeaf *leaf = by_id->last; leaf; leaf = leaf->prev)
    for (U32 i = leaf->count; i--; )
      unref3(facts, leaf->fact[i]);
  for (int i = 0; i < 4; i++)
    facts_index_remove_all(*index_of(facts, i));
  set_remove_all_pooled__fact(&facts->facts, &facts->fact_items);
  return facts;
}

Fact * facts_replace_tags (Facts *facts, const Tag *subject,
                           const Tag *predicate, const Tag *object)
{
  // The arguments may be the database's own interned values, which
  // the removals below can free: work on copies.
  Tag s, p, o, var;
  FactsCursor cursor;
  FactsTransaction transaction;
  List *matches = nullptr;
  Fact *fact = nullptr;
  Fact *result = nullptr;
  bool first = true;
  if (! tag_init_copy(&s, subject))
    return nullptr;
  if (! tag_init_copy(&p, predicate)) {
    tag_clean(&s);
    return nullptr;
  }
  if (! tag_init_copy(&o, object)) {
    tag_clean(&p);
    tag_clean(&s);
    return nullptr;
  }
  if (! tag_init_pvar(&var, &g_sym_Tag))
    goto clean_spo;
  // Right after a restore (a program records its load) the facts
  // filed answer without filling the index.
  if (facts_bulk_first(facts, &s, &p, &fact)) {
    if (fact) {
      Tag t = {};
      t.type = TAG_FACT;
      t.data.fact = *fact;
      if (! (matches = list_new_tag_copy(&t, nullptr)))
        goto clean_var;
    }
  }
  else {
    if (! facts_with_tags(facts, &cursor, &s, &p, &var)) {
      err_puts("facts_replace_tags: facts_with_tags");
      goto clean_var;
    }
    for (;;) {
      if (! facts_cursor_next(&cursor, &fact)) {
        err_puts(first ? "facts_replace_tags: facts_cursor_next 1"
                 : "facts_replace_tags: facts_cursor_next 2");
        facts_cursor_clean(&cursor);
        goto clean_list;
      }
      first = false;
      if (! fact)
        break;
      Tag t = {};
      t.type = TAG_FACT;
      t.data.fact = *fact;
      List *node = list_new_tag_copy(&t, matches);
      if (! node) {
        facts_cursor_clean(&cursor);
        goto clean_list;
      }
      matches = node;
    }
  }
  facts_transaction_start(facts, &transaction);
  while (matches) {
    bool removed = false;
    if (! facts_remove_fact(facts, &matches->tag.data.fact, &removed)) {
      err_puts("facts_replace_tags: facts_remove_fact");
      facts_transaction_rollback(facts, &transaction);
      goto clean_list;
    }
    if (! removed) {
      err_puts("facts_replace_tags: facts_remove_fact: fact not found");
      facts_transaction_rollback(facts, &transaction);
      goto clean_list;
    }
    matches = list_delete(matches);
  }
  pvar_clean(&var.data.pvar);
  result = facts_add_tags(facts, &s, &p, &o);
  facts_transaction_end(facts, &transaction);
  goto clean_spo;
 clean_list:
  while (matches)
    matches = list_delete(matches);
 clean_var:
  pvar_clean(&var.data.pvar);
 clean_spo:
  tag_clean(&o);
  tag_clean(&p);
  tag_clean(&s);
  return result;
}

Fact * facts_replace_fact (Facts *facts, const Fact *fact)
{
  return facts_replace_tags(facts, fact->subject, fact->predicate,
                            fact->object);
}

S8 facts_compare_pfact_id_reverse (const Fact * const *a,
                                   const Fact * const *b)
{
  U64 x = (*a)->id, y = (*b)->id;
  return x > y ? -1 : (x < y ? 1 : 0);
}

FactsTransaction * facts_transaction_init (FactsTransaction *t)
{
  t->actions = nullptr;
  t->next = nullptr;
  return t;
}

void facts_transaction_start (Facts *facts, FactsTransaction *t)
{
  t->actions = nullptr;
  t->next = facts->transaction;
  facts->transaction = t;
}

void facts_transaction_end (Facts *facts, FactsTransaction *t)
{
  if (facts->transaction != t) {
    err_puts("facts_transaction_end: transaction mismatch");
    abort();
  }
  facts->transaction = facts_transaction_clean(t);
}

FactsTransaction * facts_transaction_clean (FactsTransaction *t)
{
  fact_action_delete_all(t->actions);
  t->actions = nullptr;
  return t->next;
}

bool facts_transaction_find (Facts *facts, const FactsTransaction *t)
{
  for (const FactsTransaction *i = facts->transaction; i; i = i->next)
    if (i == t)
      return true;
  err_puts("facts_transaction_find: transaction not found");
  return false;
}

Facts * facts_transaction_rollback (Facts *facts, const FactsTransaction *t)
{
  if (! facts_transaction_find(facts, t))
    return nullptr;
  for (;;) {
    FactsTransaction *top = facts->transaction;
    if (! top) {
      err_puts("facts_transaction_rollback: no transaction in facts");
      abort();
    }
    for (FactAction *a = top->actions; a; a = a->next)
      undo(facts, a);
    facts_transaction_end(facts, top);
    if (top == t)
      return facts;
  }
}

// The slot of a Facts* cell: always shared.
Facts ** pfacts_init (Facts **dest)
{
  Facts *facts = facts_new();
  if (! facts)
    return nullptr;
  *dest = facts;
  return dest;
}

Facts ** pfacts_init_cast (Facts **dest, const Sym * const *type,
                           const Tag *src)
{
  if (src->type == TAG_PFACTS)
    return pfacts_init_copy(dest, &src->data.pfacts);
  err_write_1("pfacts_init_cast: cannot cast to ");
  err_write_sym(*type);
  err_puts("");
  return nullptr;
}

Facts ** pfacts_init_copy (Facts **dest, Facts * const *src)
{
  Facts *facts = facts_new_ref(*src);
  if (! facts)
    return nullptr;
  *dest = facts;
  return dest;
}

void pfacts_clean (Facts **slot)
{
  if (*slot)
    facts_delete(*slot);
}
