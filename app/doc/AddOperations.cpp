// Adding files and folder trees: records only what is on disk now; the save stores content.
#include "BrellikDoc.h"

#include "PrintableName.h"

#include <framework/Cancel.h>
#include <framework/FileSystem.h>
#include <framework/UserInterface.h>

#include <algorithm>
#include <functional>
#include <set>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool Readable(const CString& path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

const char* const kNameTakenProblem = Brellik::Text(
    "the vault's folder already holds an entry of this name, and a strong vault keeps one entry per name");

// Tracks the nesting of one top-level add, so the report and the save happen once at its end.
class AddScope {
public:
    explicit AddScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~AddScope() { --m_depth; }
    bool TopLevel() const { return m_depth == 1; }
    AddScope(const AddScope&) = delete;
    AddScope& operator=(const AddScope&) = delete;

private:
    int& m_depth;
};

// Holds back the saves of single adds and deletes for the length of one action.
class SaveHold {
public:
    explicit SaveHold(int& hold) : m_hold(hold) { ++m_hold; }
    ~SaveHold() { --m_hold; }
    SaveHold(const SaveHold&) = delete;
    SaveHold& operator=(const SaveHold&) = delete;

private:
    int& m_hold;
};

}  // namespace

bool CBrellikDoc::RefusesSecondEntry(int folder, const CString& name, bool addingFolder) const
{
    // A strong catalogue holds one entry of a name per folder. A file meeting a file of its name
    // is the duplicate question's, and a folder meeting a folder takes the tree in; a file and a
    // folder of one name cannot both be kept.
    if (!IsStrong())
        return false;
    return addingFolder ? m_addIndex.File(folder, name) >= 0 : m_addIndex.Folder(folder, name) >= 0;
}

BOOL CBrellikDoc::AddFile(const CString& path, int folder)
{
    AddScope scope(m_nAddDepth);
    if (scope.TopLevel() && RefuseChange())
        return FALSE;
    if (scope.TopLevel())
        BeginAdd(false);
    const FileStatus status = AfxGetFileStatus(path);
    if (status.exists && status.isDirectory) {
        const BOOL added = AddFolder(path, -1);
        if (scope.TopLevel())
            ReportSkippedAdds();
        return added;
    }

    const CString name = AfxHostBaseName(path);
    CString problem;
    if (!status.exists)
        problem = AfxProgramText(Brellik::Text("it no longer exists"));
    else if (!status.isRegular)
        problem = AfxProgramText(Brellik::Text("it is not a regular file"));
    else if (name.Find('\\') >= 0)
        problem = AfxProgramText(Brellik::Text("its name holds a backslash, which a vault cannot store"));
    else if (!Readable(path))
        problem = AfxProgramText(Brellik::Text("it cannot be read"));
    else if (RefusesSecondEntry(folder, name, false))
        problem = AfxProgramText(kNameTakenProblem);
    if (!problem.IsEmpty()) {
        SkipAdd(path, problem);
        if (scope.TopLevel())
            ReportSkippedAdds();
        return FALSE;
    }

    CString placed = name;
    if (!PlaceDuplicate(placed, folder)) {
        if (scope.TopLevel())
            ReportSkippedAdds();
        return TRUE;  // left out as the person chose
    }
    CFileData record;
    record.m_strName = placed;
    record.m_nSize = status.size;
    record.m_strSourcePath = path;
    record.m_nFolder = folder;
    m_addIndex.NoteFile(folder, placed, m_files.Add(record));
    if (folder < 0 && m_nSaveHold == 0) {
        SetModifiedFlag(TRUE);
        OnFileSave();
    }
    if (scope.TopLevel())
        ReportSkippedAdds();
    return TRUE;
}

BOOL CBrellikDoc::AddFolder(const CString& path, int parent)
{
    AddScope scope(m_nAddDepth);
    if (scope.TopLevel() && RefuseChange())
        return FALSE;
    if (scope.TopLevel())
        BeginAdd(true);
    CString folder = path;
    while (folder.GetLength() > 1 && folder.str().back() == '/')
        folder = folder.Left(folder.GetLength() - 1);
    // "Tree/." or "Tree/Sub/.." name the folder Tree: a record named "." or ".." could never
    // be extracted.
    const CString base = AfxHostBaseName(folder);
    if (base == "." || base == "..") {
        if (char* resolved = ::realpath(folder, nullptr)) {
            folder = resolved;
            std::free(resolved);
        }
    }
    if (folder == "/") {
        AfxReportOutcome(
            AfxOutcome(OutcomeKind::refused, OutcomeSubject::entry, folder,
                       Brellik::Text("The root of the file system cannot be added as a folder. Choose a folder "
                                     "inside it.")));
        return FALSE;
    }
    if (RefusesSecondEntry(parent, AfxHostBaseName(folder), true)) {
        SkipAdd(folder, AfxProgramText(kNameTakenProblem));
        if (scope.TopLevel())
            ReportSkippedAdds();
        return FALSE;
    }
    std::set<std::pair<ULONGLONG, ULONGLONG>> visited;
    const int files = m_files.GetSize();
    const int folders = m_folders.GetSize();
    const bool added = AddFolderTree(folder, parent, visited);
    // A tree that was all in the vault already, its files kept, changes nothing to save.
    const bool changed = m_files.GetSize() != files || m_folders.GetSize() != folders;
    if (added && changed && parent < 0 && m_nSaveHold == 0) {
        SetModifiedFlag(TRUE);
        OnFileSave();
    }
    if (scope.TopLevel())
        ReportSkippedAdds();
    return added ? TRUE : FALSE;
}

bool CBrellikDoc::AddFolderTree(const CString& path, int parent, std::set<std::pair<ULONGLONG, ULONGLONG>>& visited)
{
    const FileStatus status = AfxGetFileStatus(path);
    const CString name = AfxHostBaseName(path);
    if (!status.exists || !status.isDirectory) {
        SkipAdd(path, AfxProgramText(Brellik::Text("it is no longer a folder")));
        return false;
    }
    if (name.Find('\\') >= 0) {
        SkipAdd(path, AfxProgramText(Brellik::Text("its name holds a backslash, which a vault cannot store")));
        return false;
    }
    // Each folder is entered once per add, however many ways lead to it.
    const std::pair<ULONGLONG, ULONGLONG> id{status.device, status.inode};
    if (!visited.insert(id).second) {
        SkipAdd(path, AfxProgramText(Brellik::Text("this folder is already part of the add")));
        return false;
    }
    AfxCheckCancel();  // a large tree takes a while to walk before anything is saved
    std::vector<DirectoryEntry> entries;
    if (!AfxListDirectory(path, entries)) {
        SkipAdd(path, AfxProgramText(Brellik::Text("it cannot be read")));
        return false;
    }

    // A folder the vault holds already takes the tree in: its files meet the duplicate question.
    int index = FindFolder(name, parent);
    if (index < 0) {
        CFolderData record;
        record.m_strName = name;
        record.m_strPath = parent < 0 ? name : GetFolderPath(parent) + "\\" + name;
        record.m_nParent = parent;
        index = m_folders.Add(record);
        m_addIndex.NoteFolder(parent, name, index);
    }

    for (const DirectoryEntry& entry : entries) {
        const CString child = JoinChild(path, entry.name);
        // A link to a folder inside a tree is not entered, as a copy that does not dereference
        // would leave it; a link to a file stores the file it leads to.
        if (entry.isLink && entry.isDirectory)
            SkipAdd(child, AfxProgramText(Brellik::Text("it is a symbolic link to a folder; not followed")));
        else if (entry.isDirectory)
            (void)AddFolderTree(child, index, visited);  // a failure is reported at the end
        else
            (void)AddFile(child, index);
    }
    return true;
}

void CBrellikDoc::BeginAdd(bool many)
{
    m_bManyAdds = many;
    m_bDuplicateForAll = false;
    m_addIndex.Build(m_files, m_folders);
}

int CBrellikDoc::FindEntry(const CString& name, int folder) const { return m_addIndex.File(folder, name); }

int CBrellikDoc::FindFolder(const CString& name, int parent) const { return m_addIndex.Folder(parent, name); }

CString CBrellikDoc::FreeEntryName(const CString& name, int folder) const
{
    // "report.txt" becomes "report (2).txt"; a leading dot starts no extension.
    const std::string& text = name.str();
    const std::size_t dot = text.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? text.substr(0, dot) : text;
    const std::string extension = hasExtension ? text.substr(dot) : std::string();
    for (int n = 2;; ++n) {
        CString candidate(stem + " (" + std::to_string(n) + ")" + extension);
        if (FindEntry(candidate, folder) < 0)
            return candidate;
    }
}

bool CBrellikDoc::PlaceDuplicate(CString& name, int folder)
{
    const int existing = FindEntry(name, folder);
    if (existing < 0)
        return true;
    DuplicateAnswer answer = DuplicateAnswer::skip;
    switch (m_duplicatePolicy) {
    case DuplicatePolicy::replace: answer = DuplicateAnswer::replace; break;
    case DuplicatePolicy::keepBoth: answer = DuplicateAnswer::keepBoth; break;
    case DuplicatePolicy::skip: answer = DuplicateAnswer::skip; break;
    case DuplicatePolicy::ask:
        if (m_bDuplicateForAll) {
            answer = m_duplicateForAll;
            break;
        }
        {
            // Shown as the window shows folder paths, with '/'.
            std::string path = folder < 0 ? name.str() : GetFolderPath(folder).str() + "\\" + name.str();
            std::replace(path.begin(), path.end(), '\\', '/');
            const DuplicateChoice choice =
                AfxGetUserInterface().AskDuplicate(PrintableName(CString(path)), m_bManyAdds || m_nAddDepth > 1);
            answer = choice.answer;
            if (choice.forAll && answer != DuplicateAnswer::cancel) {
                m_bDuplicateForAll = true;
                m_duplicateForAll = answer;
            }
        }
        break;
    }
    switch (answer) {
    case DuplicateAnswer::replace:
        m_files[existing].m_bDeleted = 1;
        m_addIndex.ForgetFile(folder, name);
        return true;
    case DuplicateAnswer::keepBoth: name = FreeEntryName(name, folder); return true;
    case DuplicateAnswer::skip: return false;
    case DuplicateAnswer::cancel: break;
    }
    // The whole add ends as a cancel does: the catalogue goes back to what it was.
    AfxRequestCancel();
    AfxThrowUserException();
}

CString CBrellikDoc::JoinChild(const CString& folder, const CString& name)
{
    return folder.str().back() == '/' ? folder + name : folder + "/" + name;
}

void CBrellikDoc::ReportSkippedAdds()
{
    if (m_skippedAdds.empty())
        return;
    COutcome outcome;
    outcome.kind = OutcomeKind::failed;
    outcome.style = MB_OK | MB_ICONWARNING;
    outcome.sections.push_back(
        {CString(Brellik::Text("These items were not added to the vault:")), std::move(m_skippedAdds)});
    m_skippedAdds.clear();
    AfxReportOutcome(outcome);
}

void CBrellikDoc::SkipAdd(const CString& path, const CString& problem)
{
    COutcomeItem item;
    item.name = PrintableName(path);
    item.detail = problem;
    item.line = AfxOutcomeLine(item.name, problem);
    m_skippedAdds.push_back(std::move(item));
}

BOOL CBrellikDoc::DeleteEntry(int index)
{
    (void)m_files[index];  // an index outside the table is an error before anything else
    if (RefuseChange())
        return FALSE;
    m_files[index].m_bDeleted = 1;
    SetModifiedFlag(TRUE);
    if (m_nSaveHold > 0)
        return TRUE;
    OnFileSave();
    UpdateAllViews(nullptr);
    return TRUE;
}

BOOL CBrellikDoc::AddFiles(const std::vector<CString>& paths)
{
    AddScope scope(m_nAddDepth);
    if (scope.TopLevel() && RefuseChange())
        return FALSE;
    if (scope.TopLevel())
        BeginAdd(paths.size() > 1);
    bool all = true;
    const int files = m_files.GetSize();
    const int folders = m_folders.GetSize();
    {
        SaveHold hold(m_nSaveHold);
        for (const CString& path : paths)
            if (!AddFile(path, -1))
                all = false;
    }
    if (m_files.GetSize() != files || m_folders.GetSize() != folders) {
        SetModifiedFlag(TRUE);
        OnFileSave();
    }
    if (scope.TopLevel())
        ReportSkippedAdds();
    return all ? TRUE : FALSE;
}

BOOL CBrellikDoc::DeleteEntries(std::vector<int> indexes)
{
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes.empty())
        return TRUE;
    (void)m_files[indexes.front()];  // an index outside the table is an error before anything else
    if (RefuseChange())
        return FALSE;  // one refusal for the whole selection
    {
        SaveHold hold(m_nSaveHold);
        for (int index : indexes)
            (void)DeleteEntry(index);  // a held delete only marks its record
    }
    OnFileSave();
    UpdateAllViews(nullptr);
    return TRUE;
}
