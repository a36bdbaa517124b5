// Every save reads back the catalogue it wrote, with the readers an open uses, before the new file
// takes the vault's name: a writer fault then costs the save, never the vault.
#include "BrellikDoc.h"

#include "VaultSave.h"
#include "VaultFormat.h"
#include "classic/ClassicLayout.h"

#include <framework/UserInterface.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

bool SameForm(const CStoredText& a, const CStoredText& b) { return a.wide == b.wide && a.bytes == b.bytes; }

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

}  // namespace

void AttachToWritten(CFile& reader, const CFile& written)
{
    const int fd = ::fcntl(written.GetHandle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, written.GetFilePath());
    reader.Attach(fd, written.GetFilePath());
    reader.SeekToBegin();
}

void CBrellikDoc::ReadBackSavedVault(CBrellikFile& stream)
{
    const ReaderSettings keep;
    g_nFormatVersion = VAULT_VERSION;
    g_strVaultCodePage = m_strCodePage;
    bool matches = false;
    try {
        matches = m_pFormat->ReadsBack(stream);
    } catch (const CArchiveException&) {
        // Tables that do not parse: damage, which is what the check is for.
    } catch (const CInvalidArgException&) {
    }
    if (matches)
        return;
    AfxReportOutcome(
        AfxOutcome(OutcomeKind::outputFailed, OutcomeSubject::vault, m_pSave->Path(),
                   AfxFormat(Brellik::Text("The vault %s was not saved: the new file's catalogue did not read back "
                                           "as it was written, so the vault was left as it was."),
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
