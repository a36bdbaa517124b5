// What a save may replace, decided before any byte is written.
#include "VaultSave.h"

#include "VaultSnapshot.h"

#include <framework/Exceptions.h>
#include <framework/FileLock.h>
#include <framework/FileSystem.h>
#include <framework/MirrorFile.h>
#include <framework/UserInterface.h>

#include <fcntl.h>
#include <unistd.h>

void ShowVaultInUse(const CString& path, long holder)
{
    const CString who = holder > 0 ? AfxDescribeProcess(holder) : AfxProgramText(Brellik::Text("another program"));
    AfxReportOutcome(
        AfxOutcome(OutcomeKind::refused, OutcomeSubject::vault, path,
                   AfxFormat(Brellik::Text("The vault %s is in use by %s: only one program at a time may change a "
                                           "vault."),
                             path.GetString(), who.GetString())));
}

CVaultSave::~CVaultSave()
{
    if (m_nTarget >= 0)
        ::close(m_nTarget);
}

std::unique_ptr<CVaultSave> CVaultSave::Prepare(const char* path, const CString& documentPath,
                                                const CVaultSnapshot& snapshot)
{
    const auto refuseLinks = [path](ULONGLONG links) {
        AfxReportOutcome(AfxOutcome(
            OutcomeKind::refused, OutcomeSubject::vault, CString(path),
            AfxFormat(Brellik::Text(
                          "The vault %s has %llu names (hard links), and a save would give the new contents to this "
                          "name only. Nothing was saved; save under another name instead."),
                      path, static_cast<unsigned long long>(links))));
        return nullptr;
    };
    std::unique_ptr<CVaultSave> save(new CVaultSave(path));
    // The open vault, also when named another way (a relative path, a link).
    const bool replacesSnapshot =
        snapshot.IsOpen() &&
        (snapshot.Path() == path || AfxGetPathIdentity(path).SameFile(AfxGetFileIdentity(snapshot.Handle())));
    if (replacesSnapshot) {
        if (snapshot.IsReadOnly()) {
            AfxReportOutcome(
                AfxOutcome(OutcomeKind::refused, OutcomeSubject::vault, CString(path),
                           AfxFormat(Brellik::Text("The vault %s is open read-only: %s. Save it under another name "
                                                   "to keep the changes."),
                                     path, snapshot.ReadOnlyReason().GetString())));
            return nullptr;
        }
        // Looked at now as well as just before the rename, so no time is spent writing a copy
        // that cannot be committed.
        if (!AfxGetPathIdentity(path).SameState(snapshot.Identity())) {
            AfxReportOutcome(
                AfxOutcome(OutcomeKind::refused, OutcomeSubject::vault, snapshot.Path(),
                           CCommitException(CCommitException::changedMeanwhile, 0, snapshot.Path()).GetErrorMessage()));
            return nullptr;
        }
        const FileIdentity now = AfxGetFileIdentity(snapshot.Handle());
        if (now.links > 1)
            return refuseLinks(now.links);
        save->m_expected = snapshot.Identity();
        save->m_nAttributesFrom = snapshot.Handle();
        return save;
    }
    if (!snapshot.IsOpen() && documentPath == path) {
        // A new vault that has its name but no file yet: whatever appears there meanwhile is
        // someone else's.
        return save;
    }
    // Another name (Save As): what is there now is what the person chose to replace, unless
    // another program is changing it.
    save->m_expected = AfxGetPathIdentity(path);
    if (!save->m_expected.exists)
        return save;
    save->m_nTarget = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (save->m_nTarget < 0)
        return save;  // the commit keeps what it can see of it
    const long holder = AfxFindLockHolder(save->m_nTarget);
    if (holder != 0) {
        ShowVaultInUse(path, holder);
        return nullptr;
    }
    const FileIdentity there = AfxGetFileIdentity(save->m_nTarget);
    if (there.links > 1)
        return refuseLinks(there.links);
    save->m_nAttributesFrom = save->m_nTarget;
    return save;
}
