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

// The message schedule of two blocks (the second may be the first again), one block per 128-bit
// lane: step s leaves W[2 s], W[2 s + 1] plus their round constants of block b in
// wk[4 s + 2 b], wk[4 s + 2 b + 1], and x[s & 7] keeps the words themselves. The steps are taken
// a few at a time so that they run in the shadow of the scalar rounds of the previous block.
struct Schedule2 {
    const std::uint8_t* b0;
    const std::uint8_t* b1;
    std::uint64_t* wk;
    __m256i x[8];
};

BRELLIK_AVX2 inline void StoreWk(std::uint64_t* wk, __m256i w, const std::uint64_t* k)
{
    const __m256i kk = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk), _mm256_add_epi64(w, kk));
}

// Steps 0 to 7: the message words themselves, byte-swapped.
template <int S>
BRELLIK_AVX2 inline void LoadStep(Schedule2& sc)
{
    const __m256i byteSwap = _mm256_set_epi64x(0x08090A0B0C0D0E0FLL, 0x0001020304050607LL,
                                               0x08090A0B0C0D0E0FLL, 0x0001020304050607LL);
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sc.b0 + 16 * S));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sc.b1 + 16 * S));
    const __m256i w = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), byteSwap);
    sc.x[S] = w;
    StoreWk(sc.wk + 4 * S, w, kSha512RoundConstants + 2 * S);
}

// A later step whose index is J modulo 8; k and wk already point at that step's constants and
// output, so that one loop body serves steps 8 to 39.
template <int J>
BRELLIK_AVX2 inline void RecurStep(__m256i (&x)[8], const std::uint64_t* k, std::uint64_t* wk)
{
    // The words at odd offsets straddle two registers.
    const __m256i w16 = x[J];
    const __m256i w15 = _mm256_alignr_epi8(x[(J + 1) & 7], x[J], 8);
    const __m256i w7 = _mm256_alignr_epi8(x[(J + 5) & 7], x[(J + 4) & 7], 8);
    const __m256i w2 = x[(J + 7) & 7];
    const __m256i s0 = _mm256_xor_si256(_mm256_xor_si256(Ror(w15, 1), Ror(w15, 8)), _mm256_srli_epi64(w15, 7));
    const __m256i s1 = _mm256_xor_si256(_mm256_xor_si256(Ror(w2, 19), Ror(w2, 61)), _mm256_srli_epi64(w2, 6));
    const __m256i w = _mm256_add_epi64(_mm256_add_epi64(w16, s0), _mm256_add_epi64(w7, s1));
    x[J] = w;
    StoreWk(wk, w, k);
}

// One round in assembly, so that the order of the additions is ours: h + wk and Ch are added
// before Sigma1, which leaves four steps from e to the next e, where the compiler's
// reassociation of the same sum made six. Maj is ((a ^ b) & (b ^ c)) ^ b, with b ^ c carried
// from the previous round in bc (consumed) and the new a ^ b left in ab.
#define BRELLIK_AVX2_ROUND(va, vb, vc, vd, ve, vf, vg, vh, vwk, vab, vbc)                                     \
    do {                                                                                           \
        std::uint64_t t0, t1;                                                                      \
        __asm__("add %[w], %[h]\n\t"                                                               \
                "mov %[f], %[t0]\n\t"                                                              \
                "xor %[g], %[t0]\n\t"                                                              \
                "and %[e], %[t0]\n\t"                                                              \
                "xor %[g], %[t0]\n\t"                                                              \
                "rorx $14, %[e], %[t1]\n\t"                                                        \
                "add %[t0], %[h]\n\t"                                                              \
                "rorx $18, %[e], %[t0]\n\t"                                                        \
                "xor %[t0], %[t1]\n\t"                                                             \
                "rorx $41, %[e], %[t0]\n\t"                                                        \
                "xor %[t0], %[t1]\n\t"                                                             \
                "add %[t1], %[h]\n\t"                                                              \
                "add %[h], %[d]\n\t"                                                               \
                "rorx $28, %[a], %[t0]\n\t"                                                        \
                "rorx $34, %[a], %[t1]\n\t"                                                        \
                "xor %[t1], %[t0]\n\t"                                                             \
                "rorx $39, %[a], %[t1]\n\t"                                                        \
                "xor %[t1], %[t0]\n\t"                                                             \
                "mov %[a], %[ab]\n\t"                                                              \
                "xor %[b], %[ab]\n\t"                                                              \
                "and %[ab], %[bc]\n\t"                                                             \
                "xor %[b], %[bc]\n\t"                                                              \
                "add %[bc], %[h]\n\t"                                                              \
                "add %[t0], %[h]"                                                                  \
                : [h] "+r"(vh), [d] "+r"(vd), [ab] "=&r"(vab), [bc] "+r"(vbc), [t0] "=&r"(t0),         \
                  [t1] "=&r"(t1)                                                                   \
                : [a] "r"(va), [b] "r"(vb), [e] "r"(ve), [f] "r"(vf), [g] "r"(vg), [w] "m"(vwk)          \
                : "cc");                                                                           \
    } while (0)

// Eight rounds reading the sums of one block from p (pairs of words, four words apart), with
// the statements s0 to s3 (schedule steps, or nothing) spread between every two rounds: in one
// lump, a hundred vector instructions fill the vector scheduler and hold up the scalar rounds
// behind them. The working variables keep their names; each round renames them.
#define BRELLIK_AVX2_8_ROUNDS(p, s0, s1, s2, s3)                                                   \
    do {                                                                                           \
        s0;                                                                                        \
        BRELLIK_AVX2_ROUND(ra, rb, rc, rd, re, rf, rg, rh, (p)[0], x0, x1);                        \
        BRELLIK_AVX2_ROUND(rh, ra, rb, rc, rd, re, rf, rg, (p)[1], x1, x0);                        \
        s1;                                                                                        \
        BRELLIK_AVX2_ROUND(rg, rh, ra, rb, rc, rd, re, rf, (p)[4], x0, x1);                        \
        BRELLIK_AVX2_ROUND(rf, rg, rh, ra, rb, rc, rd, re, (p)[5], x1, x0);                        \
        s2;                                                                                        \
        BRELLIK_AVX2_ROUND(re, rf, rg, rh, ra, rb, rc, rd, (p)[8], x0, x1);                        \
        BRELLIK_AVX2_ROUND(rd, re, rf, rg, rh, ra, rb, rc, (p)[9], x1, x0);                        \
        s3;                                                                                        \
        BRELLIK_AVX2_ROUND(rc, rd, re, rf, rg, rh, ra, rb, (p)[12], x0, x1);                       \
        BRELLIK_AVX2_ROUND(rb, rc, rd, re, rf, rg, rh, ra, (p)[13], x1, x0);                       \
    } while (0)

#define BRELLIK_AVX2_LOAD_STATE(hs)                                                                \
    std::uint64_t ra = (hs)[0], rb = (hs)[1], rc = (hs)[2], rd = (hs)[3];                          \
    std::uint64_t re = (hs)[4], rf = (hs)[5], rg = (hs)[6], rh = (hs)[7];                          \
    std::uint64_t x0 = 0, x1 = rb ^ rc

#define BRELLIK_AVX2_ADD_STATE(hs)                                                                 \
    do {                                                                                           \
        (hs)[0] += ra;                                                                             \
        (hs)[1] += rb;                                                                             \
        (hs)[2] += rc;                                                                             \
        (hs)[3] += rd;                                                                             \
        (hs)[4] += re;                                                                             \
        (hs)[5] += rf;                                                                             \
        (hs)[6] += rg;                                                                             \
        (hs)[7] += rh;                                                                             \
    } while (0)

// The rounds are loops rather than fully unrolled: eighty unrolled rounds with the schedule
// beside them overflow the decoded-instruction cache, and decoding then bounds the speed.

// Rounds of one block whose sums are all stored already; wk points at its first pair.
BRELLIK_AVX2 __attribute__((noinline)) void RoundsOnly(std::uint64_t hs[8], const std::uint64_t* wk)
{
    BRELLIK_AVX2_LOAD_STATE(hs);
    const std::uint64_t* const end = wk + 160;
#pragma GCC unroll 1
    for (const std::uint64_t* p = wk; p != end; p += 16)
        BRELLIK_AVX2_8_ROUNDS(p, (void)0, (void)0, (void)0, (void)0);
    BRELLIK_AVX2_ADD_STATE(hs);
}

// Rounds of one block while the schedule of the next pair (sc) is computed: four steps per eight
// rounds, sixteen rounds per turn of the loop so that the schedule registers keep their places.
BRELLIK_AVX2 __attribute__((noinline)) void RoundsWithSchedule(std::uint64_t hs[8], const std::uint64_t* wk,
                                                                Schedule2& sc)
{
    BRELLIK_AVX2_LOAD_STATE(hs);
    __m256i x[8];
    BRELLIK_AVX2_8_ROUNDS(wk, LoadStep<0>(sc), LoadStep<1>(sc), LoadStep<2>(sc), LoadStep<3>(sc));
    BRELLIK_AVX2_8_ROUNDS(wk + 16, LoadStep<4>(sc), LoadStep<5>(sc), LoadStep<6>(sc), LoadStep<7>(sc));
    for (int i = 0; i < 8; ++i)
        x[i] = sc.x[i];
    std::uint64_t* out = sc.wk + 32;
    const std::uint64_t* k = kSha512RoundConstants + 16;
#pragma GCC unroll 1
    for (const std::uint64_t* p = wk + 32; p != wk + 160; p += 32, out += 32, k += 16) {
        RecurStep<0>(x, k, out);
        RecurStep<1>(x, k + 2, out + 4);
        RecurStep<2>(x, k + 4, out + 8);
        RecurStep<3>(x, k + 6, out + 12);
        BRELLIK_AVX2_8_ROUNDS(p, (void)0, (void)0, (void)0, (void)0);
        RecurStep<4>(x, k + 8, out + 16);
        RecurStep<5>(x, k + 10, out + 20);
        RecurStep<6>(x, k + 12, out + 24);
        RecurStep<7>(x, k + 14, out + 28);
        BRELLIK_AVX2_8_ROUNDS(p + 16);
    }
    BRELLIK_AVX2_ADD_STATE(hs);
}

// Only the schedule, for the first pair.
BRELLIK_AVX2 void ScheduleOnly(Schedule2& sc)
{
    LoadStep<0>(sc);
    LoadStep<1>(sc);
    LoadStep<2>(sc);
    LoadStep<3>(sc);
    LoadStep<4>(sc);
    LoadStep<5>(sc);
    LoadStep<6>(sc);
    LoadStep<7>(sc);
    __m256i x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = sc.x[i];
    std::uint64_t* out = sc.wk + 32;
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
#undef BRELLIK_AVX2_LOAD_STATE
#undef BRELLIK_AVX2_ADD_STATE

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
    auto pairAt = [&](std::size_t i, std::uint64_t* out) {
        const std::uint8_t* b0 = blocks + i * kSha512BlockSize;
        return Schedule2{b0, i + 1 < count ? b0 + kSha512BlockSize : b0, out, {}};
    };
    Schedule2 first = pairAt(0, wk[0]);
    ScheduleOnly(first);
    std::uint64_t* cur = wk[0];
    for (std::size_t i = 0;; i += 2) {
        const bool two = i + 1 < count;
        if (i + 2 < count) {
            std::uint64_t* nextWk = wk[(i / 2 + 1) & 1];
            Schedule2 next = pairAt(i + 2, nextWk);
            RoundsWithSchedule(st, cur, next);
            if (two)
                RoundsOnly(st, cur + 2);
            cur = nextWk;
            continue;
        }
        RoundsOnly(st, cur);
        if (two)
            RoundsOnly(st, cur + 2);
        break;
    }
    for (int i = 0; i < 8; ++i)
        h[i] = st[i];
}

}  // namespace brellik::hash
