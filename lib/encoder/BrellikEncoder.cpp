// The encoder base: no cipher of its own, only the zero-padding arithmetic.
#include "brellik/BrellikEncoder.h"

#include <framework/Exceptions.h>

#include <cstring>
#include <limits>
#include <new>

CBrellikEncoder::~CBrellikEncoder() = default;

bool CBrellikEncoder::Encrypt(BYTE* /*data*/, UINT /*length*/) { return false; }

bool CBrellikEncoder::Decrypt(BYTE* /*data*/, UINT /*length*/) { return false; }

bool CBrellikEncoder::Init(const char* /*password*/) { return false; }

UINT CBrellikEncoder::AllocPadedBuffer(const BYTE* source, BYTE*& padded, UINT length)
{
    const ULONGLONG size = GetPadedFileLength(length);
    if (size == length) {
        padded = const_cast<BYTE*>(source);
        return length;
    }
    // A length within one block of 4 GiB rounds up past what the result can express.
    if (size > std::numeric_limits<UINT>::max())
        AfxThrowMemoryException();
    BYTE* buffer = new (std::nothrow) BYTE[size];
    if (buffer == nullptr)
        AfxThrowMemoryException();
    std::memcpy(buffer, source, length);
    std::memset(buffer + length, 0, size - length);
    padded = buffer;
    return static_cast<UINT>(size);
}

void CBrellikEncoder::Reset() {}

CBrellikEncoder& CBrellikEncoder::operator=(const CBrellikEncoder& /*other*/) { return *this; }

ULONGLONG CBrellikEncoder::GetPadedFileLength(ULONGLONG length)
{
    // A bare base object has no block size: nothing to round to.
    if (m_nBlockSize == 0)
        return length;
    return m_nBlockSize * (length / m_nBlockSize + (length % m_nBlockSize != 0 ? 1 : 0));
}
