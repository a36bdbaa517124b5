// The vault's catalogue records, their tables and their archive encodings.
#pragma once

#include "StoredText.h"

#include <framework/Archive.h>
#include <framework/Array.h>
#include <framework/Object.h>
#include <framework/String.h>

// The format version the record readers follow; set from a vault's header before its tables
// are read. Writers always write the full current record.
extern UINT g_nFormatVersion;

class CFileData : public CObject {
public:
    void Serialize(CArchive& ar) override;

    CString m_strName;
    ULONGLONG m_nSize = 0;
    CString m_strSourcePath;  // where a new file's content comes from; empty once stored
    BYTE m_bDeleted = 0;
    LONG m_nFolder = -1;       // index in the folder table, -1 for the root
    CStoredText m_storedName;  // the name's bytes in the vault file it was read from
};

class CFolderData : public CObject {
public:
    void Serialize(CArchive& ar) override;

    CString m_strName;
    CString m_strPath;  // parent's path, a backslash, own name; own name at the top level
    LONG m_nParent = -1;
    CStoredText m_storedName;
    CStoredText m_storedPath;
};

using CFileTable = CArray<CFileData, const CFileData&>;
using CFolderTable = CArray<CFolderData, const CFolderData&>;

// A table is its count followed by its records. Loading refuses a count of 2^31 or more
// (invalid argument) and a count the rest of the archive cannot hold (damaged) before it
// allocates anything.
void SerializeFileTable(CFileTable& table, CArchive& ar);
void SerializeFolderTable(CFolderTable& table, CArchive& ar);
