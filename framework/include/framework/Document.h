// The document base and its cycle: new, open, save, save as, the modified flag and the
// save-modified question. A document asks a person for things only through the seam.
#pragma once

#include "framework/Archive.h"
#include "framework/File.h"
#include "framework/Object.h"
#include "framework/String.h"
#include "framework/UserInterface.h"

#include <memory>
#include <vector>

class CDocument;

// Whatever shows a document registers here to be told when it changed.
class FRAMEWORK_API CDocumentObserver {
public:
    virtual ~CDocumentObserver();
    virtual void OnUpdate(CDocument* sender, long hint) = 0;
};

class FRAMEWORK_API CDocument : public CObject {
public:
    CDocument();
    ~CDocument() override;

    const CString& GetPathName() const { return m_strPathName; }
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetPathName(const char* path, bool addToRecentFiles = true);
    virtual void SetTitle(const char* title);

    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL modified = TRUE);

    virtual void DeleteContents();
    virtual BOOL OnNewDocument();
    // Opens through GetFile (read, share deny write), clears the contents and loads. Any
    // exception ends the open: the stream is aborted, the contents are cleared again and the
    // error is reported unless it was a CUserException.
    virtual BOOL OnOpenDocument(const char* path);
    // Saves through GetFile (create, read-write, exclusive); the stream commits on Close and is
    // aborted after any exception, which is reported unless it was a CUserException.
    virtual BOOL OnSaveDocument(const char* path);
    virtual CFile* GetFile(const char* path, UINT flags, CFileException* error);
    virtual void ReleaseFile(CFile* file, BOOL abort);

    // Asks "Save changes to ...?" when modified: Yes saves, No discards, Cancel returns FALSE.
    virtual BOOL SaveModified();
    // Saves under path, or asks for a name when path is null or empty.
    virtual BOOL DoSave(const char* path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();
    void OnFileSave() { (void)DoFileSave(); }
    void OnFileSaveAs() { (void)DoSave(nullptr); }

    // The single-document template's part of the cycle. A failed or cancelled open leaves the
    // document as it was; a path that names nothing is reported before anything is asked.
    BOOL NewDocumentFile();
    BOOL OpenDocumentFile(const char* path);

    // What a document holds beyond its name and modified flag, moved out while an open runs so
    // that a failed open can put it back.
    class FRAMEWORK_API CContents {
    public:
        virtual ~CContents();
    };
    // Moves the contents out, leaving the document empty; null when there is nothing to keep.
    virtual std::unique_ptr<CContents> DetachContents();
    // Puts back what DetachContents took, into an empty document.
    virtual void AttachContents(std::unique_ptr<CContents> contents);

    // The document's command table; true when the command was handled.
    virtual bool OnCmdMsg(UINT id);

    void AddObserver(CDocumentObserver* observer);
    void RemoveObserver(CDocumentObserver* observer);
    void UpdateAllViews(CDocumentObserver* sender, long hint = 0);

    // The title an untitled document shows, and the extension its file name gets.
    static constexpr const char* kDefaultTitle = "Untitled";
    CString m_strDefaultExtension = ".brl";
    CString m_strFilterName = "Brellik Files (*.brl)";

    // The dialog options for the document's own files.
    FileDialogOptions DocumentFileDialog(const CString& title) const;
    // A name whose last component has no extension gets the document's.
    CString WithDefaultExtension(const CString& path) const;

protected:
    void ReportSaveLoadException(const CException& e);
    // Open and save share one shape: get the stream, run the archive, commit or abort.
    BOOL RunFileOperation(const char* path, UINT flags, bool loading);
    void FailFileOperation(CFile* file, bool loading);

    CString m_strPathName;
    CString m_strTitle;
    BOOL m_bModified = FALSE;

private:
    std::vector<CDocumentObserver*> m_observers;
};
