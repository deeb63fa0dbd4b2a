// Time values and their texts, and the timespec record of sleeps and
// elapsed-time measurement.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"

namespace {

// Signed, so that a nanosecond difference can go below zero and be compared with it before a
// borrow corrects it.
const S64 BILLION = 1000000000;

// Both fields are cut toward zero: 1.5 gives tv_sec 1 and 1500000000 % BILLION = 500000000, while
// -1.5 gives -1 and -500000000.
template <typename F>
struct timespec * timespec_from_float (struct timespec *ts, F x)
{
  ts->tv_sec = static_cast<time_t>(x);
  S64 nsec = static_cast<S64>(x * static_cast<F>(BILLION));
  ts->tv_nsec = static_cast<long>(nsec % BILLION);
  return ts;
}

struct timespec * timespec_from_whole (struct timespec *ts, U64 x)
{
  ts->tv_sec = static_cast<time_t>(x);
  ts->tv_nsec = 0;
  return ts;
}

} // namespace

// The null tag marks a time without an expression block, the case time_clean and time_init_copy
// test for. A block that time held before is overwritten, not released.
Time * time_init (Time *time)
{
  *time = Time{0, 0, nullptr};
  return time;
}

// Reads the wall clock, which can be set forward or back, so two of these times need not differ by
// the time that really elapsed.
Time * time_init_now (Time *time)
{
  struct timespec ts = {};
  clock_gettime(CLOCK_REALTIME, &ts);
  *time = Time{ts.tv_sec, ts.tv_nsec, nullptr};
  return time;
}

// A sum of exactly one second in nanoseconds stays uncarried, as the
// duration printer accepts it.
Time * time_init_add (Time *time, const Time *a, const Time *b)
{
  Time t = {a->tv_sec + b->tv_sec, a->tv_nsec + b->tv_nsec, nullptr};
  while (t.tv_nsec < 0) {
    t.tv_nsec += BILLION;
    t.tv_sec--;
  }
  // For example {1, 600000000} + {2, 700000000} sums to {3, 1300000000}, which one pass carries to
  // {4, 300000000}.
  while (t.tv_nsec > BILLION) {
    t.tv_nsec -= BILLION;
    t.tv_sec++;
  }
  *time = t;
  return time;
}

// The result is built in a local and stored last, so dest may be one of the operands. {5,
// 200000000} - {3, 700000000} starts as {2, -500000000} and borrows to {1, 500000000}; a negative
// result keeps its sign in the seconds only. Expression blocks are not carried over.
Time * time_sub (const Time *a, const Time *b, Time *dest)
{
  Time t = {a->tv_sec - b->tv_sec, a->tv_nsec - b->tv_nsec, nullptr};
  while (t.tv_nsec < 0) {
    t.tv_nsec += BILLION;
    t.tv_sec--;
  }
  *dest = t;
  return dest;
}

Time * time_allocate (Time *time)
{
  Tag *block = static_cast<Tag *>(alloc(2 * sizeof(Tag)));
  if (! block)
    return nullptr;
  time->tag = block;
  return time;
}

// Releases both expressions before the array that holds them. The tag pointer is left as it was,
// so the time must be initialised again before another clean.
void time_clean (Time *time)
{
  if (time->tag) {
    tag_clean(&time->tag[0]);
    tag_clean(&time->tag[1]);
    free(time->tag);
  }
}

Time * time_init_copy (Time *time, const Time *src)
{
  // The copy grows in a local, so each failure below has only that local to undo.
  Time t = {src->tv_sec, src->tv_nsec, nullptr};
  if (src->tag) {
    if (! time_allocate(&t))
      return nullptr;
    if (! tag_init_copy(&t.tag[0], &src->tag[0])) {
      free(t.tag);
      return nullptr;
    }
    // By now the first expression is a full copy and has to be cleaned before the block is freed.
    if (! tag_init_copy(&t.tag[1], &src->tag[1])) {
      tag_clean(&t.tag[0]);
      free(t.tag);
      return nullptr;
    }
  }
  *time = t;
  return time;
}

// Only a Time cell is accepted, whatever type asks for, and its expression block is copied with
// it.
Time * time_init_cast (Time *time, const Sym * const *type, const Tag *src)
{
  (void) type;
  if (src->type == TAG_TIME)
    return time_init_copy(time, &src->data.time);
  err_puts("time_init_cast: cannot cast to Time");
  return nullptr;
}

// sscanf needs a terminated text, which a Str need not have.
Time * time_init_str (Time *time, const Str *src)
{
  char *text = static_cast<char *>(alloc(static_cast<Uw>(src->size) + 1));
  if (! text)
    return nullptr;
  memcpy(text, src->ptr, src->size);
  struct tm fields = {};
  // The count of fields sscanf matched is not looked at; a field it does not reach keeps its 0. So
  // "2024-03" has day 0, which timegm normalises to 29 February 2024.
  int year = 0, month = 0;
  sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &fields.tm_mday,
         &fields.tm_hour, &fields.tm_min, &fields.tm_sec);
  free(text);
  // struct tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  *time = Time{static_cast<S64>(timegm(&fields)), 0, nullptr};
  return time;
}

Str * time_to_str (const Time *time, Str *dest)
{
  time_t seconds = static_cast<time_t>(time->tv_sec);
  struct tm fields;
  // Fails when the year of such a distant time does not fit the int in struct tm.
  if (! gmtime_r(&seconds, &fields)) {
    err_puts("time_to_str: gmtime");
    return nullptr;
  }
  char text[64];
  if (! strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &fields)) {
    err_puts("time_to_str: strftime");
    return nullptr;
  }
  return str_init_copy_1(dest, text);
}

Str * time_diff_to_str (const Time *time, Str *dest)
{
  if (time->tv_nsec < 0 || time->tv_nsec > BILLION) {
    err_puts("time_diff_to_str: invalid time");
    return nullptr;
  }
  char text[127];
  int n = 0;
  U64 sec = static_cast<U64>(time->tv_sec);
  U64 nsec = static_cast<U64>(time->tv_nsec);
  // A negative time holds its nanoseconds as a positive part added to the seconds, so the
  // magnitude needs a borrow: {-2, 250000000} is -1.75 s, becomes sec 1 and nsec 750000000, and
  // prints as "-01.750". Negating in U64 also holds for the smallest S64.
  if (time->tv_sec < 0) {
    text[n++] = '-';
    sec = 0 - sec;
    if (nsec) {
      sec--;
      nsec = BILLION - nsec;
    }
  }
  // Fixed units: a year is 365 days and a month 31, so this is no calendar difference. 34398245 s
  // splits into 1y 01mo 02d and 03:04:05.
  const U64 years = sec / 31536000;
  sec %= 31536000;
  const U64 months = sec / 2678400;
  sec %= 2678400;
  const U64 days = sec / 86400;
  sec %= 86400;
  const U64 hours = sec / 3600;
  sec %= 3600;
  const U64 minutes = sec / 60;
  sec %= 60;
  // Appends at n and advances it. The cast gives "%llu" exactly the type it expects, whichever
  // 64-bit type U64 is.
  auto put = [&] (const char *format, U64 x) {
    n += snprintf(text + n, sizeof(text) - n, format,
                  static_cast<unsigned long long>(x));
  };
  if (years)
    put("%lluy ", years);
  if (months)
    put("%02llumo ", months);
  if (days)
    put("%02llud ", days);
  if (hours)
    put("%02llu:", hours);
  // Minutes stay once hours are shown, so 3600 s reads "01:00:00.000" and not "01:00.000"; 65 s
  // reads "01:05.000".
  if (hours || minutes)
    put("%02llu:", minutes);
  put("%02llu.", sec);
  put("%03llu", nsec / 1000000);
  return str_init_copy_1(dest, text);
}

// Only the first element of the key is read, and it is matched by the symbol's address, not its
// text. dest is written only on a match.
Tag * time_access (const Time *time, List * const *key, Tag *dest)
{
  const List *k = *key;
  if (! k || k->tag.type != TAG_PSYM)
    return nullptr;
  S64 field;
  if (k->tag.data.psym == &g_sym_tv_sec)
    field = time->tv_sec;
  else if (k->tag.data.psym == &g_sym_tv_nsec)
    field = time->tv_nsec;
  else
    return nullptr;
  memset(dest, 0, sizeof(Tag));
  dest->type = TAG_UW;
  dest->data.uw = static_cast<Uw>(field);
  return dest;
}

// The cell's own type picks the conversion and type is not consulted. Signed integers are refused
// with the rest, and ts is then left untouched.
struct timespec * timespec_init_cast (struct timespec *ts,
                                      const Sym * const *type,
                                      const Tag *src)
{
  (void) type;
  switch (src->type) {
  case TAG_F32: return timespec_init_f32(ts, src->data.f32);
  case TAG_F64: return timespec_init_f64(ts, src->data.f64);
  case TAG_U8:  return timespec_init_u8(ts, src->data.u8);
  case TAG_U16: return timespec_init_u16(ts, src->data.u16);
  case TAG_U32: return timespec_init_u32(ts, src->data.u32);
  case TAG_U64: return timespec_init_u64(ts, src->data.u64);
  case TAG_UW:  return timespec_init_uw(ts, src->data.uw);
  default:
    err_puts("timespec_init_cast: cannot cast");
    return nullptr;
  }
}

struct timespec * timespec_init_f32 (struct timespec *ts, F32 x)
{
  return timespec_from_float(ts, x);
}

struct timespec * timespec_init_f64 (struct timespec *ts, F64 x)
{
  return timespec_from_float(ts, x);
}

struct timespec * timespec_init_u8 (struct timespec *ts, U8 x)
{
  return timespec_from_whole(ts, x);
}

struct timespec * timespec_init_u16 (struct timespec *ts, U16 x)
{
  return timespec_from_whole(ts, x);
}

struct timespec * timespec_init_u32 (struct timespec *ts, U32 x)
{
  return timespec_from_whole(ts, x);
}

struct timespec * timespec_init_u64 (struct timespec *ts, U64 x)
{
  return timespec_from_whole(ts, x);
}

struct timespec * timespec_init_uw (struct timespec *ts, Uw x)
{
  return timespec_from_whole(ts, x);
}

struct timespec * timespec_sub (const struct timespec *a,
                                const struct timespec *b,
                                struct timespec *dest)
{
  struct timespec t = {a->tv_sec - b->tv_sec, a->tv_nsec - b->tv_nsec};
  // One borrow is enough while both operands keep tv_nsec within 0 to 999999999, as their
  // difference then stays above -BILLION.
  if (t.tv_nsec < 0) {
    t.tv_sec--;
    t.tv_nsec += BILLION;
  }
  *dest = t;
  return dest;
}

// An F64 near today's clock seconds resolves only about 0.24 microseconds, so subtract with
// timespec_sub first and convert the small difference.
F64 * timespec_to_f64 (const struct timespec *ts, F64 *dest)
{
  *dest = static_cast<F64>(ts->tv_sec) + static_cast<F64>(ts->tv_nsec) * 1e-9;
  return dest;
}
