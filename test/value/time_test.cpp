// Time values: the arithmetic and its carries, the calendar and duration
// texts, field access, and the timespec conversions.
#include <cstring>
#include <string>
#include "capture.h"

namespace {

class TimeTest : public Captured {};

// Copies the text out before str_clean releases it, so a result can be compared and freed in one
// expression. The Str must not be used afterwards.
std::string take (Str *s)
{
  std::string r(s->ptr, s->size);
  str_clean(s);
  return r;
}

// The Str only points at the text and owns nothing, so it needs no clean, but t must outlive it.
Str lit (const char *t)
{
  Str s;
  str_init_1(&s, nullptr, t);
  return s;
}

TEST_F(TimeTest, AddAndSubCarry)
{
  struct { Time a, b; S64 sum_sec, sum_nsec, diff_sec, diff_nsec; }
  // Nanoseconds always end up within 0 to 999999999. In the first row 0.6 + 0.7 s carries to 2 s
  // 300000000, and the difference borrows to give 0 s 900000000. The second starts from a negative
  // part: 1 s less 0.3 s becomes 0 s 700000000. In the last only the seconds go negative.
  cases[] = {
    {{1, 600000000, nullptr}, {0, 700000000, nullptr}, 2, 300000000,
     0, 900000000},
    {{1, -300000000, nullptr}, {0, 0, nullptr}, 0, 700000000,
     0, 700000000},
    {{5, 100, nullptr}, {3, 200, nullptr}, 8, 300, 1, 999999900},
    {{3, 0, nullptr}, {5, 0, nullptr}, 8, 0, -2, 0},
  };
  for (const auto &c : cases) {
    Time r;
    ASSERT_EQ(time_init_add(&r, &c.a, &c.b), &r);
    EXPECT_EQ(r.tv_sec, c.sum_sec);
    EXPECT_EQ(r.tv_nsec, c.sum_nsec);
    EXPECT_EQ(r.tag, nullptr);
    // The destination comes last here but first in time_init_add.
    ASSERT_EQ(time_sub(&c.a, &c.b, &r), &r);
    EXPECT_EQ(r.tv_sec, c.diff_sec);
    EXPECT_EQ(r.tv_nsec, c.diff_nsec);
  }
}

TEST_F(TimeTest, CalendarText)
{
  struct { S64 sec; const char *text; } cases[] = {
    {0, "1970-01-01 00:00:00"},
    {-1, "1969-12-31 23:59:59"},
    {1709294400, "2024-03-01 12:00:00"},
  };
  for (const auto &c : cases) {
    // The 123 nanoseconds must leave no trace in the text, which stops at whole seconds in UTC.
    Time t = {c.sec, 123, nullptr};
    Str s;
    ASSERT_TRUE(time_to_str(&t, &s));
    EXPECT_EQ(take(&s), c.text);
  }
  // A date without a time means midnight. 30 February 2024 is one day past the 29th, so it gives
  // the same seconds as the March row above.
  struct { const char *text; S64 sec; } reads[] = {
    {"2024-02-30 12:00:00", 1709294400},   // normalised to 1 March
    {"2024-01-01", 1704067200},
    {"1970-01-01 00:00:00", 0},
  };
  for (const auto &r : reads) {
    Str src = lit(r.text);
    // Both fields start at 7, so the zero nanoseconds checked below must have been stored by the
    // call.
    Time t = {7, 7, nullptr};
    ASSERT_TRUE(time_init_str(&t, &src));
    EXPECT_EQ(t.tv_sec, r.sec) << r.text;
    EXPECT_EQ(t.tv_nsec, 0);
  }
}

TEST_F(TimeTest, DurationText)
{
  // Leading units that are zero are dropped, and so are zero hours and minutes after a day: 86403
  // is one day and 3 s. 90061 is 86400 + 3600 + 60 + 1. 34214400 is 396 days, 365 for the year and
  // 31 for the month. -2 s plus 300000000 ns is -1.7 s, so the sign covers the whole value.
  struct { S64 sec, nsec; const char *text; } cases[] = {
    {5, 0, "05.000"},
    {65, 0, "01:05.000"},
    {3725, 500000000, "01:02:05.500"},
    {86403, 0, "01d 03.000"},
    {90061, 0, "01d 01:01:01.000"},
    {34214400, 0, "1y 01mo 00.000"},
    {-2, 300000000, "-01.700"},
    {-3, 0, "-03.000"},
    {0, 1000000000, "00.1000"},
  };
  for (const auto &c : cases) {
    Time t = {c.sec, c.nsec, nullptr};
    Str s;
    ASSERT_TRUE(time_diff_to_str(&t, &s)) << c.text;
    EXPECT_EQ(take(&s), c.text);
  }
  EXPECT_EQ(err(), "");
  Time bad = {0, -1, nullptr};
  Str s;
  EXPECT_EQ(time_diff_to_str(&bad, &s), nullptr);
  EXPECT_EQ(err(), "time_diff_to_str: invalid time\n");
}

TEST_F(TimeTest, AccessCopyAndCast)
{
  Time t = {1, 5, nullptr};
  // The field is named by the first symbol of a key list. The test keeps the list and deletes it
  // after each access.
  List *key = list_new_psym(&g_sym_tv_nsec, nullptr);
  Tag dest;
  ASSERT_TRUE(time_access(&t, &key, &dest));
  EXPECT_EQ(dest.type, TAG_UW);
  EXPECT_EQ(dest.data.uw, 5u);
  list_delete_all(key);
  key = list_new_psym(&g_sym_tv_sec, nullptr);
  ASSERT_TRUE(time_access(&t, &key, &dest));
  EXPECT_EQ(dest.data.uw, 1u);
  list_delete_all(key);
  // A known symbol that names no field of Time gives null, as does the empty list below.
  key = list_new_psym(&g_sym_load_time, nullptr);
  EXPECT_EQ(time_access(&t, &key, &dest), nullptr);
  list_delete_all(key);
  List *empty = nullptr;
  EXPECT_EQ(time_access(&t, &empty, &dest), nullptr);

  // A literal's expression block is copied deeply and released.
  Time lit_time = {0, 0, nullptr};
  ASSERT_TRUE(time_allocate(&lit_time));
  EXPECT_EQ(lit_time.tag[0].type, TAG_VOID);
  tag_init_uw(&lit_time.tag[0], 9);
  Tag src;
  tag_init_void(&src);
  src.type = TAG_TIME;
  // Plain assignment hands the block to src, so tag_clean(&src) releases it and lit_time must not
  // be cleaned as well.
  src.data.time = lit_time;
  Time copy;
  ASSERT_TRUE(time_init_cast(&copy, nullptr, &src));
  ASSERT_NE(copy.tag, lit_time.tag);
  EXPECT_EQ(copy.tag[0].data.uw, 9u);
  time_clean(&copy);
  tag_clean(&src);

  Tag not_time;
  tag_init_uw(&not_time, 1);
  EXPECT_EQ(time_init_cast(&copy, nullptr, &not_time), nullptr);
  EXPECT_EQ(err(), "time_init_cast: cannot cast to Time\n");
}

TEST_F(TimeTest, Timespec)
{
  struct timespec ts;
  Tag src;
  // 1.25 is exact in binary, so the nanoseconds can be compared for equality.
  tag_init_f64(&src, 1.25);
  ASSERT_TRUE(timespec_init_cast(&ts, nullptr, &src));
  EXPECT_EQ(ts.tv_sec, 1);
  EXPECT_EQ(ts.tv_nsec, 250000000);
  tag_init_u8(&src, 3);
  ASSERT_TRUE(timespec_init_cast(&ts, nullptr, &src));
  EXPECT_EQ(ts.tv_sec, 3);
  EXPECT_EQ(ts.tv_nsec, 0);
  // The value 3 passed as a U8 just above, so the refusal depends on the type and not on the
  // number.
  tag_init_s8(&src, 3);
  EXPECT_EQ(timespec_init_cast(&ts, nullptr, &src), nullptr);
  EXPECT_EQ(err(), "timespec_init_cast: cannot cast\n");
  // Here both parts take the sign, unlike time_sub, which keeps the nanoseconds positive by
  // borrowing from the seconds.
  timespec_init_f64(&ts, -1.5);
  EXPECT_EQ(ts.tv_sec, -1);
  EXPECT_EQ(ts.tv_nsec, -500000000);

  struct timespec a = {2, 100}, b = {1, 200}, d;
  timespec_sub(&a, &b, &d);
  EXPECT_EQ(d.tv_sec, 0);
  EXPECT_EQ(d.tv_nsec, 999999900);
  F64 f;
  struct timespec half = {2, 500000000};
  EXPECT_DOUBLE_EQ(*timespec_to_f64(&half, &f), 2.5);
}

TEST_F(TimeTest, ConstructorFamilies)
{
  Time a = {1, 600000000, nullptr}, b = {0, 700000000, nullptr};
  Tag t;
  ASSERT_TRUE(tag_init_time_add(&t, &a, &b));
  EXPECT_EQ(t.type, TAG_TIME);
  EXPECT_EQ(t.data.time.tv_sec, 2);
  Time before;
  time_init_now(&before);
  ASSERT_TRUE(tag_init_time_now(&t));
  // Only the seconds are compared, since the nanoseconds wrap: 5 s 999999999 may be followed by 6
  // s 10.
  EXPECT_GE(t.data.time.tv_sec, before.tv_sec);
  EXPECT_GE(t.data.time.tv_nsec, 0);
  EXPECT_LT(t.data.time.tv_nsec, 1000000000);
}

} // namespace
