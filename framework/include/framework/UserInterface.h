// The seam through which headless code asks a person for things. Each front end installs one
// implementation per process: the windowed program its dialogs, the CLI the terminal, tests a
// scripted one.
#pragma once

#include "framework/Exceptions.h"
#include "framework/Outcome.h"
#include "framework/String.h"
#include "framework/Types.h"

#include <memory>
#include <vector>

// Message box styles and answers.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
// Yes, Yes to All, No and Cancel: a question asked once per item of a longer action.
inline constexpr UINT MB_YESALLNOCANCEL = 0x0007;
inline constexpr UINT MB_ICONERROR = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONWARNING = 0x0030;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;
inline constexpr UINT MB_TYPEMASK = 0x000F;
// The second button (No) is the default: for a question whose Yes cannot be taken back.
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDYESALL = 12;

// A modeless "Please Wait" window: shown on creation, removed on destruction.
class FRAMEWORK_API IProgressWindow {
public:
    virtual ~IProgressWindow();
    // Every report is a progress point: it throws CUserException once a cancel was requested
    // (framework/Cancel.h), before anything is shown.
    // A percentage, 0 to 100.
    void SetProgress(int percent);
    // Bytes done of bytes total, for a window that shows amounts, speed and time left.
    void SetProgress(ULONGLONG done, ULONGLONG total);

protected:
    virtual void ShowProgress(int percent) = 0;
    // By default shown as the percentage.
    virtual void ShowBytes(ULONGLONG done, ULONGLONG total);
};

enum class PasswordPurpose {
    openVault,    // a vault file that exists
    createVault,  // no vault file exists yet (also the tool commands of an untitled vault): a
                  // typo would lock the person out
};

// The answer of the prompt for a new vault's password, which may offer the vault's format.
struct NewVaultPassword {
    CString password;
    bool strong = false;  // the strong format (not readable by the Windows program) was chosen
};

// The answer to a vault that opens in an older state than one seen of it before.
enum class OlderStateAnswer {
    cancel,  // open nothing
    open,    // open it this once, still counted as older
    accept,  // open it and take it as the vault's current state (a restore that was meant)
};

// What a file dialog is for: the title it shows and, for the document's own files, the filter it
// offers beside all files and the extension a name typed without one gets.
struct FileDialogOptions {
    CString title;
    CString filterName;        // e.g. "Brellik Files (*.brl)"; empty offers all files only
    CString defaultExtension;  // e.g. ".brl"; empty adds none
};

// What to do with an entry being added whose folder already holds one of its name.
enum class DuplicateAnswer {
    replace,   // the new one takes the old one's place
    keepBoth,  // the new one goes in beside it under a free name
    skip,      // the new one is left out
    cancel,    // the whole add ends, nothing changed
};

struct DuplicateChoice {
    DuplicateAnswer answer = DuplicateAnswer::skip;
    bool forAll = false;  // the same for every later entry of this add
};

class FRAMEWORK_API IUserInterface {
public:
    virtual ~IUserInterface();

    // Returns IDOK, IDYES, IDNO or IDCANCEL.
    virtual int MessageBox(const CString& text, UINT style) = 0;
    // What an operation came to, when there is something to tell (a failure, or a report). By
    // default its text in a message box.
    virtual void ReportOutcome(const COutcome& outcome);
    // Whether the file at shownPath, which exists, is to be replaced: IDYES, IDNO, and with
    // MB_YESALLNOCANCEL also IDYESALL and IDCANCEL. By default asked in a message box.
    virtual int AskReplace(const CString& shownPath, UINT type);
    // The password for the vault named vaultName (its file name, empty when it has none yet).
    // False when the person cancels the prompt; password is then left alone.
    virtual bool AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password) = 0;
    // How many passwords a vault that exists is tried with before its message is shown; by
    // default one, for a front end whose answer would be the same again.
    virtual int PasswordTries() const;
    // After a password that did not open the vault: the prompt again, telling problem inside it,
    // password holding the text tried (to show it selected) and receiving the new one. False when
    // the person cancels. By default the openVault prompt.
    virtual bool AskPasswordAgain(const CString& vaultName, const CString& problem, CString& password);
    // Whether an entry being added replaces the entry shownPath, which is in the vault already,
    // goes in beside it, or is left out; many: more entries follow, so the answer may be for all.
    // By default Yes (replace), No (skip) or Cancel in a message box.
    virtual DuplicateChoice AskDuplicate(const CString& shownPath, bool many);
    // The password of a vault about to be written for the first time. A front end may offer the
    // format with it; by default it is the createVault prompt, and the format the classic one.
    virtual bool AskNewVaultPassword(const CString& vaultName, NewVaultPassword& answer);
    // Whether to open the vault at vaultPath, whose state is older than one seen of it before;
    // text says so. By default a Yes/No warning whose Yes accepts the state.
    virtual OlderStateAnswer AskOpenOlderState(const CString& vaultPath, const CString& text);
    // File dialogs: false when the person cancels.
    virtual bool AskOpenFileName(const FileDialogOptions& options, CString& path) = 0;
    // Several files at once, in the order the person gave them.
    virtual bool AskOpenFileNames(const FileDialogOptions& options, std::vector<CString>& paths) = 0;
    virtual bool AskSaveFileName(const FileDialogOptions& options, const CString& proposedName, CString& path) = 0;
    virtual bool BrowseForFolder(const CString& title, const CString& initialFolder, CString& path) = 0;
    virtual std::unique_ptr<IProgressWindow> CreateProgress(const CString& text) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The standard error box for an exception that ended a command.
    virtual void ReportException(const CException& e) = 0;
    // The file hash tool (modal).
    virtual void RunHashTool() = 0;
    // A vault path that should join the recent-file list.
    virtual void AddToRecentFileList(const CString& path) = 0;
    // Hands a file to the desktop's default application for its type; false when there is
    // none or this front end cannot reach one.
    virtual bool OpenWithDefaultApplication(const CString& path) = 0;
};

// Installs the process's implementation; returns the previous one. Not owned.
FRAMEWORK_API IUserInterface* AfxSetUserInterface(IUserInterface* ui);
// The installed implementation; throws CInvalidArgException when none is installed.
FRAMEWORK_API IUserInterface& AfxGetUserInterface();

FRAMEWORK_API int AfxMessageBox(const CString& text, UINT style = MB_OK);
FRAMEWORK_API void AfxReportOutcome(const COutcome& outcome);

// Keeps the wait cursor up for a scope.
class FRAMEWORK_API CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
