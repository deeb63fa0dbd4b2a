/* tyx: Time, a point in time or a duration in seconds and nanoseconds,
 * with its calendar and duration texts; and the POSIX timespec used for
 * sleeping and for measuring elapsed time. */
#ifndef TYX_TIME_H
#define TYX_TIME_H

#include <time.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Time * time_init (Time *time);
/* The real-time clock. */
TYX_API Time * time_init_now (Time *time);
/* a + b with the nanoseconds carried into the seconds; neither operand
 * may hold an expression block. */
TYX_API Time * time_init_add (Time *time, const Time *a, const Time *b);
/* a - b; note the destination comes last. */
TYX_API Time * time_sub (const Time *a, const Time *b, Time *dest);
/* A deep copy, the expression block included; NULL when memory runs
 * out, time then untouched. */
TYX_API Time * time_init_copy (Time *time, const Time *src);
TYX_API Time * time_init_cast (Time *time, const Sym * const *type,
                               const Tag *src);
/* Gives the time a block of two Void expressions. */
TYX_API Time * time_allocate (Time *time);
TYX_API void   time_clean (Time *time);
/* The UTC time of "year-month-day hour:minute:second"; missing fields
 * are 0 and out-of-range ones are normalised. */
TYX_API Time * time_init_str (Time *time, const Str *src);
/* "YYYY-MM-DD HH:MM:SS" in UTC; the nanoseconds are not shown. */
TYX_API Str *  time_to_str (const Time *time, Str *dest);
/* The time as a compact duration such as "1y 01mo 02d 03:04:05.678". */
TYX_API Str *  time_diff_to_str (const Time *time, Str *dest);
/* The field named by the key's first symbol, tv_sec or tv_nsec, as a
 * Uw; NULL for any other key. */
TYX_API Tag *  time_access (const Time *time, List * const *key,
                            Tag *dest);

TYX_API struct timespec * timespec_init_cast (struct timespec *ts,
                                              const Sym * const *type,
                                              const Tag *src);
TYX_API struct timespec * timespec_init_f32 (struct timespec *ts, F32 x);
TYX_API struct timespec * timespec_init_f64 (struct timespec *ts, F64 x);
TYX_API struct timespec * timespec_init_u8 (struct timespec *ts, U8 x);
TYX_API struct timespec * timespec_init_u16 (struct timespec *ts, U16 x);
TYX_API struct timespec * timespec_init_u32 (struct timespec *ts, U32 x);
TYX_API struct timespec * timespec_init_u64 (struct timespec *ts, U64 x);
TYX_API struct timespec * timespec_init_uw (struct timespec *ts, Uw x);
/* a - b with at most one borrow. */
TYX_API struct timespec * timespec_sub (const struct timespec *a,
                                        const struct timespec *b,
                                        struct timespec *dest);
TYX_API F64 * timespec_to_f64 (const struct timespec *ts, F64 *dest);

TYX_EXTERN_C_END

#endif
