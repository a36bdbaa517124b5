// A user interface for tests: records every prompt and message, answers from queues.
#pragma once

#include <framework/UserInterface.h>

#include <deque>
#include <string>
#include <vector>

class ScriptedUserInterface : public IUserInterface {
public:
    struct Event {
        std::string kind;  // "message", "password", "open", "open-many", "save", "folder", "progress", "error",
                           // "hash", "recent", "open-with",
                           // "password-retry", "duplicate"
        std::string text;
        UINT style = 0;
    };

    static constexpr const char* kCancelPassword = "<cancel>";

    ScriptedUserInterface() : m_previous(AfxSetUserInterface(this)) {}
    ~ScriptedUserInterface() override;

    // Answers, taken front first. An empty queue answers: message IDOK (IDYES for questions
    // with Yes), password "", file dialogs cancelled.
    std::deque<int> messageAnswers;
    std::deque<std::string> passwords;                   // kCancelPassword cancels the prompt
    std::deque<std::string> openNames;                   // "" cancels
    std::deque<std::string> saveNames;                   // "" cancels
    std::deque<std::string> folders;                     // "" cancels
    std::deque<std::vector<std::string>> openNameLists;  // for several files; empty cancels
    bool openWithSucceeds = true;
    // Tries of a vault's password, as PasswordTries gives them; each try after the first is a
    // "password-retry" event with the problem the prompt shows, answered from passwords.
    int passwordTries = 1;
    // Answers to duplicate questions ("duplicate" events, their style 1 when "for all" was
    // offered); an empty queue skips.
    std::deque<DuplicateChoice> duplicateAnswers;
    // The text each retried prompt showed in its edit.
    std::vector<std::string> retriedTexts;

    std::vector<Event> events;
    std::vector<int> progressPositions;
    std::vector<PasswordPurpose> passwordPurposes;
    bool strongFormat = false;
    int newVaultPrompts = 0;
    int openProgressWindows = 0;
    // The vault each password prompt named.
    std::vector<std::string> passwordVaults;
    // When positive: the person presses Cancel during the report of this number (counted from
    // now), so the report after it ends the work.
    int cancelAfterReports = 0;
    std::vector<std::pair<ULONGLONG, ULONGLONG>> progressBytes;
    // The options of every file dialog shown, in order.
    std::vector<FileDialogOptions> fileDialogs;
    // What each file handed to the default application held at that moment.
    std::vector<std::string> openedContents;

    std::vector<std::string> Texts(const std::string& kind) const;
    int Count(const std::string& kind) const { return static_cast<int>(Texts(kind).size()); }

    int MessageBox(const CString& text, UINT style) override;
    bool AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password) override;
    int PasswordTries() const override { return passwordTries; }
    bool AskPasswordAgain(const CString& vaultName, const CString& problem, CString& password) override;
    DuplicateChoice AskDuplicate(const CString& shownPath, bool many) override;
    // The createVault prompt, answering the format choice with strongFormat; each such prompt
    // is counted in newVaultPrompts.
    bool AskNewVaultPassword(const CString& vaultName, NewVaultPassword& answer) override;
    bool AskOpenFileName(const FileDialogOptions& options, CString& path) override;
    bool AskOpenFileNames(const FileDialogOptions& options, std::vector<CString>& paths) override;
    bool AskSaveFileName(const FileDialogOptions& options, const CString& proposedName, CString& path) override;
    bool OpenWithDefaultApplication(const CString& path) override;
    bool BrowseForFolder(const CString& title, const CString& initialFolder, CString& path) override;
    std::unique_ptr<IProgressWindow> CreateProgress(const CString& text) override;
    void BeginWaitCursor() override { events.push_back({"wait-begin", "", 0}); }
    void EndWaitCursor() override { events.push_back({"wait-end", "", 0}); }
    void ReportException(const CException& e) override;
    void RunHashTool() override { events.push_back({"hash", "", 0}); }
    void AddToRecentFileList(const CString& path) override { events.push_back({"recent", path.str(), 0}); }

private:
    IUserInterface* m_previous;
};
