// The SHA-512 engine: the caller declares the total length, and every chunk pads itself.
#include "brellik/BrellikHash.h"

#include "hash/PadRule.h"
#include "hash/Sha512.h"

#include <framework/Exceptions.h>

#include <bit>
#include <cstdint>
#include <new>

namespace {

constexpr UINT kBlock = 128;
constexpr UINT kTail = 17;  // 0x80 and the 16-byte length field, of which 8 bytes are written

// The raw state is stored as host words in reverse order; its bytes are the digest reversed
// only on a little-endian host.
static_assert(std::endian::native == std::endian::little);

}  // namespace

CBrellikSHA512Hash::CBrellikSHA512Hash() : CBrellikHash(64), m_state{} {}

CBrellikSHA512Hash::~CBrellikSHA512Hash() = default;

bool CBrellikSHA512Hash::Init(ULONGLONG totalLength)
{
    m_nTotalLength = totalLength;
    for (int i = 0; i < 8; ++i)
        m_state[i] = brellik::hash::kSha512Initial[7 - i];
    return true;
}

bool CBrellikSHA512Hash::HashBlock(const BYTE* data, UINT length)
{
    // A chunk whose padded length does not fit the 32-bit length is refused untouched.
    if (brellik::hash::PaddedLength(length, kBlock, kTail) > UINT32_MAX)
        return false;

    BYTE* padded = nullptr;
    const UINT p = Pad(data, padded, length);

    std::uint64_t h[8];
    for (int i = 0; i < 8; ++i)
        h[i] = m_state[7 - i];
    brellik::hash::Sha512Active().compress(h, padded, p / kBlock);
    for (int i = 0; i < 8; ++i)
        m_state[7 - i] = h[i];

    if (p != length)
        delete[] padded;
    return true;
}

CString CBrellikSHA512Hash::GetHashStr()
{
    unsigned long long w[8];
    for (int i = 0; i < 8; ++i)
        w[i] = m_state[7 - i];
    return AfxFormat("%llX-%llX-%llX-%llX-%llX-%llX-%llX-%llX", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

UINT CBrellikSHA512Hash::Pad(const BYTE* data, BYTE*& padded, UINT length)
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
