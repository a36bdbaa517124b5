// Builds the menus, toolbar and status bar from the command tables, then trims them.
#include "MainFrm.h"

#include "AboutDlg.h"
#include "Accessibility.h"
#include "BackgroundWork.h"
#include "ChangePasswordDlg.h"
#include "BrellikView.h"
#include "CodePageMenu.h"
#include "FolderMount.h"
#include "QtText.h"
#include "CommandGuard.h"
#include "WorkerThread.h"
#include "RecentFileList.h"
#include "Resources.h"

#include <BrellikDoc.h>
#include "UiText.h"

#include <BrellikStrings.h>
#include <Resource.h>
#include <framework/Cancel.h>
#include <framework/FileSystem.h>
#include <framework/UserInterface.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusTipEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <string_view>

namespace {
struct MenuEntry {
    unsigned id;  // 0: separator
    const char* text;
    const char* shortcut;
};

struct MenuTable {
    const char* title;
    std::vector<MenuEntry> items;
};

const std::vector<MenuTable>& Menus()
{
    static const std::vector<MenuTable> menus = {
        {QT_TRANSLATE_NOOP("CMainFrame", "&File"),
         {{ID_FILE_NEW, QT_TRANSLATE_NOOP("CMainFrame", "&New"), "Ctrl+N"},
          {ID_FILE_OPEN, QT_TRANSLATE_NOOP("CMainFrame", "&Open..."), "Ctrl+O"},
          {ID_FILE_SAVE, QT_TRANSLATE_NOOP("CMainFrame", "&Save"), "Ctrl+S"},
          {ID_FILE_SAVE_AS, QT_TRANSLATE_NOOP("CMainFrame", "Save &As..."), "Ctrl+Shift+S"},
          {ID_FILE_CHANGE_PASSWORD, QT_TRANSLATE_NOOP("CMainFrame", "Change &Password..."), "Ctrl+Shift+P"},
          {ID_FILE_COMPACT, QT_TRANSLATE_NOOP("CMainFrame", "Co&mpact"), "Ctrl+Shift+K"},
          {0, nullptr, nullptr},
          {ID_FILE_ADD_FILE, QT_TRANSLATE_NOOP("CMainFrame", "Add F&ile..."), "Ctrl+Shift+A"},
          {ID_FILE_ADD_FOLDER, QT_TRANSLATE_NOOP("CMainFrame", "Add &Folder..."), "Ctrl+Shift+D"},
          {0, nullptr, nullptr},
          {ID_FILE_EXTRACT_ALL, QT_TRANSLATE_NOOP("CMainFrame", "&Extract All..."), "Ctrl+Shift+E"},
          {ID_FILE_EXTRACT, QT_TRANSLATE_NOOP("CMainFrame", "Ext&ract..."), "Ctrl+E"},
          {ID_FILE_DELETE, QT_TRANSLATE_NOOP("CMainFrame", "&Delete"), "Del"},
          {0, nullptr, nullptr},
          {ID_FILE_MOUNT, QT_TRANSLATE_NOOP("CMainFrame", "Moun&t as Folder"), "Ctrl+Shift+M"},
          {0, nullptr, nullptr},
          {ID_FILE_MRU_FILE1, QT_TRANSLATE_NOOP("CMainFrame", "Recent File"), nullptr},
          {0, nullptr, nullptr},
          {ID_APP_EXIT, QT_TRANSLATE_NOOP("CMainFrame", "E&xit"), "Ctrl+Q"}}},
        {QT_TRANSLATE_NOOP("CMainFrame", "&Tools"),
         {{ID_TOOLS_FILE_HASH, QT_TRANSLATE_NOOP("CMainFrame", "&File Hash..."), "Ctrl+H"},
          {ID_TOOLS_ENCRYPT_FILE, "&EncryptFie", nullptr},
          {ID_TOOLS_DECRYPT_FILE, "&DecryptFile", nullptr}}},
        {QT_TRANSLATE_NOOP("CMainFrame", "&View"),
         {{ID_VIEW_TOOLBAR, QT_TRANSLATE_NOOP("CMainFrame", "&Toolbar"), nullptr},
          {ID_VIEW_STATUS_BAR, QT_TRANSLATE_NOOP("CMainFrame", "&Status Bar"), nullptr}}},
        {QT_TRANSLATE_NOOP("CMainFrame", "&Help"),
         {{ID_HELP_FINDER, "&Help Topics", nullptr},
          {0, nullptr, nullptr},
          {ID_APP_ABOUT, QT_TRANSLATE_NOOP("CMainFrame", "&About Brellik..."), "F1"}}},
    };
    return menus;
}

const char* PromptFor(unsigned id)
{
    switch (id) {
    case ID_FILE_EXTRACT: return IDS_PROMPT_FILE_EXTRACT;
    case ID_FILE_DELETE: return IDS_PROMPT_FILE_DELETE;
    case ID_FILE_EXTRACT_ALL: return IDS_PROMPT_FILE_EXTRACT_ALL;
    case ID_FILE_NEW: return IDS_PROMPT_FILE_NEW;
    case ID_FILE_OPEN: return IDS_PROMPT_FILE_OPEN;
    case ID_FILE_SAVE: return IDS_PROMPT_FILE_SAVE;
    case ID_FILE_SAVE_AS: return IDS_PROMPT_FILE_SAVE_AS;
    case ID_FILE_CHANGE_PASSWORD: return IDS_PROMPT_FILE_CHANGE_PASSWORD;
    case ID_FILE_COMPACT: return IDS_PROMPT_FILE_COMPACT;
    case ID_FILE_MOUNT: return IDS_PROMPT_FILE_MOUNT;
    case ID_FILE_MRU_FILE1: return IDS_PROMPT_FILE_MRU;
    case ID_APP_ABOUT: return IDS_PROMPT_APP_ABOUT;
    case ID_APP_EXIT: return IDS_PROMPT_APP_EXIT;
    case ID_HELP_FINDER: return IDS_PROMPT_HELP_FINDER;
    case ID_CONTEXT_HELP: return IDS_PROMPT_CONTEXT_HELP;
    case ID_VIEW_TOOLBAR: return IDS_PROMPT_VIEW_TOOLBAR;
    case ID_VIEW_STATUS_BAR: return IDS_PROMPT_VIEW_STATUS_BAR;
    default: return nullptr;
    }
}

// The desktop theme's icon where it has one; otherwise our own, which every system can show.
QIcon ToolIcon(const char* themeName, const char* ownIcon)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), BrellikIcon(QString::fromLatin1(ownIcon)));
}

QStringList LocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (data != nullptr && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                paths.push_back(url.toLocalFile());
    return paths;
}
}  // namespace

CMainFrame::CMainFrame(CBrellikDoc* doc, CRecentFileList* recent, QWidget* parent)
    : QMainWindow(parent), m_pDoc(doc), m_pRecent(recent), m_pWork(new CBackgroundWork(this)),
      m_pView(new CBrellikView(doc, this)), m_pMount(new CFolderMount(this)), m_bMountOffered(CFolderMount::Offered())
{
    m_pView->SetBackgroundWork(m_pWork);
    // Status text belongs to the last command: each command starts with none, and says when it
    // was cancelled.
    connect(m_pWork, &CBackgroundWork::Started, this, &CMainFrame::ClearCommandResult);
    connect(m_pWork, &CBackgroundWork::Cancelled, this, [this] { ShowCommandResult(tr("Cancelled")); });
    connect(m_pWork, &CBackgroundWork::Finished, this, [this] {
        // A hover tip shown as the command began has no leave to take it away while a dialog
        // or the progress window had the pointer.
        statusBar()->showMessage(m_strResult);
        UpdateTitle();  // the command may have left changes unsaved
        if (m_bCloseWhenIdle) {
            m_bCloseWhenIdle = false;
            QTimer::singleShot(0, this, &QWidget::close);
        }
    });
    InitBrellikResources();
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(BrellikIcon(QStringLiteral("brellik")));
    setCentralWidget(m_pView);
    OnCreate();
    m_pDoc->AddObserver(this);
    if (m_pRecent != nullptr)
        connect(m_pRecent, &CRecentFileList::Changed, this, &CMainFrame::UpdateRecentFileMenu);
    connect(m_pView, &CBrellikView::CommandStateChanged, this, &CMainFrame::UpdateCommandUI);
    setAcceptDrops(true);
    PlaceInitially();
    m_pView->OnInitialUpdate();
    UpdateRecentFileMenu();
    UpdateTitle();
    UpdateStatusFormat();
}

CMainFrame::~CMainFrame()
{
    m_pDoc->RemoveObserver(this);
    m_pMount->Unmount();
}

namespace {
const char* const kGeometryKey = "MainWindow/geometry";

QSettings WindowSettings()
{
    return QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
}
}  // namespace

void CMainFrame::PlaceInitially()
{
    // The size and place the person left it at, kept on the screen it is now on.
    if (const QByteArray saved = WindowSettings().value(QLatin1String(kGeometryKey)).toByteArray();
        !saved.isEmpty() && restoreGeometry(saved))
        return;
    // A first start fits the screen at any scale factor, and is centred on it: a dialog of a
    // window not yet placed by the window manager would open at the top left.
    const QRect available = screen()->availableGeometry();
    const QSize size = QSize(760, 480).boundedTo(QSize(available.width() * 4 / 5, available.height() * 4 / 5));
    resize(size);
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

void CMainFrame::OnCreate()
{
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    ConnectCommands();
    // The single-file commands stay in the document, but nothing in the window reaches them.
    DeleteMenu(ID_TOOLS_ENCRYPT_FILE);
    DeleteMenu(ID_TOOLS_DECRYPT_FILE);
    DeleteMenu(ID_HELP_FINDER);
    // The last toolbar button is context help, which the program does not offer.
    const QList<QAction*> buttons = m_pToolBar->actions();
    if (!buttons.isEmpty())
        m_pToolBar->removeAction(buttons.last());
    m_pView->setAccessibleName(tr("Files in the vault"));
    m_pView->horizontalHeader()->setAccessibleName(tr("Columns"));
    m_pFormat->setAccessibleName(tr("Vault format"));
    m_pSummary->setAccessibleName(tr("Vault contents"));
    NameControls(this);
}

QAction* CMainFrame::MakeAction(unsigned id, const char* text, const char* shortcut)
{
    auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(tr(text), this);
    action->setData(id);
    if (shortcut != nullptr)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (const char* prompt = PromptFor(id))
        action->setStatusTip(UiText(prompt));
    m_actions[id] = action;
    return action;
}

void CMainFrame::BuildMenus()
{
    for (const MenuTable& table : Menus()) {
        QMenu* menu = menuBar()->addMenu(tr(table.title));
        m_menus.push_back(menu);
        if (m_pFileMenu == nullptr)
            m_pFileMenu = menu;
        for (const MenuEntry& e : table.items) {
            if (e.id == 0)
                menu->addSeparator();
            else
                menu->addAction(MakeAction(e.id, e.text, e.shortcut));
        }
    }
    if (QMenu* view = GetMenu(tr("&View"))) {
        view->addSeparator();
        view->addMenu(CreateCodePageMenu(m_pDoc, this));
    }
    GetAction(ID_FILE_MRU_FILE1)->setEnabled(false);
    GetAction(ID_VIEW_TOOLBAR)->setCheckable(true);
    GetAction(ID_FILE_MOUNT)->setCheckable(true);
    GetAction(ID_VIEW_STATUS_BAR)->setCheckable(true);
}

void CMainFrame::BuildToolBar()
{
    m_pToolBar = new QToolBar(tr("Standard"), this);
    m_pToolBar->setObjectName(QStringLiteral("ToolBar"));
    m_pToolBar->setIconSize(QSize(16, 16));
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    struct Button {
        unsigned id;
        const char* theme;
        const char* own;
        const char* tip;
    };
    const Button buttons[] = {
        {ID_FILE_NEW, "document-new", "new", QT_TRANSLATE_NOOP("CMainFrame", "New")},
        {ID_FILE_OPEN, "document-open", "open", QT_TRANSLATE_NOOP("CMainFrame", "Open")},
        {ID_FILE_SAVE, "document-save", "save", QT_TRANSLATE_NOOP("CMainFrame", "Save")},
        {0, nullptr, nullptr, nullptr},
        {ID_FILE_ADD_FILE, "list-add", "add", QT_TRANSLATE_NOOP("CMainFrame", "Add Files")},
        {ID_FILE_EXTRACT, "document-export", "extract", QT_TRANSLATE_NOOP("CMainFrame", "Extract")},
        {ID_FILE_EXTRACT_ALL, "archive-extract", "extract-all", QT_TRANSLATE_NOOP("CMainFrame", "Extract All")},
        {ID_FILE_DELETE, "edit-delete", "delete", QT_TRANSLATE_NOOP("CMainFrame", "Delete")},
        {0, nullptr, nullptr, nullptr},
        {ID_APP_ABOUT, "help-about", "about", QT_TRANSLATE_NOOP("CMainFrame", "About")},
        {ID_CONTEXT_HELP, "help-contextual", "about", QT_TRANSLATE_NOOP("CMainFrame", "Help")},
    };
    for (const Button& b : buttons) {
        if (b.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = MakeAction(b.id, b.tip);
        action->setIcon(ToolIcon(b.theme, b.own));
        action->setToolTip(tr(b.tip));
        m_pToolBar->addAction(action);
    }
}

void CMainFrame::BuildStatusBar()
{
    // This platform reports no lock-key states, so the bar carries no panes for them: the
    // vault's summary stays on the right, each command's result on the left.
    QStatusBar* bar = statusBar();
    m_pFormat = new QLabel(bar);
    m_pFormat->setObjectName(QStringLiteral("VaultFormat"));
    bar->addPermanentWidget(m_pFormat);
    m_pSummary = new QLabel(bar);
    m_pSummary->setObjectName(QStringLiteral("VaultSummary"));
    bar->addPermanentWidget(m_pSummary);
    connect(m_pView, &CBrellikView::CommandResult, this, &CMainFrame::ShowCommandResult);
}

void CMainFrame::UpdateStatusSummary() { m_pSummary->setText(m_pView->SummaryText()); }

void CMainFrame::UpdateStatusFormat()
{
    // A password belongs to a vault file that can be changed.
    GetAction(ID_FILE_CHANGE_PASSWORD)->setEnabled(!m_pDoc->GetPathName().IsEmpty() && !m_pDoc->IsReadOnly());
    // Only a saved strong vault leaves space behind.
    GetAction(ID_FILE_COMPACT)
        ->setEnabled(m_pDoc->IsStrong() && !m_pDoc->GetPathName().IsEmpty() && !m_pDoc->IsReadOnly());
    QAction* mount = GetAction(ID_FILE_MOUNT);
    mount->setVisible(m_bMountOffered);
    mount->setEnabled(m_bMountOffered && (m_pMount->IsMounted() || !m_pDoc->GetPathName().IsEmpty()));
    mount->setChecked(m_pMount->IsMounted());
    m_pFormat->setText(m_pDoc->IsStrong() ? UiText(IDS_FORMAT_STRONG) : UiText(IDS_FORMAT_CLASSIC));
}

void CMainFrame::OnFileChangePassword()
{
    if (m_pDoc->GetPathName().IsEmpty()) {
        AfxMessageBox(QT_TRANSLATE_NOOP("Brellik",
                                        "The vault has not been saved yet: it is saved under the password it is "
                                        "given then."),
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    CChangePasswordDlg dlg(!m_pDoc->IsStrong(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    bool changed = false;
    RunLong([&] { changed = m_pDoc->ChangePassword(dlg.m_strPassword, dlg.m_bConvert, dlg.m_bNewVaultKey) != FALSE; });
    if (changed)
        ShowCommandResult(dlg.m_bConvert ? tr("The password was changed and the vault converted to the strong format.")
                                         : tr("The password was changed."));
    dlg.m_strPassword.SecureEmpty();
}

void CMainFrame::OnFileMount()
{
    if (m_pMount->IsMounted()) {
        m_pMount->Unmount();
        ShowCommandResult(tr("The vault's folder was unmounted."));
    } else if (!m_pDoc->GetPathName().IsEmpty() &&
               m_pMount->Mount(*m_pDoc, [this](const std::function<void()>& work) { RunLong(work); })) {
        ShowCommandResult(tr("The vault is mounted read-only on %1.").arg(m_pMount->Folder()));
        (void)AfxGetUserInterface().OpenWithDefaultApplication(HostPath(m_pMount->Folder()));
    }
    UpdateStatusFormat();
}

void CMainFrame::UpdateMount()
{
    // Another vault opened, a new one started or the vault closed.
    if (m_pMount->IsMounted() && m_pMount->VaultPath() != m_pDoc->GetPathName())
        m_pMount->Unmount();
}

void CMainFrame::ShowCommandResult(const QString& text)
{
    m_strResult = text;
    statusBar()->showMessage(text);
}

void CMainFrame::ClearCommandResult()
{
    m_strResult.clear();
    statusBar()->clearMessage();
}

bool CMainFrame::event(QEvent* event)
{
    // A hover tip shows while the pointer is on its item; leaving it brings back the last
    // command's result rather than an empty bar.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        statusBar()->showMessage(tip.isEmpty() ? m_strResult : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::ConnectCommands()
{
    const auto on = [this](unsigned id, const std::function<void()>& handler) {
        connect(GetAction(id), &QAction::triggered, this, [handler] { RunCommand(handler); });
    };
    on(ID_FILE_NEW, [this] { OnFileNew(); });
    on(ID_FILE_OPEN, [this] { OnFileOpen(); });
    on(ID_FILE_SAVE, [this] { OnFileSave(); });
    on(ID_FILE_SAVE_AS, [this] {
        m_pWork->SetNextTitle(tr("Saving"));
        RunLong([this] { m_pDoc->OnFileSaveAs(); });
    });
    on(ID_FILE_CHANGE_PASSWORD, [this] { OnFileChangePassword(); });
    on(ID_FILE_COMPACT, [this] {
        bool compacted = false;
        RunLong([&] { compacted = m_pDoc->Compact() != FALSE; });
        if (compacted)
            ShowCommandResult(tr("The vault was compacted."));
    });
    on(ID_FILE_MOUNT, [this] { OnFileMount(); });
    connect(m_pMount, &CFolderMount::EndedOutside, this, &CMainFrame::UpdateStatusFormat);
    on(ID_FILE_ADD_FILE, [this] { m_pView->OnFileAddFile(); });
    on(ID_FILE_ADD_FOLDER, [this] { m_pView->OnFileAddFolder(); });
    on(ID_FILE_EXTRACT_ALL, [this] { m_pView->OnFileExtractAll(); });
    on(ID_FILE_EXTRACT, [this] { m_pView->OnFileExtract(); });
    on(ID_FILE_DELETE, [this] { m_pView->OnFileDelete(); });
    on(ID_APP_EXIT, [this] { close(); });
    on(ID_APP_ABOUT, [this] { OnAppAbout(); });
    for (unsigned id : {ID_TOOLS_FILE_HASH, ID_TOOLS_ENCRYPT_FILE, ID_TOOLS_DECRYPT_FILE})
        on(id, [this, id] { (void)m_pDoc->OnCmdMsg(id); });

    QAction* toolbar = GetAction(ID_VIEW_TOOLBAR);
    toolbar->setChecked(true);
    connect(toolbar, &QAction::toggled, m_pToolBar, &QToolBar::setVisible);
    connect(m_pToolBar, &QToolBar::visibilityChanged, toolbar,
            [this, toolbar](bool) { toolbar->setChecked(!m_pToolBar->isHidden()); });
    QAction* status = GetAction(ID_VIEW_STATUS_BAR);
    status->setChecked(true);
    connect(status, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
}

QAction* CMainFrame::GetAction(unsigned id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* CMainFrame::GetMenu(const QString& title) const
{
    for (QMenu* menu : m_menus)
        if (menu->title() == title)
            return menu;
    return nullptr;
}

void CMainFrame::DeleteMenu(unsigned id)
{
    auto it = m_actions.find(id);
    if (it == m_actions.end())
        return;
    QAction* action = it->second;
    for (QMenu* menu : m_menus)
        menu->removeAction(action);
    if (m_pToolBar != nullptr)
        m_pToolBar->removeAction(action);
    m_actions.erase(it);
    action->deleteLater();
}

void CMainFrame::UpdateCommandUI()
{
    const bool selection = m_pView->OnUpdateFileExtract();
    GetAction(ID_FILE_EXTRACT)->setEnabled(selection);
    GetAction(ID_FILE_DELETE)->setEnabled(selection);
    GetAction(ID_FILE_EXTRACT_ALL)->setEnabled(m_pView->OnUpdateFileExtractAll());
    UpdateStatusSummary();
    UpdateStatusFormat();
}

void CMainFrame::UpdateRecentFileMenu()
{
    for (QAction* a : m_recentActions) {
        m_pFileMenu->removeAction(a);
        a->deleteLater();
    }
    m_recentActions.clear();
    QAction* placeholder = GetAction(ID_FILE_MRU_FILE1);
    const QStringList paths = m_pRecent != nullptr ? m_pRecent->Paths() : QStringList();
    placeholder->setVisible(paths.isEmpty());
    for (int i = 0; i < paths.size(); ++i) {
        QString shown = QDir::toNativeSeparators(paths[i]);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), this);
        action->setData(ID_FILE_MRU_FILE1 + static_cast<unsigned>(i));
        action->setStatusTip(UiText(IDS_PROMPT_FILE_MRU));
        connect(action, &QAction::triggered, this, [this, i] { RunCommand([this, i] { OnFileMruFile(i); }); });
        m_pFileMenu->insertAction(placeholder, action);
        m_recentActions.push_back(action);
    }
}

void CMainFrame::RunLong(const std::function<void()>& command) { RunDocumentCommand(m_pWork, *m_pDoc, command); }

void CMainFrame::OnUpdate(CDocument*, long)
{
    if (!OnUiThread()) {
        CallOnUiThread([this] {
            UpdateMount();
            UpdateTitle();
            UpdateStatusFormat();
        });
        return;
    }
    UpdateMount();
    UpdateTitle();
    UpdateStatusFormat();
}

void CMainFrame::UpdateTitle()
{
    // Another vault, or the same one opened again: what the status bar said was about the last.
    const QString vault = PathText(m_pDoc->GetPathName()) + QLatin1Char('|') + PathText(m_pDoc->GetTitle());
    if (vault != m_strShownVault) {
        m_strShownVault = vault;
        ClearCommandResult();
    }
    const QString readOnly = m_pDoc->IsReadOnly() ? tr(" (read-only)") : QString();
    // Unsaved changes are marked with a leading "*", as the desktop's editors do.
    const QString modified = m_pDoc->IsModified() ? QStringLiteral("*") : QString();
    // A vault not yet saved has the document's default title, which the window translates.
    static_assert(std::string_view(CDocument::kDefaultTitle) == "Untitled");
    const bool untitled = m_pDoc->GetPathName().IsEmpty() && m_pDoc->GetTitle() == CDocument::kDefaultTitle;
    const QString title = untitled ? UiText(QT_TRANSLATE_NOOP("Brellik", "Untitled")) : PathText(m_pDoc->GetTitle());
    setWindowTitle(modified + title + readOnly + QStringLiteral(" - ") + QStringLiteral(IDS_APP_TITLE));
}

void CMainFrame::OnFileSave()
{
    // An unchanged vault is on disk as it is shown: rewriting it would only cost time.
    if (!m_pDoc->IsModified() && !m_pDoc->GetPathName().IsEmpty() && AfxGetFileStatus(m_pDoc->GetPathName()).exists) {
        ShowCommandResult(tr("No changes to save."));
        return;
    }
    m_pWork->SetNextTitle(tr("Saving"));
    RunLong([this] { m_pDoc->OnFileSave(); });
}

void CMainFrame::OnFileNew()
{
    RunLong([this] { (void)m_pDoc->NewDocumentFile(); });  // the save it may ask for is long
}

void CMainFrame::OnFileOpen()
{
    CString path;
    if (AfxGetUserInterface().AskOpenFileName(m_pDoc->DocumentFileDialog(IDS_OPEN_VAULT_TITLE), path))
        RunLong([this, &path] { (void)m_pDoc->OpenDocumentFile(path); });
}

void CMainFrame::OnFileMruFile(int index)
{
    if (m_pRecent == nullptr || index < 0 || index >= m_pRecent->Paths().size())
        return;
    const QString path = m_pRecent->Paths()[index];
    const CString bytes = HostPath(path);
    BOOL opened = FALSE;
    RunLong([this, &bytes, &opened] { opened = m_pDoc->OpenDocumentFile(bytes); });
    // A vault that has gone leaves the list; one that failed to open (a mistyped password)
    // stays on it.
    if (!opened && !AfxGetFileStatus(bytes).exists)
        m_pRecent->Remove(static_cast<int>(m_pRecent->Paths().indexOf(path)));
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    (void)dlg.exec();
}

void CMainFrame::OpenDroppedFiles(const QStringList& paths)
{
    RunLong([this, &paths] {
        for (const QString& path : paths) {
            AfxCheckCancel();
            (void)m_pDoc->OpenDocumentFile(HostPath(path));
        }
    });
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_pWork->IsRunning()) {
        // The work stops at its next progress point; the window closes once it has.
        if (!m_bCloseWhenIdle &&
            AfxMessageBox(
                QT_TRANSLATE_NOOP("Brellik", "Work is still running. Do you want to cancel it and close the window?"),
                MB_YESNO | MB_ICONQUESTION) == IDYES) {
            m_bCloseWhenIdle = true;
            AfxRequestCancel();
        }
        return;
    }
    bool close = false;
    RunCommand([this, &close] { RunLong([this, &close] { close = m_pDoc->SaveModified() != FALSE; }); });
    if (close) {
        m_pMount->Unmount();
        WindowSettings().setValue(QLatin1String(kGeometryKey), saveGeometry());
        event->accept();
    } else
        event->ignore();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);  // opening a dropped vault never moves it
        event->accept();
    } else {
        event->ignore();
    }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    activateWindow();
    // The password prompt comes after the drop has been answered.
    QTimer::singleShot(0, this, [this, paths] { RunCommand([this, &paths] { OpenDroppedFiles(paths); }); });
}
