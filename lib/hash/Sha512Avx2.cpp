// SHA-512 with the message schedule of two blocks computed at once in AVX2 registers (one block
// per 128-bit lane) and the rounds in scalar code with BMI2 rotates. Chosen at run time, so the
// functions carry their own target attribute.
#include "hash/Sha512.h"
#include "hash/Sha512Rounds.h"

#include <immintrin.h>

namespace brellik::hash {
namespace {

#define BRELLIK_AVX2 __attribute__((target("avx2,bmi2")))

// The schedule of two blocks (the second may be the first again) lives in x[0..7], one block per
// 128-bit lane: step s leaves W[2 s], W[2 s + 1] in x[s & 7], and the same words plus their round
// constants in wk[4 s + 2 b], wk[4 s + 2 b + 1] for block b. Forty steps per pair.

BRELLIK_AVX2 inline void StoreWk(std::uint64_t* wk, __m256i w, const std::uint64_t* k)
{
    const __m256i kk = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk), _mm256_add_epi64(w, kk));
}

// Steps 0 to 7: the message words themselves, byte-swapped.
template <int S>
BRELLIK_AVX2 inline void LoadStep(__m256i (&x)[8], const std::uint8_t* b0, const std::uint8_t* b1, std::uint64_t* wk)
{
    const __m256i byteSwap =
        _mm256_set_epi64x(0x08090A0B0C0D0E0FLL, 0x0001020304050607LL, 0x08090A0B0C0D0E0FLL, 0x0001020304050607LL);
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + 16 * S));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + 16 * S));
    x[S] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), byteSwap);
    StoreWk(wk + 4 * S, x[S], kSha512RoundConstants + 2 * S);
}

// A later step whose index is J modulo 8; k and wk already point at that step's constants and
// output, so that one loop body serves steps 8 to 39. Written as chains on few temporaries, as
// the eight schedule registers leave only half of the vector registers for the step itself.
template <int J> BRELLIK_AVX2 inline void RecurStep(__m256i (&x)[8], const std::uint64_t* k, std::uint64_t* wk)
{
    // Rotating each word right by 8 is a byte shuffle: one instruction instead of three.
    const __m256i ror8 =
        _mm256_set_epi64x(0x080F0E0D0C0B0A09LL, 0x0007060504030201LL, 0x080F0E0D0C0B0A09LL, 0x0007060504030201LL);
    // The words at odd offsets (t - 15, t - 7) straddle two registers.
    const __m256i w15 = _mm256_alignr_epi8(x[(J + 1) & 7], x[J], 8);
    __m256i s0 = _mm256_xor_si256(_mm256_srli_epi64(w15, 1), _mm256_slli_epi64(w15, 63));
    s0 = _mm256_xor_si256(s0, _mm256_srli_epi64(w15, 7));
    s0 = _mm256_xor_si256(s0, _mm256_shuffle_epi8(w15, ror8));
    __m256i w = _mm256_add_epi64(x[J], s0);
    w = _mm256_add_epi64(w, _mm256_alignr_epi8(x[(J + 5) & 7], x[(J + 4) & 7], 8));
    const __m256i w2 = x[(J + 7) & 7];
    __m256i s1 = _mm256_xor_si256(_mm256_srli_epi64(w2, 19), _mm256_slli_epi64(w2, 45));
    s1 = _mm256_xor_si256(s1, _mm256_srli_epi64(w2, 61));
    s1 = _mm256_xor_si256(s1, _mm256_slli_epi64(w2, 3));
    s1 = _mm256_xor_si256(s1, _mm256_srli_epi64(w2, 6));
    x[J] = _mm256_add_epi64(w, s1);
    StoreWk(wk, x[J], k);
}

// One round in assembly, so that the order of the additions is ours: h + wk and Ch are added
// before Sigma1, which leaves five steps from e to the next e, where the compiler's
// reassociation of the same sum made seven. Maj is ((a ^ b) & (b ^ c)) ^ b, with b ^ c carried
// from the previous round in bc (consumed) and the new a ^ b left in ab.
#define BRELLIK_AVX2_ROUND(va, vb, vc, vd, ve, vf, vg, vh, vwk, vab, vbc)                                              \
    do {                                                                                                               \
        std::uint64_t t0, t1;                                                                                          \
        __asm__("add %[w], %[h]\n\t"                                                                                   \
                "mov %[f], %[t0]\n\t"                                                                                  \
                "xor %[g], %[t0]\n\t"                                                                                  \
                "and %[e], %[t0]\n\t"                                                                                  \
                "xor %[g], %[t0]\n\t"                                                                                  \
                "rorx $14, %[e], %[t1]\n\t"                                                                            \
                "add %[t0], %[h]\n\t"                                                                                  \
                "rorx $18, %[e], %[t0]\n\t"                                                                            \
                "xor %[t0], %[t1]\n\t"                                                                                 \
                "rorx $41, %[e], %[t0]\n\t"                                                                            \
                "xor %[t0], %[t1]\n\t"                                                                                 \
                "add %[t1], %[h]\n\t"                                                                                  \
                "add %[h], %[d]\n\t"                                                                                   \
                "rorx $28, %[a], %[t0]\n\t"                                                                            \
                "rorx $34, %[a], %[t1]\n\t"                                                                            \
                "xor %[t1], %[t0]\n\t"                                                                                 \
                "rorx $39, %[a], %[t1]\n\t"                                                                            \
                "xor %[t1], %[t0]\n\t"                                                                                 \
                "mov %[a], %[ab]\n\t"                                                                                  \
                "xor %[b], %[ab]\n\t"                                                                                  \
                "and %[ab], %[bc]\n\t"                                                                                 \
                "xor %[b], %[bc]\n\t"                                                                                  \
                "add %[bc], %[h]\n\t"                                                                                  \
                "add %[t0], %[h]"                                                                                      \
                : [h] "+r"(vh), [d] "+r"(vd), [ab] "=&r"(vab), [bc] "+r"(vbc), [t0] "=&r"(t0), [t1] "=&r"(t1)          \
                : [a] "r"(va), [b] "r"(vb), [e] "r"(ve), [f] "r"(vf), [g] "r"(vg), [w] "m"(vwk)                        \
                : "cc");                                                                                               \
    } while (0)

// Eight rounds reading the sums of one block from p (pairs of words, four words apart), with
// the statements s0 to s3 (schedule steps, or nothing) between every two rounds, so that the
// vector work is spread among the scalar rounds rather than issued in one lump. The working
// variables keep their names; each round renames them.
#define BRELLIK_AVX2_8_ROUNDS(p, s0, s1, s2, s3)                                                                       \
    do {                                                                                                               \
        s0;                                                                                                            \
        BRELLIK_AVX2_ROUND(ra, rb, rc, rd, re, rf, rg, rh, (p)[0], x0, x1);                                            \
        BRELLIK_AVX2_ROUND(rh, ra, rb, rc, rd, re, rf, rg, (p)[1], x1, x0);                                            \
        s1;                                                                                                            \
        BRELLIK_AVX2_ROUND(rg, rh, ra, rb, rc, rd, re, rf, (p)[4], x0, x1);                                            \
        BRELLIK_AVX2_ROUND(rf, rg, rh, ra, rb, rc, rd, re, (p)[5], x1, x0);                                            \
        s2;                                                                                                            \
        BRELLIK_AVX2_ROUND(re, rf, rg, rh, ra, rb, rc, rd, (p)[8], x0, x1);                                            \
        BRELLIK_AVX2_ROUND(rd, re, rf, rg, rh, ra, rb, rc, (p)[9], x1, x0);                                            \
        s3;                                                                                                            \
        BRELLIK_AVX2_ROUND(rc, rd, re, rf, rg, rh, ra, rb, (p)[12], x0, x1);                                           \
        BRELLIK_AVX2_ROUND(rb, rc, rd, re, rf, rg, rh, ra, (p)[13], x1, x0);                                           \
    } while (0)

// The rounds are loops: fully unrolled, they were no faster and several times the size.

// Rounds of one block whose sums are all stored already; wk points at its first pair.
BRELLIK_AVX2 __attribute__((noinline)) void RoundsOnly(std::uint64_t hs[8], const std::uint64_t* wk)
{
    BRELLIK_SHA512_LOAD_STATE(hs);
    const std::uint64_t* const end = wk + 160;
#pragma GCC unroll 1
    for (const std::uint64_t* p = wk; p != end; p += 16)
        BRELLIK_AVX2_8_ROUNDS(p, (void)0, (void)0, (void)0, (void)0);
    BRELLIK_SHA512_ADD_STATE(hs);
}

// Both blocks of a pair while the schedule of the next pair (b0, b1, into out) is computed. The
// steps are spread over all 160 rounds, so that no round carries more than one step in four:
// the eight loads beside the first sixteen rounds, then one step per four rounds, thirty-two
// rounds per turn of the loop so that the schedule registers keep their places, and the last
// sixteen rounds of the second block with nothing beside them.
BRELLIK_AVX2 __attribute__((noinline)) void PairWithSchedule(std::uint64_t hs[8], const std::uint64_t* wk,
                                                             const std::uint8_t* b0, const std::uint8_t* b1,
                                                             std::uint64_t* out)
{
    BRELLIK_SHA512_LOAD_STATE(hs);
    __m256i x[8];
    BRELLIK_AVX2_8_ROUNDS(wk, LoadStep<0>(x, b0, b1, out), LoadStep<1>(x, b0, b1, out), LoadStep<2>(x, b0, b1, out),
                          LoadStep<3>(x, b0, b1, out));
    BRELLIK_AVX2_8_ROUNDS(wk + 16, LoadStep<4>(x, b0, b1, out), LoadStep<5>(x, b0, b1, out),
                          LoadStep<6>(x, b0, b1, out), LoadStep<7>(x, b0, b1, out));
    out += 32;
    const std::uint64_t* k = kSha512RoundConstants + 16;
    std::ptrdiff_t at = 32;  // where the rounds read; an index, as it steps back at the second block
#pragma GCC unroll 1
    for (int turn = 0; turn < 4; ++turn, at += 64, out += 32, k += 16) {
        const std::uint64_t* const p = wk + at;
        BRELLIK_AVX2_8_ROUNDS(p, RecurStep<0>(x, k, out), (void)0, RecurStep<1>(x, k + 2, out + 4), (void)0);
        BRELLIK_AVX2_8_ROUNDS(p + 16, RecurStep<2>(x, k + 4, out + 8), (void)0, RecurStep<3>(x, k + 6, out + 12),
                              (void)0);
        BRELLIK_AVX2_8_ROUNDS(p + 32, RecurStep<4>(x, k + 8, out + 16), (void)0, RecurStep<5>(x, k + 10, out + 20),
                              (void)0);
        BRELLIK_AVX2_8_ROUNDS(p + 48, RecurStep<6>(x, k + 12, out + 24), (void)0, RecurStep<7>(x, k + 14, out + 28),
                              (void)0);
        if (turn == 1) {
            // The first block ends here; the second one's words sit two places further on.
            BRELLIK_SHA512_ADD_STATE(hs);
            ra = hs[0], rb = hs[1], rc = hs[2], rd = hs[3];
            re = hs[4], rf = hs[5], rg = hs[6], rh = hs[7];
            x1 = rb ^ rc;
            at = 2 - 64;
        }
    }
    BRELLIK_AVX2_8_ROUNDS(wk + at, (void)0, (void)0, (void)0, (void)0);
    BRELLIK_AVX2_8_ROUNDS(wk + at + 16, (void)0, (void)0, (void)0, (void)0);
    BRELLIK_SHA512_ADD_STATE(hs);
}

// Only the schedule, for the first pair.
BRELLIK_AVX2 void ScheduleOnly(const std::uint8_t* b0, const std::uint8_t* b1, std::uint64_t* out)
{
    __m256i x[8];
    LoadStep<0>(x, b0, b1, out);
    LoadStep<1>(x, b0, b1, out);
    LoadStep<2>(x, b0, b1, out);
    LoadStep<3>(x, b0, b1, out);
    LoadStep<4>(x, b0, b1, out);
    LoadStep<5>(x, b0, b1, out);
    LoadStep<6>(x, b0, b1, out);
    LoadStep<7>(x, b0, b1, out);
    out += 32;
    const std::uint64_t* k = kSha512RoundConstants + 16;
#pragma GCC unroll 1
    for (int s = 8; s < 40; s += 8, out += 32, k += 16) {
        RecurStep<0>(x, k, out);
        RecurStep<1>(x, k + 2, out + 4);
        RecurStep<2>(x, k + 4, out + 8);
        RecurStep<3>(x, k + 6, out + 12);
        RecurStep<4>(x, k + 8, out + 16);
        RecurStep<5>(x, k + 10, out + 20);
        RecurStep<6>(x, k + 12, out + 24);
        RecurStep<7>(x, k + 14, out + 28);
    }
}

#undef BRELLIK_AVX2_8_ROUNDS
#undef BRELLIK_AVX2_ROUND

}  // namespace

BRELLIK_AVX2 void Sha512CompressAvx2(std::uint64_t h[8], const std::uint8_t* blocks, std::size_t count)
{
    if (count == 0)
        return;
    alignas(32) std::uint64_t wk[2][160];
    std::uint64_t st[8];
    for (int i = 0; i < 8; ++i)
        st[i] = h[i];

    // Pairs of blocks; a last single block is scheduled as a pair with itself.
    const auto second = [&](std::size_t i) {
        const std::uint8_t* b = blocks + i * kSha512BlockSize;
        return i + 1 < count ? b + kSha512BlockSize : b;
    };
    ScheduleOnly(blocks, second(0), wk[0]);
    std::size_t n = 0;
    for (; n + 2 < count; n += 2)
        PairWithSchedule(st, wk[(n / 2) & 1], blocks + (n + 2) * kSha512BlockSize, second(n + 2), wk[(n / 2 + 1) & 1]);
    // The last pair, or single block, has nothing left to schedule.
    RoundsOnly(st, wk[(n / 2) & 1]);
    if (n + 1 < count)
        RoundsOnly(st, wk[(n / 2) & 1] + 2);
    for (int i = 0; i < 8; ++i)
        h[i] = st[i];
}

}  // namespace brellik::hash
