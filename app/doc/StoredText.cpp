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

CStoredText StoredFormToWrite(const CString& text, const CStoredText& stored)
{
    CStoredText form;
    if (stored.held && stored.text == text) {
        form.bytes = stored.bytes;
        form.wide = stored.wide;
        return form;
    }
    const std::string& bytes = text.str();
    // A host name that is not UTF-8 has no known characters: its bytes go as they are.
    if (AfxIsAscii(bytes) || !AfxIsValidUtf8(bytes)) {
        form.bytes = bytes;
    } else {
        form.bytes = AfxUtf8ToUtf16(bytes);
        form.wide = true;
    }
    return form;
}

CStoredText StoredFormRead(const CString& text, const CStoredText& stored)
{
    CStoredText form;
    form.bytes = stored.held ? stored.bytes : text.str();  // narrow ASCII keeps no copy
    form.wide = stored.held && stored.wide;
    return form;
}

void WriteStoredText(CArchive& ar, const CString& text, const CStoredText& stored)
{
    const CStoredText form = StoredFormToWrite(text, stored);
    AfxWriteStringBytes(ar, form.bytes, form.wide);
}
