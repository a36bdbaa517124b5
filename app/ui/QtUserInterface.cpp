// Each request of the document turns into the matching Qt dialog.
#include "QtUserInterface.h"

#include "BackgroundWork.h"
#include "HashTest.h"
#include "PasswordDlg.h"
#include "ProgressDlg.h"
#include "RecentFileList.h"
#include "WorkerThread.h"

#include <BrellikStrings.h>
#include <framework/FileSystem.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
QString Text(const CString& s) { return QString::fromLocal8Bit(s.GetString()); }

CString Bytes(const QString& s) { return CString(s.toLocal8Bit().toStdString()); }

QMessageBox::Icon IconFor(UINT style)
{
    switch (style & 0x00F0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
}  // namespace

QtUserInterface::QtUserInterface(CRecentFileList* recent) : m_pRecent(recent) {}

int QtUserInterface::MessageBox(const CString& text, UINT style)
{
    return CallOnUiThreadFor<int>([&] { return ShowMessageBox(text, style); });
}

int QtUserInterface::ShowMessageBox(const CString& text, UINT style)
{
    QMessageBox box(IconFor(style), QStringLiteral(IDS_APP_TITLE), Text(text), QMessageBox::NoButton, m_pMainWindow);
    switch (style & MB_TYPEMASK) {
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default:
        // A Yes/No box closed by the window manager counts as No: nothing is changed.
        return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : ((style & MB_TYPEMASK) == MB_YESNOCANCEL ? IDCANCEL : IDOK);
    }
}

bool QtUserInterface::AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password)
{
    return CallOnUiThreadFor<bool>([&] { return ShowPasswordPrompt(purpose, vaultName, password); });
}

bool QtUserInterface::ShowPasswordPrompt(PasswordPurpose purpose, const CString& vaultName, CString& password)
{
    CPasswordDlg dlg(purpose == PasswordPurpose::createVault, m_pMainWindow, Text(vaultName));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    password = dlg.m_strPassword;
    return true;
}

bool QtUserInterface::AskOpenFileName(CString& path)
{
    if (!OnUiThread())
        return CallOnUiThreadFor<bool>([&] { return AskOpenFileName(path); });
    const QString chosen = QFileDialog::getOpenFileName(m_pMainWindow, QString(), QString());
    if (chosen.isEmpty())
        return false;
    path = Bytes(chosen);
    return true;
}

bool QtUserInterface::AskSaveFileName(const CString& proposedName, CString& path)
{
    if (!OnUiThread())
        return CallOnUiThreadFor<bool>([&] { return AskSaveFileName(proposedName, path); });
    // The dialog asks before it replaces an existing file.
    const QString chosen = QFileDialog::getSaveFileName(m_pMainWindow, QString(), Text(proposedName));
    if (chosen.isEmpty())
        return false;
    path = Bytes(chosen);
    return true;
}

bool QtUserInterface::BrowseForFolder(const CString& title, const CString& initialFolder, CString& path)
{
    if (!OnUiThread())
        return CallOnUiThreadFor<bool>([&] { return BrowseForFolder(title, initialFolder, path); });
    const QString chosen = QFileDialog::getExistingDirectory(m_pMainWindow, Text(title), Text(initialFolder));
    if (chosen.isEmpty())
        return false;  // cancelled
    const FileStatus status = AfxGetFileStatus(Bytes(chosen));
    if (!status.exists || !status.isDirectory) {
        ShowMessageBox(IDS_FOLDER_FAILED, MB_OK);
        return false;
    }
    path = Bytes(chosen);
    return true;
}

std::unique_ptr<IProgressWindow> QtUserInterface::CreateProgress(const CString& text)
{
    if (CBackgroundWork* work = CBackgroundWork::Running())
        return work->CreateProgress(text);
    // Work on the UI thread itself (nothing in the window does that) gets a window of its own.
    if (OnUiThread())
        return std::make_unique<CProgressDlg>(text);
    struct Unseen : IProgressWindow {
        void ShowProgress(int) override {}
    };
    return std::make_unique<Unseen>();
}

void QtUserInterface::BeginWaitCursor()
{
    CallOnUiThread([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
}

void QtUserInterface::EndWaitCursor()
{
    CallOnUiThread([] { QApplication::restoreOverrideCursor(); });
}

void QtUserInterface::ReportException(const CException& e)
{
    const CString message = e.GetErrorMessage();
    CallOnUiThread([&] { QMessageBox::critical(m_pMainWindow, QStringLiteral(IDS_APP_TITLE), Text(message)); });
}

void QtUserInterface::RunHashTool()
{
    CallOnUiThread([&] {
        CHashTest dlg(m_pMainWindow);
        (void)dlg.exec();
    });
}

void QtUserInterface::AddToRecentFileList(const CString& path)
{
    CallOnUiThread([&] {
        if (m_pRecent != nullptr)
            m_pRecent->Add(Text(path));
    });
}
