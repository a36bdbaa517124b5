// A user interface for benchmark programs: no person at hand, a fixed password, messages to
// stderr, every question answered Yes, every dialog cancelled.
#pragma once

#include <framework/UserInterface.h>

#include <cstdio>
#include <string>
#include <utility>

class BatchUserInterface : public IUserInterface {
public:
    explicit BatchUserInterface(std::string password) : m_password(std::move(password)) {}

    int MessageBox(const CString& text, UINT) override
    {
        std::fprintf(stderr, "message: %s\n", text.GetString());
        return IDYES;
    }
    bool AskPassword(PasswordPurpose, const CString&, CString& password) override
    {
        password = CString(m_password);
        return true;
    }
    bool AskOpenFileName(const FileDialogOptions&, CString&) override { return false; }
    bool AskOpenFileNames(const FileDialogOptions&, std::vector<CString>&) override { return false; }
    bool AskSaveFileName(const FileDialogOptions&, const CString&, CString&) override { return false; }
    bool BrowseForFolder(const CString&, const CString&, CString&) override { return false; }
    std::unique_ptr<IProgressWindow> CreateProgress(const CString&) override { return std::make_unique<NoProgress>(); }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ReportException(const CException& e) override
    {
        std::fprintf(stderr, "error: %s\n", e.GetErrorMessage().GetString());
    }
    void RunHashTool() override {}
    void AddToRecentFileList(const CString&) override {}
    bool OpenWithDefaultApplication(const CString&) override { return false; }

private:
    struct NoProgress : IProgressWindow {
        void ShowProgress(int) override {}
    };
    std::string m_password;
};
