// The encrypting stream: padding to whole blocks on every write and read, encryption switchable.
#include "brellik/BrellikFile.h"

#include <framework/Exceptions.h>

#include <cstring>
#include <memory>
#include <new>

namespace {
std::unique_ptr<BYTE[]> AllocateScratch(UINT size)
{
    try {
        return std::unique_ptr<BYTE[]>(new BYTE[size]);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}
}  // namespace

CBrellikFile::CBrellikFile(CBrellikEncoder* encoder) : m_pEncoder(encoder)
{
    if (encoder == nullptr)
        AfxThrowInvalidArgException();
    m_nWritePadding = 16;  // every write is padded to whole cipher blocks
}

CBrellikFile::~CBrellikFile()
{
    delete m_pEncoder;
    m_pEncoder = nullptr;
}

BOOL CBrellikFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    return CMirrorFile::Open(fileName, openFlags, error);
}

void CBrellikFile::Write(const void* buf, UINT count)
{
    const BYTE* source = static_cast<const BYTE*>(buf);
    BYTE* padded = nullptr;
    const UINT size = m_pEncoder->AllocPadedBuffer(source, padded, count);
    std::unique_ptr<BYTE[]> owned(padded != source ? padded : nullptr);
    if (size == 0)
        return;
    if (m_bEncode) {
        // The caller's buffer is never changed: encrypt a private copy when padding made none.
        if (!owned) {
            owned = AllocateScratch(size);
            std::memcpy(owned.get(), source, size);
        }
        (void)m_pEncoder->Encrypt(owned.get(), size);  // cannot fail with the fixed block size
    }
    CFile::Write(owned ? owned.get() : source, size);
}

void CBrellikFile::WriteBlocksInPlace(BYTE* buf, UINT count)
{
    EncryptBlocks(buf, count);
    WriteStoredBlocks(buf, count);
}

void CBrellikFile::EncryptBlocks(BYTE* buf, UINT count)
{
    if (count % 16 != 0)
        AfxThrowInvalidArgException();
    if (m_bEncode)
        (void)m_pEncoder->Encrypt(buf, count);  // cannot fail with the fixed block size
}

void CBrellikFile::WriteStoredBlocks(const BYTE* buf, UINT count)
{
    if (count % 16 != 0)
        AfxThrowInvalidArgException();
    CFile::Write(buf, count);
}

UINT CBrellikFile::ReadBlocksAt(BYTE* buf, UINT count, ULONGLONG offset)
{
    if (count % 16 != 0)
        AfxThrowInvalidArgException();
    const UINT got = ReadAt(buf, count, offset);
    if (m_bEncode)
        (void)m_pEncoder->Decrypt(buf, got & ~15u);  // whole blocks only
    return got;
}

void CBrellikFile::DecryptBlocks(BYTE* buf, UINT count)
{
    if (count % 16 != 0)
        AfxThrowInvalidArgException();
    if (m_bEncode)
        (void)m_pEncoder->Decrypt(buf, count);  // cannot fail with the fixed block size
}

UINT CBrellikFile::Read(void* buf, UINT count)
{
    BYTE* target = static_cast<BYTE*>(buf);
    BYTE* padded = nullptr;
    const UINT size = m_pEncoder->AllocPadedBuffer(target, padded, count);
    std::unique_ptr<BYTE[]> owned(padded != target ? padded : nullptr);
    if (size == 0)
        return 0;
    BYTE* scratch = owned ? owned.get() : target;
    const UINT got = CFile::Read(scratch, size);
    if (m_bEncode)
        (void)m_pEncoder->Decrypt(scratch, got);  // whole blocks only; a torn tail stays as stored
    const UINT delivered = got < count ? got : count;
    if (owned)
        std::memcpy(target, scratch, delivered);
    return delivered;
}

void CBrellikFile::Reset() { m_pEncoder->Reset(); }

ULONGLONG CBrellikFile::GetPadedFileLength(ULONGLONG length) { return m_pEncoder->GetPadedFileLength(length); }
