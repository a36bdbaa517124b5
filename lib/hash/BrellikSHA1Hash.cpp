// The SHA-1 engine: the caller declares the total length, and every chunk pads itself.
#include "brellik/BrellikHash.h"

#include "hash/PadRule.h"
#include "hash/Sha1.h"

#include <framework/Exceptions.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr UINT kBlock = 64;
constexpr UINT kTail = 9;  // 0x80 and the 64-bit bit count

// The raw state is stored as host words in reverse order; its bytes are the digest reversed
// only on a little-endian host.
static_assert(std::endian::native == std::endian::little);

}  // namespace

CBrellikSHA1Hash::CBrellikSHA1Hash() : CBrellikHash(20), m_state{}, m_k{} {}

CBrellikSHA1Hash::~CBrellikSHA1Hash() = default;

bool CBrellikSHA1Hash::Init(ULONGLONG totalLength)
{
    m_nTotalLength = totalLength;
    for (int i = 0; i < 5; ++i)
        m_state[i] = brellik::hash::kSha1Initial[4 - i];
    std::memcpy(m_k, brellik::hash::kSha1RoundConstants, sizeof m_k);
    return true;
}

bool CBrellikSHA1Hash::HashBlock(const BYTE* data, UINT length)
{
    // A chunk whose padded length does not fit the 32-bit length is refused untouched.
    if (brellik::hash::PaddedLength(length, kBlock, kTail) > UINT32_MAX)
        return false;

    BYTE* padded = nullptr;
    const UINT p = Pad(data, padded, length);

    std::uint32_t h[5];
    for (int i = 0; i < 5; ++i)
        h[i] = m_state[4 - i];
    brellik::hash::Sha1Active().compress(h, m_k, padded, p / kBlock);
    for (int i = 0; i < 5; ++i)
        m_state[4 - i] = h[i];

    if (p != length)
        delete[] padded;
    return true;
}

CString CBrellikSHA1Hash::GetHashStr()
{
    return AfxFormat("%X-%X-%X-%X-%X", m_state[4], m_state[3], m_state[2], m_state[1], m_state[0]);
}

UINT CBrellikSHA1Hash::Pad(const BYTE* data, BYTE*& padded, UINT length)
{
    const std::uint64_t r = brellik::hash::PaddedLength(length, kBlock, kTail);
    if (r == length) {
        // Whole blocks are compressed from the caller's buffer, which is only read.
        padded = const_cast<BYTE*>(data);
        return length;
    }
    if (r > UINT32_MAX)
        AfxThrowInvalidArgException();
    BYTE* buffer = nullptr;
    try {
        buffer = new BYTE[r];
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    brellik::hash::FillPadded(buffer, r, data, length, m_nTotalLength);
    padded = buffer;
    return static_cast<UINT>(r);
}
