// The program's home on the desktop: where its settings live and the version it says it is.
#include "UiTestSupport.h"

#include <AboutDlg.h>
#include <AppSettings.h>
#include <DefaultApplication.h>
#include <BrellikApp.h>
#include <MainFrm.h>
#include <RecentFileList.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <filesystem>
#include <unistd.h>
#include <utility>

class TestAppHome : public QObject {
    Q_OBJECT
private slots:
    void init();
    void oldSettingsAreTakenOverOnce();
    void recentFilesMoveToTheirOwnGroupOnce();
    void aboutShowsTheBuildsVersionLicenceAndDocs();
    void openSaysSoOnlyWhenAnApplicationTakesTheFile();
    void aSecondWindowStepsAsideFromTheFirst();
};

namespace {
QSettings Current()
{
    return QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
}
QSettings Old()
{
    return QSettings(QString::fromLatin1(kOldSettingsOrganization), QString::fromLatin1(kSettingsApplication));
}
}  // namespace

void TestAppHome::init()
{
    for (const QString& file : {Current().fileName(), Old().fileName()})
        QFile::remove(file);
}

void TestAppHome::oldSettingsAreTakenOverOnce()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QCOMPARE(Current().fileName(), config + QStringLiteral("/Brellik/Brellik.conf"));
    QCOMPARE(Old().fileName(), config + QStringLiteral("/Local AppWizard-Generated Applications/Brellik.conf"));

    TempDir dir;
    const QString vault = QString::fromStdString(dir / "kept.brl");
    WriteWholeFile(vault.toStdString(), "x");
    const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03\x00\x00", 8);
    {
        QSettings old = Old();
        old.setValue(QStringLiteral("Recent File List/File1"), vault);
        old.setValue(QStringLiteral("MainWindow/geometry"), geometry);
        old.setValue(QStringLiteral("Settings/CodePage"), QStringLiteral("CP1252"));
    }
    {
        ScriptedUserInterface ui;
        CBrellikApp::Options o;
        o.installUserInterface = false;
        o.registerShellFileTypes = false;
        o.showMainWindow = false;
        CBrellikApp app(o);
        QVERIFY(app.InitInstance({QStringLiteral("Brellik")}));
        QCOMPARE(app.GetRecentFileList()->Paths(), QStringList{vault});
    }
    QCOMPARE(Current().value(QStringLiteral("MainWindow/geometry")).toByteArray().left(8), geometry);
    QCOMPARE(Current().value(QStringLiteral("Settings/CodePage")).toString(), QStringLiteral("CP1252"));
    QCOMPARE(Current().value(QStringLiteral("RecentFiles/File1")).toString(), vault);
    // The old file and its folder are gone: nothing is left there to go stale.
    QVERIFY(!QFile::exists(Old().fileName()));
    QVERIFY(!QDir(config + QStringLiteral("/Local AppWizard-Generated Applications")).exists());

    // Once only: an old file that reappears does not overwrite what the program has since kept.
    Old().setValue(QStringLiteral("Settings/CodePage"), QStringLiteral("CP1251"));
    QVERIFY(!MigrateOldSettings());
    QCOMPARE(Current().value(QStringLiteral("Settings/CodePage")).toString(), QStringLiteral("CP1252"));
    QVERIFY(QFile::exists(Old().fileName()));

    // Nothing to take over: nothing is written.
    init();
    QVERIFY(!MigrateOldSettings());
    QVERIFY(!QFile::exists(Current().fileName()));
}

void TestAppHome::recentFilesMoveToTheirOwnGroupOnce()
{
    TempDir dir;
    const QString older = QString::fromStdString(dir / "older.brl");
    const QString newer = QString::fromStdString(dir / "newer.brl");
    WriteWholeFile(older.toStdString(), "x");
    WriteWholeFile(newer.toStdString(), "x");
    const auto fileText = [] {
        QFile file(Current().fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    // The old group: read, written under the new name, and gone from the file.
    Current().setValue(QStringLiteral("Recent File List/File1"), older);
    QVERIFY(fileText().contains(QStringLiteral("[Recent%20File%20List]")));
    CRecentFileList list;
    list.ReadList();
    QCOMPARE(list.Paths(), QStringList{older});
    QCOMPARE(Current().value(QStringLiteral("RecentFiles/File1")).toString(), older);
    QVERIFY(!Current().childGroups().contains(QStringLiteral("Recent File List")));
    QVERIFY(fileText().contains(QStringLiteral("[RecentFiles]")));
    QVERIFY(!fileText().contains(QStringLiteral("Recent%20File%20List")));

    // An old group met beside a current list is dropped: the current list is the newer one.
    list.Add(newer);
    Current().setValue(QStringLiteral("Recent File List/File1"), QString::fromStdString(dir / "stale.brl"));
    CRecentFileList again;
    again.ReadList();
    QCOMPARE(again.Paths(), (QStringList{newer, older}));
    QVERIFY(!Current().childGroups().contains(QStringLiteral("Recent File List")));
}

void TestAppHome::aboutShowsTheBuildsVersionLicenceAndDocs()
{
    CAboutDlg about;
    auto* version = about.findChild<QLabel*>(QStringLiteral("AboutVersion"));
    QVERIFY(version);
    QCOMPARE(version->text(), QStringLiteral("Brellik " BRELLIK_PROJECT_VERSION));
    // The command line says the same.
    QProcess cli;
    cli.start(QStringLiteral(BRELLIK_CLI_PATH), {QStringLiteral("--version")});
    QVERIFY(cli.waitForFinished(60000));
    const QString firstLine = QString::fromUtf8(cli.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(firstLine, QStringLiteral("brellik-cli " BRELLIK_PROJECT_VERSION));

    auto* licence = about.findChild<QLabel*>(QStringLiteral("AboutLicence"));
    QVERIFY(licence && licence->text().contains(QStringLiteral("All rights reserved")));
    auto* link = about.findChild<QLabel*>(QStringLiteral("AboutLink"));
    QVERIFY(link && link->openExternalLinks());
    // The README the package installs, as a local file.
    QVERIFY(link->text().contains(QStringLiteral("href=\"file:///")));
    QVERIFY(link->text().contains(QStringLiteral("share/doc/brellik/README.md\"")));
}

void TestAppHome::openSaysSoOnlyWhenAnApplicationTakesTheFile()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        QSKIP("xdg-mime (xdg-utils) is not installed");
    // The desktop's associations are the test's own: one application, for plain text. The
    // system's file types stay, through a data directory that holds nothing else.
    TempDir dir;
    const QString types = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                                 QStandardPaths::LocateDirectory);
    std::filesystem::create_directories(dir.path() / "system");
    if (!types.isEmpty())
        std::filesystem::create_directory_symlink(types.toStdString(), dir.path() / "system/mime");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray configDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(dir / "system"));
    qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(dir / "system"));
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QVERIFY(QDir().mkpath(applications));
    WriteWholeFile((applications + QStringLiteral("/brellik-test-viewer.desktop")).toStdString(),
                   "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=text/plain;\n");
    WriteWholeFile(dir / "notes.txt", "plain text\n");
    WriteWholeFile(dir / "main.c", "int main(void) { return 0; }\n");
    WriteWholeFile(dir / "file3.bin", std::string("\x7f\x00\x01\x02\xff\xfe", 6));

    QVERIFY(HasDefaultApplication(QString::fromStdString(dir / "notes.txt")));
    // A C source is plain text too, and the viewer takes it.
    QVERIFY(HasDefaultApplication(QString::fromStdString(dir / "main.c")));
    QVERIFY(!HasDefaultApplication(QString::fromStdString(dir / "file3.bin")));

    QFile::remove(applications + QStringLiteral("/brellik-test-viewer.desktop"));
    for (const auto& [name, value] : {std::pair{"XDG_DATA_DIRS", dataDirs}, std::pair{"XDG_CONFIG_DIRS", configDirs}})
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
}

void TestAppHome::aSecondWindowStepsAsideFromTheFirst()
{
    const QString windows = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/brellik/windows");
    QDir(windows).removeRecursively();
    CBrellikApp::Options o;
    o.installUserInterface = false;
    o.registerShellFileTypes = false;
    o.showMainWindow = false;
    ScriptedUserInterface ui;
    QPoint alone;
    {
        CBrellikApp app(o);
        QVERIFY(app.InitInstance({QStringLiteral("Brellik")}));
        alone = app.GetMainFrame()->pos();
        QVERIFY(QFile::exists(windows + QLatin1Char('/') + QString::number(::getpid())));
    }
    QVERIFY(!QFile::exists(windows + QLatin1Char('/') + QString::number(::getpid())));

    // Another process with a window (the one that started this test), and the mark of one that
    // has ended.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    QVERIFY(ended.waitForStarted(60000));
    const qint64 endedPid = ended.processId();
    QVERIFY(endedPid > 0 && ended.waitForFinished(60000));
    const QString stale = windows + QLatin1Char('/') + QString::number(endedPid);
    WriteWholeFile((windows + QLatin1Char('/') + QString::number(::getppid())).toStdString(), "");
    WriteWholeFile(stale.toStdString(), "");
    CBrellikApp second(o);
    QVERIFY(second.InitInstance({QStringLiteral("Brellik")}));
    QCOMPARE(second.GetMainFrame()->pos(), alone + QPoint(32, 32));
    QVERIFY(!QFile::exists(stale));
}

BRELLIK_QTEST_MAIN(TestAppHome)
#include "tst_apphome.moc"
