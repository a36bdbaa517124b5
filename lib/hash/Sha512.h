// SHA-512 compression cores (portable and AVX2 message schedule) and the run-time choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brellik::hash {

inline constexpr std::size_t kSha512BlockSize = 128;

extern const std::uint64_t kSha512Initial[8];
// The 80 round constants, one table shared by every core and every object.
extern const std::uint64_t kSha512RoundConstants[80];

// Compresses count consecutive 128-byte blocks into h (canonical order, H0 first).
using Sha512CompressFn = void (*)(std::uint64_t h[8], const std::uint8_t* blocks, std::size_t count);

void Sha512CompressPortable(std::uint64_t h[8], const std::uint8_t* blocks, std::size_t count);
// Only on a processor with AVX2 and BMI2.
void Sha512CompressAvx2(std::uint64_t h[8], const std::uint8_t* blocks, std::size_t count);

struct Sha512Variant {
    const char* name;  // "avx2" or "portable"
    Sha512CompressFn compress;
};

const Sha512Variant& Sha512Active();
std::vector<Sha512Variant> Sha512Available();

inline const char* Sha512Provider() { return Sha512Active().name; }

}  // namespace brellik::hash
