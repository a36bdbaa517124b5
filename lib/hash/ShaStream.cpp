// Standard streaming digests: partial blocks are buffered, whole blocks go straight from the
// caller's data to the core.
#include "hash/ShaStream.h"

#include <cstring>

namespace brellik::hash {
namespace {

// The buffering both streams share; Compress takes a pointer to whole blocks and their count.
template <std::size_t B, typename Compress>
void Absorb(std::uint8_t (&buffer)[B], std::size_t& buffered, const std::uint8_t* p, std::size_t n, Compress compress)
{
    if (buffered != 0) {
        const std::size_t take = n < B - buffered ? n : B - buffered;
        std::memcpy(buffer + buffered, p, take);
        buffered += take;
        p += take;
        n -= take;
        if (buffered < B)
            return;
        compress(buffer, 1);
        buffered = 0;
    }
    if (n >= B) {
        compress(p, n / B);
        p += n / B * B;
        n %= B;
    }
    if (n != 0) {
        std::memcpy(buffer, p, n);
        buffered = n;
    }
}

void StoreBE(std::uint8_t* out, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        out[i] = static_cast<std::uint8_t>(v);
}

}  // namespace

Sha1Stream::Sha1Stream(const Sha1Variant& variant) : m_compress(variant.compress), m_h{}, m_buffer{} { Reset(); }

void Sha1Stream::Reset()
{
    std::memcpy(m_h, kSha1Initial, sizeof m_h);
    m_buffered = 0;
    m_length = 0;
}

void Sha1Stream::Update(const void* data, std::size_t length)
{
    if (length == 0)
        return;
    m_length += length;
    Absorb(
        m_buffer, m_buffered, static_cast<const std::uint8_t*>(data), length,
        [this](const std::uint8_t* blocks, std::size_t count) { m_compress(m_h, kSha1RoundConstants, blocks, count); });
}

void Sha1Stream::Final(std::uint8_t out[kDigestSize])
{
    const std::uint64_t bits = m_length * 8;
    std::uint8_t tail[2 * kSha1BlockSize] = {};
    std::memcpy(tail, m_buffer, m_buffered);
    tail[m_buffered] = 0x80;
    const std::size_t size = m_buffered + 9 <= kSha1BlockSize ? kSha1BlockSize : 2 * kSha1BlockSize;
    StoreBE(tail + size - 8, bits, 8);
    m_compress(m_h, kSha1RoundConstants, tail, size / kSha1BlockSize);
    for (int i = 0; i < 5; ++i)
        StoreBE(out + 4 * i, m_h[i], 4);
    Reset();
}

Sha512Stream::Sha512Stream(const Sha512Variant& variant) : m_compress(variant.compress), m_h{}, m_buffer{} { Reset(); }

void Sha512Stream::Reset()
{
    std::memcpy(m_h, kSha512Initial, sizeof m_h);
    m_buffered = 0;
    m_length = 0;
}

void Sha512Stream::Update(const void* data, std::size_t length)
{
    if (length == 0)
        return;
    m_length += length;
    Absorb(m_buffer, m_buffered, static_cast<const std::uint8_t*>(data), length,
           [this](const std::uint8_t* blocks, std::size_t count) { m_compress(m_h, blocks, count); });
}

void Sha512Stream::Final(std::uint8_t out[kDigestSize])
{
    std::uint8_t tail[2 * kSha512BlockSize] = {};
    std::memcpy(tail, m_buffer, m_buffered);
    tail[m_buffered] = 0x80;
    const std::size_t size = m_buffered + 17 <= kSha512BlockSize ? kSha512BlockSize : 2 * kSha512BlockSize;
    // The 128-bit bit count: its upper half holds the three bits shifted out of the byte count.
    StoreBE(tail + size - 16, m_length >> 61, 8);
    StoreBE(tail + size - 8, m_length << 3, 8);
    m_compress(m_h, tail, size / kSha512BlockSize);
    for (int i = 0; i < 8; ++i)
        StoreBE(out + 8 * i, m_h[i], 8);
    Reset();
}

CString Sha1DigestText(const std::uint8_t digest[Sha1Stream::kDigestSize])
{
    unsigned w[5];
    for (int i = 0; i < 5; ++i)
        w[i] = (unsigned{digest[4 * i]} << 24) | (unsigned{digest[4 * i + 1]} << 16) |
               (unsigned{digest[4 * i + 2]} << 8) | unsigned{digest[4 * i + 3]};
    return AfxFormat("%X-%X-%X-%X-%X", w[0], w[1], w[2], w[3], w[4]);
}

CString Sha512DigestText(const std::uint8_t digest[Sha512Stream::kDigestSize])
{
    unsigned long long w[8];
    for (int i = 0; i < 8; ++i) {
        w[i] = 0;
        for (int j = 0; j < 8; ++j)
            w[i] = (w[i] << 8) | digest[8 * i + j];
    }
    return AfxFormat("%llX-%llX-%llX-%llX-%llX-%llX-%llX-%llX", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

}  // namespace brellik::hash
