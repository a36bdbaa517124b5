// How the catalogue's names and paths meet the program's UTF-8 text. Reading: the wide form is
// exact; a narrow string is UTF-8 when it is valid UTF-8 (earlier builds here wrote that), and
// otherwise text in the vault's Windows code page. Writing: ASCII narrow, byte for byte what
// the Windows program writes; other valid UTF-8 wide, which the Windows program reads on any
// code page; anything else narrow with its bytes unchanged. A text read from a vault keeps its
// stored bytes, and a save writes them again as long as the text is unchanged.
#pragma once

#include <framework/Archive.h>
#include <framework/String.h>

#include <string>

// The form a name had in the vault file, kept only where writing it afresh would give other
// bytes (narrow ASCII is always written again as it was).
struct CStoredText {
    std::string bytes;  // narrow bytes, or UTF-16LE code units
    bool wide = false;
    bool held = false;
    CString text;  // what the bytes were decoded to
};

// The Windows code page in which the record readers decode narrow text that is not UTF-8; the
// document sets it before it reads a vault's tables.
extern std::string g_strVaultCodePage;

CString DecodeStoredText(const CStoredText& stored, const std::string& codePage);

// Reads a string, keeping its stored form in stored where needed, and returns its text.
CString ReadStoredText(CArchive& ar, CStoredText& stored);
// Writes text: its stored bytes when they still stand for it, otherwise the form chosen above.
void WriteStoredText(CArchive& ar, const CString& text, const CStoredText& stored);
// The bytes and form (held unset) WriteStoredText gives text, and those a ReadStoredText that
// returned text read: equal exactly when a record's text was read back as it was written.
CStoredText StoredFormToWrite(const CString& text, const CStoredText& stored);
CStoredText StoredFormRead(const CString& text, const CStoredText& stored);
