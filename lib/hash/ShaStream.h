// Standard streaming SHA-1 and SHA-512 (init, update, final with the usual padding) over the
// same compression cores as the engines, for showing the standard digest of any length.
#pragma once

#include "hash/Sha1.h"
#include "hash/Sha512.h"

#include <framework/String.h>

#include <cstddef>
#include <cstdint>

namespace brellik::hash {

class Sha1Stream {
public:
    static constexpr std::size_t kDigestSize = 20;

    explicit Sha1Stream(const Sha1Variant& variant = Sha1Active());

    void Reset();
    void Update(const void* data, std::size_t length);
    // Writes the digest (H0 first, big-endian words) and starts over.
    void Final(std::uint8_t out[kDigestSize]);

private:
    Sha1CompressFn m_compress;
    std::uint32_t m_h[5];
    std::uint8_t m_buffer[kSha1BlockSize];
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

class Sha512Stream {
public:
    static constexpr std::size_t kDigestSize = 64;

    explicit Sha512Stream(const Sha512Variant& variant = Sha512Active());

    void Reset();
    void Update(const void* data, std::size_t length);
    void Final(std::uint8_t out[kDigestSize]);

private:
    Sha512CompressFn m_compress;
    std::uint64_t m_h[8];
    std::uint8_t m_buffer[kSha512BlockSize];
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;  // bytes; the 128-bit bit count is formed from it at the end
};

// A canonical digest in the engines' text form: its big-endian words in upper-case hex without
// leading zeros, joined by "-" (32-bit words for SHA-1, 64-bit words for SHA-512).
CString Sha1DigestText(const std::uint8_t digest[Sha1Stream::kDigestSize]);
CString Sha512DigestText(const std::uint8_t digest[Sha512Stream::kDigestSize]);

}  // namespace brellik::hash
