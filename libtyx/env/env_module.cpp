// Modules: loading a module or a source file, reloading changed files,
// defmodule and the module search list.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_getc.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/arith/compare.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/env/evaluator.h"
#include "libtyx/env/env_module.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/env/env_module_internal.h"
#include "libtyx/facts/facts.h"
#include "libtyx/facts/facts_file.h"
#include "libtyx/facts/facts_internal.h"
#include "libtyx/facts/facts_with.h"
#include "libtyx/buf/file_path.h"
#include "libtyx/env/frame.h"
#include "libtyx/value/ident.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/init/list_init.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

const Uw LOAD_BUF_SIZE = 65536;
// The longest form a source file may hold: the block grows to it.
const Uw LOAD_FORM_MAX = 16777216;
const Uw EXCERPT_SIZE = 40;

bool module_file (Env *env, const Sym *module, const char *ext, Str *dest)
{
  return module_path(module, env->module_path, ext, dest) != nullptr;
}

// The current line and up to a line's start of what follows, for a
// report that shows where reading stopped.
void report_excerpt (Buf *buf, const Str *path, const char *what)
{
  err_write_1("env_load: ");
  err_inspect_str(path);
  err_write_1(": line ");
  err_inspect_sw_decimal(buf->line);
  err_write_1(": ");
  err_write_1(what);
  err_write_1(": ");
  buf_refill(buf, EXCERPT_SIZE);
  Uw n = buf->wpos - buf->rpos;
  if (n > EXCERPT_SIZE)
    n = EXCERPT_SIZE;
  const U8 *p = buf->ptr + buf->rpos;
  Uw i = 0;
  while (i < n && p[i] != '\n')
    i++;
  Str excerpt;
  str_init(&excerpt, nullptr, i, p);
  err_inspect_str(&excerpt);
  err_puts("");
}

// Past the longest form: the reading ends there, reported once.
Sw load_refill_stopped (Buf *)
{
  return -1;
}

// Grows the block when a form fills it (the reader keeps every byte
// of a form being read, so a form longer than the block could never
// complete); -1 past the longest form or without memory.
Sw load_grow (Buf *buf)
{
  if (buf->wpos >= buf->size && buf->rpos <= buf->wpos) {
    if (buf->size >= LOAD_FORM_MAX) {
      err_write_1("env_load: a form is longer than ");
      err_inspect_uw_decimal(LOAD_FORM_MAX);
      err_puts(" bytes");
      buf->refill = load_refill_stopped;
      return -1;
    }
    Uw size = buf->size * 2 < LOAD_FORM_MAX ? buf->size * 2 : LOAD_FORM_MAX;
    U8 *block = static_cast<U8 *>(realloc(buf->ptr, size + 1));
    if (! block) {
      err_puts("env_load: no memory to grow the buffer");
      return -1;
    }
    buf->ptr = block;
    buf->size = size;
  }
  return 1;
}

// The loader's refill: a line of the file, after the block has grown
// when a form fills it.
Sw load_refill (Buf *buf)
{
  Sw r = load_grow(buf);
  return r < 0 ? r : buf_getc_refill(buf);
}

// The loader's refill of a regular file: the block's room at once
// (reading stays where the reader is: lines are counted as read).
Sw load_refill_block (Buf *buf)
{
  Sw r = load_grow(buf);
  return r < 0 ? r : buf_getc_refill_block(buf);
}

// Whether the form just read, from `start`, ends where a form may:
// at the end of its line, before a comment, or before a closing
// bracket that no form takes (reported as such by the next read). A
// form followed by other text on its line is the part of a longer
// form that failed to read (the left operand of an operator, the name
// of a call); what follows it is no form of its own.
bool form_ends (Buf *buf, const BufSave *start)
{
  if (buf->rpos > start->rpos && buf->ptr[buf->rpos - 1] == '\n')
    return true;
  if (buf_ignore_spaces_but_newline(buf) < 0)
    return true;
  U8 next;
  return buf_peek_u8(buf, &next) <= 0 || next == '\n' || next == '#' ||
    next == ')' || next == ']' || next == '}';
}

// Rebinding of __DIR__ and __FILE__ for the time a file is read.
struct ReadTimeFile {
  Tag *dir;
  Tag *file;
  Tag saved_dir;
  Tag saved_file;
};

bool read_time_file_set (Env *env, const Str *path, ReadTimeFile *r)
{
  r->dir = frame_get_w(env->global_frame, &g_sym___DIR__);
  r->file = frame_get_w(env->global_frame, &g_sym___FILE__);
  Str dir;
  if (! file_dirname(path, &dir))
    return false;
  if (r->dir) {
    r->saved_dir = *r->dir;
    memset(r->dir, 0, sizeof(Tag));
    r->dir->type = TAG_STR;
    r->dir->data.str = dir;
  }
  else
    str_clean(&dir);
  if (r->file) {
    r->saved_file = *r->file;
    memset(r->file, 0, sizeof(Tag));
    r->file->type = TAG_STR;
    str_init(&r->file->data.str, nullptr, path->size, path->ptr);
  }
  return true;
}

void read_time_file_restore (ReadTimeFile *r)
{
  if (r->dir) {
    tag_clean(r->dir);
    *r->dir = r->saved_dir;
  }
  if (r->file)
    *r->file = r->saved_file;
}

void trace_module (Env *env, const Sym *module, const char *end)
{
  if (! env->trace)
    return;
  err_write_1("env_module_load: ");
  err_inspect_sym(module);
  err_puts(end);
}

} // namespace

bool * env_module_is_loading (Env *env, const Sym *module, bool *dest)
{
  Tag s = tag_sym(module);
  Tag p = tag_sym(&g_sym_is_loading);
  Tag o = tag_bool(true);
  return env_facts_has(env->facts, &s, &p, &o, dest);
}

bool env_module_is_loading_set (Env *env, const Sym *module, bool value)
{
  Tag s = tag_sym(module);
  Tag p = tag_sym(&g_sym_is_loading);
  Tag o = tag_bool(true);
  if (value)
    return env_facts_replace(env->facts, &s, &p, &o) != nullptr;
  bool removed = false;
  return facts_remove_fact_tags(env->facts, &s, &p, &o, &removed) &&
    removed;
}

bool env_module_load (Env *env, const Sym *module)
{
  if (env->trace) {
    err_write_1("env_module_load: ");
    err_inspect_sym(module);
    err_puts(":");
  }
  bool loading = false;
  if (! env_module_is_loading(env, module, &loading))
    return false;
  if (loading)
    return true;
  FactsTransaction transaction;
  facts_transaction_init(&transaction);
  facts_transaction_start(env->facts, &transaction);
  Tag time = {};
  bool ok = env_module_is_loading_set(env, module, true);
  Str path;
  bool source = false;
  if (ok && module_file(env, module, ".tyx", &path)) {
    source = file_access(&path, &g_sym_r);
    if (! source)
      str_clean(&path);
  }
  if (source) {
    tag_init_time_now(&time);
    ok = env_load(env, &path);
    str_clean(&path);
    if (! ok) {
      err_write_1("env_module_load: ");
      err_inspect_sym(module);
      err_puts(": env_load");
    }
  }
  else if (ok) {
    if (! module_file(env, module, ".facts", &path)) {
      err_write_1("env_module_load: ");
      err_write_str(module);
      err_puts(": module_path");
      ok = false;
    }
    else if (! file_access(&path, &g_sym_r)) {
      str_clean(&path);
      ok = false;
    }
    else {
      tag_init_time_now(&time);
      if (facts_load_file(env->facts, &path) < 0) {
        err_write_1("env_module_load: ");
        err_write_str(module);
        err_puts(": facts_load_file");
        ok = false;
      }
      str_clean(&path);
    }
  }
  if (ok) {
    Tag s = tag_sym(module);
    Tag p = tag_sym(&g_sym_load_time);
    ok = env_facts_replace(env->facts, &s, &p, &time) != nullptr;
  }
  if (ok) {
    env_module_is_loading_set(env, module, false);
    facts_transaction_end(env->facts, &transaction);
    trace_module(env, module, ": OK");
    return true;
  }
  trace_module(env, module, ": KO");
  // A roll-back records no undo of its own: take the :is_loading fact
  // back by hand so that a later load can try again.
  env_module_is_loading_set(env, module, false);
  if (! facts_transaction_rollback(env->facts, &transaction))
    abort();
  facts_transaction_clean(&transaction);
  return false;
}

bool env_load (Env *env, const Str *path)
{
  if (env->trace) {
    err_write_1("env_load: ");
    err_inspect_str(path);
    err_puts("");
  }
  Bool directory = false;
  if (file_is_directory(path, &directory) && directory) {
    err_write_1("env_load: ");
    err_inspect_str(path);
    err_puts(": is a directory");
    return false;
  }
  Buf buf;
  if (! buf_init_alloc_unfilled(&buf, LOAD_BUF_SIZE))
    return false;
  if (! buf_getc_open_r(&buf, path)) {
    buf_clean(&buf);
    return false;
  }
  buf.refill = buf_getc_is_regular(&buf) ? load_refill_block : load_refill;
  ReadTimeFile r = {};
  if (! read_time_file_set(env, path, &r)) {
    err_write_1("env_load: ");
    err_inspect_str(path);
    err_puts(": KO");
    buf_getc_close(&buf);
    buf_clean(&buf);
    return false;
  }
  bool ok = true;
  // The line where the form that failed to read or run begins: the
  // report ends with it, so that an editor can go there.
  Sw form_line = 0;
  Sw failed_line = 0;
  while (ok) {
    // Comments and white space, until neither advances.
    Sw c, w;
    do {
      c = buf_parse_comments(&buf);
      w = c < 0 ? c : buf_ignore_spaces(&buf);
    } while (c > 0 || w > 0);
    if (c < 0 || w < 0)
      break;
    U8 next;
    if (buf_peek_u8(&buf, &next) <= 0)
      break;
    // The form's text stays in the block until it is known complete.
    BufSave start;
    buf_save_init(&buf, &start);
    form_line = buf.line;
    Tag form;
    Sw n = buf_parse_tag(&buf, &form);
    // A form that begins but does not complete, or text that no
    // reader takes, stops the load: it must neither loop nor pass for
    // a complete file, and no part of it is evaluated.
    if (n > 0 && ! form_ends(&buf, &start)) {
      tag_clean(&form);
      n = -1;
    }
    if (n <= 0) {
      buf_save_restore_rpos(&buf, &start);
      buf_save_clean(&buf, &start);
      report_excerpt(&buf, path, n < 0 ? "form does not complete"
                     : "no form can be read");
      failed_line = form_line;
      ok = false;
      break;
    }
    buf_save_clean(&buf, &start);
    // Nobody reads a form's value: a loop among a file's forms need
    // not keep its body's.
    if (! evaluate_tag_drop(env, &form)) {
      err_write_1("env_load: env_eval_tag: ");
      err_inspect_tag(&form);
      err_puts("");
      tag_clean(&form);
      failed_line = form_line;
      ok = false;
      break;
    }
    tag_clean(&form);
  }
  // A file that cannot be read (a directory, a failing device) fails
  // the load, wherever reading stopped.
  if (ok && buf_getc_failed(&buf))
    ok = false;
  read_time_file_restore(&r);
  buf_getc_close(&buf);
  buf_clean(&buf);
  if (! ok) {
    err_write_1("env_load: ");
    err_inspect_str(path);
    err_puts(": KO");
    if (failed_line > 0) {
      err_write_str(path);
      err_write_1(":");
      err_inspect_sw_decimal(failed_line);
      err_puts(": the failing form starts here");
    }
    return false;
  }
  Tag s;
  memset(&s, 0, sizeof(Tag));
  s.type = TAG_STR;
  s.data.str = *path;
  s.data.str.free = nullptr;
  // Above level 1 the environment's facts are closed: a program that
  // raised the level itself still ends normally, its load time unkept.
  if (securelevel(0) <= 1) {
    Tag p = tag_sym(&g_sym_load_time);
    Tag time;
    tag_init_time_now(&time);
    env_facts_replace(env->facts, &s, &p, &time);
  }
  if (env->trace) {
    err_write_1("env_load: ");
    err_inspect_str(path);
    err_puts(": OK");
  }
  return true;
}

bool env_maybe_reload (Env *env, const Str *path)
{
  Tag s;
  memset(&s, 0, sizeof(Tag));
  s.type = TAG_STR;
  s.data.str = *path;
  s.data.str.free = nullptr;
  Tag p = tag_sym(&g_sym_load_time);
  Fact *fact = nullptr;
  if (! env_facts_first(env->facts, &s, &p, &fact))
    return false;
  if (! fact || fact->object->type != TAG_TIME) {
    err_write_1("env_maybe_reload: no load time for ");
    err_inspect_str(path);
    err_puts("");
    return false;
  }
  Time mtime;
  if (! file_mtime(path, &mtime))
    return false;
  if (compare_time(&fact->object->data.time, &mtime) < 0)
    return env_load(env, path);
  return true;
}

const Time ** env_module_load_time (Env *env, const Sym *module,
                                    const Time **dest)
{
  Tag s = tag_sym(module);
  Tag p = tag_sym(&g_sym_load_time);
  Fact *fact = nullptr;
  if (! env_facts_first(env->facts, &s, &p, &fact))
    return nullptr;
  if (! fact) {
    *dest = nullptr;
    return dest;
  }
  if (fact->object->type != TAG_TIME) {
    err_write_1("env_module_load_time: module ");
    err_inspect_sym(module);
    err_puts(" load time is not a %Time{}");
    return nullptr;
  }
  *dest = &fact->object->data.time;
  return dest;
}

bool env_module_maybe_reload (Env *env, const Sym *module)
{
  Str path;
  bool found = false;
  if (module_file(env, module, ".tyx", &path)) {
    if (file_access(&path, &g_sym_r))
      found = true;
    else
      str_clean(&path);
  }
  if (! found && module_file(env, module, ".facts", &path)) {
    if (file_access(&path, &g_sym_r))
      found = true;
    else
      str_clean(&path);
  }
  if (! found)
    return true;
  const Time *load_time = nullptr;
  if (! env_module_load_time(env, module, &load_time) || ! load_time) {
    str_clean(&path);
    return env_module_load(env, module);
  }
  Time mtime;
  bool have_mtime = file_mtime(&path, &mtime);
  str_clean(&path);
  if (! have_mtime)
    return false;
  if (compare_time(load_time, &mtime) < 0)
    return env_module_load(env, module);
  return true;
}

bool env_module_ensure_loaded (Env *env, const Sym *module)
{
  bool loading = false;
  if (env_module_is_loading(env, module, &loading) && loading)
    return true;
  Tag s = tag_sym(module);
  Tag p = tag_sym(&g_sym_is_a);
  Tag o = tag_sym(&g_sym_module);
  bool known = false;
  if (! env_facts_has(env->facts, &s, &p, &o, &known)) {
    err_puts("env_module_ensure_loaded: facts_find_fact_by_tags");
    return false;
  }
  if (known) {
    if (! env_module_maybe_reload(env, module)) {
      err_puts("env_module_ensure_loaded: env_module_maybe_reload");
      return false;
    }
    return true;
  }
  if (! env_module_load(env, module)) {
    err_write_1("env_module_ensure_loaded: module not found: ");
    err_write_str(module);
    err_puts("");
    return false;
  }
  return true;
}

Tag * env_defmodule (Env *env, const Sym * const *name, const Block *block,
                     Tag *dest)
{
  if (securelevel(0) > 1) {
    err_puts("env_defmodule: cannot use defmodule with securelevel > 1");
    abort();
  }
  const Sym *saved_module = env->current_defmodule;
  bool loading = false;
  if (! env_module_is_loading(env, *name, &loading))
    return nullptr;
  bool set_loading = ! loading;
  if (set_loading && ! env_module_is_loading_set(env, *name, true))
    return nullptr;
  env->current_defmodule = *name;
  List *saved_search = env->search_modules;
  List *search = nullptr;
  bool have_search = env_module_search_modules(env, *name, &search);
  if (have_search)
    env->search_modules = search;
  Tag s = tag_sym(*name);
  Tag p = tag_sym(&g_sym_is_a);
  Tag o = tag_sym(&g_sym_module);
  bool ok = false;
  Tag value;
  if (have_search && facts_add_tags(env->facts, &s, &p, &o) &&
      evaluate_do_block(env, block, &value)) {
    tag_clean(&value);
    ok = true;
  }
  if (have_search) {
    list_delete_all(search);
    env->search_modules = saved_search;
  }
  env->current_defmodule = saved_module;
  if (set_loading && ! env_module_is_loading_set(env, *name, false))
    ok = false;
  if (! ok)
    return nullptr;
  memset(dest, 0, sizeof(Tag));
  dest->type = TAG_PSYM;
  dest->data.psym = *name;
  return dest;
}

const Sym ** env_module (Env *env, const Sym **dest)
{
  *dest = env->current_defmodule;
  return dest;
}

namespace {

// A node of the caller's record holding a symbol: only the cells'
// types and pointers are written, as clearing a whole List costs more
// than the rest of a function call's set-up.
List * sym_node (List *node, const Sym *sym, List *next)
{
  node->tag.type = TAG_PSYM;
  node->tag.data.psym = sym;
  node->next.type = TAG_PLIST;
  node->next.data.plist = next;
  return node;
}

} // namespace

List * env_module_search_list (const Sym *module, List *nodes)
{
  List *tyx = sym_node(&nodes[1], &g_sym_TYX, nullptr);
  if (module == &g_sym_TYX)
    return tyx;
  return sym_node(&nodes[0], module, tyx);
}

List ** env_module_search_modules (Env *env, const Sym *module, List **dest)
{
  (void) env;
  if (! module) {
    err_puts("env_module_search_modules: NULL module");
    return nullptr;
  }
  List nodes[2];
  List *list = list_new_copy_all(env_module_search_list(module, nodes));
  if (! list)
    return nullptr;
  *dest = list;
  return dest;
}

List ** env_search_modules (Env *env, List **dest)
{
  List *copy = list_new_copy_all(env->search_modules);
  if (env->search_modules && ! copy)
    return nullptr;
  *dest = copy;
  return dest;
}

bool env_sym_search_modules (Env *env, const Sym *sym, const Sym **dest)
{
  if (! env->search_modules) {
    err_puts("env_sym_search_modules: env->search_modules = NULL");
    return false;
  }
  for (const List *l = env->search_modules; l; l = list_next(l)) {
    if (l->tag.type != TAG_PSYM) {
      err_write_1("env_sym_search_modules: ");
      err_inspect_sym(sym);
      err_puts(": invalid env->search_modules");
      return false;
    }
    bool has = false;
    if (! env_module_has_symbol(env, l->tag.data.psym, sym, &has)) {
      err_puts("env_sym_search_modules: env_module_has_symbol");
      return false;
    }
    if (has) {
      *dest = l->tag.data.psym;
      return true;
    }
  }
  *dest = nullptr;
  return true;
}

Ident * env_ident_resolve_module (Env *env, const Ident *ident, Ident *dest)
{
  bool searched;
  return env_ident_resolve_module_searched(env, ident, dest, &searched);
}

Ident * env_ident_resolve_module_searched (Env *env, const Ident *ident,
                                           Ident *dest, bool *searched)
{
  *searched = false;
  if (ident->module) {
    *dest = *ident;
    return dest;
  }
  const Sym *module = nullptr;
  if (! env_sym_search_modules(env, ident->sym, &module)) {
    err_puts("env_ident_resolve_module: env_sym_search_modules");
    return nullptr;
  }
  *searched = module != nullptr;
  if (! module) {
    module = env->current_defmodule;
    if (! module) {
      err_puts("env_ident_resolve_module: env current defmodule is NULL");
      return nullptr;
    }
  }
  dest->module = module;
  dest->sym = ident->sym;
  return dest;
}

namespace {

// Whether an operator of module `s`, a fact (s, :op, X), is named `sym`
// by a fact (X, :sym, sym); false after a report.
bool op_names (Env *env, Tag *s, Tag *p_op, const Sym *sym, bool *has)
{
  Tag p_sym = tag_sym(&g_sym_sym);
  Tag o_sym = tag_sym(sym);
  auto names = [&] (const Fact *fact) {
    if (fact->object->type == TAG_IDENT &&
        ! env_facts_has(env->facts, fact->object, &p_sym, &o_sym, has)) {
      err_puts("env_module_has_ident: facts_with_cursor_next");
      return false;
    }
    return true;
  };
  // While the facts of a load wait for their index, a table of them
  // by subject and predicate answers.
  FactsBulkWalk walk;
  if (facts_bulk_walk_init(env->facts, s, p_op, &walk)) {
    while (! *has)
      if (Fact *fact = facts_bulk_walk_next(&walk); ! fact)
        break;
      else if (! names(fact))
        return false;
    return true;
  }
  Fact start = {s, p_op, &g_tag_first, 0};
  Fact end = {s, p_op, &g_tag_last, UINT64_MAX};
  FactsCursor cursor;
  if (! facts_cursor_init(env->facts, &cursor, env->facts->index_spo,
                          &start, &end)) {
    err_puts("env_module_has_ident: facts_with");
    return false;
  }
  Fact *fact = nullptr;
  bool ok = true;
  while (ok && ! *has) {
    if (! facts_cursor_next(&cursor, &fact)) {
      err_puts("env_module_has_ident: facts_with_cursor_next");
      ok = false;
    } else if (! fact)
      break;
    else
      ok = names(fact);
  }
  facts_cursor_clean(&cursor);
  return ok;
}

} // namespace

bool * env_module_has_ident (Env *env, const Sym *module, const Ident *ident,
                             bool *dest)
{
  Tag s = tag_sym(module);
  Tag name = tag_ident(ident->module, ident->sym);
  Tag p_symbol = tag_sym(&g_sym_symbol);
  Tag p_op = tag_sym(&g_sym_op);
  bool has = false;
  // Both facts hold the name: while no fact holds it, neither is there.
  Tag *name_held = nullptr;
  facts_find_tag(env->facts, &name, &name_held);
  if (name_held && ! env_facts_has(env->facts, &s, &p_symbol, &name, &has)) {
    err_puts("env_module_has_ident: facts_find_fact_by_tags 1");
    return nullptr;
  }
  if (name_held && ! has &&
      ! env_facts_has(env->facts, &s, &p_op, &name, &has)) {
    err_puts("env_module_has_ident: facts_find_fact_by_tags 2");
    return nullptr;
  }
  // (M, :op, X) with (X, :sym, the symbol): none while no fact holds
  // the symbol itself.
  Tag *sym_held = nullptr;
  if (! has) {
    Tag o_sym = tag_sym(ident->sym);
    facts_find_tag(env->facts, &o_sym, &sym_held);
  }
  if (! has && sym_held && ! op_names(env, &s, &p_op, ident->sym, &has))
    return nullptr;
  *dest = has;
  return dest;
}

bool * env_module_has_symbol (Env *env, const Sym *module, const Sym *sym,
                              bool *dest)
{
  Ident ident = {module, sym};
  return env_module_has_ident(env, module, &ident, dest);
}

bool module_load (const Sym *module)
{
  return env_module_load(env_global(), module);
}

bool module_ensure_loaded (const Sym *module)
{
  return env_module_ensure_loaded(env_global(), module);
}

bool module_maybe_reload (const Sym *module)
{
  return env_module_maybe_reload(env_global(), module);
}

bool * module_is_loading (const Sym *module, bool *dest)
{
  return env_module_is_loading(env_global(), module, dest);
}

const Time ** module_load_time (const Sym *module, const Time **dest)
{
  return env_module_load_time(env_global(), module, dest);
}

bool * module_has_ident (const Sym *module, const Ident *ident, bool *dest)
{
  return env_module_has_ident(env_global(), module, ident, dest);
}

bool * module_has_symbol (const Sym *module, const Sym *sym, bool *dest)
{
  return env_module_has_symbol(env_global(), module, sym, dest);
}

bool sym_search_modules (const Sym *sym, const Sym **dest)
{
  return env_sym_search_modules(env_global(), sym, dest);
}

Ident * ident_resolve_module (const Ident *ident, Ident *dest)
{
  return env_ident_resolve_module(env_global(), ident, dest);
}
