// SHA-1 compression with the processor's SHA extensions; chosen at run time, so every function
// carries its own target attribute and the rest of the library never sees these instructions.
#include "hash/Sha1.h"

#include <immintrin.h>

namespace brellik::hash {
namespace {

#define BRELLIK_SHANI __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds; the round function and constant are an immediate, picked by the group number.
BRELLIK_SHANI inline __m128i Rounds4(__m128i abcd, __m128i e, int group)
{
    switch (group / 5) {
    case 0: return _mm_sha1rnds4_epu32(abcd, e, 0);
    case 1: return _mm_sha1rnds4_epu32(abcd, e, 1);
    case 2: return _mm_sha1rnds4_epu32(abcd, e, 2);
    default: return _mm_sha1rnds4_epu32(abcd, e, 3);
    }
}

}  // namespace

BRELLIK_SHANI void Sha1CompressShaNi(std::uint32_t h[5], const std::uint32_t* /*k*/, const std::uint8_t* blocks,
                                     std::size_t count)
{
    // Message words arrive big-endian; one shuffle also puts W0 in the top lane, where the
    // instructions expect the first word of each group of four.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);

    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);

    for (; count != 0; --count, blocks += kSha1BlockSize) {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = e0;
        __m128i w[4];
        __m128i prev = abcd;
        __m128i e = e0;

#pragma GCC unroll 20
        for (int g = 0; g < 20; ++g) {
            __m128i wg;
            if (g < 4) {
                wg = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byteSwap);
            } else {
                // W[g] from the four previous groups: W[g-4], W[g-3] through msg1, W[g-2] by xor,
                // W[g-1] through msg2.
                wg = _mm_sha1msg1_epu32(w[g & 3], w[(g - 3) & 3]);
                wg = _mm_xor_si128(wg, w[(g - 2) & 3]);
                wg = _mm_sha1msg2_epu32(wg, w[(g - 1) & 3]);
            }
            w[g & 3] = wg;
            e = g == 0 ? _mm_add_epi32(e0, wg) : _mm_sha1nexte_epu32(prev, wg);
            prev = abcd;
            abcd = Rounds4(abcd, e, g);
        }
        e0 = _mm_sha1nexte_epu32(prev, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

}  // namespace brellik::hash
