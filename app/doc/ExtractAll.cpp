// Extract All: the base folder, the folders of the vault below it, then every file through the
// extraction engine, and one report at the end.
#include "BrellikDoc.h"

#include "ExtractEngine.h"
#include "ExtractFolders.h"
#include "FolderPaths.h"
#include "PrintableName.h"
#include "SafePath.h"

#include <framework/Cancel.h>
#include <framework/OutputFile.h>
#include <framework/UserInterface.h>

#include <cstring>

namespace {

// Host paths of the vault's folders below the base, each put together once: a folder may be
// thousands of components deep and hold thousands of files.
class CHostFolderPaths {
public:
    CHostFolderPaths(const CBrellikDoc& doc, const CString& base) : m_paths(doc), m_base(base) {}
    const CString& HostPath(int folder)
    {
        if (folder < 0)
            return m_base;
        if (folder != m_folder) {
            m_host = JoinHostPath(m_base, FolderPathToHost(m_paths.Path(folder)));
            m_folder = folder;
        }
        return m_host;
    }
    CString StoredPath(int folder, const CString& name)
    {
        return folder < 0 ? name : m_paths.Path(folder) + "\\" + name;
    }
    CString StoredPath(int folder) { return m_paths.Path(folder); }

private:
    CFolderPaths m_paths;
    CString m_base;
    int m_folder = -1;
    CString m_host;
};

void MakeFolders(const CFolderTable& table, CExtractFolders& folders, CHostFolderPaths& paths, CExtractReport& report)
{
    for (int i = 0; i < table.GetSize(); ++i) {
        switch (folders.Make(i)) {
        case CExtractFolders::Place::unsafe: report.LeftOutFolder(paths.StoredPath(i)); break;
        case CExtractFolders::Place::link: report.NotFollowed(paths.HostPath(i)); break;
        case CExtractFolders::Place::failed: report.Failed(paths.HostPath(i), std::strerror(folders.Error(i))); break;
        default: break;  // made, or below a folder already reported
        }
        // Parents tell of their own names: only the folder's own name is looked at here.
        const CFolderData& f = table[i];
        if (folders.State(i) == CExtractFolders::Place::made && FitHostName(f.m_strName) != f.m_strName)
            report.Renamed(AfxFormat(Brellik::Text("folder %s"), PrintableName(paths.StoredPath(i)).GetString()),
                           PrintableName(paths.HostPath(i)));
    }
}

}  // namespace

bool CBrellikDoc::OpenExtractAllBase(const CString& targetFolder, bool createVaultFolder, CDirectoryHandle& base,
                                     CString& basePath)
{
    CDirectoryHandle chosen;
    if (COutcome opened = OpenExtractFolder(targetFolder, chosen, targetFolder); opened.Failed())
        return Fail(std::move(opened));
    basePath = targetFolder;
    if (!createVaultFolder) {
        base = std::move(chosen);
        return true;
    }
    const int cut = m_strTitle.Find(".brl");
    CString stem = cut < 0 ? CString() : m_strTitle.Left(cut);
    // A title such as "...brl" would make the stem "..", a folder outside the target.
    if (!IsSafeEntryName(stem))
        stem.Empty();
    basePath = JoinHostPath(targetFolder, stem);
    const CDirectoryHandle::Result made =
        stem.IsEmpty() ? base.OpenBeneath(chosen, {}, false) : base.MakeChild(chosen, stem);
    const CString shown = PrintableName(basePath);
    if (made == CDirectoryHandle::Result::symbolicLink)
        return Fail(AfxOutcome(OutcomeKind::refused, OutcomeSubject::destination, basePath,
                               AfxFormat(Brellik::Text("%s is a symbolic link; not followed"), shown.GetString()),
                               "is a symbolic link; not followed"));
    if (made != CDirectoryHandle::Result::opened) {
        const char* why = std::strerror(base.GetError());
        return Fail(
            AfxOutcome(OutcomeKind::outputFailed, OutcomeSubject::destination, basePath,
                       AfxFormat(Brellik::Text("The folder %s cannot be created: %s"), shown.GetString(), why),
                       AfxFormat(Brellik::Text("the folder for the vault's files cannot be created: %s"), why)));
    }
    return true;
}

BOOL CBrellikDoc::ExtractAll(const CString& targetFolder, BOOL createVaultFolder)
{
    m_lastOutcome = COutcome();
    CDirectoryHandle base;
    CString basePath;
    if (!OpenExtractAllBase(targetFolder, createVaultFolder != FALSE, base, basePath)) {
        AfxReportOutcome(m_lastOutcome);
        return FALSE;
    }
    // What a killed run left: here now, in each folder below as it is reached.
    (void)COutputFile::RemoveStalePartials(base);

    // The vault is opened before the folders take their descriptors.
    bool hasStored = false;
    for (const CFileData& f : m_files)
        hasStored = hasStored || f.m_strSourcePath.IsEmpty();
    CHeldVaultReader held(*this);
    if (COutcome unreadable; !held.Hold(hasStored, unreadable)) {
        AfxReportOutcome(unreadable);
        return FALSE;
    }

    CExtractReport report;
    CHostFolderPaths paths(*this, basePath);
    CExtractFolders folders(m_folders, m_nDerivedFolderPaths, base);
    MakeFolders(m_folders, folders, paths, report);

    // One question per file already there, with Yes to All and Cancel: a vault of many files
    // extracted a second time would otherwise ask once for each.
    CExtractEngine engine(*this, report, CExtractEngine::Question::yesAllNoCancel);
    for (int i = 0; i < m_files.GetSize(); ++i) {
        const int folder = m_files[i].m_nFolder;
        const CExtractFolders::Place place = folder < 0 ? CExtractFolders::Place::made : folders.State(folder);
        if (place == CExtractFolders::Place::unsafe) {
            report.LeftOut(paths.StoredPath(folder, m_files[i].m_strName));
            continue;
        }
        if (place != CExtractFolders::Place::made)
            continue;  // its folder is a link, or could not be made: reported above
        const CDirectoryHandle* dir = folder < 0 ? &base : folders.Get(folder);
        const CString& hostFolder = paths.HostPath(folder);
        if (dir == nullptr) {
            report.Failed(JoinHostPath(hostFolder, FitHostName(m_files[i].m_strName)),
                          AfxProgramText(Brellik::Text("its folder can no longer be opened")));
            continue;
        }
        try {
            if (engine.Extract(i, *dir, hostFolder, paths.StoredPath(folder, m_files[i].m_strName),
                               [&] { return folders.Release(folder); }) == CExtractEngine::Step::stop)
                break;  // the person cancelled at a question: what is written stays, and is told
        } catch (const CUserException&) {
            if (!AfxIsCancelRequested())
                throw;
            // Cancelled: the file being written is gone, the complete ones stay.
            const int extracted = engine.Extracted();
            AfxReportOutcome(AfxOutcome(
                OutcomeKind::cancelled, OutcomeSubject::destination, basePath,
                AfxFormat(extracted == 1 ? Brellik::Text("Extract All was cancelled: %d file was extracted.")
                                         : Brellik::Text("Extract All was cancelled: %d files were extracted."),
                          extracted)));
            throw;
        }
    }
    report.Tell(basePath);
    return TRUE;
}
