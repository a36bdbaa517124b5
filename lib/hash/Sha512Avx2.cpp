// SHA-512 with the message schedule of two blocks computed at once in AVX2 registers (one block
// per 128-bit lane) and the rounds in scalar code with BMI2 rotates. Chosen at run time, so the
// functions carry their own target attribute.
#include "hash/Sha512.h"

#include "hash/Sha512Rounds.h"

#include <immintrin.h>

namespace brellik::hash {
namespace {

#define BRELLIK_AVX2 __attribute__((target("avx2,bmi2")))

BRELLIK_AVX2 inline __m256i Ror(__m256i x, int n)
{
    return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

// Schedule of two blocks (the second may be the first again): wk[4 s + 2 b + j] holds
// W[2 s + j] + K[2 s + j] of block b.
BRELLIK_AVX2 void Schedule2(const std::uint8_t* b0, const std::uint8_t* b1, std::uint64_t* wk)
{
    const __m256i byteSwap = _mm256_set_epi64x(0x08090A0B0C0D0E0FLL, 0x0001020304050607LL, 0x08090A0B0C0D0E0FLL,
                                               0x0001020304050607LL);
    __m256i x[8];
    for (int j = 0; j < 8; ++j) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + 16 * j));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + 16 * j));
        x[j] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), byteSwap);
        const __m256i k = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha512RoundConstants + 2 * j)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 4 * j), _mm256_add_epi64(x[j], k));
    }
#pragma GCC unroll 32
    for (int s = 8; s < 40; ++s) {
        // x[i & 7] holds W[2i], W[2i + 1]; the words at odd offsets straddle two registers.
        const __m256i w16 = x[s & 7];
        const __m256i w15 = _mm256_alignr_epi8(x[(s - 7) & 7], x[s & 7], 8);
        const __m256i w7 = _mm256_alignr_epi8(x[(s - 3) & 7], x[(s - 4) & 7], 8);
        const __m256i w2 = x[(s - 1) & 7];
        const __m256i s0 = _mm256_xor_si256(_mm256_xor_si256(Ror(w15, 1), Ror(w15, 8)), _mm256_srli_epi64(w15, 7));
        const __m256i s1 = _mm256_xor_si256(_mm256_xor_si256(Ror(w2, 19), Ror(w2, 61)), _mm256_srli_epi64(w2, 6));
        const __m256i w = _mm256_add_epi64(_mm256_add_epi64(w16, s0), _mm256_add_epi64(w7, s1));
        x[s & 7] = w;
        const __m256i k = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha512RoundConstants + 2 * s)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 4 * s), _mm256_add_epi64(w, k));
    }
}

// Rounds of one block; wk points at that block's first pair of words.
BRELLIK_AVX2 void Rounds(std::uint64_t h[8], const std::uint64_t* wk)
{
#define BRELLIK_AVX2_WK(t) wk[4 * ((t) >> 1) + ((t) & 1)]
    BRELLIK_SHA512_80_ROUNDS(h, BRELLIK_AVX2_WK);
#undef BRELLIK_AVX2_WK
}

}  // namespace

BRELLIK_AVX2 void Sha512CompressAvx2(std::uint64_t h[8], const std::uint8_t* blocks, std::size_t count)
{
    alignas(32) std::uint64_t wk[160];
    std::uint64_t st[8];
    for (int i = 0; i < 8; ++i)
        st[i] = h[i];
    for (; count >= 2; count -= 2, blocks += 2 * kSha512BlockSize) {
        Schedule2(blocks, blocks + kSha512BlockSize, wk);
        Rounds(st, wk);
        Rounds(st, wk + 2);
    }
    if (count != 0) {
        Schedule2(blocks, blocks, wk);
        Rounds(st, wk);
    }
    for (int i = 0; i < 8; ++i)
        h[i] = st[i];
}

}  // namespace brellik::hash
