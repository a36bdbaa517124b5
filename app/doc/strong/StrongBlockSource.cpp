// Reading a stored block's plaintext run by run, for a reseal under a new vault key.
#include "StrongBlockSource.h"

#include <framework/Exceptions.h>

#include <algorithm>
#include <cstring>

namespace {

// As the block reader's callers: large enough for few system calls, small enough to buffer.
constexpr std::size_t kRunChunks = 16;

std::size_t ReadFullyAt(CFile& file, ULONGLONG offset, BYTE* buffer, std::size_t count)
{
    file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    std::size_t done = 0;
    while (done < count) {
        const UINT got = file.Read(buffer + done, static_cast<UINT>(count - done));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

}  // namespace

CStrongBlockSource::CStrongBlockSource(CFile& file, ULONGLONG offset, const CStrongBlockRef& ref,
                                       const CStrongKey& vaultKey)
    : m_file(file), m_nNext(offset), m_nSize(ref.m_nSize),
      m_contentKey(DeriveStrongSubkey(vaultKey, StrongKeyPurpose::content)), m_reader(m_contentKey, ref)
{
}

void CStrongBlockSource::Damaged() const { AfxThrowArchiveException(CArchiveException::badIndex, GetFilePath()); }

void CStrongBlockSource::OpenNextRun()
{
    if (!m_bPrefixChecked) {
        BYTE prefix[kStrongBlockPrefixBytes];
        if (ReadFullyAt(m_file, m_nNext, prefix, sizeof prefix) != sizeof prefix || !m_reader.PrefixMatches(prefix))
            Damaged();
        m_nNext += sizeof prefix;
        m_bPrefixChecked = true;
    }
    const std::size_t want = m_reader.NextRunLength(kRunChunks);
    m_sealed.resize(want);
    m_plain.resize(want);
    if (ReadFullyAt(m_file, m_nNext, m_sealed.data(), want) != want)
        Damaged();
    std::size_t length = 0;
    if (!m_reader.Open(m_sealed.data(), want, m_plain.data(), length))
        Damaged();
    m_nNext += want;
    m_nPlainLength = length;
    m_nPlainRead = 0;
}

UINT CStrongBlockSource::Read(void* buf, UINT count)
{
    auto* out = static_cast<BYTE*>(buf);
    UINT done = 0;
    while (done < count) {
        if (m_nPlainRead == m_nPlainLength) {
            // An empty block still has its one (empty) chunk to verify.
            if (m_reader.IsComplete())
                break;
            OpenNextRun();
            continue;
        }
        const std::size_t n = std::min<std::size_t>(count - done, m_nPlainLength - m_nPlainRead);
        std::memcpy(out + done, m_plain.data() + m_nPlainRead, n);
        m_nPlainRead += n;
        done += static_cast<UINT>(n);
    }
    m_nDelivered += done;
    return done;
}

void CStrongBlockSource::CheckRest()
{
    while (!m_reader.IsComplete())
        OpenNextRun();
}
