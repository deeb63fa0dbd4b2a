// The thread builtins and remote evaluation requests, through the
// language and from C, in an environment over the language's own
// module library.
#include <cstddef>
#include "control_fixture.h"
#include "struct_layout.h"

namespace {

class Threads : public ControlTest {
protected:
  // A callable read from program text and evaluated.
  Callable * callable (const char *text)
  {
    Tag value{};
    EXPECT_TRUE(eval(text, &value)) << err();
    EXPECT_EQ(value.type, TAG_PCALLABLE);
    return value.type == TAG_PCALLABLE ? value.data.pcallable : nullptr;
  }
};

// The response and the lock are written by position: the language's
// struct types must lay them out as the runtime's records.
TEST_F(Threads, StructTypesMatchTheRecords)
{
  const Layout records[] = {
    {"RPC.Response", sizeof(RpcResponse), alignof(RpcResponse),
     {{"out", offsetof(RpcResponse, out)},
      {"err", offsetof(RpcResponse, err)},
      {"result", offsetof(RpcResponse, result)}}},
    {"Mutex", sizeof(Mutex), alignof(Mutex),
     {{"mutex", offsetof(Mutex, mutex)},
      {"ready", offsetof(Mutex, ready)}}},
  };
  for (const Layout &r : records)
    expect_layout(env_, r);
}

TEST_F(Threads, JoiningGivesTheValueOrNothingWhenTheCallableFails)
{
  Callable *answer = callable("fn () { 40 + 2 }");
  Callable *failing = callable("fn () { not_defined(1) }");
  ASSERT_TRUE(answer && failing);
  pthread_t a, f;
  ASSERT_EQ(tyx_thread_new(&a, &answer), &a);
  ASSERT_EQ(tyx_thread_new(&f, &failing), &f);
  Tag value{};
  ASSERT_EQ(tyx_thread_delete(&a, &value), &value) << err();
  EXPECT_EQ(print(value), "42");
  tag_clean(&value);
  EXPECT_EQ(tyx_thread_delete(&f, &value), nullptr);
  std::string e = err();
  EXPECT_NE(e.find("not_defined"), std::string::npos) << e;
  EXPECT_NE(e.find("tyx_thread_delete: invalid value\n"), std::string::npos)
    << e;
  callable_delete(answer);
  callable_delete(failing);
  // The thread's own environment is gone; this one is still current.
  EXPECT_EQ(env_global(), env_);
}

// Only a thread started and not joined yet is joined.
TEST_F(Threads, AValueThatNamesNoRunningThreadIsNotJoined)
{
  run("t = thread_new(fn () { 1 })");
  EXPECT_EQ(run("thread_join(t)"), "1");
  EXPECT_EQ(err(), "");
  for (const char *text : {"thread_join(t)", "thread_join(Mutex.new())"}) {
    EXPECT_EQ(run(text), "<failed>") << text;
    std::string e = err();
    EXPECT_EQ(e.rfind("tyx_thread_delete: pthread_join\n", 0), 0u) << e;
  }
}

TEST_F(Threads, ThreadsSeeCopiesOfBindingsAndShareFacts)
{
  EXPECT_EQ(run("x = 1"), "1");
  EXPECT_EQ(run("thread_join(thread_new(fn () { x = x + 1; def y = x; x }))"),
            "2");
  EXPECT_EQ(run("x"), "1");
  EXPECT_EQ(run("y"), "2");
  EXPECT_EQ(err(), "");
}

TEST_F(Threads, StartRefusesARecordItCannotRun)
{
  Tag tuple2{}, wrong_callable{}, wrong_env{};
  tag_init_tuple(&tuple2, 2);
  tag_init_tuple(&wrong_callable, 3);
  tag_init_tuple(&wrong_env, 3);
  Callable *c = callable("fn () { 1 }");
  tag_init_pcallable_copy(wrong_env.data.tuple.tag + 1, &c);
  Tag number = u8(1);
  const struct { Tag *record; const char *report; } cases[] = {
    {&number, "not a tuple"},
    {&tuple2, "tuple arity mismatch"},
    {&wrong_callable, "not a Callable (Fn or Cfn)"},
    {&wrong_env, "not a Ptr"},
  };
  for (const auto &c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(tyx_thread_start(c.record), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("tyx_thread_start: invalid argument: ") +
              c.report + "\n");
  }
  callable_delete(c);
  tag_clean(&tuple2);
  tag_clean(&wrong_callable);
  tag_clean(&wrong_env);
}

// The environment's Bufs are its own again after every request, a long
// jump out of the request included.
TEST_F(Threads, RequestsPutTheBufsBack)
{
  Buf *out_buf = env_->out;
  Buf *err_buf = env_->err;
  run("r = rpc_request(\"puts(1)\")");
  EXPECT_EQ(run("r.out"), "\"1\\n\"");
  EXPECT_EQ(run("block :b do\n  rpc_request(\"return_from :b 7\")\n  8\nend"),
            "7");
  EXPECT_EQ(env_->out, out_buf);
  EXPECT_EQ(env_->err, err_buf);
  expect_stacks_empty();
  Str bad;
  str_init_1(&bad, nullptr, "(1");
  Tag dest{};
  EXPECT_EQ(rpc_request(&bad, &dest), nullptr);
  EXPECT_EQ(env_->out, out_buf);
  EXPECT_EQ(env_->err, err_buf);
  // The reader's own report went to the capture.
  EXPECT_EQ(err(), "rpc_request: invalid input\n");
  EXPECT_EQ(out(), "");
}

// A thread started by a request outlives the request's captures: it
// writes to the environment's own output.
TEST_F(Threads, AThreadStartedByARequestWritesOutsideIt)
{
  run("r = rpc_request(\"t = thread_new(fn () { puts(:late); 2 })\")");
  EXPECT_EQ(run("thread_join(t)"), "2");
  EXPECT_EQ(run("r.out"), "\"\"");
  EXPECT_EQ(out(), ":late\n");
}

// Output beyond a capture's size is lost, not written elsewhere, and
// the request still answers.
TEST_F(Threads, AFullCaptureLosesTheRest)
{
  run("r = rpc_request(\"List.each(List.count(5000), fn (i) "
      "{ puts(\\\"0123456789abcdef\\\") })\")");
  Tag r{};
  ASSERT_TRUE(eval("r", &r)) << err();
  ASSERT_EQ(r.type, TAG_PSTRUCT);
  const RpcResponse *data =
    static_cast<const RpcResponse *>(r.data.pstruct->data);
  EXPECT_LE(data->out.size, Uw(RPC_CAPTURE_SIZE));
  EXPECT_GT(data->out.size, Uw(RPC_CAPTURE_SIZE / 2));
  tag_clean(&r);
  EXPECT_EQ(out(), "");
}

} // namespace
