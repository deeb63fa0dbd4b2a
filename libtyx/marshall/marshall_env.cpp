/* tyx: environment dumps: the records of an environment, its facts
 * database, operator table and counters, written and read in the
 * marshall format, and files of marshalled fact records. A dump is
 * code: reading one opens libraries and binds native functions, so the
 * paths it names are held to the library directory and the working
 * directory. */
#include <cstdlib>
#include <cstring>
#include "libtyx/marshall/marshall_env.h"
#include "libtyx/marshall/marshall_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/buf/log.h"
#include "libtyx/cell/var.h"
#include "libtyx/code/callable.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/ht.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/env/counter.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_dlopen.h"
#include "libtyx/facts/facts.h"
#include "libtyx/facts/facts_file.h"
#include "libtyx/facts/facts_internal.h"
#include "libtyx/facts/facts_with.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/read/op_table.h"
#include "libtyx/text/str.h"
#include "libtyx/value/psym.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_hooks.h"

using namespace marshall_format;

namespace {

// The table of shared objects spans a whole record: marshall_tag
// empties it whenever the outermost value ends, and the facts of a
// database share their values.
template <typename M>
void hold (M *m)
{
  // Holds nest. When marshall_facts runs inside marshall_env, depth goes from 1 to 2 and back to
  // 1, so the inner let_go leaves the table filled for the operators and counters that follow.
  m->depth++;
}

// Undoes one hold, and empties the table when the count reaches 0. It must be paired with hold on
// the failure paths too, or a later outermost value would no longer see depth 0 and the table
// would outlive its record.
template <typename M>
void let_go (M *m)
{
  if (! --m->depth)
    marshall_table_reset(&m->ht);
}

// Moves a value into a cell the reader keeps.
bool keep_value (MarshallRead *mr, Tag *value)
{
  // The caller gives up the value whatever the outcome: with no cell to be had it is cleaned here,
  // otherwise it is moved and the caller's tag is zeroed, so a second clean by the caller finds
  // nothing to release.
  Tag *cell = marshall_read_cell(mr);
  if (! cell) {
    tag_clean(value);
    return false;
  }
  *cell = *value;
  *value = {};
  return true;
}

// Prints one error line: the prefix, the path in inspected form, then the ending. An empty ending
// still finishes the line.
void report_path (const char *who, const Str *path, const char *what)
{
  err_write_1(who);
  err_inspect_str(path);
  err_puts(what);
}

// The segments of a relative path, lexically: the lowest level it
// reaches below its start (0 when it never climbs), whether it has a
// ".." at all and whether it ends in a name. An absolute or empty path
// answers false, and so does one with a zero byte, which the system
// would read as a shorter path.
struct PathWalk {
  // At most 0, since the walk starts at level 0 and this is only ever lowered.
  Sw lowest;
  // Set by a ".." anywhere, even where the lowest level stays 0, as in "a/../b".
  bool climbs;
  // Decided by the last segment that is neither empty nor ".": true for "a/b/", false for "a/..".
  bool named;
};

// Works on the text alone and does not consult the file system. For "../../x.so" the level runs
// -1, -2, -1, which gives lowest -2, climbs and named; for "a/../../b" it runs 1, 0, -1, 0, which
// gives lowest -1.
bool path_walk (const Str *path, PathWalk *walk)
{
  // The size is tested first because the next test reads the first byte.
  if (! path->size || path->ptr[0] == '/' ||
      memchr(path->ptr, 0, path->size))
    return false;
  *walk = {};
  Sw level = 0;
  Uw i = 0;
  while (i < path->size) {
    Uw j = i;
    while (j < path->size && path->ptr[j] != '/')
      j++;
    Uw n = j - i;
    const char *s = path->ptr + i;
    // The lowest level is recorded as the walk goes, not taken from the end: "../../../a/b/c"
    // finishes at level 0 but has been at -3.
    if (n == 2 && s[0] == '.' && s[1] == '.') {
      walk->climbs = true;
      walk->named = false;
      if (--level < walk->lowest)
        walk->lowest = level;
    }
    else if (n && ! (n == 1 && s[0] == '.')) {
      // Empty segments, from a doubled or final slash, and "." reach neither branch, so they leave
      // both the level and named as they were.
      level++;
      walk->named = true;
    }
    // Steps over the slash. After the last segment this makes i one more than the size, which ends
    // the loop.
    i = j + 1;
  }
  return true;
}

// A log path stored in a dump names a file below the working
// directory: relative, without "..".
bool log_path_safe (const Str *path)
{
  PathWalk walk;
  // Stricter than the library rule: "a/../b.log" is refused although it never leaves its start,
  // while "logs/b.log" passes. The walk is read only after path_walk succeeds, since a refused
  // path leaves it unset.
  return path_walk(path, &walk) && ! walk.climbs && walk.named;
}

// A library path stored in a dump is taken relative to the library
// directory (<prefix>/lib/tyx/0.1/) and must name a file that stays
// inside <prefix>/lib/: it climbs at most the two levels to lib/.
bool library_path_safe (const Str *path)
{
  PathWalk walk;
  // "../../x.so" reaches -2 and passes; "../../../lib/x.so" reaches -3 and is refused, even though
  // it would come back down into a directory called lib.
  return path_walk(path, &walk) && walk.lowest >= -2 && walk.named;
}

// The libraries of a dump, oldest first, opened again; each goes back
// at the head of dlopen_list, which ends in its saved order.
bool reopen_libraries (Env *env, List *saved)
{
  // A reversed copy, because the saved list has the newest library first. Saved C, B, A becomes A,
  // B, C here; opening in that order and putting each at the head gives C, B, A again.
  List *oldest = nullptr;
  for (const List *l = saved; l; l = list_next(l)) {
    List *node = list_new(oldest);
    // A node whose copy failed holds no value yet, so it is deleted by itself before the nodes
    // already built behind it.
    if (! node || ! tag_init_copy(&node->tag, &l->tag)) {
      if (node)
        list_delete(node);
      list_delete_all(oldest);
      fail("marshall_read_env", "plist dlopen_list");
      return false;
    }
    oldest = node;
  }
  bool ok = true;
  // Stops at the first entry that is not a string, is refused by the path rule or fails to open.
  // Libraries opened before that stay open. The path is checked before env_dlopen because loading
  // a library can already run its code.
  for (const List *l = oldest; ok && l; l = list_next(l)) {
    void *handle = nullptr;
    if (l->tag.type != TAG_STR) {
      fail("marshall_read_env", "dlopen_list has a non-Str");
      ok = false;
    }
    else if (! library_path_safe(&l->tag.data.str)) {
      report_path("marshall_read_env: library path outside the library"
                  " tree: ", &l->tag.data.str, "");
      ok = false;
    }
    else if (! env_dlopen(env, &l->tag.data.str, &handle)) {
      fail("marshall_read_env", "dlopen_list has a non-Str");
      ok = false;
    }
  }
  list_delete_all(oldest);
  return ok;
}

} // namespace

// Writes the marker, the three values and the id, in the order marshall_read_fact expects. A
// failure is returned without a message, which is left to the caller; marshall_facts reports it.
Marshall * marshall_fact (Marshall *m, bool heap, const Fact *fact)
{
  if (! m || ! fact || ! marshall_1(m, heap, "_TYXFACT_") ||
      ! marshall_ptag(m, heap, &fact->subject) ||
      ! marshall_ptag(m, heap, &fact->predicate) ||
      ! marshall_ptag(m, heap, &fact->object) ||
      ! marshall_uw(m, heap, fact->id))
    return nullptr;
  return m;
}

// The values of a fact read are the reader's, kept until its table is
// emptied: a value held by several facts is one cell.
MarshallRead * marshall_read_fact (MarshallRead *mr, bool heap, Fact *dest)
{
  // The caller must hold the table around this call and until it has finished with the fact, as
  // marshall_read_facts and facts_load_binary do. On failure dest is left untouched.
  if (! mr || ! dest)
    return fail("marshall_read_fact", "invalid argument");
  if (! read_marker(mr, heap, "_TYXFACT_"))
    return fail("marshall_read_fact", "marshall_read_1 magic");
  Fact fact = {};
  Tag **value[] = {&fact.subject, &fact.predicate, &fact.object};
  const char *what[] = {"marshall_read_ptag subject",
                        "marshall_read_ptag predicate",
                        "marshall_read_ptag object"};
  // The table must not be emptied between the three values.
  mr->depth++;
  const char *failed = nullptr;
  // A null reference reads successfully but makes no fact, so it is refused separately from a
  // failed read. The loop stops at the first failure, and what[i] names the value concerned.
  for (int i = 0; ! failed && i < 3; i++) {
    if (! marshall_read_ptag_kept(mr, heap, value[i]))
      failed = what[i];
    else if (! *value[i])
      failed = "null value";
  }
  // A plain decrement, not let_go: at depth 0 let_go would empty the table and take the three
  // values with it before the caller has used them.
  mr->depth--;
  if (failed)
    return fail("marshall_read_fact", failed);
  Uw id;
  if (! marshall_read_uw(mr, heap, &id))
    return fail("marshall_read_fact", "marshall_read_uw id");
  fact.id = id;
  *dest = fact;
  return mr;
}

// Writes the marker, the count, that many facts, a flag telling whether there is a log and, if so,
// its two paths. The reader relies on the count to know where the facts end, so it has to match
// what the cursor yields.
Marshall * marshall_facts (Marshall *m, bool heap, Facts *facts)
{
  if (! m || ! facts)
    return fail("marshall_facts", "invalid argument");
  if (! marshall_1(m, heap, "_TYXFACTS_"))
    return fail("marshall_facts", "marshall_1");
  Uw count = facts->facts.count;
  if (! marshall_uw(m, heap, count))
    return fail("marshall_facts", "marshall_uw");
  Marshall *r = m;
  if (count) {
    // Three unbound variables make a query that matches every fact. They are deleted after the
    // cursor is cleaned, since the cursor was given them.
    Var *s = var_new(&g_sym_Tag);
    Var *p = var_new(&g_sym_Tag);
    Var *o = var_new(&g_sym_Tag);
    FactsCursor cursor;
    if (! s || ! p || ! o || ! facts_with_0_id(facts, &cursor, s, p, o))
      r = fail("marshall_facts", "facts_with_0_id");
    else {
      hold(m);
      Uw i = 0;
      for (;;) {
        Fact *fact = nullptr;
        if (! facts_cursor_next(&cursor, &fact)) {
          r = fail("marshall_facts", "facts_cursor_next");
          break;
        }
        // One step is taken past the last fact to confirm that the database ends there. With a
        // count of 3, the fourth step must yield null; a fact at that point is reported as i = 4,
        // and an end after two facts as i = 2. Both fail the dump, because the count has already
        // been written.
        if (! fact || i == count) {
          if (fact || i != count) {
            err_write_1("marshall_facts: invalid facts count (i = ");
            err_inspect_uw_decimal(fact ? i + 1 : i);
            err_write_1(", count = ");
            err_inspect_uw_decimal(count);
            err_puts(")");
            r = nullptr;
          }
          break;
        }
        if (! marshall_fact(m, heap, fact)) {
          r = fail("marshall_facts", "marshall_fact");
          break;
        }
        i++;
      }
      facts_cursor_clean(&cursor);
      let_go(m);
    }
    if (s) var_delete(s);
    if (p) var_delete(p);
    if (o) var_delete(o);
    if (! r)
      return nullptr;
  }
  const Log *log = facts->log;
  if (! marshall_bool(m, heap, log != nullptr))
    return fail("marshall_facts", "marshall_bool log");
  if (log) {
    if (! marshall_str(m, heap, &log->path))
      return fail("marshall_facts", "marshall_str log path");
    if (! marshall_str(m, heap, &log->binary_path))
      return fail("marshall_facts", "marshall_str log binary path");
  }
  return m;
}

// Adds the stored facts to the database, then attaches the log if the dump names one. Facts added
// before a failure are not taken out again.
MarshallRead * marshall_read_facts (MarshallRead *mr, bool heap,
                                    Facts *facts)
{
  Env *env = env_global();
  if (! mr || ! facts || ! env)
    return nullptr;
  // The marker is checked before the count is believed, so input of another kind stops here.
  if (! read_marker(mr, heap, "_TYXFACTS_"))
    return fail("marshall_read_facts", "marshall_read_1 magic");
  Uw count;
  if (! marshall_read_uw(mr, heap, &count))
    return fail("marshall_read_facts", "marshall_read_uw count");
  // A fact record is its marker and three references at the least.
  if (! backed(mr, heap, count, 9 + 3 * 17 + 8, "marshall_read_facts"))
    return nullptr;
  hold(mr);
  // Into an empty database the facts are filed as they are read and
  // each index is built once at the end, instead of a search and an
  // insertion per fact and index.
  bool bulk = facts_bulk_begin(facts, count);
  bool ok = true;
  for (Uw i = 0; ok && i < count; i++) {
    // Filled completely by marshall_read_fact or not used: the add is reached only after a
    // successful read. Its values belong to the reader, so it is not cleaned here.
    Fact fact;
    if (! marshall_read_fact(mr, heap, &fact)) {
      fail("marshall_read_facts", "marshall_read_fact");
      ok = false;
    }
    else if (! (bulk ? facts_bulk_add(facts, &fact)
                : facts_add_fact(facts, &fact)))
      ok = false;
  }
  // Runs even after a failed fact, so a bulk load that was begun is also ended, and runs before
  // let_go, while the values read are still held.
  if (bulk && ! facts_bulk_end(facts))
    ok = false;
  let_go(mr);
  if (! ok)
    return nullptr;
  // The log comes after the facts, so adding them above happens before the dump's log files are
  // opened.
  bool has_log;
  if (! marshall_read_bool(mr, heap, &has_log))
    return fail("marshall_read_facts", "marshall_bool log");
  if (! has_log)
    return mr;
  Str path = {};
  Str binary = {};
  if (! marshall_read_str(mr, heap, &path))
    return fail("marshall_read_facts", "marshall_str path");
  if (! marshall_read_str(mr, heap, &binary)) {
    str_clean(&path);
    return fail("marshall_read_facts", "marshall_str binary path");
  }
  MarshallRead *r = mr;
  // An empty companion path means it has to be derived from the log path. The empty string is
  // cleaned first because the derived one is written over it, and the result goes through the same
  // path check as a stored one.
  if (! binary.size) {
    str_clean(&binary);
    if (! log_path_to_binary_path(&path, &binary)) {
      str_clean(&path);
      return fail("marshall_read_facts", "log_path_to_binary_path");
    }
  }
  // Restoring rewrites the log and appends to its companion: a dump
  // names neither outside the working directory.
  if (! log_path_safe(&path) || ! log_path_safe(&binary)) {
    // Names the path that was refused: the companion if the log path itself passes, otherwise the
    // log path.
    report_path("marshall_read_facts: log path outside the working"
                " directory: ", log_path_safe(&path) ? &binary : &path, "");
    r = nullptr;
  }
  else {
    if (env->trace)
      report_path("marshall_read_facts: facts_open_file_binary: ",
                  &binary, "");
    // The companion is opened before the text log is rewritten, so a companion that cannot be
    // opened leaves the text log as it was.
    if (facts_open_file_binary(facts, &binary) < 0) {
      report_path("marshall_read_facts: facts_open_file_binary: ",
                  &binary, ": ERROR");
      r = nullptr;
    }
    else {
      if (env->trace)
        report_path("marshall_read_facts: binary log: ", &binary, ": OK");
      if (facts_save_file(facts, &path) < 0) {
        report_path("marshall_read_facts: facts_save_file: ", &path, "");
        r = nullptr;
      }
    }
  }
  // Reached by the refused, failed and successful cases alike, so both strings are released once
  // whatever r is.
  str_clean(&path);
  str_clean(&binary);
  return r;
}

// Writes a reference to the database and, the first time that database is met, its body. Later
// pointers to the same database become references alone, which keeps the sharing when the dump is
// read.
Marshall * marshall_pfacts (Marshall *m, bool heap, Facts * const *p)
{
  if (! m || ! p)
    return fail("marshall_pfacts", "invalid argument");
  if (! marshall_1(m, heap, "_TYXPFACTS_"))
    return fail("marshall_pfacts", "marshall_1 magic");
  bool present = false;
  if (! marshall_heap_pointer(m, heap, *p, &present))
    return fail("marshall_pfacts", "marshall_heap_pointer");
  // The body goes to the heap part whatever part the reference itself is in, hence true and not
  // heap. A null pointer has no body.
  if (*p && ! present && ! marshall_facts(m, true, *p))
    return fail("marshall_pfacts", "marshall_facts");
  return m;
}

// On success the caller owns one reference to the database in dest, or gets null for a stored
// null. Dest is not written on failure.
MarshallRead * marshall_read_pfacts (MarshallRead *mr, bool heap,
                                     Facts **dest)
{
  if (! mr || ! dest)
    return fail("marshall_read_pfacts", "invalid argument");
  if (! read_marker(mr, heap, "_TYXPFACTS_"))
    return fail("marshall_read_pfacts", "marshall_read_1 magic");
  U64 offset;
  void *present;
  if (! marshall_read_reference(mr, heap, shared_facts, &offset, &present))
    return fail("marshall_read_pfacts", "marshall_read_heap_pointer");
  // Offset 0 stands for the null pointer.
  if (! offset) {
    *dest = nullptr;
    return mr;
  }
  // The body has been met before: the same database is shared through a new reference, so the
  // caller can release it just like a newly read one.
  if (present) {
    Facts *facts = facts_new_ref(static_cast<Facts *>(present));
    if (! facts)
      return fail("marshall_read_pfacts", "facts_new_ref");
    *dest = facts;
    return mr;
  }
  if (! marshall_read_seek_body(mr, offset))
    return fail("marshall_read_pfacts", "buf_seek");
  Facts *facts = facts_new();
  if (! facts)
    return fail("marshall_read_pfacts", "facts_new");
  // The database is entered in the table under its offset before its body is read, and
  // marshall_read_end_body closes the entry afterwards.
  if (! marshall_read_begin_body(mr, shared_facts, offset, facts)) {
    facts_delete(facts);
    return fail("marshall_read_pfacts", "marshall_read_ht_add");
  }
  // Reads from the heap part, where marshall_pfacts put the body.
  if (! marshall_read_facts(mr, true, facts)) {
    facts_delete(facts);
    return fail("marshall_read_pfacts", "marshall_facts");
  }
  marshall_read_end_body(mr, shared_facts, offset);
  *dest = facts;
  return mr;
}

// The field order is the format: marshall_read_op must read the same fields with the same widths,
// so a change here needs the same change there.
Marshall * marshall_op (Marshall *m, bool heap, const Op *op)
{
  if (! m || ! op || ! marshall_1(m, heap, "_TYXOP_") ||
      ! marshall_psym(m, heap, &op->sym) ||
      ! marshall_u8(m, heap, op->arity) ||
      ! marshall_bool(m, heap, op->special) ||
      ! marshall_u8(m, heap, op->precedence) ||
      ! marshall_u8(m, heap, op->associativity) ||
      ! marshall_pcallable(m, heap, &op->callable))
    return fail("marshall_op", "marshall error");
  return m;
}

MarshallRead * marshall_read_op (MarshallRead *mr, bool heap, Op *dest)
{
  if (! mr || ! dest)
    return fail("marshall_read_op", "invalid argument");
  // Starts zeroed so that op_clean can release a record that was read only in part: the fields not
  // reached are still null. Dest is written only when the whole record has been read.
  Op op = {};
  if (! read_marker(mr, heap, "_TYXOP_") ||
      ! marshall_read_psym(mr, heap, &op.sym) ||
      ! marshall_read_u8(mr, heap, &op.arity) ||
      ! marshall_read_bool(mr, heap, &op.special) ||
      ! marshall_read_u8(mr, heap, &op.precedence) ||
      ! marshall_read_u8(mr, heap, &op.associativity) ||
      ! marshall_read_pcallable(mr, heap, &op.callable)) {
    op_clean(&op);
    return fail("marshall_read_op", "marshall read error");
  }
  *dest = op;
  return mr;
}

// An empty table is written as the marker and a count of 0. Otherwise the table is held over the
// loop, so a callable shared by several operators has one body.
Marshall * marshall_ops (Marshall *m, bool heap, Ops *ops)
{
  if (! m || ! ops)
    return fail("marshall_ops", "invalid argument");
  if (! marshall_1(m, heap, "_TYXOPS_"))
    return fail("marshall_ops", "marshall_1 magic");
  Uw count = ops->count;
  if (! marshall_uw(m, heap, count))
    return nullptr;
  if (! count)
    return m;
  HtIterator i;
  if (! ht_iterator_init(&i, ops))
    return fail("marshall_ops", "ht_iterator_init");
  Marshall *r = m;
  hold(m);
  for (Uw n = 0; r && n < count; n++) {
    Tag *item = nullptr;
    if (! ht_iterator_next(&i, &item)) {
      // Entries ran out before the count was met; the message tells whether the iterator failed or
      // the table's count changed during the walk.
      r = fail("marshall_ops", n < ops->count ? "ht_iterator_next"
                                               : "invalid ht count");
      break;
    }
    const Struct *s = item->type == TAG_PSTRUCT ? item->data.pstruct
                                                 : nullptr;
    // The hash table stores generic tags, so the struct type is checked before the data is cast to
    // Op. Types are told apart by the address of their module symbol, not by its name.
    if (! s || ! s->data || ! s->pstruct_type ||
        s->pstruct_type->module != &g_sym_TYX_Op)
      r = fail("marshall_ops", "invalid op");
    else if (! marshall_op(m, heap, static_cast<const Op *>(s->data)))
      r = fail("marshall_ops", "marshall_op");
  }
  let_go(m);
  return r;
}

// Adds operators one at a time; those added before a failure stay in the table.
MarshallRead * marshall_read_ops (MarshallRead *mr, bool heap, Ops *ops)
{
  if (! mr || ! ops)
    return fail("marshall_read_ops", "invalid argument");
  if (! read_marker(mr, heap, "_TYXOPS_"))
    return fail("marshall_read_ops", "marshall_read_1 magic");
  Uw count;
  if (! marshall_read_uw(mr, heap, &count))
    return nullptr;
  // An operator record is its marker, a reference, four bytes and a
  // reference at the least.
  if (! backed(mr, heap, count, 7 + 17 + 4 + 22, "marshall_read_ops"))
    return nullptr;
  // Outside copy mode the table is expected to share the callable. After ops_add its count must
  // then exceed 1, one reference for the record read and one for the table, and a lower count is
  // refused.
  bool copying = copy_mode();
  for (Uw i = 0; i < count; i++) {
    Op op = {};
    hold(mr);
    MarshallRead *r = marshall_read_op(mr, heap, &op);
    if (r && ! ops_add(ops, &op))
      r = fail("marshall_read_ops", "ops_add");
    else if (r && ! copying && op.callable->ref_count <= 1)
      r = fail("marshall_read_ops", "invalid op ref count");
    // The table knows the callable read: it lives as long.
    if (op.callable) {
      Tag callable = {};
      callable.type = TAG_PCALLABLE;
      callable.data.pcallable = op.callable;
      // The reference held by op moves to the reader, which is why op_clean is not called here.
      // After a failed marshall_read_op, op is still zeroed and there is nothing to keep.
      if (! keep_value(mr, &callable))
        r = nullptr;
    }
    let_go(mr);
    if (! r)
      return nullptr;
  }
  return mr;
}

// Writes a count, then an identifier and an integer value for each counter. There is no marker:
// the record is found by its place after the symbol serial in marshall_env.
Marshall * marshall_env_counters (Marshall *m, bool heap, Env *env)
{
  if (! m || ! env || ! env->counters || ! env->counters->buckets)
    return fail("marshall_env_counters", "invalid argument");
  Ht *ht = env->counters;
  if (! marshall_uw(m, heap, ht->count))
    return fail("marshall_env_counters", "marshall_uw");
  HtIterator i;
  // An empty table skips the iterator and succeeds; with entries present, getting here means the
  // iterator could not be started.
  if (! ht->count || ! ht_iterator_init(&i, ht))
    return ht->count ? nullptr : m;
  for (Uw n = 0; n < ht->count; n++) {
    Tag *item = nullptr;
    if (! ht_iterator_next(&i, &item))
      return nullptr;
    const Struct *s = item->type == TAG_PSTRUCT ? item->data.pstruct
                                                 : nullptr;
    if (! s || ! s->data || ! s->pstruct_type ||
        s->pstruct_type->module != &g_sym_Counter)
      return fail("marshall_env_counters", "invalid counter in hash table");
    const Counter *c = static_cast<const Counter *>(s->data);
    if (! marshall_ident(m, heap, &c->ident))
      return fail("marshall_env_counters", "marshall_ident");
    if (! tag_is_integer(&c->value))
      return fail("marshall_env_counters", "counter is not an integer");
    if (! marshall_tag(m, heap, &c->value))
      return fail("marshall_env_counters", "marshall_tag");
  }
  return m;
}

MarshallRead * marshall_read_env_counters (MarshallRead *mr, bool heap,
                                           Env *env)
{
  if (! mr || ! env)
    return fail("marshall_read_env_counters", "invalid argument");
  // An environment without a counter table gets one here, even if the dump turns out to hold no
  // counters.
  if (! env->counters && ! (env->counters = counter_ht_new()))
    return fail("marshall_read_env_counters", "counter_ht_new");
  Uw count;
  if (! marshall_read_uw(mr, heap, &count))
    return fail("marshall_read_env_counters", "marshall_read_uw");
  // The smallest size of a tag serves as the lower bound for one counter, so the count is tested
  // against the input before the loop starts.
  if (! backed(mr, heap, count, tag_size_min, "marshall_read_env_counters"))
    return nullptr;
  for (Uw i = 0; i < count; i++) {
    Ident ident;
    if (! marshall_read_ident(mr, heap, &ident))
      return fail("marshall_read_env_counters", "marshall_read_ident");
    Tag value = {};
    if (! marshall_read_tag(mr, heap, &value))
      return fail("marshall_read_env_counters", "marshall_read_tag");
    Tag defined = {};
    // A counter needs a symbol to be defined under. The value is handed to the reader after this
    // call, not before, because keep_value zeroes it.
    bool ok = ident.sym && env_defcounter(env, &ident, &value, &defined);
    // The table may know what the value holds: it lives as long.
    if (! keep_value(mr, &value))
      ok = false;
    if (! ok)
      return fail("marshall_read_env_counters", "env_defcounter");
    tag_clean(&defined);
  }
  return mr;
}

// Writes libraries, facts, operators, the anonymous symbol serial and counters, in the order
// read_env takes them back. The hold spans all five, so a value used by both a fact and an
// operator is written once.
Marshall * marshall_env (Marshall *m, bool heap, Env *env)
{
  if (! m || ! env)
    return fail("marshall_env", "invalid argument");
  if (! marshall_1(m, heap, "_TYXENV_"))
    return fail("marshall_env", "marshall_1 magic");
  hold(m);
  Marshall *r = nullptr;
  // Libraries come first because the facts and operators that follow may hold native functions,
  // which can be bound again only once their library is open.
  if (! marshall_plist(m, heap, &env->dlopen_list))
    fail("marshall_env", "marshall_plist dlopen_plist");
  else if (! marshall_facts(m, heap, env->facts))
    fail("marshall_env", "marshall_facts");
  else if (! marshall_ops(m, heap, env->ops))
    fail("marshall_env", "marshall_ops");
  else if (! marshall_uw(m, heap, g_psym_anon_serial))
    fail("marshall_env", "marshall_uw anonymous Sym serial");
  else if (! marshall_env_counters(m, heap, env))
    fail("marshall_env", "marshall_env_counters");
  else
    r = m;
  // Reached on failure as well as success, so the hold is given back either way.
  let_go(m);
  return r;
}

namespace {

// Restores the parts into env as they are read, creating the fact database and operator table if
// env has none. A failure returns null and leaves the parts already restored in place.
MarshallRead * read_env (MarshallRead *mr, bool heap, Env *env)
{
  Tag saved = {};
  saved.type = TAG_PLIST;
  if (! marshall_read_plist(mr, heap, &saved.data.plist))
    return fail("marshall_read_env", "marshall_read_plist dlopen_list");
  // The pointer is taken before keep_value zeroes the tag. The list then lives with the reader,
  // and reopen_libraries works from it without owning it.
  List *list = saved.data.plist;
  if (! keep_value(mr, &saved) || ! reopen_libraries(env, list))
    return nullptr;
  if (! env->facts && ! (env->facts = facts_new()))
    return fail("marshall_read_env", "facts_new");
  if (! marshall_read_facts(mr, heap, env->facts))
    return fail("marshall_read_env", "marshall_read_facts");
  if (! env->ops && ! (env->ops = ops_new()))
    return fail("marshall_read_env", "ops_new");
  if (! marshall_read_ops(mr, heap, env->ops))
    return fail("marshall_read_env", "marshall_read_ops");
  Uw serial;
  if (! marshall_read_uw(mr, heap, &serial))
    return fail("marshall_read_env", "marshall_read_uw anon Sym serial");
  // The serial is a global, not a field of env, so reading a dump replaces the value for the whole
  // process.
  g_psym_anon_serial = serial;
  if (! marshall_read_env_counters(mr, heap, env))
    return fail("marshall_read_env", "marshall_read_env_counters");
  return mr;
}

} // namespace

MarshallRead * marshall_read_env (MarshallRead *mr, bool heap, Env *env)
{
  if (! mr || ! env)
    return fail("marshall_read_env", "invalid argument");
  if (! read_marker(mr, heap, "_TYXENV_"))
    return fail("marshall_read_env", "marshall_read_1 magic");
  // The reader's table spans the record, as the writer's did: a body
  // met again is found there, not read again.
  hold(mr);
  MarshallRead *r = read_env(mr, heap, env);
  let_go(mr);
  return r;
}

// Returns the positive result of the write, or -1. A result of 0 also counts as failure, so
// callers need test only the sign.
Sw marshall_env_to_file (Env *env, const Str *path)
{
  Marshall m;
  if (! marshall_init(&m))
    return -1;
  Sw r = -1;
  if (marshall_env(&m, false, env)) {
    r = marshall_to_file(&m, path);
    if (r <= 0)
      r = -1;
  }
  marshall_clean(&m);
  return r;
}

Sw marshall_read_env_from_file (Env *env, const Str *path)
{
  if (! env || ! path || ! path->size) {
    fail("marshall_read_env_from_file", "invalid argument");
    return -1;
  }
  MarshallRead mr;
  U8 *mapping = nullptr;
  Uw mapped = 0;
  // Three outcomes: negative is an error, positive means the file is mapped, and 0 falls back to
  // reading it through a file. In the fallback, mapping stays null and mapped stays 0.
  int m = marshall_read_init_mapped(&mr, path, &mapping, &mapped);
  if (m < 0 || (! m && ! marshall_read_init_file(&mr, path))) {
    fail("marshall_read_env_from_file", "marshall_read_init_file");
    return -1;
  }
  // A dump is trusted as code: its native functions are bound again.
  mr.code = true;
  // Taken before the record is read, and returned on success. A size of 0 or less is refused
  // before env is touched.
  Sw size = marshall_read_size(&mr);
  Sw r = -1;
  if (size <= 0)
    fail("marshall_read_env_from_file", "marshall_read_size");
  else if (! marshall_read_env(&mr, false, env))
    fail("marshall_read_env_from_file", "marshall_read_env");
  else
    r = size;
  // The reader is cleaned before the mapping it reads from is released.
  marshall_read_clean(&mr);
  marshall_read_unmap(mapping, mapped);
  return r;
}

// Replays a file of records, each an action byte followed by a fact: 0 adds the fact and 2
// replaces one. Returns the reader's size at the end of the input, or -1; records applied before a
// failure remain applied.
Sw facts_load_binary (Facts *facts, const Str *path)
{
  Env *env = env_global();
  bool trace = env && env->trace;
  if (trace)
    report_path("facts_load_binary: ", path, "");
  MarshallRead mr;
  if (! marshall_read_init_file(&mr, path)) {
    err_puts("facts_load_binary: marshall_read_init_file");
    if (trace)
      report_path("facts_load_binary: ", path, ": ERROR");
    return -1;
  }
  Sw r = -1;
  // Counts from 1, so the number in a message is the position of the record in the file.
  for (Uw n = 1; ; n++) {
    U8 action;
    // Running out of input between records is the normal end. A record cut short after its action
    // byte fails in marshall_read_fact instead.
    if (! left(&mr, false) || ! marshall_read_u8(&mr, false, &action)) {
      r = marshall_read_size(&mr);
      break;
    }
    Fact fact;
    // The hold covers both the read and the use of the fact, since its values last until the table
    // is emptied. The let_go below empties it between records, so values do not pile up over a
    // long file.
    hold(&mr);
    bool read = marshall_read_fact(&mr, false, &fact);
    const char *failed = nullptr;
    if (! read)
      failed = "facts_load_binary: invalid fact #";
    else if (action == 0 && ! facts_add_fact(facts, &fact))
      failed = "facts_load_binary: failed to add fact #";
    else if (action == 2 && ! facts_replace_fact(facts, &fact))
      failed = "facts_load_binary: failed to replace fact #";
    let_go(&mr);
    if (failed) {
      err_write_1(failed);
      err_inspect_uw_decimal(n);
      report_path(": ", path, "");
      break;
    }
    // Another action is refused only after its fact has been read; neither call above matched it,
    // so the database is unchanged by that record.
    if (action != 0 && action != 2) {
      err_puts("facts_load_binary: invalid fact action");
      break;
    }
  }
  marshall_read_clean(&mr);
  if (trace)
    report_path("facts_load_binary: ", path, r > 0 ? ": OK" : ": ERROR");
  return r;
}
