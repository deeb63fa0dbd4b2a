// Events: the lists they accept, their time-outs, the arguments of
// their callables, and their release, from their own callback too.
#include <event2/event.h>
#include <unistd.h>
#include "event/tyx_event.h"
#include "ext_library.h"

namespace {

class Events : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    base_ = tyx_event_base_new();
    ASSERT_NE(base_, nullptr);
  }

  void TearDown () override
  {
    tyx_event_base_free(&base_);
    ExtLibrary::TearDown();
  }

  // A value of program text, evaluated; held by the fixture.
  Tag value (const char *text)
  {
    Tag v{};
    EXPECT_TRUE(eval(text, &v)) << text << "\n" << err();
    held_.push_back(v);
    return v;
  }

  struct event * make (const char *events, const char *callable,
                       const char *arg = ":arg", S64 fd = -1)
  {
    Tag list = value(events);
    Tag f = value(callable);
    Tag a = value(arg);
    return tyx_event_new(&base_, fd, &list.data.plist,
                         &f.data.pcallable, &a);
  }

  ~Events () override
  {
    for (Tag &t : held_)
      tag_clean(&t);
  }

  struct event_base *base_ = nullptr;
  std::vector<Tag> held_;
  static constexpr const char *kShow =
    "fn (fd, events, ev, arg) { show({fd, events, arg}) }";
};

// :read, :write and :persist in any order; anything else is refused
// with the list named.
TEST_F(Events, ListsGiveFlagsOrAreRefused)
{
  struct Case { const char *list; short flags; const char *refusal; };
  const Case cases[] = {
    {"[:read, :persist]", EV_READ | EV_PERSIST, nullptr},
    {"[:persist, :read]", EV_READ | EV_PERSIST, nullptr},
    {"[:write]", EV_WRITE, nullptr},
    {"[]", 0, nullptr},
    {"[:read, :timeout]", -1,
     "tyx_event_new: invalid event list: [:read,\n"
     "                                    :timeout]\n"},
    {"[:signal]", -1, "tyx_event_new: invalid event list: [:signal]\n"},
    {"[1]", -1, "tyx_event_new: invalid event list: [1]\n"},
  };
  for (const Case &c : cases) {
    struct event *ev = make(c.list, kShow);
    if (c.refusal) {
      EXPECT_EQ(ev, nullptr) << c.list;
      EXPECT_EQ(err(), c.refusal) << c.list;
      continue;
    }
    ASSERT_NE(ev, nullptr) << c.list << err();
    EXPECT_EQ(event_get_events(ev), c.flags) << c.list;
    tyx_event_free(&ev);
    EXPECT_EQ(ev, nullptr);
  }
}

// A zero time-out is none; 999 ns is an immediate one, reported as
// [:timeout] with the descriptor, the event and the argument.
TEST_F(Events, TimeOutsAndWhatTheCallableReceives)
{
  struct event *none = make("[]", kShow);
  struct event *now = make("[]", kShow, "%{n: 1}");
  ASSERT_TRUE(none && now) << err();
  Time zero{}, ns999{};
  ns999.tv_nsec = 999;
  ASSERT_EQ(tyx_event_add(&none, &zero), 0);
  ASSERT_EQ(tyx_event_add(&now, &ns999), 0);
  EXPECT_FALSE(event_pending(none, EV_TIMEOUT, nullptr));
  EXPECT_TRUE(event_pending(now, EV_TIMEOUT, nullptr));
  ASSERT_EQ(tyx_event_del(&none), 0);
  EXPECT_EQ(tyx_event_base_dispatch(&base_), 1);
  EXPECT_EQ(out(), "{(S64) -1, [:timeout], %{n: 1}}\n");
  // The event the callable gets is the one that fired.
  struct event *keep = make("[]",
    "fn (fd, events, ev, arg) { show(ev) }");
  ASSERT_EQ(tyx_event_add(&keep, &ns999), 0);
  EXPECT_EQ(tyx_event_base_dispatch(&base_), 1);
  Tag ptr{};
  tag_init_ptr(&ptr, keep);
  EXPECT_EQ(out(), print(ptr) + "\n");
  for (struct event **e : {&none, &now, &keep})
    tyx_event_free(e);
  EXPECT_EQ(err(), "");
}

// Freeing gives back the event's references to the callable and to
// its argument.
TEST_F(Events, FreeReleasesTheCallableAndTheArgument)
{
  Tag f = value(kShow);
  Callable *callable = f.data.pcallable;
  S64 count = callable->ref_count;
  Tag list = value("[:read]");
  struct event *ev = tyx_event_new(&base_, -1, &list.data.plist,
                                   &f.data.pcallable, &f);
  ASSERT_NE(ev, nullptr) << err();
  EXPECT_EQ(callable->ref_count, count + 2);
  tyx_event_free(&ev);
  EXPECT_EQ(ev, nullptr);
  EXPECT_EQ(callable->ref_count, count);
  tyx_event_free(&ev);
}

// A connection's event freed by its own callable, which holds the only
// reference to that callable: the call ends normally and the loop,
// with no event left, ends too.
TEST_F(Events, AnEventFreedFromItsOwnCallback)
{
  install("libtyx_event", {"event.tyx"}, {"Event"});
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  Tag base{}, fd{};
  tag_init_ptr(&base, base_);
  tag_init_s64(&fd, pipe_fds[0]);
  bind("base", base);
  bind("fd", fd);
  Tag ev = value(
    "Event.new(base, fd, [:read, :persist],"
    " fn (fd, events, ev, arg) {"
    "   Event.free(ev);"
    "   show({events, arg})"
    " }, \"closed\")");
  ASSERT_EQ(ev.type, TAG_PTR);
  ASSERT_NE(ev.data.ptr, nullptr) << err();
  Time zero{};
  struct event *e = static_cast<struct event *>(ev.data.ptr);
  ASSERT_EQ(tyx_event_add(&e, &zero), 0);
  ASSERT_EQ(write(pipe_fds[1], "x", 1), 1);
  EXPECT_EQ(tyx_event_base_dispatch(&base_), 1);
  EXPECT_EQ(out(), "{[:read], \"closed\"}\n");
  EXPECT_EQ(err(), "");
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST_F(Events, AFailedCallbackEndsTheProcess)
{
  struct event *ev = make("[]", "fn (fd, events, ev, arg) { not_defined(1) }");
  ASSERT_NE(ev, nullptr);
  Time ns999{};
  ns999.tv_nsec = 999;
  ASSERT_EQ(tyx_event_add(&ev, &ns999), 0);
  err_to_stderr();
  EXPECT_DEATH(tyx_event_base_dispatch(&base_),
               "tyx_event_callback: callback failed");
  tyx_event_free(&ev);
}

TEST_F(Events, Version)
{
  Str v{};
  ASSERT_EQ(tyx_event_version(&v), &v);
  EXPECT_TRUE(std::string(v.ptr, v.size).starts_with("2.1."));
}

} // namespace
