// The process-wide user-interface seam.
#include "framework/UserInterface.h"

namespace {
IUserInterface* g_ui = nullptr;
}

IProgressWindow::~IProgressWindow() = default;
IUserInterface::~IUserInterface() = default;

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

CWaitCursor::CWaitCursor() { AfxGetUserInterface().BeginWaitCursor(); }

CWaitCursor::~CWaitCursor()
{
    if (g_ui != nullptr)
        g_ui->EndWaitCursor();
}
