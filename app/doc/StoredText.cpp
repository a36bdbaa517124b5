// Stored names and paths: decoding on read, the form chosen on write.
#include "StoredText.h"

#include <framework/CodePage.h>

std::string g_strVaultCodePage = kDefaultCodePage;

CString DecodeStoredText(const CStoredText& stored, const std::string& codePage)
{
    if (stored.wide)
        return CString(AfxUtf16ToUtf8(stored.bytes));
    if (AfxIsValidUtf8(stored.bytes))
        return CString(stored.bytes);
    return CString(AfxCodePageToUtf8(stored.bytes, codePage));
}

CString ReadStoredText(CArchive& ar, CStoredText& stored)
{
    stored = CStoredText();
    AfxReadStringBytes(ar, stored.bytes, stored.wide);
    if (!stored.wide && AfxIsAscii(stored.bytes))
        return CString(std::move(stored.bytes));
    stored.text = DecodeStoredText(stored, g_strVaultCodePage);
    stored.held = true;
    return stored.text;
}

void WriteStoredText(CArchive& ar, const CString& text, const CStoredText& stored)
{
    if (stored.held && stored.text == text) {
        AfxWriteStringBytes(ar, stored.bytes, stored.wide);
        return;
    }
    const std::string& bytes = text.str();
    // A host name that is not UTF-8 has no known characters: its bytes go as they are.
    if (AfxIsAscii(bytes) || !AfxIsValidUtf8(bytes))
        AfxWriteStringBytes(ar, bytes, false);
    else
        AfxWriteStringBytes(ar, AfxUtf8ToUtf16(bytes), true);
}
