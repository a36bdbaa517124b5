// The exported standard digest: a thin door onto the streaming cores.
#include "brellik/BrellikDigest.h"

#include "hash/ShaStream.h"

#include <cstdint>

struct CBrellikDigest::Streams {
    brellik::hash::Sha1Stream sha1;
    brellik::hash::Sha512Stream sha512;
};

CBrellikDigest::CBrellikDigest(Algorithm algorithm) : m_algorithm(algorithm), m_pStreams(std::make_unique<Streams>()) {}

CBrellikDigest::~CBrellikDigest() = default;

std::size_t CBrellikDigest::GetDigestSize() const
{
    return m_algorithm == Algorithm::sha1 ? brellik::hash::Sha1Stream::kDigestSize
                                          : brellik::hash::Sha512Stream::kDigestSize;
}

void CBrellikDigest::Update(const void* data, std::size_t length)
{
    if (m_algorithm == Algorithm::sha1)
        m_pStreams->sha1.Update(data, length);
    else
        m_pStreams->sha512.Update(data, length);
}

std::vector<BYTE> CBrellikDigest::Final()
{
    std::vector<BYTE> digest(GetDigestSize());
    if (m_algorithm == Algorithm::sha1)
        m_pStreams->sha1.Final(digest.data());
    else
        m_pStreams->sha512.Final(digest.data());
    return digest;
}

CString CBrellikDigest::Hex(const std::vector<BYTE>& digest)
{
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (BYTE b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return CString(text);
}

CString CBrellikDigest::TextForm(Algorithm algorithm, const std::vector<BYTE>& digest)
{
    if (algorithm == Algorithm::sha1)
        return digest.size() == brellik::hash::Sha1Stream::kDigestSize ? brellik::hash::Sha1DigestText(digest.data())
                                                                       : CString();
    return digest.size() == brellik::hash::Sha512Stream::kDigestSize ? brellik::hash::Sha512DigestText(digest.data())
                                                                     : CString();
}
