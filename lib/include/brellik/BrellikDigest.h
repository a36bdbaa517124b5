// Standard SHA-1 and SHA-512 digests of messages of any length fed in any pieces, for showing a
// file's digest as the usual checksum tools print it. Vault keys use CBrellikHash, whose padding
// rule is the format's own.
#pragma once

#include "brellik/Export.h"

#include <framework/String.h>
#include <framework/Types.h>

#include <cstddef>
#include <memory>
#include <vector>

class BRELLIKLIB_API CBrellikDigest {
public:
    enum class Algorithm { sha1, sha512 };

    explicit CBrellikDigest(Algorithm algorithm);
    ~CBrellikDigest();
    CBrellikDigest(const CBrellikDigest&) = delete;
    CBrellikDigest& operator=(const CBrellikDigest&) = delete;

    Algorithm GetAlgorithm() const { return m_algorithm; }
    // 20 bytes for SHA-1, 64 for SHA-512.
    std::size_t GetDigestSize() const;

    void Update(const void* data, std::size_t length);
    // Ends the message and returns its digest (H0 first, big-endian words); the object then
    // starts a new, empty message.
    std::vector<BYTE> Final();

    // Lower-case hexadecimal, as sha1sum and sha512sum print it.
    static CString Hex(const std::vector<BYTE>& digest);
    // The engines' text form (CBrellikHash::GetHashStr): the digest's words in upper-case
    // hexadecimal without leading zeros, joined by "-".
    static CString TextForm(Algorithm algorithm, const std::vector<BYTE>& digest);

private:
    struct Streams;

    Algorithm m_algorithm;
    std::unique_ptr<Streams> m_pStreams;
};
