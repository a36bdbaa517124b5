// The buffered binary archive over a file. Where it hands its buffer to the file is part of
// the vault format: see Write/operator<< below and docs/vault-format.md.
#pragma once

#include "framework/Exceptions.h"
#include "framework/File.h"
#include "framework/String.h"
#include "framework/Types.h"

#include <memory>
#include <string>

class FRAMEWORK_API CArchive {
public:
    enum Mode { store = 0, load = 1 };
    static constexpr UINT kBufferSize = 4096;

    CArchive(CFile* file, UINT mode);
    ~CArchive();  // an archive not closed is abandoned: nothing more is handed over
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_nMode == load; }
    bool IsStoring() const { return m_nMode == store; }
    CFile* GetFile() const { return m_pFile; }

    // Byte runs. Storing fills the buffer; when bytes remain the full buffer is handed over,
    // then the largest multiple of the buffer size directly, and the rest starts a new buffer.
    void Write(const void* buf, UINT count);
    // Loading: returns the count read, fewer only at the end of the data.
    UINT Read(void* buf, UINT count);

    // Hands the used part of the buffer over (storing). Loading: nothing.
    void Flush();
    // Flushes (storing) and detaches from the file; the file stays open.
    void Close();
    // Detaches without handing anything more over.
    void Abort();

    // Fixed-width values, little-endian. Storing: a value that meets fewer free bytes than its
    // width first hands the used part over. Loading skips the fill that hand-over left, which is
    // the padding the file gives each write (CFile::GetWritePadding): none on a plain file.
    CArchive& operator<<(BYTE v) { return PutFixed(&v, 1); }
    CArchive& operator<<(WORD v);
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(LONG v) { return *this << static_cast<DWORD>(v); }
    CArchive& operator<<(ULONGLONG v);
    CArchive& operator>>(BYTE& v) { return GetFixed(&v, 1); }
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(LONG& v);
    CArchive& operator>>(ULONGLONG& v);

    void WriteCount(ULONGLONG count);
    ULONGLONG ReadCount();

    // An upper bound on the bytes a loading archive can still deliver: what its buffer holds
    // plus what the file holds past its position. Readers use it to refuse counts and lengths
    // that cannot be real before allocating for them.
    ULONGLONG GetRemainingBound() const;

private:
    CArchive& PutFixed(const void* p, UINT width);
    CArchive& GetFixed(void* p, UINT width);
    void HandOver(const BYTE* p, UINT count);
    void FillBuffer();
    void ReadRawBytes(BYTE* p, UINT count, UINT* got);

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_nFill = 1;  // the file's write padding
    std::unique_ptr<BYTE[]> m_buffer;
    // Storing: bytes in the buffer. Loading: the bytes the writer had placed in its buffer since
    // its last hand-over, which tells where its fill lies.
    UINT m_nUsed = 0;
    // Loading: the plaintext read from the file and not yet consumed.
    UINT m_nLoadPos = 0;
    UINT m_nLoadEnd = 0;
    bool m_bEof = false;
    // Loading: the file's length and where the archive began, for GetRemainingBound.
    ULONGLONG m_nFileLength = 0;
    ULONGLONG m_nFileStart = 0;
    ULONGLONG m_nFileConsumed = 0;
};

// String length prefixes. Writing is always narrow; reading accepts the wide (UTF-16LE) form too.
FRAMEWORK_API void AfxWriteStringLength(CArchive& ar, ULONGLONG length, bool wide = false);
// Returns the length in characters; sets wide when the characters that follow are UTF-16LE.
FRAMEWORK_API ULONGLONG AfxReadStringLength(CArchive& ar, bool& wide);

// A string's prefix and its characters as stored: bytes of the narrow form, or the UTF-16LE code
// units of the wide one. Reading refuses a length that cannot fit in what remains with the
// archive's end-of-file error.
FRAMEWORK_API void AfxWriteStringBytes(CArchive& ar, const std::string& bytes, bool wide);
FRAMEWORK_API void AfxReadStringBytes(CArchive& ar, std::string& bytes, bool& wide);

// A whole string: prefix and characters. Reading converts a wide string to UTF-8 and refuses a
// length that cannot fit in what remains with the archive's end-of-file error.
FRAMEWORK_API CArchive& operator<<(CArchive& ar, const CString& s);
FRAMEWORK_API CArchive& operator>>(CArchive& ar, CString& s);
