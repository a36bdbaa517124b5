// File > Mount as Folder: offered with fusermount3, a real mount that lives as long as the vault
// it shows, and what a crashed run left behind removed at the next start.
#include "UiTestSupport.h"

#include <BrellikApp.h>
#include <FolderMount.h>
#include <MainFrm.h>
#include <MountFolders.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>
#include <VaultMount.h>

#include <Resource.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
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

// A vault holding one file, made through the document as the program would.
std::string MakeVault(const TempDir& dir, const std::string& fileName, const std::string& content)
{
    ScriptedUserInterface ui;
    std::string vault = dir / fileName;
    WriteWholeFile(dir / "inside.txt", content);
    ui.saveNames = {vault};
    ui.passwords = {"secret"};
    CBrellikDoc doc;
    doc.NewDocumentFile();
    doc.AddFile(CString(dir / "inside.txt"), -1);
    return vault;
}

bool Open(CBrellikDoc& doc, const std::string& vault)
{
    ScriptedUserInterface ui;
    ui.passwords = {"secret"};
    return doc.OpenDocumentFile(vault.c_str()) != FALSE;
}

// Sets PATH for one scope.
class PathScope {
public:
    explicit PathScope(const QByteArray& path) : m_old(qgetenv("PATH")) { qputenv("PATH", path); }
    ~PathScope() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

bool CanMount(QString& why)
{
    CString reason;
    if (!CVaultMount::Available(&reason)) {
        why = QString::fromStdString(reason.str());
        return false;
    }
    return true;
}

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

enum class Ending { menuItem, anotherVault, newVault, outsideUnmount, windowCloses };
}  // namespace

Q_DECLARE_METATYPE(Ending)

class TestMount : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void itemIsOfferedWithFusermountAndEnabledWithAVault_data();
    void itemIsOfferedWithFusermountAndEnabledWithAVault();
    void mountShowsTheVaultUntilItGoes_data();
    void mountShowsTheVaultUntilItGoes();
    void leftoversOfACrashedRunAreRemovedAtStart();
};

// A test that failed part way leaves no mount for the next one, nor on the machine.
void TestMount::cleanup()
{
    const QString fusermount = MountFolders::FindFusermount();
    for (const QString& folder : MountFolders::MountsUnder(MountFolders::Root()))
        if (!fusermount.isEmpty())
            (void)QProcess::execute(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), folder});
}

void TestMount::itemIsOfferedWithFusermountAndEnabledWithAVault_data()
{
    QTest::addColumn<bool>("withFusermount");
    QTest::newRow("fusermount3 on PATH") << true;
    QTest::newRow("no fusermount3") << false;
}

void TestMount::itemIsOfferedWithFusermountAndEnabledWithAVault()
{
    QFETCH(bool, withFusermount);
    TempDir dir;
    const std::string vault = MakeVault(dir, "sample.brl", "inside");
    QTemporaryDir bin;
    if (withFusermount) {
        const QString tool = bin.path() + QStringLiteral("/fusermount3");
        WriteWholeFile(tool.toStdString(), "#!/bin/sh\nexit 0\n");
        QVERIFY(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    PathScope path(QFile::encodeName(bin.path()));

    ScriptedUserInterface ui;
    CBrellikDoc doc;
    CMainFrame frame(&doc, nullptr);
    QAction* item = frame.GetAction(ID_FILE_MOUNT);
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QStringLiteral("&Mount as Folder"));
    QCOMPARE(item->isVisible(), withFusermount);
    // An untitled vault has no file to show.
    QVERIFY(!item->isEnabled());
    QVERIFY(Open(doc, vault));
    QCOMPARE(item->isEnabled(), withFusermount);
    QVERIFY(doc.NewDocumentFile());
    QVERIFY(!item->isEnabled());
}

void TestMount::mountShowsTheVaultUntilItGoes_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("the item again") << Ending::menuItem;
    QTest::newRow("another vault opens") << Ending::anotherVault;
    QTest::newRow("a new vault") << Ending::newVault;
    QTest::newRow("fusermount3 -u from outside") << Ending::outsideUnmount;
    QTest::newRow("the window closes") << Ending::windowCloses;
}

void TestMount::mountShowsTheVaultUntilItGoes()
{
    QFETCH(Ending, ending);
    QString why;
    if (!CanMount(why))
        QSKIP(qPrintable(QStringLiteral("no FUSE mounts here: ") + why));
    TempDir dir;
    const std::string other = MakeVault(dir, "other.brl", "other");
    const std::string vault = MakeVault(dir, "sample.brl", "inside");
    // A folder of the vault's name is already there (another window's mount, say): the mount
    // takes a name of its own.
    const QString root = MountFolders::Root();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sample")));
    WriteWholeFile((root + QStringLiteral("/sample/keep")).toStdString(), "keep");

    ScriptedUserInterface ui;
    CBrellikDoc doc;
    QVERIFY(Open(doc, vault));
    auto frame = std::make_unique<CMainFrame>(&doc, nullptr);
    QAction* item = frame->GetAction(ID_FILE_MOUNT);
    QVERIFY(item->isEnabled());
    item->trigger();

    const QString folder = root + QStringLiteral("/sample-2");
    CFolderMount* mount = frame->GetFolderMount();
    QVERIFY(mount->IsMounted());
    QCOMPARE(mount->Folder(), folder);
    QVERIFY(item->isChecked());
    QCOMPARE(MountFolders::MountsUnder(root), QStringList{folder});
    // No second password: the document's key reads the content.
    QCOMPARE(ui.Count("password"), 0);
    QCOMPARE(ReadWholeFile((folder + QStringLiteral("/inside.txt")).toStdString()), std::string("inside"));
    // The folder is handed to the desktop, which opens it in the file manager.
    QCOMPARE(ui.Texts("open-with"), std::vector<std::string>{folder.toStdString()});

    switch (ending) {
    case Ending::menuItem: item->trigger(); break;
    case Ending::anotherVault: {
        ui.passwords = {"secret"};
        QVERIFY(doc.OpenDocumentFile(other.c_str()));
        break;
    }
    case Ending::newVault: frame->OnFileNew(); break;
    case Ending::outsideUnmount:
        QCOMPARE(QProcess::execute(MountFolders::FindFusermount(), {QStringLiteral("-u"), folder}), 0);
        break;
    case Ending::windowCloses: frame.reset(); break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(MountFolders::MountsUnder(root).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!Exists(folder), 30000);
    if (frame) {
        QTRY_VERIFY_WITH_TIMEOUT(!mount->IsMounted(), 30000);
        QVERIFY(!item->isChecked());
    }
    // What was there before is left as it was.
    QCOMPARE(ReadWholeFile((root + QStringLiteral("/sample/keep")).toStdString()), std::string("keep"));
}

void TestMount::leftoversOfACrashedRunAreRemovedAtStart()
{
    QString why;
    if (!CanMount(why))
        QSKIP(qPrintable(QStringLiteral("no FUSE mounts here: ") + why));
#ifndef BRELLIK_CLI_PATH
    QSKIP("the command-line program is not built");
#else
    TempDir dir;
    const std::string vault = MakeVault(dir, "sample.brl", "inside");
    WriteWholeFile(dir / "pw", "secret\n");
    const QString root = MountFolders::Root();

    // A run that was killed while it served a mount leaves the mount and its folder behind.
    const QString crashed = MountFolders::MakeFolder(QString::fromStdString(vault));
    QVERIFY(!crashed.isEmpty());
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(QStringLiteral(BRELLIK_CLI_PATH),
                 {QStringLiteral("mount"), QStringLiteral("--foreground"), QStringLiteral("--password-file"),
                  QString::fromStdString(dir / "pw"), QString::fromStdString(vault), crashed});
    QVERIFY(server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        MountFolders::MountsUnder(root).contains(crashed) || server.state() == QProcess::NotRunning, 30000);
    QVERIFY2(MountFolders::MountsUnder(root).contains(crashed), "brellik-cli mount ended without mounting");
    QVERIFY(MountFolders::RecordOwner(crashed, static_cast<pid_t>(server.processId())));
    server.kill();
    QVERIFY(server.waitForFinished());
    QVERIFY(MountFolders::MountsUnder(root).contains(crashed));
    // One that ended before it mounted (recorded as this process's, whose number a dead run
    // had), and one whose process still runs (another window's).
    const QString unmounted = MountFolders::MakeFolder(QStringLiteral("unmounted.brl"));
    QVERIFY(!unmounted.isEmpty());
    const QString live = MountFolders::MakeFolder(QStringLiteral("live.brl"));
    QVERIFY(MountFolders::RecordOwner(live, ::getppid()));

    ScriptedUserInterface ui;
    CBrellikApp app(HeadlessOptions());
    QVERIFY(app.InitInstance({QStringLiteral("Brellik")}));
    QVERIFY(!MountFolders::MountsUnder(root).contains(crashed));
    QVERIFY(!Exists(crashed));
    QVERIFY(!Exists(unmounted));
    QVERIFY(Exists(live));
    ::rmdir(QFile::encodeName(live).constData());
#endif
}

BRELLIK_QTEST_MAIN(TestMount)
#include "tst_mount.moc"
