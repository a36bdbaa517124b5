// A file held in memory.
#include "BufferFile.h"

#include <framework/Exceptions.h>

#include <algorithm>
#include <cstring>

ULONGLONG CBufferFile::Seek(LONGLONG offset, UINT from)
{
    const LONGLONG base = from == begin     ? 0
                          : from == current ? static_cast<LONGLONG>(m_nPosition)
                                            : static_cast<LONGLONG>(m_bytes.size());
    if (base + offset < 0)
        AfxThrowInvalidArgException();
    m_nPosition = static_cast<std::size_t>(base + offset);
    return m_nPosition;
}

UINT CBufferFile::Read(void* buf, UINT count)
{
    const std::size_t n =
        m_nPosition >= m_bytes.size() ? 0 : std::min<std::size_t>(count, m_bytes.size() - m_nPosition);
    if (n != 0)
        std::memcpy(buf, m_bytes.data() + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CBufferFile::Write(const void* buf, UINT count)
{
    if (count == 0)
        return;
    if (m_bytes.size() < m_nPosition + count)
        m_bytes.resize(m_nPosition + count);
    std::memcpy(m_bytes.data() + m_nPosition, buf, count);
    m_nPosition += count;
}
