// The process-wide user-interface seam.
#include "framework/UserInterface.h"

#include "framework/Cancel.h"

namespace {
IUserInterface* g_ui = nullptr;
}

IProgressWindow::~IProgressWindow() = default;

void IProgressWindow::SetProgress(int percent)
{
    AfxCheckCancel();
    ShowProgress(percent);
}

void IProgressWindow::SetProgress(ULONGLONG done, ULONGLONG total)
{
    AfxCheckCancel();
    ShowBytes(done, total);
}

void IProgressWindow::ShowBytes(ULONGLONG done, ULONGLONG total)
{
    const ULONGLONG capped = done < total ? done : total;
    ShowProgress(total == 0 ? 100 : static_cast<int>(static_cast<double>(capped) * 100.0 / static_cast<double>(total)));
}
IUserInterface::~IUserInterface() = default;

bool IUserInterface::AskNewVaultPassword(const CString& vaultName, NewVaultPassword& answer)
{
    answer.strong = false;
    return AskPassword(PasswordPurpose::createVault, vaultName, answer.password);
}

OlderStateAnswer IUserInterface::AskOpenOlderState(const CString&, const CString& text)
{
    return MessageBox(text, MB_YESNO | MB_ICONWARNING) == IDYES ? OlderStateAnswer::accept : OlderStateAnswer::cancel;
}

void IUserInterface::ReportOutcome(const COutcome& outcome)
{
    const CString text = outcome.Text();
    if (!text.IsEmpty())
        MessageBox(text, outcome.style);
}

int IUserInterface::AskReplace(const CString& shownPath, UINT type)
{
    return MessageBox(
        AfxFormat(Brellik::Text("The file %s already exists.\nDo you want to replace it?"), shownPath.GetString()),
        type);
}

int IUserInterface::PasswordTries() const { return 1; }

bool IUserInterface::AskPasswordAgain(const CString& vaultName, const CString&, CString& password)
{
    return AskPassword(PasswordPurpose::openVault, vaultName, password);
}

DuplicateChoice IUserInterface::AskDuplicate(const CString& shownPath, bool many)
{
    const int answer = MessageBox(
        AfxFormat(Brellik::Text("%s is already in the vault.\nDo you want to replace it?"), shownPath.GetString()),
        (many ? MB_YESALLNOCANCEL : MB_YESNOCANCEL) | MB_ICONQUESTION);
    switch (answer) {
    case IDYESALL: return {DuplicateAnswer::replace, true};
    case IDYES: return {DuplicateAnswer::replace, false};
    case IDNO: return {DuplicateAnswer::skip, false};
    default: return {DuplicateAnswer::cancel, false};
    }
}

IUserInterface* AfxSetUserInterface(IUserInterface* ui)
{
    IUserInterface* previous = g_ui;
    g_ui = ui;
    return previous;
}

IUserInterface& AfxGetUserInterface()
{
    if (g_ui == nullptr)
        AfxThrowInvalidArgException();
    return *g_ui;
}

int AfxMessageBox(const CString& text, UINT style) { return AfxGetUserInterface().MessageBox(text, style); }

void AfxReportOutcome(const COutcome& outcome) { AfxGetUserInterface().ReportOutcome(outcome); }

CWaitCursor::CWaitCursor() { AfxGetUserInterface().BeginWaitCursor(); }

CWaitCursor::~CWaitCursor()
{
    if (g_ui != nullptr)
        g_ui->EndWaitCursor();
}
