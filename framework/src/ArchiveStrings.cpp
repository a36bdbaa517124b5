// String length prefixes and whole strings in the archive, narrow when written, either form
// when read.
#include "framework/Archive.h"

#include <string>
#include <vector>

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

namespace {

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16LE to the narrow code page (UTF-8 here); unpaired surrogates become U+FFFD.
std::string NarrowFromUtf16(const std::vector<BYTE>& bytes)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const char32_t lo = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else {
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        AppendUtf8(out, u);
    }
    return out;
}

}  // namespace

CArchive& operator<<(CArchive& ar, const CString& s)
{
    AfxWriteStringLength(ar, static_cast<ULONGLONG>(s.GetLength()));
    ar.Write(s.GetString(), static_cast<UINT>(s.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s)
{
    bool wide = false;
    const ULONGLONG length = AfxReadStringLength(ar, wide);
    const ULONGLONG bytes = wide ? length * 2 : length;
    // A length the rest of the file cannot hold is damage, refused before anything is allocated.
    if (bytes > ar.GetRemainingBound())
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
    std::vector<BYTE> chars(static_cast<std::size_t>(bytes));
    if (ar.Read(chars.data(), static_cast<UINT>(bytes)) != bytes)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
    if (wide)
        s = CString(NarrowFromUtf16(chars));
    else
        s = CString(reinterpret_cast<const char*>(chars.data()), chars.size());
    return ar;
}
