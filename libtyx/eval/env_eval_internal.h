/* tyx: pieces of the evaluator shared between its files. Not
 * exported. */
#ifndef TYX_ENV_EVAL_INTERNAL_H
#define TYX_ENV_EVAL_INTERNAL_H

#include <cstdlib>
#include "libtyx/base/types.h"
#include "libtyx/buf/securelevel_internal.h"
#include "libtyx/cell/cow.h"
#include "libtyx/compound/list.h"
#include "libtyx/number/complex.h"
#include "libtyx/value/tag.h"

/* Ends the process, after a report naming `function`. */
[[noreturn]] void env_eval_refuse_securelevel (const char *function);

/* Ends the process when the security level forbids evaluation. */
inline void env_eval_check_securelevel (const char *function)
{
  if (securelevel_read() > 2)
    env_eval_refuse_securelevel(function);
}

/* A list node of a caller's record, void, before `next`. Only the
 * type of its value is set: a List is large, and clearing the whole
 * node costs more than the rest of a short call. */
inline List * node_link (List *node, List *next)
{
  node->tag.type = TAG_VOID;
  node->next.type = TAG_PLIST;
  node->next.data.plist = next;
  return node;
}

/* Evaluated arguments in list nodes of the caller's record: the common
 * short calls allocate nothing, longer ones take a heap list. */
constexpr Uw EVAL_ARGS_SMALL = 8;

struct EvalArgs {
  List *first;          /* the evaluated list, NULL when empty */
  List node[EVAL_ARGS_SMALL];
  Uw count;             /* nodes of `node` that hold a value */
  bool heap;            /* `first` is a heap list */
  bool borrowed;        /* node[0] reads a binding's list in place */
};

/* Evaluates each argument form in order into `args`, reporting the
 * form that fails as env_eval_call_arguments does. A long jump out of
 * an argument releases the values evaluated so far. */
bool env_eval_args (Env *env, const List *forms, EvalArgs *args);

/* The same without a protect record: a caller whose own record's
 * landing calls env_eval_args_clean. */
bool env_eval_args_in (Env *env, const List *forms, EvalArgs *args);

/* Releases the values, and the list when it is on the heap. */
void env_eval_args_clean (EvalArgs *args);

/* A stack-trace entry in the caller's record: the callee's name before
 * its arguments, which it borrows for as long as the entry is pushed. */
struct TraceEntry {
  List frame;
  List link;
};

void env_trace_push (Env *env, TraceEntry *entry, const Tag *name,
                     List *arguments);
/* env_trace_push of a function's name. */
void env_trace_push_ident (Env *env, TraceEntry *entry, const Ident *name,
                           List *arguments);
void env_trace_pop (Env *env, TraceEntry *entry);
/* The value of a form made without running anything that could jump,
 * report or change a definition, when it is fixed-width: a fixed-width
 * constant, a name bound in the frames to a fixed-width value, or a
 * cached fixed-width operator on two such plain operands whose result
 * is fixed-width, each as evaluation would make it. False for anything
 * else, with nothing done (the form is then evaluated the general
 * way) but dest written over. */
bool env_eval_quiet_fixed (Env *env, const Tag *form, Tag *dest);
/* env_eval_tag, a call form sent to the call's evaluation at once. */
bool env_eval_form (Env *env, const Tag *form, Tag *dest);

/* What a call form holds while its function runs: the callee's
 * reference, and the stack trace and call depth to put back. A jump
 * passing the function call releases it there, so the form needs no
 * protect record of its own. */
struct CallHold {
  Callable *callable;
  List *stacktrace;
  Sw depth;
};

/* env_eval_call_fn_args, whose landing also releases `hold`, when
 * given. */
bool env_eval_call_fn_held (Env *env, Fn *fn, List *arguments, Tag *dest,
                            const CallHold *hold);

/* A call whose value is not wanted: as env_eval_call, the value
 * dropped, which lets an assignment move its value into its binding. */
bool env_eval_call_drop (Env *env, const Call *call);

/* A form whose value is not wanted: a call as env_eval_call_drop, a
 * block with every form dropped, the last one too; anything else
 * evaluated and released. */
bool env_eval_tag_drop (Env *env, const Tag *form);

/* while and if_then_else, their value dropped: the body or the branch
 * taken is evaluated as env_eval_tag_drop evaluates it. */
bool env_while_drop (Env *env, const Tag *cond, const Tag *body);
bool env_if_then_else_drop (Env *env, const Tag *cond, const Tag *then,
                            const Tag *else_);

/* A loop's test in progress: the callee it holds and the call depth
 * to put back. Zeroed, no test runs. */
struct TestRun {
  Callable *held;
  Sw depth;
};

/* Bool.cast(type, form), a loop's test, as env_eval_call computes it.
 * Fast path: a cached route to the native cast runs without a protect
 * record of its own, and a Bool needs no cast: any landing of the
 * caller's loop (its protect record, a continue or a break out of the
 * test) calls env_eval_test_unwind. */
bool env_eval_test (Env *env, const Call *cast, TestRun *run, Tag *dest);

/* Releases what a test interrupted by a long jump holds; nothing when
 * no test runs. */
void env_eval_test_unwind (Env *env, TestRun *run);

/* A loop's quiet forms: its test `a op b` and, when the body's value
 * is dropped, the body's assignments `name = a op b`, where op is a
 * fixed-width native and a, b are names or constants, and `name = [x,
 * ... | name]` as env_eval_cons_in_place runs it. Such a form runs
 * no code of the language, so resolving its callees once stays right
 * for as long as only quiet forms run: a turn of quiet forms then
 * costs no resolution at all. Every other form (and any quiet form
 * whose values are not fixed-width, or whose callees moved) goes the
 * general way, after which the callees are checked again. Plain data,
 * in the loop's record. */
constexpr Uw QUIET_FORMS_MAX = 8;

struct DirectNative;

struct QuietForm {
  const Call *call;          /* the assignment, or NULL: not quiet */
  const Call *op;            /* its `a op b`, or NULL for a cons */
  const List *cons;          /* the elements of its `[x, ... | name]` */
  const DirectNative *d;     /* op's native, while checked */
  const Cfn *equal;          /* `=`, for its report, while checked */
};

enum QuietState : U8 { QUIET_UNCHECKED, QUIET_CHECKED, QUIET_OFF };

struct QuietLoop {
  QuietState state;
  U8 misses;                 /* checks that failed */
  U8 count;                  /* body forms planned, 0 for none */
  bool block;                /* the body is a block of `count` forms */
  const Call *cast;          /* the test's Bool.cast, or NULL */
  QuietForm test;            /* test.op: the test's comparison */
  QuietForm form[QUIET_FORMS_MAX];
};

/* Plans the loop of test `cast` (Bool.cast(Bool, cond)) and `body`;
 * `drop` when the body's value is dropped. */
void env_quiet_plan (QuietLoop *q, const Call *cast, const Tag *body,
                     bool drop);

/* The test computed in place: 1 true, 0 false, -1 when the general
 * route must compute it (nothing was done then). */
int env_quiet_test (Env *env, QuietLoop *q);

/* The body, its value dropped, as env_eval_tag_drop runs it, its quiet
 * forms in place. Only for a loop planned with `drop`. */
bool env_quiet_body (Env *env, QuietLoop *q, const Tag *body);

/* After code of the language ran (a jump into the loop): the callees
 * are checked again before the next quiet form. */
inline void env_quiet_forget (QuietLoop *q)
{
  if (q->state == QUIET_CHECKED)
    q->state = QUIET_UNCHECKED;
}

/* `a = b` as tag_equal matches it, the value dropped. An identifier
 * bound to a list built on its own old value, `l = [x | l]`, takes the
 * old list into the new one instead of a copy. */
bool env_eval_equal_drop (Env *env, const Tag *a, const Tag *b);

/* The elements of `[x, ... | name]` whose elements are all names or
 * constants, or NULL for any other form: the assignment `name = form`
 * is then one that env_eval_cons_in_place may run. */
const List * env_eval_cons_shape (const Tag *form, const Sym *name);

/* `name = [x, ... | name]`, its value dropped, run in place when the
 * binding of the current frame holds a list and every element is a
 * bound name or a constant whose value copies no structure: the new
 * nodes take the old list over, as env_eval_equal_drop would. False
 * when the general route must run it (nothing was done then). Runs no
 * code of the language and reports nothing. */
bool env_eval_cons_in_place (Env *env, const Sym *name,
                             const List *elements);

/* The report of a native whose Result argument did not come back as
 * its result: the call and the two addresses. */
void cfn_report_result (const Cfn *cfn, const List *args, const void *got,
                        const void *expected);

/* Matches the patterns against the values as env_eval_equal_list does,
 * binding the same names, and keeps no matched value. */
bool env_eval_match_list (Env *env, bool macro, const List *patterns,
                          const List *values);

/* Shapes that evaluation and the quote walk both rebuild: the same
 * structure, each part made by `part (const Tag *src, Tag *dest)`,
 * which answers false after its report. On false nothing built is
 * left. */

/* Node by node; the tail of the last node (the empty list, or the tail
 * after the bar) goes through `part` into the new last node's tail. */
template <typename F>
bool list_rebuild (const List *list, List **dest, F part)
{
  List *first = nullptr;
  List **link = &first;
  for (const List *l = list; l; l = list_next(l)) {
    List *node = list_new(nullptr);
    if (! node)
      goto fail;
    *link = node;
    if (! part(&l->tag, &node->tag))
      goto fail;
    if (l->next.type != TAG_PLIST) {
      if (! part(&l->next, &node->next))
        goto fail;
      break;
    }
    link = &node->next.data.plist;
  }
  *dest = first;
  return true;
 fail:
  list_delete_all(first);
  return false;
}

template <typename F>
bool complex_rebuild (const Complex *c, Complex **dest, F part)
{
  Complex *tmp = complex_new();
  if (! tmp)
    return false;
  if (! part(&c->x, &tmp->x)) {
    free(tmp);
    return false;
  }
  if (! part(&c->y, &tmp->y)) {
    tag_clean(&tmp->x);
    free(tmp);
    return false;
  }
  *dest = tmp;
  return true;
}

/* A new cell of the same type, its value made from the current one,
 * then frozen. */
template <typename F>
bool cow_rebuild (Cow *cow, Cow **dest, F part)
{
  Cow *tmp = cow_new(cow->type);
  if (! tmp)
    return false;
  const Tag *ro = cow_read_only(cow);
  Tag void_tag = {};
  if (! part(ro ? ro : &void_tag, cow_read_write(tmp)) ||
      ! cow_freeze(tmp)) {
    cow_delete(tmp);
    return false;
  }
  *dest = tmp;
  return true;
}

#endif
