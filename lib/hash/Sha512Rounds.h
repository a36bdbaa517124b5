// The SHA-512 round step in C for the portable core (the AVX2 core has its own in assembly),
// and the state handling both cores share.
#pragma once

#include <cstdint>

namespace brellik::hash::detail {

inline std::uint64_t Rotr64(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

inline std::uint64_t LoadBE64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// One round with the sum of schedule word and round constant already formed; the caller
// renames the eight working variables instead of moving them. Maj is formed as
// ((a ^ b) & (b ^ c)) ^ b, where b ^ c is the previous round's a ^ b (carried in bc, the new one
// left in ab), and Ch as ((f ^ g) & e) ^ g: fewer operations on the critical path.
#define BRELLIK_SHA512_ROUND(a, b, c, d, e, f, g, h, wk, ab, bc)                                                       \
    do {                                                                                                               \
        using brellik::hash::detail::Rotr64;                                                                           \
        (h) += (wk) + ((((f) ^ (g)) & (e)) ^ (g));                                                                     \
        (h) += Rotr64(e, 14) ^ Rotr64(e, 18) ^ Rotr64(e, 41);                                                          \
        (d) += (h);                                                                                                    \
        (ab) = (a) ^ (b);                                                                                              \
        (h) += (Rotr64(a, 28) ^ Rotr64(a, 34) ^ Rotr64(a, 39)) + (((ab) & (bc)) ^ (b));                                \
    } while (0)

// The working variables of both cores: ra..rh from a state hs, and the carried Maj term.
#define BRELLIK_SHA512_LOAD_STATE(hs)                                                                                  \
    std::uint64_t ra = (hs)[0], rb = (hs)[1], rc = (hs)[2], rd = (hs)[3];                                              \
    std::uint64_t re = (hs)[4], rf = (hs)[5], rg = (hs)[6], rh = (hs)[7];                                              \
    std::uint64_t x0 = 0, x1 = rb ^ rc

#define BRELLIK_SHA512_ADD_STATE(hs)                                                                                   \
    do {                                                                                                               \
        (hs)[0] += ra;                                                                                                 \
        (hs)[1] += rb;                                                                                                 \
        (hs)[2] += rc;                                                                                                 \
        (hs)[3] += rd;                                                                                                 \
        (hs)[4] += re;                                                                                                 \
        (hs)[5] += rf;                                                                                                 \
        (hs)[6] += rg;                                                                                                 \
        (hs)[7] += rh;                                                                                                 \
    } while (0)

// Eighty rounds over a state hs, reading W[t] + K[t] through the expression WK(t).
#define BRELLIK_SHA512_80_ROUNDS(hs, WK)                                                                               \
    do {                                                                                                               \
        BRELLIK_SHA512_LOAD_STATE(hs);                                                                                 \
        _Pragma("GCC unroll 10") for (int t = 0; t < 80; t += 8)                                                       \
        {                                                                                                              \
            BRELLIK_SHA512_ROUND(ra, rb, rc, rd, re, rf, rg, rh, WK(t), x0, x1);                                       \
            BRELLIK_SHA512_ROUND(rh, ra, rb, rc, rd, re, rf, rg, WK(t + 1), x1, x0);                                   \
            BRELLIK_SHA512_ROUND(rg, rh, ra, rb, rc, rd, re, rf, WK(t + 2), x0, x1);                                   \
            BRELLIK_SHA512_ROUND(rf, rg, rh, ra, rb, rc, rd, re, WK(t + 3), x1, x0);                                   \
            BRELLIK_SHA512_ROUND(re, rf, rg, rh, ra, rb, rc, rd, WK(t + 4), x0, x1);                                   \
            BRELLIK_SHA512_ROUND(rd, re, rf, rg, rh, ra, rb, rc, WK(t + 5), x1, x0);                                   \
            BRELLIK_SHA512_ROUND(rc, rd, re, rf, rg, rh, ra, rb, WK(t + 6), x0, x1);                                   \
            BRELLIK_SHA512_ROUND(rb, rc, rd, re, rf, rg, rh, ra, WK(t + 7), x1, x0);                                   \
        }                                                                                                              \
        BRELLIK_SHA512_ADD_STATE(hs);                                                                                  \
    } while (0)

}  // namespace brellik::hash::detail
