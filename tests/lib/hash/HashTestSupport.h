// Helpers shared by the digest tests: an independent model of the engines' padding, a
// reproducible random source, and the canonical text form of a digest.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace hashtest {

struct Algo {
    const char* name;
    std::uint32_t block;  // B
    std::uint32_t tail;   // T: 0x80 plus the length field the standard would need
};
inline constexpr Algo kSha1{"sha1", 64, 9};
inline constexpr Algo kSha512{"sha512", 128, 17};

// One engine call as the engine is meant to pad it, written from the rule rather than from the
// library: whole blocks pass as they are, anything else gets 0x80, zeros and total * 8 at the
// end, with one more block when fewer than T bytes would be left.
inline std::vector<std::uint8_t> PadChunk(const Algo& a, const std::uint8_t* data, std::size_t n, std::uint64_t total)
{
    std::vector<std::uint8_t> out(data, data + n);
    if (n != 0 && n % a.block == 0)
        return out;
    std::size_t r = n == 0 ? a.block : (n + a.block - 1) / a.block * a.block;
    if (r - n <= a.tail)
        r += a.block;
    out.resize(r, 0);
    out[n] = 0x80;
    for (int i = 0; i < 8; ++i)
        out[r - 1 - i] = static_cast<std::uint8_t>((total * 8) >> (8 * i));
    return out;
}

// A seed per test run, printed on failure; BRELLIK_TEST_SEED repeats a run.
inline std::uint64_t RunSeed()
{
    if (const char* s = std::getenv("BRELLIK_TEST_SEED"))
        return std::strtoull(s, nullptr, 10);
    return std::random_device{}();
}

inline std::vector<std::uint8_t> RandomBytes(std::mt19937_64& rng, std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(rng());
    return v;
}

// "%X-%X-..." of the big-endian words of a canonical digest, as an independent rendering.
inline std::string WordsText(const std::uint8_t* d, std::size_t size, std::size_t wordBytes)
{
    std::string s;
    for (std::size_t i = 0; i < size; i += wordBytes) {
        unsigned long long w = 0;
        for (std::size_t j = 0; j < wordBytes; ++j)
            w = (w << 8) | d[i + j];
        char buf[24];
        std::snprintf(buf, sizeof buf, "%s%llX", i == 0 ? "" : "-", w);
        s += buf;
    }
    return s;
}

}  // namespace hashtest
