// Portable SHA-1 compression and the choice of core. The portable core is plain C++ and runs
// everywhere; the SHA-NI core lives beside it in its own file.
#include "hash/Sha1.h"

#include "core/CpuFeatures.h"

namespace brellik::hash {

const std::uint32_t kSha1Initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
const std::uint32_t kSha1RoundConstants[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

namespace {

inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline std::uint32_t LoadBE32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

}  // namespace

void Sha1CompressPortable(std::uint32_t h[5], const std::uint32_t k[4], const std::uint8_t* blocks, std::size_t count)
{
    for (; count != 0; --count, blocks += kSha1BlockSize) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBE32(blocks + 4 * i);

        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
#pragma GCC unroll 80
        for (int t = 0; t < 80; ++t) {
            std::uint32_t wt;
            if (t < 16) {
                wt = w[t];
            } else {
                wt = Rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
                w[t & 15] = wt;
            }
            std::uint32_t f;
            if (t < 20)
                f = (b & c) | (~b & d);
            else if (t < 40 || t >= 60)
                f = b ^ c ^ d;
            else
                f = (b & c) | (b & d) | (c & d);
            const std::uint32_t tmp = Rotl(a, 5) + f + e + k[t / 20] + wt;
            e = d;
            d = c;
            c = Rotl(b, 30);
            b = a;
            a = tmp;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
}

std::vector<Sha1Variant> Sha1Available()
{
    std::vector<Sha1Variant> v{{"portable", &Sha1CompressPortable}};
    if (cpu::Enabled().shani)
        v.push_back({"sha-ni", &Sha1CompressShaNi});
    return v;
}

const Sha1Variant& Sha1Active()
{
    static const Sha1Variant active = Sha1Available().back();
    return active;
}

}  // namespace brellik::hash
