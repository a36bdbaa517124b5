// Each request of the document turns into the matching Qt dialog.
#include "QtUserInterface.h"

#include "Accessibility.h"
#include "BackgroundWork.h"
#include "HashTest.h"
#include "PasswordDlg.h"
#include "DefaultApplication.h"
#include "ProgressDlg.h"
#include "QtText.h"
#include "RecentFileList.h"
#include "UiText.h"
#include "WorkerThread.h"

#include <BrellikStrings.h>
#include <framework/FileSystem.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
QMessageBox::Icon IconFor(UINT style)
{
    switch (style & 0x00F0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: break;
    }
    // A box that names no icon gets the one its buttons imply.
    const UINT type = style & MB_TYPEMASK;
    return type == MB_OK ? QMessageBox::Information : QMessageBox::Question;
}

QStringList Chosen(const QFileDialog& dialog) { return dialog.selectedFiles(); }

// Texts of the framework that the window's file dialogs show as their own.
[[maybe_unused]] const char* const kFrameworkTexts[] = {QT_TRANSLATE_NOOP("Brellik", "Brellik Files (*.brl)"),
                                                        QT_TRANSLATE_NOOP("Brellik", "Save As")};
}  // namespace

QtUserInterface::QtUserInterface(CRecentFileList* recent) : m_pRecent(recent) {}

void QtUserInterface::SetUpMessageBox(QMessageBox& box, UINT style)
{
    box.setIcon(IconFor(style));
    switch (style & MB_TYPEMASK) {
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton((style & MB_DEFBUTTON2) != 0 ? QMessageBox::No : QMessageBox::Yes);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESALLNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
}

int QtUserInterface::MessageBox(const CString& text, UINT style)
{
    return CallOnUiThreadFor<int>([&] { return ShowMessageBox(text, style); });
}

void QtUserInterface::ReportOutcome(const COutcome& outcome)
{
    if (!outcome.message.IsEmpty() || outcome.sections.empty()) {
        IUserInterface::ReportOutcome(outcome);
        return;
    }
    // A report translates heading by heading (the program's own) and line by line, as it is put
    // together; a line that is only a name stays as it is.
    QString text;
    for (const COutcomeSection& section : outcome.sections) {
        if (section.items.empty())
            continue;
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += UiText(section.heading);
        for (const COutcomeItem& item : section.items)
            text += QLatin1Char('\n') + UiShown(item.line);
    }
    if (!text.isEmpty())
        MessageBox(CString(text.toStdString()), outcome.style);
}

int QtUserInterface::ShowMessageBox(const CString& text, UINT style)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral(IDS_APP_TITLE), UiText(text), QMessageBox::NoButton,
                    m_pMainWindow);
    SetUpMessageBox(box, style);
    NameControls(&box);
    const UINT type = style & MB_TYPEMASK;
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::YesToAll: return IDYESALL;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default:
        // A question closed by the window manager changes nothing.
        return type == MB_YESNO ? IDNO : (type == MB_YESNOCANCEL || type == MB_YESALLNOCANCEL ? IDCANCEL : IDOK);
    }
}

OlderStateAnswer QtUserInterface::AskOpenOlderState(const CString&, const CString& text)
{
    return CallOnUiThreadFor<OlderStateAnswer>([&] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral(IDS_APP_TITLE), UiText(text), QMessageBox::NoButton,
                        m_pMainWindow);
        box.setObjectName(QStringLiteral("OlderStateQuestion"));
        QPushButton* open = box.addButton(UiText(IDS_OPEN_ANYWAY), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(cancel);  // the safe answer: nothing older is taken as current
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == open ? OlderStateAnswer::accept : OlderStateAnswer::cancel;
    });
}

bool QtUserInterface::AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password)
{
    return CallOnUiThreadFor<bool>([&] { return ShowPasswordPrompt(purpose, vaultName, password); });
}

bool QtUserInterface::AskPasswordAgain(const CString& vaultName, const CString& problem, CString& password)
{
    return CallOnUiThreadFor<bool>(
        [&] { return ShowPasswordPrompt(PasswordPurpose::openVault, vaultName, password, problem); });
}

bool QtUserInterface::ShowPasswordPrompt(PasswordPurpose purpose, const CString& vaultName, CString& password,
                                         const CString& problem)
{
    CPasswordDlg dlg(purpose == PasswordPurpose::createVault, m_pMainWindow, PathText(vaultName));
    if (!problem.IsEmpty()) {
        QString tried = Utf8Text(password);
        dlg.ShowRetry(UiText(problem), tried);
        tried.fill(QChar(0));
        password.SecureEmpty();
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    password = dlg.m_strPassword;
    return true;
}

bool QtUserInterface::AskNewVaultPassword(const CString& vaultName, NewVaultPassword& answer)
{
    return CallOnUiThreadFor<bool>([&] {
        CPasswordDlg dlg(true, m_pMainWindow, PathText(vaultName));
        dlg.OfferStrongFormat();
        if (dlg.exec() != QDialog::Accepted)
            return false;
        answer.password = dlg.m_strPassword;
        answer.strong = dlg.ChoseStrongFormat();
        return true;
    });
}

DuplicateChoice QtUserInterface::AskDuplicate(const CString& shownPath, bool many)
{
    return CallOnUiThreadFor<DuplicateChoice>([&] { return ShowDuplicateQuestion(shownPath, many); });
}

DuplicateChoice QtUserInterface::ShowDuplicateQuestion(const CString& shownPath, bool many)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral(IDS_APP_TITLE),
                    Brellik::tr("%1 is already in the vault.").arg(Utf8Text(shownPath)), QMessageBox::NoButton,
                    m_pMainWindow);
    box.setInformativeText(Brellik::tr("Replace it, keep both, or skip the new one?"));
    QPushButton* replace = box.addButton(Brellik::tr("&Replace"), QMessageBox::DestructiveRole);
    QPushButton* keepBoth = box.addButton(Brellik::tr("&Keep Both"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(Brellik::tr("&Skip"), QMessageBox::RejectRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    replace->setObjectName(QStringLiteral("Replace"));
    keepBoth->setObjectName(QStringLiteral("KeepBoth"));
    skip->setObjectName(QStringLiteral("Skip"));
    // Keeping both loses nothing, so it is what Enter does.
    box.setDefaultButton(keepBoth);
    box.setEscapeButton(cancel);
    QCheckBox* forAll = nullptr;
    if (many) {
        forAll = new QCheckBox(Brellik::tr("Do this for &all duplicates of this add"), &box);
        forAll->setObjectName(QStringLiteral("ForAll"));
        box.setCheckBox(forAll);
    }
    NameControls(&box);
    (void)box.exec();
    const bool all = forAll != nullptr && forAll->isChecked();
    if (box.clickedButton() == replace)
        return {DuplicateAnswer::replace, all};
    if (box.clickedButton() == keepBoth)
        return {DuplicateAnswer::keepBoth, all};
    if (box.clickedButton() == skip)
        return {DuplicateAnswer::skip, all};
    return {DuplicateAnswer::cancel, false};  // Cancel, Escape, or the close box
}

std::unique_ptr<QFileDialog> QtUserInterface::MakeFileDialog(const FileDialogOptions& options, bool save,
                                                             QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, UiText(options.title));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    if (!options.filterName.IsEmpty())
        filters << UiText(options.filterName);
    filters << Brellik::tr("All Files (*)");
    dialog->setNameFilters(filters);
    QString suffix = PathText(options.defaultExtension);
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    // The dialog adds it to a name typed without one before it asks about replacing.
    dialog->setDefaultSuffix(suffix);
    return dialog;
}

bool QtUserInterface::AskOpenFileName(const FileDialogOptions& options, CString& path)
{
    if (!OnUiThread())
        return CallOnUiThreadFor<bool>([&] { return AskOpenFileName(options, path); });
    auto dialog = MakeFileDialog(options, false, m_pMainWindow);
    if (dialog->exec() != QDialog::Accepted || Chosen(*dialog).isEmpty())
        return false;
    path = HostPath(Chosen(*dialog).front());
    return true;
}

bool QtUserInterface::AskOpenFileNames(const FileDialogOptions& options, std::vector<CString>& paths)
{
    if (!OnUiThread())
        return CallOnUiThreadFor<bool>([&] { return AskOpenFileNames(options, paths); });
    auto dialog = MakeFileDialog(options, false, m_pMainWindow);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    paths.clear();
    for (const QString& chosen : Chosen(*dialog))
        paths.push_back(HostPath(chosen));
    return !paths.empty();
}

bool QtUserInterface::AskSaveFileName(const FileDialogOptions& options, const CString& proposedName, CString& path)
{
    if (!OnUiThread())
        return CallOnUiThreadFor<bool>([&] { return AskSaveFileName(options, proposedName, path); });
    // The dialog asks before it replaces an existing file.
    auto dialog = MakeFileDialog(options, true, m_pMainWindow);
    dialog->selectFile(PathText(proposedName));
    if (dialog->exec() != QDialog::Accepted || Chosen(*dialog).isEmpty())
        return false;
    path = HostPath(Chosen(*dialog).front());
    return true;
}

bool QtUserInterface::OpenWithDefaultApplication(const CString& path)
{
    // Asked on the calling thread (the worker's, for a file from the vault): it runs a program.
    if (!HasDefaultApplication(PathText(path)))
        return false;
    return CallOnUiThreadFor<bool>([&] { return QDesktopServices::openUrl(QUrl::fromLocalFile(PathText(path))); });
}

bool QtUserInterface::BrowseForFolder(const CString& title, const CString& initialFolder, CString& path)
{
    if (!OnUiThread())
        return CallOnUiThreadFor<bool>([&] { return BrowseForFolder(title, initialFolder, path); });
    const QString chosen = QFileDialog::getExistingDirectory(m_pMainWindow, UiText(title), PathText(initialFolder));
    if (chosen.isEmpty())
        return false;  // cancelled
    const FileStatus status = AfxGetFileStatus(HostPath(chosen));
    if (!status.exists || !status.isDirectory) {
        ShowMessageBox(IDS_FOLDER_FAILED, MB_OK);
        return false;
    }
    path = HostPath(chosen);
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
    CallOnUiThread([&] { QMessageBox::critical(m_pMainWindow, QStringLiteral(IDS_APP_TITLE), UiText(message)); });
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
            m_pRecent->Add(PathText(path));
    });
}
