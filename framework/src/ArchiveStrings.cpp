// String length prefixes and whole strings in the archive, narrow when written, either form
// when read.
#include "framework/Archive.h"

#include "framework/CodePage.h"

#include <string>

void AfxWriteStringLength(CArchive& ar, ULONGLONG length, bool wide)
{
    if (length > 0xFFFFFFFFull)
        AfxThrowInvalidArgException();
    if (wide)
        ar << BYTE(0xFF) << WORD(0xFFFE);
    if (length < 0xFF) {
        ar << BYTE(length);
    } else if (length < 0xFFFE) {
        ar << BYTE(0xFF) << WORD(length);
    } else {
        ar << BYTE(0xFF) << WORD(0xFFFF) << DWORD(length);
    }
}

ULONGLONG AfxReadStringLength(CArchive& ar, bool& wide)
{
    wide = false;
    BYTE b = 0;
    ar >> b;
    if (b < 0xFF)
        return b;
    WORD w = 0;
    ar >> w;
    if (w == 0xFFFE) {
        wide = true;
        ar >> b;
        if (b < 0xFF)
            return b;
        ar >> w;
    }
    if (w < 0xFFFF)
        return w;
    DWORD d = 0;
    ar >> d;
    return d;
}

void AfxWriteStringBytes(CArchive& ar, const std::string& bytes, bool wide)
{
    AfxWriteStringLength(ar, static_cast<ULONGLONG>(wide ? bytes.size() / 2 : bytes.size()), wide);
    ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

void AfxReadStringBytes(CArchive& ar, std::string& bytes, bool& wide)
{
    const ULONGLONG length = AfxReadStringLength(ar, wide);
    const ULONGLONG count = wide ? length * 2 : length;
    // A length the rest of the file cannot hold is damage, refused before anything is allocated.
    if (count > ar.GetRemainingBound())
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
    bytes.assign(static_cast<std::size_t>(count), '\0');
    if (ar.Read(bytes.data(), static_cast<UINT>(count)) != count)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
}

CArchive& operator<<(CArchive& ar, const CString& s)
{
    AfxWriteStringLength(ar, static_cast<ULONGLONG>(s.GetLength()));
    ar.Write(s.GetString(), static_cast<UINT>(s.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s)
{
    bool wide = false;
    std::string bytes;
    AfxReadStringBytes(ar, bytes, wide);
    s = wide ? CString(AfxUtf16ToUtf8(bytes)) : CString(std::move(bytes));
    return ar;
}
