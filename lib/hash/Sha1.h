// SHA-1 compression cores (portable and SHA-NI) and the one run-time choice between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brellik::hash {

inline constexpr std::size_t kSha1BlockSize = 64;

// State words in canonical order, H0 first.
extern const std::uint32_t kSha1Initial[5];
// Round constants of rounds 0-19, 20-39, 40-59, 60-79.
extern const std::uint32_t kSha1RoundConstants[4];

// Compresses count consecutive 64-byte blocks into h. The portable core reads its round
// constants from k; the SHA-NI instructions carry them built in and ignore k.
using Sha1CompressFn = void (*)(std::uint32_t h[5], const std::uint32_t k[4], const std::uint8_t* blocks,
                                std::size_t count);

void Sha1CompressPortable(std::uint32_t h[5], const std::uint32_t k[4], const std::uint8_t* blocks, std::size_t count);
// Only on a processor with the SHA extensions, SSSE3 and SSE4.1.
void Sha1CompressShaNi(std::uint32_t h[5], const std::uint32_t k[4], const std::uint8_t* blocks, std::size_t count);

struct Sha1Variant {
    const char* name;  // "sha-ni" or "portable"
    Sha1CompressFn compress;
};

// The variant the library uses, chosen once from the enabled processor features.
const Sha1Variant& Sha1Active();
// Every variant the enabled features allow, portable first.
std::vector<Sha1Variant> Sha1Available();

inline const char* Sha1Provider() { return Sha1Active().name; }

}  // namespace brellik::hash
