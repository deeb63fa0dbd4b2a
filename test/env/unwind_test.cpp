// Non-local exits: long jumps through unwind-protect records to named
// blocks, loops and error handlers. The jumping helpers are plain C:
// no frame that a jump crosses holds an object with a destructor.
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include "capture.h"

namespace {

// Trace of what ran, one character per event: a digit for a level's cleanup, P and L for the
// records of a block and a loop, c for a raise that returned. The tests compare the whole string,
// so a missing, extra or reordered cleanup shows up.
char g_log[64];
int g_log_n;

void note (char c)
{
  // Further notes are dropped once 63 are stored, which keeps the last byte free for the
  // terminator.
  if (g_log_n < 63)
    g_log[g_log_n++] = c;
  g_log[g_log_n] = 0;
}

void reset_log ()
{
  g_log_n = 0;
  g_log[0] = 0;
}

// A named block immediately followed by its protect record.
struct Guarded {
  // Both records live in the frame of the function that calls setjmp on them, so each path out of
  // that function has to pop the one and clean the other.
  NamedBlock block;
  UnwindProtect protect;
};

enum Exit { RETURN, RETURN_FROM_OUTER, BREAK, CONTINUE, RAISE };

// Points into the frame of the latest run_block, so it is valid only while that call is active.
NamedBlock *g_target;
Tag g_raised;
const Sym *g_outer_name;

// One call level: a protect record and a block of its own to free on
// the way out; level 0 leaves as asked.
void level (Env *env, int n, Exit how)
{
  UnwindProtect up;
  // Read again after a jump lands here; volatile keeps the compiler from relying on a stale
  // register copy.
  void *volatile mem = malloc(32);
  env_unwind_protect_push(env, &up);
  // Zero on the direct pass. A jump on its way to an outer target lands here with a nonzero
  // result, cleans up this level and travels on.
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    free(mem);
    note(static_cast<char>('0' + n));
    // The next landing is read from the record after its pop. Level 0 gets here first, then 1 and
    // so on, hence digits in ascending order.
    longjmp(*up.jump, 1);
  }
  if (n > 0)
    level(env, n - 1, how);
  else {
    Tag v;
    // The first four cases have no break because their calls leave by a jump; RAISE alone can come
    // back.
    switch (how) {
    case RETURN:
      tag_init_str_1_alloc(&v, "returned");
      block_return(g_target, &v);
    case RETURN_FROM_OUTER:
      tag_init_str_1_alloc(&v, "outer");
      block_return_from(g_outer_name, &v);
    case BREAK:
      env_longjmp(env, &env->loop_context->break_buf);
    case CONTINUE:
      env_longjmp(env, &env->loop_context->continue_buf);
    case RAISE:
      // The raised value is held outside the frames the jump crosses.
      tag_init_str_1_alloc(&g_raised, "raised");
      env_error_tag(env, &g_raised);
      // Skipped when a handler takes the jump, so whoever calls run_handler must clean g_raised
      // itself.
      tag_clean(&g_raised);
      note('c');  // only without a handler
      break;
    }
  }
  env_unwind_protect_pop(env, &up);
  free(mem);
}

// Runs `depth` levels inside a named block; the block's own protect
// record must not run on a return to it.
bool run_block (Env *env, const Sym *name, int depth, Exit how, Tag *result)
{
  Guarded g;
  block_init(&g.block, name);
  env_unwind_protect_push(env, &g.protect);
  // Taken by a jump to something further out than this block, such as the return to the outer
  // block in run_nested_blocks.
  if (setjmp(g.protect.jump_buf)) {
    env_unwind_protect_pop(env, &g.protect);
    block_clean(&g.block);
    note('P');
    longjmp(*g.protect.jump, 1);
  }
  if (setjmp(g.block.jump_buf)) {
    *result = g.block.value;
    // A return to this block does not go through its own record, so that record is still pushed
    // and has to be popped here.
    env_unwind_protect_pop(env, &g.protect);
    block_clean(&g.block);
    return true;
  }
  // Set after both landings are ready, since level may jump at once.
  g_target = &g.block;
  level(env, depth, how);
  env_unwind_protect_pop(env, &g.protect);
  block_clean(&g.block);
  return false;
}

bool run_nested_blocks (Env *env, Tag *result)
{
  Guarded g;
  block_init(&g.block, g_outer_name);
  env_unwind_protect_push(env, &g.protect);
  if (setjmp(g.protect.jump_buf)) {
    env_unwind_protect_pop(env, &g.protect);
    block_clean(&g.block);
    longjmp(*g.protect.jump, 1);
  }
  if (setjmp(g.block.jump_buf)) {
    *result = g.block.value;
    env_unwind_protect_pop(env, &g.protect);
    block_clean(&g.block);
    return true;
  }
  Tag inner;
  tag_init_void(&inner);
  // Level 0 and level 1 clean up, then the inner block's record notes P, and the jump lands on the
  // outer block's setjmp above. The inner result is not filled in on that path.
  run_block(env, sym_1("inner"), 1, RETURN_FROM_OUTER, &inner);
  env_unwind_protect_pop(env, &g.protect);
  block_clean(&g.block);
  return false;
}

// A loop whose body calls two levels; the first iteration continues,
// the second breaks.
int run_loop (Env *env)
{
  LoopContext lc;
  // Changed between setjmp and longjmp, so without volatile its value after a jump would be
  // indeterminate.
  volatile int iterations = 0;
  env_loop_context_push(env, &lc);
  env_unwind_protect_push(env, &lc.protect);
  if (setjmp(lc.protect.jump_buf)) {
    env_unwind_protect_pop(env, &lc.protect);
    env_loop_context_pop(env, &lc);
    note('L');
    longjmp(*lc.protect.jump, 1);
  }
  if (setjmp(lc.break_buf)) {
    env_unwind_protect_pop(env, &lc.protect);
    env_loop_context_pop(env, &lc);
    return iterations;
  }
  // The result is ignored because the first pass and a continue go on alike, to the loop
  // condition. It stands after the pushes so that a continue does not push the records twice.
  setjmp(lc.continue_buf);
  while (iterations < 5) {
    iterations = iterations + 1;
    // Iteration 1 continues and iteration 2 breaks, so the break landing returns 2. Each call has
    // two levels and logs 01.
    level(env, 1, iterations == 1 ? CONTINUE : BREAK);
  }
  env_unwind_protect_pop(env, &lc.protect);
  env_loop_context_pop(env, &lc);
  return -1;
}

bool run_handler (Env *env, int depth, Tag *result)
{
  ErrorHandler *h = error_handler_new(nullptr);
  if (! h)
    return false;
  env_error_handler_push(env, h);
  if (setjmp(h->jump_buf)) {
    *result = h->value;
    // The value and the stack trace are taken out of the handler before the pop, and it is not
    // touched afterwards.
    list_delete_all(h->stacktrace);
    env_error_handler_pop(env, h);
    return true;
  }
  level(env, depth, RAISE);
  env_error_handler_pop(env, h);
  return false;
}

bool run_handler_f (Env *env, Tag *result)
{
  ErrorHandler *h = error_handler_new(nullptr);
  env_error_handler_push(env, h);
  if (setjmp(h->jump_buf)) {
    *result = h->value;
    list_delete_all(h->stacktrace);
    env_error_handler_pop(env, h);
    return true;
  }
  // Raises straight from this frame with no levels between, so the log stays as it was.
  env_error_f(env, "bad %d", 42);
  env_error_handler_pop(env, h);
  return false;
}

std::string str_of (const Tag &t)
{
  return t.type == TAG_STR ? std::string(t.data.str.ptr, t.data.str.size)
                           : "?";
}

class Unwind : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    reset_log();
    g_outer_name = sym_1("outer");
  }
  // A head left set after a test could point into a frame that has already returned.
  void expect_stacks_empty ()
  {
    EXPECT_EQ(env_->unwind_protect, nullptr);
    EXPECT_EQ(env_->block, nullptr);
    EXPECT_EQ(env_->loop_context, nullptr);
    EXPECT_EQ(env_->error_handler, nullptr);
  }
};

TEST_F(Unwind, ReturnRunsTheCleanupsInnermostFirstButNotTheBlocks)
{
  Tag result;
  ASSERT_TRUE(run_block(env_, sym_1("b"), 3, RETURN, &result));
  EXPECT_STREQ(g_log, "0123");
  EXPECT_EQ(str_of(result), "returned");
  tag_clean(&result);
  expect_stacks_empty();
}

TEST_F(Unwind, ReturnFromANameSkipsInnerBlocksOfOtherNames)
{
  EXPECT_EQ(*block_find(nullptr), nullptr);
  Tag result;
  ASSERT_TRUE(run_nested_blocks(env_, &result));
  // The levels, then the inner block's own record; never the outer's.
  EXPECT_STREQ(g_log, "01P");
  EXPECT_EQ(str_of(result), "outer");
  tag_clean(&result);
  expect_stacks_empty();
}

TEST_F(Unwind, BlockFind)
{
  NamedBlock a, b;
  block_init(&a, sym_1("a"));
  block_init(&b, sym_1("b"));
  EXPECT_EQ(*block_find(nullptr), &b);
  EXPECT_EQ(*block_find(sym_1("a")), &a);
  // The result is the address of the link holding the block, not the block: a was pushed first, so
  // its link is b's next field.
  EXPECT_EQ(block_find(sym_1("a")), &b.next);
  EXPECT_EQ(*block_find(sym_1("c")), nullptr);
  block_clean(&a);  // drops b with it
  EXPECT_EQ(env_->block, nullptr);
}

TEST_F(Unwind, BreakAndContinueSkipTheLoopsOwnRecord)
{
  EXPECT_EQ(run_loop(env_), 2);
  EXPECT_STREQ(g_log, "0101");
  expect_stacks_empty();
}

TEST_F(Unwind, RaiseReachesTheHandlerThroughTheCleanups)
{
  Tag result;
  ASSERT_TRUE(run_handler(env_, 2, &result));
  tag_clean(&g_raised);
  EXPECT_STREQ(g_log, "012");
  EXPECT_EQ(str_of(result), "raised");
  tag_clean(&result);
  ASSERT_TRUE(run_handler_f(env_, &result));
  EXPECT_EQ(str_of(result), "bad 42");
  tag_clean(&result);
  expect_stacks_empty();
}

TEST_F(Unwind, RaiseWithoutAHandlerWritesAndGoesOn)
{
  FILE *fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  Buf *buf = buf_new_alloc(1024);
  ASSERT_TRUE(buf_file_open_w(buf, fp));
  Buf *saved = env_->err;
  env_->err = buf;
  // Since the raise returns, both levels leave by their normal path, which logs no digit.
  level(env_, 1, RAISE);
  EXPECT_STREQ(g_log, "c");
  // Pushes buffered text into the file before it is rewound and read back.
  buf_flush(buf);
  env_->err = saved;
  rewind(fp);
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof(line), fp), nullptr);
  EXPECT_STREQ(line, "error: \"raised\"\n");
  buf_file_close(buf);
  buf_delete(buf);
  fclose(fp);
  // A closed error output: nothing is written, the raise returns.
  level(env_, 0, RAISE);
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Unwind, ErrorHandlerChains)
{
  ErrorHandler *a = error_handler_new(nullptr);
  ErrorHandler *b = error_handler_new(a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->next, a);
  // Deleting from the head covers a too, through the next link.
  error_handler_delete_all(b);
}

// Reports of broken stacks end the process; they go to a real stream.
void err_to_stderr (Env *env)
{
  // Death tests match their pattern against the child's stderr, so the report must go there.
  Buf *buf = buf_new_alloc(1024);
  buf_file_open_w(buf, stderr);
  env->err = buf;
}

TEST_F(Unwind, BrokenStacksEndTheProcess)
{
  // EXPECT_DEATH runs its statement in a child process, so the pushes do not reach the parent and
  // the cases do not affect one another.
  UnwindProtect up, other;
  LoopContext lc, lc2;
  ErrorHandler h;
  EXPECT_DEATH({
      err_to_stderr(env_);
      env_unwind_protect_push(env_, &up);
      env_unwind_protect_push(env_, &up);
    }, "env_unwind_protect_push: deadlock");
  EXPECT_DEATH({
      err_to_stderr(env_);
      env_unwind_protect_push(env_, &up);
      env_unwind_protect_pop(env_, &other);
    }, "env_unwind_protect_pop: mismatch");
  EXPECT_DEATH({
      err_to_stderr(env_);
      env_loop_context_push(env_, &lc);
      env_loop_context_push(env_, &lc);
    }, "env_loop_context_push: double push");
  EXPECT_DEATH({
      err_to_stderr(env_);
      env_loop_context_push(env_, &lc);
      env_loop_context_pop(env_, &lc2);
    }, "env_loop_context_pop: mismatch");
  EXPECT_DEATH({
      err_to_stderr(env_);
      env_error_handler_pop(env_, &h);
    }, "env_error_handler_pop: mismatch");
  EXPECT_DEATH({
      err_to_stderr(env_);
      Tag v;
      tag_init_u8(&v, 1);
      block_return_from(sym_1("zz"), &v);
    }, "block_return_from: :zz: no matching block found");
  EXPECT_DEATH({
      err_to_stderr(env_);
      Tag v;
      tag_init_u8(&v, 1);
      block_return_from(nullptr, &v);
    }, "block_return_from: void: no matching block found");
}

} // namespace
