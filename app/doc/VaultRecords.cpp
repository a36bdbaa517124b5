// Record encodings: the order of fields is the vault format.
#include "VaultRecords.h"

UINT g_nFormatVersion = 3;

void CFileData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteStoredText(ar, m_strName, m_storedName);
        ar << m_nSize << m_nFolder;
        return;
    }
    m_strName = ReadStoredText(ar, m_storedName);
    ar >> m_nSize;
    if (g_nFormatVersion > 1)
        ar >> m_nFolder;
}

void CFolderData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteStoredText(ar, m_strName, m_storedName);
        ar << m_nParent;
        WriteStoredText(ar, m_strPath, m_storedPath);
        return;
    }
    m_strName = ReadStoredText(ar, m_storedName);
    ar >> m_nParent;
    if (g_nFormatVersion > 2)
        m_strPath = ReadStoredText(ar, m_storedPath);
}

namespace {

template <class Table> void SerializeTable(Table& table, CArchive& ar, ULONGLONG smallestRecord)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(table.GetSize()));
        for (auto& record : table)
            record.Serialize(ar);
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    if (count >= 0x80000000ull)
        AfxThrowInvalidArgException();
    if (count * smallestRecord > ar.GetRemainingBound())
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
    table.SetSize(static_cast<int>(count));
    for (auto& record : table)
        record.Serialize(ar);
}

}  // namespace

void SerializeFileTable(CFileTable& table, CArchive& ar)
{
    // Name prefix and size, and the folder index from version 2 on.
    SerializeTable(table, ar, g_nFormatVersion > 1 ? 13 : 9);
}

void SerializeFolderTable(CFolderTable& table, CArchive& ar)
{
    // Name prefix and parent, and the path prefix from version 3 on.
    SerializeTable(table, ar, g_nFormatVersion > 2 ? 6 : 5);
}
