// The user-interface seam on a terminal: passwords and questions on the controlling terminal,
// the document's messages as one-line errors on stderr, progress as a percentage.
#pragma once

#include <framework/UserInterface.h>

#include <string>

// The program's exit statuses.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitNotOpened = 3,  // not a vault this password opens, or a damaged one
};

// The exit status an outcome of this kind gives.
int ExitStatusOf(OutcomeKind kind);

// Writes "brellik-cli: FILE: message" (or "brellik-cli: message" without a file) on stderr.
void PrintError(const CString& file, const CString& message);

class CTerminalUserInterface : public IUserInterface {
public:
    enum class PasswordSource { terminal, file, standardInput };

    CTerminalUserInterface();
    ~CTerminalUserInterface() override;
    CTerminalUserInterface(const CTerminalUserInterface&) = delete;
    CTerminalUserInterface& operator=(const CTerminalUserInterface&) = delete;

    // Reads the password now from a file or stdin, or checks that a terminal can be asked.
    // kExitOk, or the exit status and the reason when no password can be had without hanging
    // (usage) or the one given breaks a password rule (failed).
    int PreparePassword(PasswordSource source, const std::string& file, std::string& problem);
    // A vault's new password: the first line of file, or asked twice on the terminal when file
    // is empty. False, with the reason, when there is none.
    bool ReadNewPassword(const std::string& file, CString& password, std::string& problem);
    // Whether a new password is asked twice on the terminal (a typo there locks the file).
    void SetConfirmNewPassword(bool confirm) { m_bConfirmNew = confirm; }
    void SetQuiet(bool quiet) { m_bQuiet = quiet; }
    // The file that errors name when the document's message names none.
    void SetSubject(const CString& file) { m_strSubject = file; }
    const CString& Subject() const { return m_strSubject; }
    // The answers to the document's file prompts for the command that runs.
    void SetOpenFileName(const CString& path) { m_strOpenFileName = path; }
    void SetSaveFileName(const CString& path) { m_strSaveFileName = path; }

    // Prints an error and raises the exit status to at least status.
    void ReportError(const CString& file, const CString& message, int status = kExitFailed);
    int Status() const { return m_nStatus; }
    // Prints a line that tells of something done differently, without changing the status.
    void ReportNotice(const CString& file, const std::string& message);

    int MessageBox(const CString& text, UINT style) override;
    // A failure becomes error lines naming its subject, or each item its own file, with the
    // status the kind gives; a report of something done differently becomes notices.
    void ReportOutcome(const COutcome& outcome) override;
    // Asked on the terminal; with none, an error naming the file, which is kept.
    int AskReplace(const CString& shownPath, UINT type) override;
    // A warning on standard error, and the vault opens this once; --accept-older takes the state
    // as current without asking.
    OlderStateAnswer AskOpenOlderState(const CString& vaultPath, const CString& text) override;
    // Never asked: an error naming the entry, and the add ends with nothing changed.
    DuplicateChoice AskDuplicate(const CString& shownPath, bool many) override;
    bool AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password) override;
    bool AskOpenFileName(const FileDialogOptions& options, CString& path) override;
    bool AskOpenFileNames(const FileDialogOptions& options, std::vector<CString>& paths) override;
    bool AskSaveFileName(const FileDialogOptions& options, const CString& proposedName, CString& path) override;
    bool OpenWithDefaultApplication(const CString& path) override;
    bool BrowseForFolder(const CString& title, const CString& initialFolder, CString& path) override;
    std::unique_ptr<IProgressWindow> CreateProgress(const CString& text) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ReportException(const CException& e) override;
    void RunHashTool() override {}
    void AddToRecentFileList(const CString&) override {}

private:
    int AskQuestion(const CString& text, UINT type);
    void ReportMessage(const CString& text);
    // False when nothing was entered, or with problem when the line breaks a password rule.
    bool ReadTerminalPassword(const char* prompt, CString& password, std::string& problem);

    IUserInterface* m_previous;
    PasswordSource m_source = PasswordSource::terminal;
    CString m_strPassword;
    bool m_bHavePassword = false;
    bool m_bConfirmNew = true;
    bool m_bQuiet = false;
    // Asked once: a command over many files makes a progress window for each.
    bool m_bStderrIsTerminal;
    CString m_strSubject;
    CString m_strOpenFileName;
    CString m_strSaveFileName;
    int m_nStatus = kExitOk;
};

// Whether the process has a controlling terminal to ask questions on.
bool HaveTerminal();
