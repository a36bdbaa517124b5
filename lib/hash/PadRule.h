// The engines' own padding rule, shared by both engine classes.
#pragma once

#include <cstdint>
#include <cstring>

namespace brellik::hash {

// Padded length of an n-byte chunk for block size b (64 or 128) and threshold t (9 or 17): n
// itself for a non-zero multiple of b, which passes unpadded; otherwise n rounded up to b, plus
// one block when t or fewer bytes are left after the data. Computed in 64 bits so that a result
// beyond the 32-bit chunk length is seen rather than wrapped.
constexpr std::uint64_t PaddedLength(std::uint32_t n, std::uint32_t b, std::uint32_t t)
{
    if (n == 0)
        return b;
    std::uint64_t r = (static_cast<std::uint64_t>(n) + b - 1) / b * b;
    if (r == n)
        return r;
    if (r - n <= t)
        r += b;
    return r;
}

// Fills a padded buffer of r bytes: the data, 0x80, zeros, and totalLength * 8 big-endian in
// the last 8 bytes (wrapping, as the bit count is 64 bits wide).
inline void FillPadded(std::uint8_t* out, std::uint64_t r, const std::uint8_t* data, std::uint32_t n,
                       std::uint64_t totalLength)
{
    if (n != 0)
        std::memcpy(out, data, n);
    std::memset(out + n, 0, r - n);
    out[n] = 0x80;
    const std::uint64_t bits = totalLength * 8;
    for (int i = 0; i < 8; ++i)
        out[r - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace brellik::hash
