// The vault document's save: what it refuses, the stored blocks it must be able to read, the
// table it writes, and the sources of new files. The format writes the file itself.
#include "BrellikDoc.h"

#include "ScopeExit.h"
#include "VaultFormat.h"
#include "VaultSave.h"
#include "classic/ClassicLayout.h"

#include <framework/FileSystem.h>
#include <framework/UserInterface.h>

bool CBrellikDoc::RefuseChange()
{
    if (!IsReadOnly())
        return false;
    AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::vault, m_snapshot.Path(),
                                AfxFormat(Brellik::Text("The vault %s is open read-only: %s. Nothing was changed."),
                                          m_snapshot.Path().GetString(), m_snapshot.ReadOnlyReason().GetString())));
    return true;
}

BOOL CBrellikDoc::OnSaveDocument(const char* path)
{
    // The save's state lives from here to the commit or the abort, and goes on every way out.
    m_pSave = CVaultSave::Prepare(path, m_strPathName, m_snapshot);
    if (!m_pSave)
        return FALSE;
    const CScopeExit endSave([this] { m_pSave.reset(); });
    // Stored blocks can only come from the previous vault file, and only when it adds up.
    bool hasStored = false;
    for (const CFileData& f : m_files)
        hasStored = hasStored || f.m_strSourcePath.IsEmpty();
    try {
        if (hasStored) {
            if (!OpenVaultReader()) {
                AfxReportOutcome(AfxOutcome(
                    OutcomeKind::notOpened, OutcomeSubject::vault, m_strPathName,
                    AfxFormat(Brellik::Text("The vault %s cannot be read, so the files stored in it cannot be copied. "
                                            "Nothing was saved.\n%s"),
                              m_strPathName.GetString(), m_strReaderError.GetString())));
                CloseVaultReader();
                return FALSE;
            }
            if (!m_pFormat->StoredContentAddsUp()) {
                AfxReportOutcome(AfxOutcome(
                    OutcomeKind::damaged, OutcomeSubject::vault, m_strPathName,
                    AfxFormat(Brellik::Text("The vault %s is damaged: its contents do not match its catalogue, so it "
                                            "cannot be saved. Extract its files and add them to a new vault."),
                              m_strPathName.GetString())));
                CloseVaultReader();
                return FALSE;
            }
        }
    } catch (const CException& e) {
        CloseVaultReader();
        ReportSaveLoadException(e);
        return FALSE;
    }

    // A format that appends to the open file saves there; otherwise (or when it finds the file
    // better written whole) a new file is written and committed.
    BOOL saved = FALSE;
    const int inPlace = SaveInPlace(path);
    if (inPlace >= 0) {
        saved = inPlace;
    } else {
        // A password change writes under the new key what the reader decrypts under the old one.
        m_pFormat->SwapWritingKey(m_pEncoder);
        const CScopeExit swapBack([&] { m_pFormat->SwapWritingKey(m_pEncoder); });
        saved = CDocument::OnSaveDocument(path);
    }
    if (saved && inPlace < 0 && m_strPathName == path)
        m_pFormat->RetireReader();  // it read the file just replaced
    else
        CloseVaultReader();
    if (saved) {
        // Only now that the new file is committed do deleted records go and new ones count as
        // stored.
        m_files.Copy(m_pendingFiles);
        m_pFormat->AdoptWritten();  // the file just written is the one the tables describe
        RecordSavedGeneration();
        g_nFormatVersion = VAULT_VERSION;
        if (m_bCheckpointHeld)
            TakeCheckpoint();  // what is committed stays, whatever a later cancel undoes
    }
    m_pendingFiles.RemoveAll();
    return saved;
}

int CBrellikDoc::SaveInPlace(const char* path)
{
    try {
        if (!m_pFormat->CanSaveInPlace(path) || !m_pFormat->SaveInPlace())
            return -1;
    } catch (const CException& e) {
        ReportSaveLoadException(e);
        return FALSE;
    } catch (const std::bad_alloc&) {
        ReportSaveLoadException(CMemoryException());
        return FALSE;
    }
    m_snapshot.NoteOwnWrite();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CBrellikDoc::Compact()
{
    if (!IsStrong() || !m_snapshot.IsOpen()) {
        AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::vault, m_strPathName,
                                    Brellik::Text("Only a saved strong vault can be compacted.")));
        return FALSE;
    }
    if (RefuseChange())
        return FALSE;
    m_pFormat->RewriteAtNextSave();
    return OnSaveDocument(m_strPathName);
}

void CBrellikDoc::CollectPendingFiles()
{
    // New files are measured again now, so the records always match the blocks that follow.
    m_pendingFiles.RemoveAll();
    for (int i = 0; i < m_files.GetSize(); ++i) {
        CFileData& record = m_files[i];
        if (record.m_bDeleted)
            continue;
        if (!record.m_strSourcePath.IsEmpty()) {
            const FileStatus status = AfxGetFileStatus(record.m_strSourcePath);
            if (!status.exists || !status.isRegular) {
                AfxReportOutcome(AfxOutcome(
                    OutcomeKind::failed, OutcomeSubject::entry, record.m_strSourcePath,
                    AfxFormat(Brellik::Text("The file %s cannot be read any more, so the vault was not saved."),
                              record.m_strSourcePath.GetString())));
                AfxThrowUserException();
            }
            record.m_nSize = status.size;
        }
        CFileData stored = record;
        stored.m_strSourcePath.Empty();
        m_pendingFiles.Add(stored);
    }
}

void CBrellikDoc::OpenSourceForSave(CFile& source, const CString& path)
{
    CFileException error;
    if (source.OpenRegularFile(path, &error))
        return;
    AfxReportOutcome(AfxOutcome(
        OutcomeKind::failed, OutcomeSubject::entry, path,
        AfxFormat(
            error.m_cause == CFileException::invalidFile
                ? Brellik::Text("The file %s is no longer a regular file (a FIFO, device or socket is in its place), "
                                "so the vault was not saved.")
                : Brellik::Text("The file %s cannot be opened, so the vault was not saved."),
            path.GetString())));
    AfxThrowUserException();
}

void CBrellikDoc::FailChangedFile(const CString& path)
{
    AfxReportOutcome(AfxOutcome(
        OutcomeKind::failed, OutcomeSubject::entry, path,
        AfxFormat(Brellik::Text("The file %s changed while it was being stored, so the vault was not saved."),
                  path.GetString())));
    AfxThrowUserException();
}
