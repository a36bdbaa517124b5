// The application shell: trimmed menus and toolbar, command line, drops, recent files, the
// shell association and the command boundary.
#include "UiTestSupport.h"

#include <BrellikApp.h>
#include <BrellikView.h>
#include <MainFrm.h>
#include <QtUserInterface.h>
#include <RecentFileList.h>
#include <ScriptedUserInterface.h>
#include <ShellRegistration.h>
#include <TempDir.h>

#include <ChangePasswordDlg.h>
#include <Resource.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QSet>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {
CBrellikApp::Options HeadlessOptions()
{
    CBrellikApp::Options o;
    o.installUserInterface = false;
    o.registerShellFileTypes = false;
    o.showMainWindow = false;
    return o;
}

// Each item as "text|shortcut|id", separators as "-".
QStringList Items(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else
            out << a->text() + QLatin1Char('|') + a->shortcut().toString() + QLatin1Char('|') +
                       QString::number(a->data().toUInt());
    }
    return out;
}

// A vault holding one file, made through the document as the program would.
std::string MakeVault(const TempDir& dir, const std::string& password)
{
    ScriptedUserInterface ui;
    std::string vault = dir / "sample.brl";
    WriteWholeFile(dir / "inside.txt", "inside");
    ui.saveNames = {vault};
    ui.passwords = {password};
    CBrellikDoc doc;
    doc.NewDocumentFile();
    doc.AddFile(CString(dir / "inside.txt"), -1);
    return vault;
}

class ThrowingDoc : public CBrellikDoc {
public:
    int kind = 0;
    BOOL ExtractAll(const CString&, BOOL) override
    {
        switch (kind) {
        case 0: AfxThrowFileException(CFileException::diskFull, 28, "/full/disk");
        case 1: AfxThrowUserException();
        default: throw std::runtime_error("out of range");
        }
    }
};
}  // namespace

class TestMainFrame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void menusAreTrimmedAtStartUp();
    void toolbarHasTenEntriesAndStatusBarTheSummary();
    void startWithoutArgumentsShowsUntitledVault();
    void startWithVaultPathAsksPasswordAndOpens();
    void startWithWrongPasswordKeepsTheWindowWithANewVault();
    void fileDroppedOnFrameOpensAsVault();
    void recentFileListKeepsLastFour();
    void recentPathsAreCanonical();
    void shellAssociationIsWritten();
    void exceptionsEndAtTheCommandBoundary();
    void openVaultRefusesAnotherWriterAndReadOnlyShowsInTheTitle();
    void everyCommandHasAUniqueKeyListedInTheManPage();
    void contextMenuOpensFromTheKeyboard();
    void firstSizeFitsTheScreenAndIsRemembered();
    void aVaultInUseOpensReadOnlyInASecondWindow();
    void codePageChoiceIsKeptAndDecodesTheNames();
    void changePasswordConvertsAndTheStatusBarShowsTheFormat();
};

void TestMainFrame::init()
{
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication)).clear();
}

void TestMainFrame::menusAreTrimmedAtStartUp()
{
    ScriptedUserInterface ui;
    CBrellikApp app(HeadlessOptions());
    QVERIFY(app.InitInstance({QStringLiteral("Brellik")}));
    CMainFrame* frame = app.GetMainFrame();
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{"&File", "&Tools", "&View", "&Help"}));
    QCOMPARE(Items(frame->GetMenu(QStringLiteral("&File"))->actions()),
             (QStringList{"&New|Ctrl+N|57600", "&Open...|Ctrl+O|57601", "&Save|Ctrl+S|57603",
                          "Save &As...|Ctrl+Shift+S|57604", "Change &Password...|Ctrl+Shift+P|32779",
                          "Co&mpact|Ctrl+Shift+K|32781", "-", "Add F&ile...|Ctrl+Shift+A|32777",
                          "Add &Folder...|Ctrl+Shift+D|32778", "-", "&Extract All...|Ctrl+Shift+E|32776",
                          "Ext&ract...|Ctrl+E|32774", "&Delete|Del|32775", "-", "Moun&t as Folder|Ctrl+Shift+M|32780",
                          "-", "Recent File||57616", "-", "E&xit|Ctrl+Q|57665"}));
    QCOMPARE(Items(frame->GetMenu(QStringLiteral("&Tools"))->actions()), (QStringList{"&File Hash...|Ctrl+H|32771"}));
    QCOMPARE(Items(frame->GetMenu(QStringLiteral("&View"))->actions()),
             (QStringList{"&Toolbar||59392", "&Status Bar||59393", "-", "Windows &Code Page||0"}));
    QCOMPARE(Items(frame->GetMenu(QStringLiteral("&Help"))->actions()),
             (QStringList{"-", "&About Brellik...|F1|57664"}));
    // Nothing in the window reaches the single-file commands or help topics.
    QVERIFY(frame->GetAction(32772) == nullptr);
    QVERIFY(frame->GetAction(32773) == nullptr);
    QVERIFY(frame->GetAction(57667) == nullptr);
    QVERIFY(!frame->GetAction(57616)->isEnabled());
    QCOMPARE(frame->GetAction(32774)->statusTip(), QStringLiteral("Extract the selected file(s)"));
    QCOMPARE(frame->GetAction(32775)->statusTip(), QStringLiteral("Delete the selected file(s)"));
    QCOMPARE(frame->GetAction(32776)->statusTip(), QStringLiteral("Extract all files"));

    // File Hash reaches the document's command, which opens the tool through the seam.
    frame->GetAction(32771)->trigger();
    QCOMPARE(ui.Count("hash"), 1);
}

void TestMainFrame::toolbarHasTenEntriesAndStatusBarTheSummary()
{
    ScriptedUserInterface ui;
    CBrellikDoc doc;
    CMainFrame frame(&doc, nullptr);
    QStringList entries;
    for (QAction* a : frame.GetToolBar()->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : QString::number(a->data().toUInt()));
    QCOMPARE(entries, (QStringList{"57600", "57601", "57603", "-", "32777", "32774", "32776", "32775", "-", "57664"}));
    // Each button draws at toolbar size, from the theme or from our own renditions.
    for (QAction* a : frame.GetToolBar()->actions())
        QVERIFY(a->isSeparator() || !a->icon().pixmap(16, 16).isNull());
    // No dead lock-key panes: the bar holds the vault's summary only.
    const QList<QLabel*> labels = frame.statusBar()->findChildren<QLabel*>();
    for (QLabel* label : labels)
        QVERIFY(label->text() != QStringLiteral("CAP") && label->text() != QStringLiteral("NUM"));
    QCOMPARE(frame.GetSummary()->text(), QStringLiteral("0 files, 0 bytes"));
    frame.GetAction(59392)->setChecked(false);
    QVERIFY(frame.GetToolBar()->isHidden());
}

void TestMainFrame::startWithoutArgumentsShowsUntitledVault()
{
    ScriptedUserInterface ui;
    CBrellikApp app(HeadlessOptions());
    QVERIFY(app.InitInstance({QStringLiteral("Brellik")}));
    QCOMPARE(app.GetMainFrame()->windowTitle(), QStringLiteral("Untitled - Brellik"));
    QCOMPARE(app.GetMainFrame()->GetView()->model()->rowCount(), 0);
    QCOMPARE(ui.Count("password"), 0);
}

void TestMainFrame::startWithVaultPathAsksPasswordAndOpens()
{
    TempDir dir;
    const std::string vault = MakeVault(dir, "secret");
    ScriptedUserInterface ui;
    ui.passwords = {"secret"};
    CBrellikApp app(HeadlessOptions());
    QVERIFY(app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}));
    QCOMPARE(ui.passwordPurposes, (std::vector<PasswordPurpose>{PasswordPurpose::openVault}));
    QCOMPARE(app.GetMainFrame()->windowTitle(), QStringLiteral("sample.brl - Brellik"));
    QCOMPARE(ShownNames(*app.GetMainFrame()->GetView()), (std::vector<std::string>{"inside.txt"}));
    QCOMPARE(ui.Texts("recent"), (std::vector<std::string>{vault}));
}

void TestMainFrame::startWithWrongPasswordKeepsTheWindowWithANewVault()
{
    TempDir dir;
    const std::string vault = MakeVault(dir, "secret");
    ScriptedUserInterface ui;
    ui.passwords = {"wrong"};
    CBrellikApp app(HeadlessOptions());
    QVERIFY(app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}));
    QCOMPARE(ui.Count("message"), 1);  // the document says why
    QCOMPARE(app.GetMainFrame()->windowTitle(), QStringLiteral("Untitled - Brellik"));
    QVERIFY(ShownNames(*app.GetMainFrame()->GetView()).empty());
    QVERIFY(app.GetDocument()->GetPathName().IsEmpty());
}

void TestMainFrame::fileDroppedOnFrameOpensAsVault()
{
    TempDir dir;
    const std::string vault = MakeVault(dir, "pw");
    ScriptedUserInterface ui;
    ui.passwords = {"pw"};
    CBrellikDoc doc;
    doc.NewDocumentFile();
    CMainFrame frame(&doc, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(vault))});
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&frame, &drop);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);  // never a move: the vault stays where it is
    QCOMPARE(ui.Count("password"), 0);            // asked once the drop has been answered
    QTRY_COMPARE(doc.GetPathName().str(), vault);
    QVERIFY(std::filesystem::exists(vault));
    QCOMPARE(frame.windowTitle(), QStringLiteral("sample.brl - Brellik"));
    QCOMPARE(ShownNames(*frame.GetView()), (std::vector<std::string>{"inside.txt"}));
}

void TestMainFrame::recentFileListKeepsLastFour()
{
    ScriptedUserInterface scripted;
    CRecentFileList recent(4);
    recent.ReadList();
    QtUserInterface qtUi(&recent);
    for (const char* p : {"/v/1.brl", "/v/2.brl", "/v/3.brl", "/v/4.brl", "/v/5.brl"})
        qtUi.AddToRecentFileList(p);
    QCOMPARE(recent.Paths(), (QStringList{"/v/5.brl", "/v/4.brl", "/v/3.brl", "/v/2.brl"}));
    qtUi.AddToRecentFileList("/v/3.brl");
    QCOMPARE(recent.Paths(), (QStringList{"/v/3.brl", "/v/5.brl", "/v/4.brl", "/v/2.brl"}));

    // The next run reads the same list, and the File menu shows it in place of the placeholder.
    CRecentFileList next(4);
    next.ReadList();
    QCOMPARE(next.Paths(), recent.Paths());
    CBrellikDoc doc;
    CMainFrame frame(&doc, &next);
    QStringList shown;
    for (QAction* a : frame.GetMenu(QStringLiteral("&File"))->actions())
        if (a->isVisible() && a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit())
            shown << a->text();
    QCOMPARE(shown, (QStringList{"&1 /v/3.brl", "&2 /v/5.brl", "&3 /v/4.brl", "&4 /v/2.brl"}));
    QVERIFY(!frame.GetAction(57616)->isVisible());
}

void TestMainFrame::recentPathsAreCanonical()
{
    TempDir dir;
    const std::string vault = MakeVault(dir, "pw");
    std::filesystem::create_directories(dir.path() / "sub");
    std::filesystem::create_symlink(vault, dir.path() / "link.brl");
    const QString canonical = QFileInfo(QString::fromStdString(vault)).canonicalFilePath();
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(dir.path().string())));

    CRecentFileList recent(4);
    for (const char* typed : {"sample.brl", "sub/../sample.brl", "link.brl", "./sample.brl"})
        recent.Add(QString::fromLatin1(typed));
    recent.Add(canonical);
    QCOMPARE(recent.Paths(), QStringList{canonical});

    // A relative path on the command line opens the vault under its absolute name.
    {
        ScriptedUserInterface ui;
        ui.passwords = {"pw"};
        CBrellikApp app(HeadlessOptions());
        QVERIFY(app.InitInstance({QStringLiteral("Brellik"), QStringLiteral("sub/../sample.brl")}));
        QCOMPARE(QString::fromStdString(app.GetDocument()->GetPathName().str()), canonical);
        QCOMPARE(ui.Texts("recent"), (std::vector<std::string>{canonical.toStdString()}));
    }
    QVERIFY(QDir::setCurrent(before));
}

void TestMainFrame::shellAssociationIsWritten()
{
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!home.isEmpty());
    const std::string data = home.toStdString();
    // The system's data directories are the test's own: on this machine the package may be in.
    TempDir system;
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(system.path().string()));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/applications")));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/mime/packages")));
    // What an earlier build tree left under the packaged names goes; the package's own stays.
    WriteWholeFile(data + "/applications/brellik.desktop",
                   "[Desktop Entry]\nName=Brellik\nExec=\"/old/build/Brellik\" %f\n");
    WriteWholeFile(data + "/mime/packages/brellik.xml", "<mime-info/>");
    QVERIFY(RegisterShellFileTypes(QStringLiteral("/opt/my apps/Brellik"), false));
    QVERIFY(!QFile::exists(home + QStringLiteral("/applications/brellik.desktop")));
    QVERIFY(!QFile::exists(home + QStringLiteral("/mime/packages/brellik.xml")));
    // The build tree's own names, which never shadow an installed package's.
    QFile entry(home + QStringLiteral("/applications/brellik-dev.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray desktop = entry.readAll();
    QVERIFY(desktop.contains("Exec=\"/opt/my apps/Brellik\" %f"));
    QVERIFY(desktop.contains("\nName=Brellik (build tree)\n"));
    QVERIFY(desktop.contains("\nIcon=brellik-dev\n"));
    QVERIFY(desktop.contains("MimeType=application/x-brellik-vault;"));
    QFile mime(home + QStringLiteral("/mime/packages/brellik-dev.xml"));
    QVERIFY(mime.open(QIODevice::ReadOnly));
    const QByteArray xml = mime.readAll();
    QVERIFY(xml.contains("<glob pattern=\"*.brl\"/>"));
    QVERIFY(xml.contains("<comment>Brellik vault</comment>"));
    QVERIFY(xml.contains("<icon name=\"brellik-dev\"/>"));
    QVERIFY(QFile::exists(home + QStringLiteral("/icons/hicolor/48x48/apps/brellik-dev.png")));
    QVERIFY(!QFile::exists(home + QStringLiteral("/icons/hicolor/48x48/apps/brellik.png")));

    // The package's own per-user entry, if a person copied one there, is not the build tree's.
    WriteWholeFile(data + "/applications/brellik.desktop", "[Desktop Entry]\nName=Brellik\nExec=Brellik %f\n");
    QVERIFY(RegisterShellFileTypes(QStringLiteral("/opt/my apps/Brellik"), false));
    QVERIFY(QFile::exists(home + QStringLiteral("/applications/brellik.desktop")));
    QVERIFY(QFile::remove(home + QStringLiteral("/applications/brellik.desktop")));

    // A build tree started while the package is installed leaves the file type to the package,
    // and takes its own entry back; once the package is gone, it writes it again.
    std::filesystem::create_directories(system.path() / "applications");
    WriteWholeFile(system / "applications/brellik.desktop", "[Desktop Entry]\nExec=Brellik %f\n");
    QVERIFY(RegisterShellFileTypes(QStringLiteral("/opt/my apps/Brellik"), false));
    QVERIFY(!QFile::exists(home + QStringLiteral("/applications/brellik-dev.desktop")));
    QVERIFY(!QFile::exists(home + QStringLiteral("/mime/packages/brellik-dev.xml")));
    QVERIFY(!QFile::exists(home + QStringLiteral("/icons/hicolor/48x48/apps/brellik-dev.png")));
    QVERIFY(QFile::remove(QString::fromStdString(system / "applications/brellik.desktop")));
    QVERIFY(RegisterShellFileTypes(QStringLiteral("/opt/my apps/Brellik"), false));
    QVERIFY(QFile::exists(home + QStringLiteral("/applications/brellik-dev.desktop")));

    // An installed program leaves the association to the files installed beside it.
    TempDir prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    std::filesystem::create_directories(prefix.path() / "share/applications");
    WriteWholeFile(prefix / "share/applications/brellik.desktop", "[Desktop Entry]\n");
    const QString userDesktop = home + QStringLiteral("/applications/brellik-dev.desktop");
    QVERIFY(QFile::remove(userDesktop));
    const QString installed = QString::fromStdString(prefix / "bin/Brellik");
    QVERIFY(IsSystemInstall(installed));
    QVERIFY(!IsSystemInstall(QStringLiteral("/opt/my apps/Brellik")));
    QVERIFY(RegisterShellFileTypes(installed, false));
    QVERIFY(!QFile::exists(userDesktop));

    // A data directory that cannot be written is reported, not thrown, and start-up goes on.
    TempDir dir;
    WriteWholeFile(dir / "not-a-dir", "x");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir / "not-a-dir"));
    // A prefix of the test's own: under a real one the installed program's files may be there.
    QVERIFY(!RegisterShellFileTypes(QString::fromStdString(dir / "bin/Brellik"), false));
    {
        ScriptedUserInterface ui;
        CBrellikApp::Options o = HeadlessOptions();
        o.registerShellFileTypes = true;
        CBrellikApp app(o);
        QVERIFY(app.InitInstance({QStringLiteral("Brellik")}));
    }
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    dataDirs.isNull() ? qunsetenv("XDG_DATA_DIRS") : qputenv("XDG_DATA_DIRS", dataDirs);
}

void TestMainFrame::exceptionsEndAtTheCommandBoundary()
{
    ScriptedUserInterface ui;
    ThrowingDoc doc;
    CMainFrame frame(&doc, nullptr);
    AddRecord(doc, "a", 1);
    doc.UpdateAllViews(nullptr);
    QAction* extractAll = frame.GetAction(32776);
    QVERIFY(extractAll->isEnabled());

    ui.folders = {"/t", "/t", "/t"};
    extractAll->trigger();  // a file exception: the standard error box
    QCOMPARE(ui.Count("error"), 1);
    QCOMPARE(ui.Texts("error")[0], CFileException(CFileException::diskFull, 28, "/full/disk").GetErrorMessage().str());
    doc.kind = 1;
    extractAll->trigger();  // a user exception: silent
    QCOMPARE(ui.Count("error"), 1);
    QCOMPARE(ui.Count("message"), 0);
    doc.kind = 2;
    extractAll->trigger();  // anything else: an error message
    QCOMPARE(ui.Texts("message"), (std::vector<std::string>{"out of range"}));
}

void TestMainFrame::openVaultRefusesAnotherWriterAndReadOnlyShowsInTheTitle()
{
    TempDir dir;
    const std::string vault = MakeVault(dir, "secret");
    WriteWholeFile(dir / "pw", "secret\n");
    WriteWholeFile(dir / "more.txt", "more");
    const std::string before = ReadWholeFile(vault);
    {
        ScriptedUserInterface ui;
        ui.passwords = {"secret"};
        CBrellikApp app(HeadlessOptions());
        QVERIFY(app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}));
        QCOMPARE(app.GetMainFrame()->windowTitle(), QStringLiteral("sample.brl - Brellik"));
#ifdef BRELLIK_CLI_PATH
        QProcess cli;
        cli.start(QStringLiteral(BRELLIK_CLI_PATH),
                  {QStringLiteral("add"), QString::fromStdString(vault), QString::fromStdString(dir / "more.txt"),
                   QStringLiteral("--password-file"), QString::fromStdString(dir / "pw")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("is in use by process %1").arg(::getpid())), qPrintable(err));
        QCOMPARE(ReadWholeFile(vault), before);
#endif
    }
    // A vault its permissions keep from being written opens, and says so in the title.
    QCOMPARE(::chmod(vault.c_str(), 0444), 0);
    ScriptedUserInterface ui;
    ui.passwords = {"secret"};
    CBrellikApp app(HeadlessOptions());
    QVERIFY(app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}));
    QCOMPARE(app.GetMainFrame()->windowTitle(), QStringLiteral("sample.brl (read-only) - Brellik"));
    QCOMPARE(ShownNames(*app.GetMainFrame()->GetView()), (std::vector<std::string>{"inside.txt"}));
}

BRELLIK_QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"

void TestMainFrame::codePageChoiceIsKeptAndDecodesTheNames()
{
    ScriptedUserInterface ui;
    TempDir dir;
    {
        CBrellikApp app(HeadlessOptions());
        QVERIFY(app.InitInstance({QStringLiteral("Brellik")}));
        QCOMPARE(app.GetDocument()->GetCodePage(), std::string("CP1252"));
        auto* menu = app.GetMainFrame()->findChild<QMenu*>(QStringLiteral("CodePageMenu"));
        QVERIFY(menu != nullptr);
        QAction* cyrillic = nullptr;
        for (QAction* a : menu->actions()) {
            QCOMPARE(a->isChecked(), a->data().toString() == QStringLiteral("CP1252"));
            if (a->data().toString() == QStringLiteral("CP1251"))
                cyrillic = a;
        }
        QVERIFY(cyrillic != nullptr);
        cyrillic->trigger();
        QCOMPARE(app.GetDocument()->GetCodePage(), std::string("CP1251"));
    }
    // The next start takes the choice from the settings, and the list shows a vault's narrow
    // names in it. A host name that is not UTF-8 is stored with its bytes: here CP1251's.
    const std::string vault = dir / "ru.brl";
    {
        ScriptedUserInterface maker;
        const std::string source = dir / "\xCF\xF0\xE8\xE2\xE5\xF2.txt";
        WriteWholeFile(source, "privet");
        maker.saveNames = {vault};
        maker.passwords = {"pw"};
        CBrellikDoc doc;
        doc.NewDocumentFile();
        QVERIFY(doc.AddFile(CString(source), -1));
    }
    CBrellikApp app(HeadlessOptions());
    ui.passwords = {"pw"};
    QVERIFY(app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}));
    QCOMPARE(app.GetDocument()->GetCodePage(), std::string("CP1251"));
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";
    QCOMPARE(ShownNames(*app.GetMainFrame()->GetView()), std::vector<std::string>{privet});
    for (QAction* a : app.GetMainFrame()->findChild<QMenu*>(QStringLiteral("CodePageMenu"))->actions())
        if (a->data().toString() == QStringLiteral("CP1252"))
            a->trigger();
    QCOMPARE(ShownNames(*app.GetMainFrame()->GetView()),
             std::vector<std::string>{"\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2.txt"});
}

void TestMainFrame::changePasswordConvertsAndTheStatusBarShowsTheFormat()
{
    TempDir dir;
    const std::string vault = MakeVault(dir, "old");
    ScriptedUserInterface ui;
    ui.passwords = {"old"};
    CBrellikApp app(HeadlessOptions());
    QVERIFY(app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}));
    CMainFrame* frame = app.GetMainFrame();
    auto* format = frame->findChild<QLabel*>(QStringLiteral("VaultFormat"));
    QVERIFY(format != nullptr);
    QCOMPARE(format->text(), QStringLiteral("Classic format"));
    QAction* change = frame->GetAction(ID_FILE_CHANGE_PASSWORD);
    QVERIFY(change != nullptr && change->isEnabled());

    // Cancelled, nothing changes; then a new password and the conversion.
    const std::string before = ReadWholeFile(vault);
    for (const bool accept : {false, true}) {
        QTimer::singleShot(0, [accept] {
            auto* dlg = qobject_cast<CChangePasswordDlg*>(QApplication::activeModalWidget());
            QVERIFY(dlg != nullptr);
            QVERIFY(dlg->ConvertBox() != nullptr);
            if (!accept) {
                dlg->reject();
                return;
            }
            dlg->PasswordEdit()->setText(QStringLiteral("new"));
            dlg->ConfirmEdit()->setText(QStringLiteral("new"));
            dlg->ConvertBox()->setChecked(true);
            dlg->OkButton()->click();
        });
        change->trigger();
        if (!accept)
            QVERIFY(ReadWholeFile(vault) == before);
    }
    QCOMPARE(format->text(), QStringLiteral("Strong format"));

    // The strong vault's dialog offers a new vault key instead, which seals its block anew.
    const std::string converted = ReadWholeFile(vault);
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CChangePasswordDlg*>(QApplication::activeModalWidget());
        QVERIFY(dlg != nullptr);
        QVERIFY(dlg->ConvertBox() == nullptr);
        QVERIFY(dlg->NewVaultKeyBox() != nullptr);
        dlg->PasswordEdit()->setText(QStringLiteral("newer"));
        dlg->ConfirmEdit()->setText(QStringLiteral("newer"));
        dlg->NewVaultKeyBox()->setChecked(true);
        dlg->OkButton()->click();
    });
    change->trigger();
    const std::string rekeyed = ReadWholeFile(vault);
    QCOMPARE(rekeyed.size(), converted.size());
    const std::size_t tail = 16 + std::string("inside").size();
    QVERIFY(rekeyed.substr(rekeyed.size() - tail) != converted.substr(converted.size() - tail));

    CBrellikDoc reader;
    reader.SetOpenForChange(false);
    ui.passwords = {"new", "newer"};
    QVERIFY(!reader.OpenDocumentFile(CString(vault)));
    QVERIFY(reader.OpenDocumentFile(CString(vault)));
    QVERIFY(reader.IsStrong());
    QCOMPARE(reader.m_files.GetSize(), 1);
    QCOMPARE(reader.m_files[0].m_strName.str(), std::string("inside.txt"));
}

void TestMainFrame::everyCommandHasAUniqueKeyListedInTheManPage()
{
    ScriptedUserInterface ui;
    CBrellikDoc doc;
    CMainFrame frame(&doc, nullptr);
    // The commands that open a dialog say so with "...".
    const std::set<unsigned> dialogs = {ID_FILE_OPEN,     ID_FILE_SAVE_AS,    ID_FILE_CHANGE_PASSWORD,
                                        ID_FILE_ADD_FILE, ID_FILE_ADD_FOLDER, ID_FILE_EXTRACT_ALL,
                                        ID_FILE_EXTRACT,  ID_TOOLS_FILE_HASH, ID_APP_ABOUT};
    // Toggles and the recent-file entries are no commands of their own.
    const std::set<unsigned> keyless = {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0};
    QFile page(QStringLiteral(BRELLIK_MAN_PAGE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll());
    QSet<QString> keys;
    for (QAction* top : frame.menuBar()->actions()) {
        QSet<QChar> mnemonics;
        for (QAction* a : top->menu()->actions()) {
            if (a->isSeparator() || a->menu() != nullptr || a->data().toUInt() == ID_FILE_MRU_FILE1)
                continue;
            const QString text = a->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0, qPrintable(text));
            QVERIFY2(!mnemonics.contains(text[amp + 1].toLower()), qPrintable(top->text() + QLatin1Char('>') + text));
            mnemonics.insert(text[amp + 1].toLower());
            const unsigned id = a->data().toUInt();
            QCOMPARE(text.endsWith(QStringLiteral("...")), dialogs.count(id) == 1);
            if (keyless.count(id) == 1)
                continue;
            const QString key = a->shortcut().toString();
            QVERIFY2(!key.isEmpty(), qPrintable(text));
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
            // The man page names the key, and on the next line the command.
            QString name = text;
            name.remove(QLatin1Char('&')).remove(QStringLiteral("..."));
            QVERIFY2(manual.contains(QStringLiteral(".B %1\n%2").arg(key, name)),
                     qPrintable(key + QLatin1Char(' ') + name));
        }
    }
    QCOMPARE(frame.GetAction(ID_APP_ABOUT)->shortcut(), QKeySequence(Qt::Key_F1));
}

void TestMainFrame::contextMenuOpensFromTheKeyboard()
{
    ScriptedUserInterface ui;
    CBrellikDoc doc;
    AddRecord(doc, "a.txt", 1);
    CMainFrame frame(&doc, nullptr);
    frame.show();
    CBrellikView* view = frame.GetView();
    view->OnUpdate(nullptr, 0);
    view->setCurrentIndex(view->model()->index(0, 0));
    QStringList shown;
    connect(view, &CBrellikView::ContextMenuShown, this, [&shown](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                shown << a->text();
        QTimer::singleShot(0, menu, &QMenu::close);
    });
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(shown, (QStringList{"&Open", "Ext&ract...", "&Delete"}));
    shown.clear();
    QTest::keyClick(view, Qt::Key_Menu);
    QCOMPARE(shown.size(), 3);
}

void TestMainFrame::firstSizeFitsTheScreenAndIsRemembered()
{
    ScriptedUserInterface ui;
    CBrellikDoc doc;
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication))
        .remove(QStringLiteral("MainWindow/geometry"));
    QSize first;
    {
        CMainFrame frame(&doc, nullptr);
        const QRect available = frame.screen()->availableGeometry();
        QVERIFY(frame.width() <= available.width() * 4 / 5 && frame.height() <= available.height() * 4 / 5);
        QVERIFY(available.contains(frame.geometry()));
        frame.show();
        frame.resize(frame.width() - 40, frame.height() - 30);
        first = frame.size();
        QVERIFY(frame.close());
    }
    CMainFrame again(&doc, nullptr);
    QCOMPARE(again.size(), first);
}

void TestMainFrame::aVaultInUseOpensReadOnlyInASecondWindow()
{
    TempDir dir;
    const std::string vault = MakeVault(dir, "secret");
    ScriptedUserInterface ui;
    ui.passwords = {"secret", "secret"};
    CBrellikApp first(HeadlessOptions());
    QVERIFY(first.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}));
    QCOMPARE(first.GetMainFrame()->windowTitle(), QStringLiteral("sample.brl - Brellik"));
    // The second holds its own open file, whose lock the first's refuses: it looks, and says so.
    CBrellikApp second(HeadlessOptions());
    QVERIFY(second.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}));
    QCOMPARE(ui.Count("message"), 0);
    QCOMPARE(second.GetMainFrame()->windowTitle(), QStringLiteral("sample.brl (read-only) - Brellik"));
    QCOMPARE(ShownNames(*second.GetMainFrame()->GetView()), (std::vector<std::string>{"inside.txt"}));
    QVERIFY(second.GetDocument()->ExtractFile(0, CString(dir / "out.txt")));
    QCOMPARE(ReadWholeFile(dir / "out.txt"), std::string("inside"));
    WriteWholeFile(dir / "more.txt", "more");
    QVERIFY(!second.GetDocument()->AddFile(CString(dir / "more.txt"), -1));
    QVERIFY(QString::fromStdString(ui.Texts("message").back())
                .contains(QStringLiteral("is open read-only: it is in use by process %1").arg(::getpid())));
}
