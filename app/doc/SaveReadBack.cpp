// Every save reads back the catalogue it wrote, with the readers an open uses, before the new file
// takes the vault's name: a writer fault then costs the save, never the vault.
#include "BrellikDoc.h"

#include "StrongVaultState.h"
#include "VaultSave.h"
#include "VaultFormat.h"

#include <framework/UserInterface.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

DWORD LoadLE32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

ULONGLONG LoadLE64(const BYTE* p)
{
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool SameForm(const CStoredText& a, const CStoredText& b) { return a.wide == b.wide && a.bytes == b.bytes; }

bool SameBlocks(const std::vector<CStrongBlockRef>& a, const std::vector<CStrongBlockRef>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].m_nSize != b[i].m_nSize || std::memcmp(a[i].m_prefix, b[i].m_prefix, sizeof a[i].m_prefix) != 0)
            return false;
    return true;
}

// The record readers follow these globals; a read-back leaves them as the open vault set them.
struct ReaderSettings {
    UINT version = g_nFormatVersion;
    std::string codePage = g_strVaultCodePage;
    ~ReaderSettings()
    {
        g_nFormatVersion = version;
        g_strVaultCodePage = codePage;
    }
};

// A second descriptor on the file just written, at its start.
void AttachToWritten(CFile& reader, const CFile& written)
{
    const int fd = ::fcntl(written.GetHandle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, written.GetFilePath());
    reader.Attach(fd, written.GetFilePath());
    reader.SeekToBegin();
}

}  // namespace

void CBrellikDoc::ReadBackSavedVault(CBrellikFile& stream)
{
    const ReaderSettings keep;
    g_nFormatVersion = VAULT_VERSION;
    g_strVaultCodePage = m_strCodePage;
    bool matches = false;
    try {
        matches = m_pStrong ? StrongReadsBack(stream) : ClassicReadsBack(stream);
    } catch (const CArchiveException&) {
        // Tables that do not parse: damage, which is what the check is for.
    } catch (const CInvalidArgException&) {
    }
    if (matches)
        return;
    AfxReportOutcome(AfxOutcome(OutcomeKind::outputFailed, OutcomeSubject::vault, m_pSave->Path(),
                                AfxFormat("The vault %s was not saved: the new file's catalogue did not read back "
                                          "as it was written, so the vault was left as it was.",
                                          m_pSave->Path().GetString())));
    AfxThrowUserException();
}

bool CBrellikDoc::TablesAreThoseMeant(const CFileTable& files, const CFolderTable& folders) const
{
    if (files.GetSize() != m_pendingFiles.GetSize() || folders.GetSize() != m_folders.GetSize())
        return false;
    for (int i = 0; i < files.GetSize(); ++i) {
        const CFileData& got = files[i];
        const CFileData& meant = m_pendingFiles[i];
        if (got.m_nSize != meant.m_nSize || got.m_nFolder != meant.m_nFolder ||
            !SameForm(StoredFormRead(got.m_strName, got.m_storedName),
                      StoredFormToWrite(meant.m_strName, meant.m_storedName)))
            return false;
    }
    for (int i = 0; i < folders.GetSize(); ++i) {
        const CFolderData& got = folders[i];
        const CFolderData& meant = m_folders[i];
        if (got.m_nParent != meant.m_nParent ||
            !SameForm(StoredFormRead(got.m_strName, got.m_storedName),
                      StoredFormToWrite(meant.m_strName, meant.m_storedName)) ||
            !SameForm(StoredFormRead(got.m_strPath, got.m_storedPath),
                      StoredFormToWrite(meant.m_strPath, meant.m_storedPath)))
            return false;
    }
    return true;
}

bool CBrellikDoc::ClassicReadsBack(CBrellikFile& stream)
{
    CBrellikFile reader(CreateEncoder());  // the key the file was written under
    AttachToWritten(reader, stream);
    const CString path = stream.GetFilePath();
    const ULONGLONG length = reader.GetLength();
    if (length < kVaultSmallestRecordArea + kVaultTrailerSize)
        return false;

    CFileTable files;
    CFolderTable folders;
    ULONGLONG recordsEnd = 0;
    {
        CArchive ar(&reader, CArchive::load);
        BYTE header[kVaultHeaderSize];
        if (ar.Read(header, kVaultHeaderSize) != kVaultHeaderSize || LoadLE32(header) != VAULT_SIGNATURE ||
            LoadLE32(header + 4) != VAULT_VERSION)
            return false;
        ReadVaultTables(ar, path, VAULT_VERSION, files, folders);
        const ULONGLONG unread = ar.GetRemainingBound();
        recordsEnd = length > unread ? (length - unread + 15) & ~ULONGLONG(15) : 0;
    }
    if (!TablesAreThoseMeant(files, folders))
        return false;

    // The trailer names the end of the tables, and the blocks the records describe fill the rest.
    reader.Seek(static_cast<LONGLONG>(length - kVaultTrailerSize), CFile::begin);
    reader.Reset();
    reader.EnableEncoder(true);
    BYTE trailer[kVaultTrailerSize];
    if (reader.Read(trailer, kVaultTrailerSize) != kVaultTrailerSize || LoadLE64(trailer) != recordsEnd)
        return false;
    ULONGLONG expected = recordsEnd + kVaultTrailerSize;
    for (const CFileData& f : files)
        expected += reader.GetPadedFileLength(f.m_nSize);
    return expected == length;
}

bool CBrellikDoc::StrongReadsBack(CBrellikFile& stream)
{
    CFile reader;
    AttachToWritten(reader, stream);
    const CStrongVaultImage& meant = m_pStrong->m_written;
    CStrongVaultImage image;
    // The header as written, and a catalogue that opens beside it under the vault key and
    // describes exactly the rest of the file.
    if (ReadStrongHeader(reader, image) != StrongStatus::ok ||
        std::memcmp(image.m_headerBytes, meant.m_headerBytes, sizeof image.m_headerBytes) != 0 ||
        ReadStrongCatalogue(reader, m_pStrong->m_key, image) != StrongStatus::ok)
        return false;
    if (image.m_nContentStart != meant.m_nContentStart ||
        !SameBlocks(image.m_catalogue.m_blocks, meant.m_catalogue.m_blocks) ||
        image.m_catalogue.m_records != meant.m_catalogue.m_records)
        return false;
    CFileTable files;
    CFolderTable folders;
    ReadStrongTables(image.m_catalogue, stream.GetFilePath(), files, folders);
    if (!TablesAreThoseMeant(files, folders) ||
        image.m_catalogue.m_blocks.size() != static_cast<std::size_t>(files.GetSize()))
        return false;
    for (int i = 0; i < files.GetSize(); ++i)
        if (files[i].m_nSize != image.m_catalogue.m_blocks[static_cast<std::size_t>(i)].m_nSize)
            return false;
    return true;
}
