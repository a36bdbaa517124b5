// The document cycle: new, open, save, save as and the save-modified question.
#include "framework/Document.h"

#include "framework/FileSystem.h"
#include "framework/MirrorFile.h"
#include "framework/UserInterface.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

CDocumentObserver::~CDocumentObserver() = default;

CDocument::CDocument() : m_strTitle(kDefaultTitle) {}

CDocument::~CDocument() = default;

void CDocument::SetPathName(const char* path, bool addToRecentFiles)
{
    m_strPathName = path ? path : "";
    SetTitle(m_strPathName.IsEmpty() ? kDefaultTitle : AfxHostBaseName(m_strPathName).GetString());
    if (addToRecentFiles && !m_strPathName.IsEmpty())
        AfxGetUserInterface().AddToRecentFileList(m_strPathName);
}

void CDocument::SetTitle(const char* title)
{
    m_strTitle = title ? title : "";
    UpdateAllViews(nullptr);
}

BOOL CDocument::IsModified() { return m_bModified; }

void CDocument::SetModifiedFlag(BOOL modified) { m_bModified = modified; }

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

CFile* CDocument::GetFile(const char* path, UINT flags, CFileException* error)
{
    auto file = std::make_unique<CMirrorFile>();
    if (!file->Open(path, flags, error))
        return nullptr;
    return file.release();
}

void CDocument::ReleaseFile(CFile* file, BOOL abort)
{
    if (abort)
        file->Abort();
    else
        file->Close();
}

void CDocument::ReportSaveLoadException(const CException& e)
{
    if (dynamic_cast<const CUserException*>(&e) != nullptr)
        return;  // the person has been told already
    AfxGetUserInterface().ReportException(e);
}

BOOL CDocument::OnOpenDocument(const char* path)
{
    return RunFileOperation(path, CFile::modeRead | CFile::shareDenyWrite, true);
}

BOOL CDocument::OnSaveDocument(const char* path)
{
    return RunFileOperation(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, false);
}

BOOL CDocument::RunFileOperation(const char* path, UINT flags, bool loading)
{
    std::unique_ptr<CFile> file;
    try {
        CFileException error;
        file.reset(GetFile(path, flags, &error));
        if (!file) {
            ReportSaveLoadException(error);
            return FALSE;
        }
        if (loading) {
            DeleteContents();
            SetModifiedFlag(TRUE);
        }
        if (!loading || file->GetLength() != 0) {
            CArchive ar(file.get(), loading ? CArchive::load : CArchive::store);
            Serialize(ar);
            ar.Close();
        }
        ReleaseFile(file.get(), FALSE);
    } catch (const CException& e) {
        FailFileOperation(file.get(), loading);
        ReportSaveLoadException(e);
        return FALSE;
    } catch (const std::bad_alloc&) {
        FailFileOperation(file.get(), loading);
        ReportSaveLoadException(CMemoryException());
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::FailFileOperation(CFile* file, bool loading)
{
    if (file != nullptr)
        ReleaseFile(file, TRUE);
    if (loading)
        DeleteContents();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    const int answer =
        AfxMessageBox(AfxFormat(Brellik::Text("Save changes to %s?"), m_strTitle.GetString()), MB_YESNOCANCEL);
    if (answer == IDCANCEL)
        return FALSE;
    if (answer == IDYES)
        return DoFileSave();
    return TRUE;
}

BOOL CDocument::DoSave(const char* path, BOOL replace)
{
    CString newName = path ? path : "";
    if (newName.IsEmpty()) {
        CString proposed = m_strPathName.IsEmpty() ? m_strTitle : AfxHostBaseName(m_strPathName);
        if (proposed.Find('.') < 0)
            proposed += m_strDefaultExtension;
        if (!AfxGetUserInterface().AskSaveFileName(DocumentFileDialog("Save As"), proposed, newName) ||
            newName.IsEmpty())
            return FALSE;
        // A name typed without an extension would leave the vault unknown to the desktop.
        newName = WithDefaultExtension(newName);
    }
    if (!OnSaveDocument(newName))
        return FALSE;
    if (replace)
        SetPathName(newName);
    return TRUE;
}

FileDialogOptions CDocument::DocumentFileDialog(const CString& title) const
{
    return FileDialogOptions{title, m_strFilterName, m_strDefaultExtension};
}

CString CDocument::WithDefaultExtension(const CString& path) const
{
    const CString base = AfxHostBaseName(path);
    if (base.IsEmpty() || base.Find('.') >= 0 || m_strDefaultExtension.IsEmpty())
        return path;
    return path + m_strDefaultExtension;
}

BOOL CDocument::DoFileSave() { return m_strPathName.IsEmpty() ? DoSave(nullptr) : DoSave(m_strPathName); }

BOOL CDocument::NewDocumentFile()
{
    if (!SaveModified())
        return FALSE;
    if (!OnNewDocument())
        return FALSE;
    SetPathName("", false);
    return TRUE;
}

BOOL CDocument::OpenDocumentFile(const char* path)
{
    // A vanished file (a stale recent entry) is said at once: no question can help it.
    if (path == nullptr || !AfxGetFileStatus(path).exists) {
        ReportSaveLoadException(CFileException(CFileException::fileNotFound, ENOENT, path ? path : ""));
        return FALSE;
    }
    if (!SaveModified())
        return FALSE;
    const CString previousPath = m_strPathName;
    const CString previousTitle = m_strTitle;
    const BOOL previousModified = m_bModified;
    std::unique_ptr<CContents> previous = DetachContents();
    if (!OnOpenDocument(path)) {
        // What the failed open loaded goes; what was open before comes back as it was.
        DeleteContents();
        AttachContents(std::move(previous));
        m_strPathName = previousPath;
        SetModifiedFlag(previousModified);
        SetTitle(previousTitle);
        return FALSE;
    }
    SetPathName(path);
    return TRUE;
}

CDocument::CContents::~CContents() = default;

std::unique_ptr<CDocument::CContents> CDocument::DetachContents() { return nullptr; }

void CDocument::AttachContents(std::unique_ptr<CContents>) {}

bool CDocument::OnCmdMsg(UINT) { return false; }

void CDocument::AddObserver(CDocumentObserver* observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CDocument::RemoveObserver(CDocumentObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void CDocument::UpdateAllViews(CDocumentObserver* sender, long hint)
{
    const auto observers = m_observers;  // an observer may unregister while being told
    for (CDocumentObserver* o : observers)
        if (o != sender)
            o->OnUpdate(this, hint);
}
