// Extracting chosen records into one folder, and opening one through a private copy.
#include "BrellikDoc.h"

#include "ExtractEngine.h"
#include "SafePath.h"

#include <framework/OutputFile.h>

#include <framework/FileSystem.h>
#include <framework/UserInterface.h>

int CBrellikDoc::ExtractFiles(const std::vector<int>& indexes, const CString& folder)
{
    m_lastOutcome = COutcome();
    // The folder is opened once, and every file goes in below its handle.
    CDirectoryHandle dir;
    if (COutcome opened = OpenExtractFolder(folder, dir, folder); opened.Failed()) {
        AfxReportOutcome(opened);
        return 0;
    }
    bool hasStored = false;
    for (int index : indexes)
        hasStored = hasStored || m_files[index].m_strSourcePath.IsEmpty();
    // One reader for all the files, as Extract All keeps it.
    CHeldVaultReader held(*this);
    if (COutcome unreadable; !held.Hold(hasStored, unreadable)) {
        AfxReportOutcome(unreadable);
        return 0;
    }
    (void)COutputFile::RemoveStalePartials(dir);  // what a killed run left there

    CExtractReport report;
    CExtractEngine engine(*this, report, CExtractEngine::Question::yesAllNoCancel);
    for (int index : indexes)
        if (engine.Extract(index, dir, folder, m_files[index].m_strName) == CExtractEngine::Step::stop)
            break;
    report.Tell(folder);
    return engine.Extracted();
}

CString CBrellikDoc::MakePrivateCopy(int index, bool readOnly)
{
    m_lastOutcome = COutcome();
    const CString folder = m_privateCopies.NewFolder();
    if (folder.IsEmpty()) {
        Fail(AfxOutcome(OutcomeKind::outputFailed, OutcomeSubject::destination, CPrivateCopies::BaseFolder(),
                        AfxFormat(Brellik::Text("No private folder could be made in %s."),
                                  CPrivateCopies::BaseFolder().GetString())));
        return CString();
    }
    // The copy keeps the stored name, so the desktop picks the application by its extension.
    CString path = JoinHostPath(folder, SafeProposedName(m_files[index].m_strName));
    if (!ExtractFile(index, path)) {
        m_privateCopies.Remove(folder);
        return CString();
    }
    // Not executable, so a hostile name such as a launcher or a script is only ever shown; an
    // opened copy is read-only, as changes made in the viewer do not go back into the vault.
    CPrivateCopies::SetMode(path, readOnly ? 0400 : 0600);
    return path;
}

BOOL CBrellikDoc::OpenEntry(int index)
{
    const CString path = MakePrivateCopy(index, true);
    if (path.IsEmpty()) {
        AfxReportOutcome(m_lastOutcome);
        return FALSE;
    }
    if (!AfxGetUserInterface().OpenWithDefaultApplication(path)) {
        // Nothing will read the copy: the plaintext does not wait for the vault to close.
        m_privateCopies.Remove(CString(path.str().substr(0, path.str().rfind('/'))));
        AfxReportOutcome(
            AfxOutcome(OutcomeKind::failed, OutcomeSubject::entry, m_files[index].m_strName,
                       AfxFormat(Brellik::Text("No application opens %s."), m_files[index].m_strName.GetString()))
                .Styled(MB_OK | MB_ICONWARNING));
        return FALSE;
    }
    return TRUE;
}
