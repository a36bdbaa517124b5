// The seam's Qt side: message boxes, the password prompt, file dialogs, the folder picker, the
// progress window, the wait cursor, the error box, the hash tool and the recent-file list. A
// request from a worker thread is handed to the UI thread, and the worker waits for the answer.
#pragma once

#include <framework/UserInterface.h>

class CRecentFileList;
class QFileDialog;
class QMessageBox;
class QWidget;

class QtUserInterface : public IUserInterface {
public:
    explicit QtUserInterface(CRecentFileList* recent = nullptr);

    // The window that owns the dialogs; none until the main window exists.
    void SetMainWindow(QWidget* window) { m_pMainWindow = window; }

    int MessageBox(const CString& text, UINT style) override;
    void ReportOutcome(const COutcome& outcome) override;
    bool AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password) override;
    bool AskNewVaultPassword(const CString& vaultName, NewVaultPassword& answer) override;
    // A warning with "Open anyway", which takes the state as current, and Cancel.
    OlderStateAnswer AskOpenOlderState(const CString& vaultPath, const CString& text) override;
    // Three tries, the prompt telling why it is back.
    int PasswordTries() const override { return 3; }
    bool AskPasswordAgain(const CString& vaultName, const CString& problem, CString& password) override;
    // Replace, Keep Both, Skip and Cancel, with "for all" when more entries follow.
    DuplicateChoice AskDuplicate(const CString& shownPath, bool many) override;
    bool AskOpenFileName(const FileDialogOptions& options, CString& path) override;
    bool AskOpenFileNames(const FileDialogOptions& options, std::vector<CString>& paths) override;
    bool AskSaveFileName(const FileDialogOptions& options, const CString& proposedName, CString& path) override;
    bool OpenWithDefaultApplication(const CString& path) override;

    // The file dialog a request shows, set up but not yet run: its title, the filters ("Brellik
    // Files (*.brl)" before "All Files (*)") and the suffix a typed name without one gets.
    static std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogOptions& options, bool save, QWidget* parent);
    // The standard buttons and icon of a message box style.
    static void SetUpMessageBox(QMessageBox& box, UINT style);
    bool BrowseForFolder(const CString& title, const CString& initialFolder, CString& path) override;
    std::unique_ptr<IProgressWindow> CreateProgress(const CString& text) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void ReportException(const CException& e) override;
    void RunHashTool() override;
    void AddToRecentFileList(const CString& path) override;

private:
    int ShowMessageBox(const CString& text, UINT style);
    bool ShowPasswordPrompt(PasswordPurpose purpose, const CString& vaultName, CString& password,
                            const CString& problem = CString());
    DuplicateChoice ShowDuplicateQuestion(const CString& shownPath, bool many);

    CRecentFileList* m_pRecent;
    QWidget* m_pMainWindow = nullptr;
};
