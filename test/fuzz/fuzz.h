// What the fuzz targets share: one started environment per process,
// its output thrown away and its errors kept in a scratch file, the
// loader's loop over the forms of a Buf, a Buf refilled a few bytes at
// a time, and the checks every value read must pass.
#pragma once

#include <cstddef>
#include <csetjmp>
#include <cstdint>
#include <libtyx/tyx.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size);

namespace fuzz {

// Starts the environment over the module library of the source tree
// the first time, then empties the error file for the next input.
Env * begin ();

// Raises the security level to 1 and answers whether the input is
// worth running there: text that names native code ("cfn") ends the
// process on purpose when it is read above level 0.
bool at_level_1 (const uint8_t *data, size_t size);

// Ends the process with the reason when a check fails.
[[noreturn]] void fail (const char *what, const Tag *tag);

// Armed by a target around the work whose ends on purpose it takes
// back: the runtime ends the process for a few refusals (a call depth
// above 256, native code above security level 0, a return with no
// block), and fuzzing must go on past them. Disarmed by the jump.
extern jmp_buf *g_landing;

// The environment's own output and error Bufs, set aside for the
// process's life.
extern Buf *g_env_bufs[2];

// Bytes handed to a Buf a few at a time, as a descriptor would.
struct Source {
  const U8 *data;
  Uw size;
  Uw pos;
  Uw chunk;
};

// A Buf of `capacity` bytes refilled from `source`; buf_clean frees it.
Buf * init_refilled (Buf *buf, Uw capacity, Source *source);

// A Buf refilled from a non-empty input, whose first byte chooses how
// the input trickles in: the chunk size and the capacity, stored in
// *capacity. NULL for an empty input.
Buf * init_trickled (Buf *buf, const uint8_t *data, size_t size,
                     Source *source, Uw *capacity);

// The loader's loop: comments and spaces, then one form, until the
// input ends or a form cannot be read. `each` gets every form read and
// answers false to stop. Answers the last reader's result.
Sw forms (Buf *buf, bool (*each) (Tag *form, void *context),
          void *context);

// A value read must print, and its size twin must count what the
// printer writes. With TYX_FUZZ_ROUND_TRIP set in the environment, the
// printed text must also read back whole as a value of the same shape
// that prints the same (floats and the few forms that no text can give
// back are let through): the fuzzer then hunts round-trip faults.
void check_printed (const Tag *tag);

} // namespace fuzz
