// The buffered archive: exact hand-over points when storing, their mirror image when loading.
#include "framework/Archive.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr UINT kBuf = CArchive::kBufferSize;

UINT PaddedTo(UINT n, UINT unit) { return unit <= 1 ? n : (n + unit - 1) / unit * unit; }
}  // namespace

CArchive::CArchive(CFile* file, UINT mode) : m_pFile(file), m_nMode(mode), m_buffer(new BYTE[kBuf])
{
    if (file == nullptr)
        AfxThrowInvalidArgException();
    m_nFill = file->GetWritePadding();
    if (IsLoading()) {
        m_nFileLength = file->GetLength();
        m_nFileStart = file->GetPosition();
    }
}

CArchive::~CArchive() = default;

void CArchive::HandOver(const BYTE* p, UINT count)
{
    if (count != 0)
        m_pFile->Write(p, count);
}

void CArchive::Write(const void* buf, UINT count)
{
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
    if (m_pFile == nullptr)
        AfxThrowInvalidArgException();
    const auto* p = static_cast<const BYTE*>(buf);
    const UINT fits = std::min(count, kBuf - m_nUsed);
    std::memcpy(m_buffer.get() + m_nUsed, p, fits);
    m_nUsed += fits;
    p += fits;
    count -= fits;
    if (count == 0)
        return;
    // The buffer is full and bytes remain: hand it over, then whole buffers directly.
    HandOver(m_buffer.get(), kBuf);
    m_nUsed = 0;
    const UINT direct = count - count % kBuf;
    HandOver(p, direct);
    p += direct;
    count -= direct;
    std::memcpy(m_buffer.get(), p, count);
    m_nUsed = count;
}

CArchive& CArchive::PutFixed(const void* p, UINT width)
{
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
    if (kBuf - m_nUsed < width) {
        HandOver(m_buffer.get(), m_nUsed);
        m_nUsed = 0;
    }
    std::memcpy(m_buffer.get() + m_nUsed, p, width);
    m_nUsed += width;
    return *this;
}

void CArchive::Flush()
{
    if (IsStoring() && m_pFile != nullptr) {
        HandOver(m_buffer.get(), m_nUsed);
        m_nUsed = 0;
    }
}

void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_nUsed = 0;
    m_pFile = nullptr;
}

void CArchive::FillBuffer()
{
    m_nLoadPos = 0;
    m_nLoadEnd = m_pFile->Read(m_buffer.get(), kBuf);
    m_nFileConsumed += PaddedTo(m_nLoadEnd, m_nFill);
    if (m_nLoadEnd == 0)
        m_bEof = true;
}

void CArchive::ReadRawBytes(BYTE* p, UINT count, UINT* got)
{
    UINT done = 0;
    while (done < count) {
        if (m_nLoadPos == m_nLoadEnd) {
            if (m_bEof)
                break;
            FillBuffer();
            continue;
        }
        const UINT n = std::min(count - done, m_nLoadEnd - m_nLoadPos);
        std::memcpy(p + done, m_buffer.get() + m_nLoadPos, n);
        m_nLoadPos += n;
        done += n;
    }
    *got = done;
}

UINT CArchive::Read(void* buf, UINT count)
{
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath());
    if (m_pFile == nullptr)
        AfxThrowInvalidArgException();
    UINT got = 0;
    ReadRawBytes(static_cast<BYTE*>(buf), count, &got);
    // Track the writer's buffer: a byte run never adds fill, it only moves the position.
    const UINT freeBytes = kBuf - m_nUsed;
    if (count <= freeBytes)
        m_nUsed += count;
    else
        m_nUsed = (count - freeBytes) % kBuf;
    return got;
}

CArchive& CArchive::GetFixed(void* p, UINT width)
{
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath());
    if (kBuf - m_nUsed < width) {
        // The writer handed its buffer over here, and the file padded that write as it pads
        // every write (the stream to 16 bytes; a plain file not at all).
        BYTE fill[64];
        const UINT skip = PaddedTo(m_nUsed, m_nFill) - m_nUsed;
        if (skip > sizeof fill)
            AfxThrowInvalidArgException();
        UINT got = 0;
        ReadRawBytes(fill, skip, &got);
        if (got != skip)
            AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
        m_nUsed = 0;
    }
    UINT got = 0;
    ReadRawBytes(static_cast<BYTE*>(p), width, &got);
    if (got != width)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
    m_nUsed += width;
    return *this;
}

ULONGLONG CArchive::GetRemainingBound() const
{
    const ULONGLONG buffered = m_nLoadEnd - m_nLoadPos;
    const ULONGLONG read = m_nFileStart + m_nFileConsumed;
    return buffered + (m_nFileLength > read ? m_nFileLength - read : 0);
}

// Little-endian on every host: values are assembled byte by byte.
CArchive& CArchive::operator<<(WORD v)
{
    const BYTE b[2] = {BYTE(v), BYTE(v >> 8)};
    return PutFixed(b, 2);
}

CArchive& CArchive::operator<<(DWORD v)
{
    BYTE b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = BYTE(v >> (8 * i));
    return PutFixed(b, 4);
}

CArchive& CArchive::operator<<(ULONGLONG v)
{
    BYTE b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = BYTE(v >> (8 * i));
    return PutFixed(b, 8);
}

CArchive& CArchive::operator>>(WORD& v)
{
    BYTE b[2];
    GetFixed(b, 2);
    v = WORD(b[0] | (b[1] << 8));
    return *this;
}

CArchive& CArchive::operator>>(DWORD& v)
{
    BYTE b[4];
    GetFixed(b, 4);
    v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b[i];
    return *this;
}

CArchive& CArchive::operator>>(LONG& v)
{
    DWORD d = 0;
    *this >> d;
    v = static_cast<LONG>(d);
    return *this;
}

CArchive& CArchive::operator>>(ULONGLONG& v)
{
    BYTE b[8];
    GetFixed(b, 8);
    v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return *this;
}

void CArchive::WriteCount(ULONGLONG count)
{
    if (count < 0xFFFF) {
        *this << WORD(count);
        return;
    }
    if (count > 0xFFFFFFFFull)
        AfxThrowInvalidArgException();
    *this << WORD(0xFFFF) << DWORD(count);
}

ULONGLONG CArchive::ReadCount()
{
    WORD w = 0;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD d = 0;
    *this >> d;
    return d;
}
