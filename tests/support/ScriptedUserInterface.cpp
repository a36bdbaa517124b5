// The scripted user interface's answers and records.
#include "ScriptedUserInterface.h"

#include <framework/Cancel.h>
#include <fstream>
#include <iterator>

namespace {
class ScriptedProgress : public IProgressWindow {
public:
    explicit ScriptedProgress(ScriptedUserInterface& ui) : m_ui(ui) { ++m_ui.openProgressWindows; }
    ~ScriptedProgress() override { --m_ui.openProgressWindows; }
    void ShowProgress(int percent) override
    {
        m_ui.progressPositions.push_back(percent);
        Counted();
    }
    void ShowBytes(ULONGLONG done, ULONGLONG total) override
    {
        m_ui.progressBytes.emplace_back(done, total);
        IProgressWindow::ShowBytes(done, total);
    }

private:
    void Counted()
    {
        if (m_ui.cancelAfterReports > 0 && --m_ui.cancelAfterReports == 0)
            AfxRequestCancel();
    }
    ScriptedUserInterface& m_ui;
};

bool TakeName(std::deque<std::string>& queue, CString& out)
{
    if (queue.empty())
        return false;
    std::string name = queue.front();
    queue.pop_front();
    if (name.empty())
        return false;
    out = CString(name);
    return true;
}
}  // namespace

std::vector<std::string> ScriptedUserInterface::Texts(const std::string& kind) const
{
    std::vector<std::string> out;
    for (const Event& e : events)
        if (e.kind == kind)
            out.push_back(e.text);
    return out;
}

int ScriptedUserInterface::MessageBox(const CString& text, UINT style)
{
    events.push_back({"message", text.str(), style});
    if (!messageAnswers.empty()) {
        const int a = messageAnswers.front();
        messageAnswers.pop_front();
        return a;
    }
    const UINT type = style & MB_TYPEMASK;
    return type == MB_YESNO || type == MB_YESNOCANCEL ? IDYES : IDOK;
}

ScriptedUserInterface::~ScriptedUserInterface()
{
    AfxClearCancel();  // a cancel a test asked for ends with it
    AfxSetUserInterface(m_previous);
}

bool ScriptedUserInterface::AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password)
{
    events.push_back({"password", "", 0});
    passwordPurposes.push_back(purpose);
    passwordVaults.push_back(vaultName.str());
    std::string p;
    if (!passwords.empty()) {
        p = passwords.front();
        passwords.pop_front();
    }
    if (p == kCancelPassword)
        return false;
    password = CString(p);
    return true;
}

bool ScriptedUserInterface::AskNewVaultPassword(const CString& vaultName, NewVaultPassword& answer)
{
    ++newVaultPrompts;
    answer.strong = strongFormat;
    return AskPassword(PasswordPurpose::createVault, vaultName, answer.password);
}

bool ScriptedUserInterface::AskPasswordAgain(const CString& vaultName, const CString& problem, CString& password)
{
    retriedTexts.push_back(password.str());
    const bool given = AskPassword(PasswordPurpose::openVault, vaultName, password);
    events.back() = {"password-retry", problem.str(), 0};
    return given;
}

DuplicateChoice ScriptedUserInterface::AskDuplicate(const CString& shownPath, bool many)
{
    events.push_back({"duplicate", shownPath.str(), many ? 1U : 0U});
    if (duplicateAnswers.empty())
        return {DuplicateAnswer::skip, false};
    const DuplicateChoice choice = duplicateAnswers.front();
    duplicateAnswers.pop_front();
    return choice;
}

bool ScriptedUserInterface::AskOpenFileName(const FileDialogOptions& options, CString& path)
{
    events.push_back({"open", "", 0});
    fileDialogs.push_back(options);
    return TakeName(openNames, path);
}

bool ScriptedUserInterface::AskOpenFileNames(const FileDialogOptions& options, std::vector<CString>& paths)
{
    events.push_back({"open-many", options.title.str(), 0});
    fileDialogs.push_back(options);
    if (openNameLists.empty())
        return false;
    const std::vector<std::string> names = openNameLists.front();
    openNameLists.pop_front();
    paths.assign(names.begin(), names.end());
    return !paths.empty();
}

bool ScriptedUserInterface::AskSaveFileName(const FileDialogOptions& options, const CString& proposedName,
                                            CString& path)
{
    events.push_back({"save", proposedName.str(), 0});
    fileDialogs.push_back(options);
    return TakeName(saveNames, path);
}

bool ScriptedUserInterface::OpenWithDefaultApplication(const CString& path)
{
    events.push_back({"open-with", path.str(), 0});
    std::ifstream in(path.str(), std::ios::binary);
    openedContents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return openWithSucceeds;
}

bool ScriptedUserInterface::BrowseForFolder(const CString& title, const CString&, CString& path)
{
    events.push_back({"folder", title.str(), 0});
    return TakeName(folders, path);
}

std::unique_ptr<IProgressWindow> ScriptedUserInterface::CreateProgress(const CString& text)
{
    events.push_back({"progress", text.str(), 0});
    return std::make_unique<ScriptedProgress>(*this);
}

void ScriptedUserInterface::ReportException(const CException& e)
{
    events.push_back({"error", e.GetErrorMessage().str(), 0});
}
