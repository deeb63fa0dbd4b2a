// The SHA-1 compression for value hashing. The x86 SHA extensions do a
// block in a fraction of the portable code's time; the CPU is asked once.
#include "libtyx/arith/hash_sha1.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TYX_SHA_NI 1
#endif

namespace {

#ifdef TYX_SHA_NI

// Four rounds g (0 to 19) of a block. Message words 4k to 4k+3 live in
// m[k % 4]; group k (4 to 19) is built over the three groups before it:
// sha1msg1 at g = k - 3, the xor at k - 2, sha1msg2 at k - 1.
#define ROUNDS4(g)                                                      \
  do {                                                                  \
    if ((g) == 0)                                                       \
      e[0] = _mm_add_epi32(e[0], m[0]);                                 \
    else                                                                \
      e[(g) & 1] = _mm_sha1nexte_epu32(e[(g) & 1], m[(g) % 4]);         \
    e[((g) + 1) & 1] = abcd;                                            \
    if ((g) >= 3 && (g) <= 18)                                          \
      m[((g) + 1) % 4] = _mm_sha1msg2_epu32(m[((g) + 1) % 4],           \
                                            m[(g) % 4]);                \
    abcd = _mm_sha1rnds4_epu32(abcd, e[(g) & 1], (g) / 5);              \
    if ((g) >= 1 && (g) <= 16)                                          \
      m[((g) + 3) % 4] = _mm_sha1msg1_epu32(m[((g) + 3) % 4],           \
                                            m[(g) % 4]);                \
    if ((g) >= 2 && (g) <= 17)                                          \
      m[((g) + 2) % 4] = _mm_xor_si128(m[((g) + 2) % 4], m[(g) % 4]);   \
  } while (0)

__attribute__((target("sha,sse4.1,ssse3")))
void blocks_native (uint32_t state[5], const U8 *data, Uw count)
{
  const __m128i order = _mm_set_epi64x(0x0001020304050607ULL,
                                       0x08090a0b0c0d0e0fULL);
  __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state));
  abcd = _mm_shuffle_epi32(abcd, 0x1B);
  __m128i e_start = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; count; count--, data += 64) {
    __m128i abcd_saved = abcd;
    __m128i e[2] = {e_start, e_start};
    __m128i m[4];
    for (int i = 0; i < 4; i++)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(
        reinterpret_cast<const __m128i *>(data + 16 * i)), order);
    ROUNDS4(0);  ROUNDS4(1);  ROUNDS4(2);  ROUNDS4(3);  ROUNDS4(4);
    ROUNDS4(5);  ROUNDS4(6);  ROUNDS4(7);  ROUNDS4(8);  ROUNDS4(9);
    ROUNDS4(10); ROUNDS4(11); ROUNDS4(12); ROUNDS4(13); ROUNDS4(14);
    ROUNDS4(15); ROUNDS4(16); ROUNDS4(17); ROUNDS4(18); ROUNDS4(19);
    e_start = _mm_sha1nexte_epu32(e[0], e_start);
    abcd = _mm_add_epi32(abcd, abcd_saved);
  }
  abcd = _mm_shuffle_epi32(abcd, 0x1B);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(state), abcd);
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e_start, 3));
}

#undef ROUNDS4

// Asked of cpuid itself: not every compiler's __builtin_cpu_supports
// knows "sha". SSSE3 and SSE4.1 are bits 9 and 19 of leaf 1's ecx, SHA
// bit 29 of leaf 7's ebx.
bool cpu_has_sha ()
{
  unsigned a, b, c, d;
  if (! __get_cpuid(1, &a, &b, &c, &d) ||
      ! (c & (1u << 9)) || ! (c & (1u << 19)))
    return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
}

bool g_native = cpu_has_sha();

#else

bool g_native = false;

#endif

} // namespace

void hash_sha1_blocks (uint32_t state[5], const U8 *data, Uw count)
{
#ifdef TYX_SHA_NI
  if (g_native) {
    blocks_native(state, data, count);
    return;
  }
#endif
  for (; count; count--, data += SHA1_BLOCK_LENGTH)
    SHA1Transform(state, data);
}

bool hash_sha1_native (void)
{
  return g_native;
}

void hash_sha1_set_native (bool native)
{
#ifdef TYX_SHA_NI
  g_native = native && cpu_has_sha();
#else
  (void) native;
#endif
}
