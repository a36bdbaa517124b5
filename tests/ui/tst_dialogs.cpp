// The password prompt, the progress window, the Qt message boxes and the hash tool.
#include "UiTestSupport.h"

#include <HashTest.h>
#include <PasswordDlg.h>
#include <ProgressDlg.h>
#include <QtUserInterface.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <framework/Cancel.h>

#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <string>

Q_DECLARE_METATYPE(std::string)

namespace {
// Runs the steps on the modal dialog once its event loop is up.
template <class Steps> void WhenModal(Steps steps)
{
    QTimer::singleShot(0, [steps] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal != nullptr);
        steps(modal);
    });
}
}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void passwordPromptNamesItsVaultAndCanBeLeft();
    void passwordFieldIsMaskedAndLimited();
    void newVaultPasswordMustBeTypedTwice();
    void progressWindowShowsAtOnceAndGoesAway();
    void progressAmountsAreReadable_data();
    void progressAmountsAreReadable();
    void messageBoxButtonsFollowTheStyle();
    void hashToolShowsStandardDigests_data();
    void hashToolShowsStandardDigests();
    void hashToolKeepsStateAcrossRuns();
    void hashToolReportsUnreadableFile();
    void hashToolCancelShowsNoDigest();
};

void TestDialogs::passwordPromptNamesItsVaultAndCanBeLeft()
{
    // Escape, the close box and Cancel each leave the prompt without a password.
    const std::vector<std::function<void(CPasswordDlg&)>> leaves = {
        [](CPasswordDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); },
        [](CPasswordDlg& dlg) { dlg.close(); },
        [](CPasswordDlg& dlg) { dlg.CancelButton()->click(); },
    };
    for (const auto& leave : leaves) {
        CPasswordDlg dlg(false, nullptr, QStringLiteral("Photos.brl"));
        WhenModal([&](QWidget*) {
            QTest::keyClicks(dlg.PasswordEdit(), QStringLiteral("typed"));
            leave(dlg);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(dlg.m_strPassword.IsEmpty());
        QVERIFY(dlg.PasswordEdit()->text().isEmpty());
    }

    CPasswordDlg dlg(false, nullptr, QStringLiteral("Photos.brl"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Password"));
    QCOMPARE(dlg.VaultLabel()->text(), QStringLiteral("Password for Photos.brl"));
    QVERIFY(!dlg.VaultLabel()->isHidden());
    WhenModal([&](QWidget*) {
        QTest::keyClicks(dlg.PasswordEdit(), QStringLiteral("typed secret"));
        QTest::keyClick(dlg.PasswordEdit(), Qt::Key_Return);
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(dlg.m_strPassword.str(), std::string("typed secret"));
    QVERIFY(dlg.PasswordEdit()->text().isEmpty());  // the text does not linger in the widget

    // Through the seam a Cancel is an answer of its own, and the prompt sits on the main window.
    QWidget mainWindow;
    mainWindow.resize(600, 400);
    mainWindow.show();
    QtUserInterface qtUi;
    qtUi.SetMainWindow(&mainWindow);
    QWidget* promptParent = nullptr;
    QString shownName;
    WhenModal([&](QWidget* modal) {
        auto* prompt = qobject_cast<CPasswordDlg*>(modal);
        QVERIFY(prompt != nullptr);
        promptParent = prompt->parentWidget();
        shownName = prompt->VaultLabel()->text();
        prompt->CancelButton()->click();
    });
    CString password("untouched");
    QVERIFY(!qtUi.AskPassword(PasswordPurpose::openVault, "Photos.brl", password));
    QCOMPARE(password.str(), std::string("untouched"));
    QCOMPARE(promptParent, &mainWindow);
    QCOMPARE(shownName, QStringLiteral("Password for Photos.brl"));
}

void TestDialogs::passwordFieldIsMaskedAndLimited()
{
    CPasswordDlg dlg;
    QCOMPARE(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.PasswordEdit()->maxLength(), 987);
    QVERIFY(dlg.ConfirmEdit() == nullptr);
    QCOMPARE(dlg.findChildren<QPushButton*>().size(), 2);  // OK and Cancel
    QVERIFY(dlg.VaultLabel()->isHidden());                 // no vault name given
    bool labelled = false;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        labelled = labelled || (label->text() == QStringLiteral("Password:") && label->buddy() == dlg.PasswordEdit());
    QVERIFY(labelled);
}

void TestDialogs::newVaultPasswordMustBeTypedTwice()
{
    CPasswordDlg dlg(true);
    QVERIFY(dlg.ConfirmEdit() != nullptr);
    QCOMPARE(dlg.ConfirmEdit()->echoMode(), QLineEdit::Password);
    bool openAfterMismatch = false;
    bool toldWhy = false;
    WhenModal([&](QWidget*) {
        dlg.PasswordEdit()->setText(QStringLiteral("abc"));
        dlg.ConfirmEdit()->setText(QStringLiteral("abd"));
        dlg.OkButton()->click();
        openAfterMismatch = dlg.isVisible();
        toldWhy = !dlg.MismatchLabel()->isHidden() && !dlg.MismatchLabel()->text().isEmpty();
        dlg.PasswordEdit()->setText(QStringLiteral("abc"));
        dlg.ConfirmEdit()->setText(QStringLiteral("abc"));
        dlg.OkButton()->click();
    });
    dlg.exec();
    QVERIFY(openAfterMismatch);
    QVERIFY(toldWhy);
    QCOMPARE(dlg.m_strPassword.str(), std::string("abc"));

    // Through the seam, only a new vault asks twice.
    QtUserInterface qtUi;
    bool confirmShown = false;
    WhenModal([&](QWidget* modal) {
        auto* prompt = qobject_cast<CPasswordDlg*>(modal);
        QVERIFY(prompt != nullptr);
        confirmShown = prompt->ConfirmEdit() != nullptr;
        prompt->PasswordEdit()->setText(QStringLiteral("x"));
        prompt->OkButton()->click();
    });
    CString typed;
    QVERIFY(qtUi.AskPassword(PasswordPurpose::openVault, "v.brl", typed));
    QCOMPARE(typed.str(), std::string("x"));
    QVERIFY(!confirmShown);
}

void TestDialogs::progressWindowShowsAtOnceAndGoesAway()
{
    QtUserInterface qtUi;
    QPointer<CProgressDlg> window;
    {
        std::unique_ptr<IProgressWindow> progress = qtUi.CreateProgress("Storing report.pdf");
        window = dynamic_cast<CProgressDlg*>(progress.get());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Please Wait"));
        QCOMPARE(window->MessageEdit()->text(), QStringLiteral("Storing report.pdf"));
        QVERIFY(window->MessageEdit()->isReadOnly());
        QCOMPARE(window->ProgressBar()->minimum(), 0);
        QCOMPARE(window->ProgressBar()->maximum(), 100);
        for (int p : {0, 50, 100}) {
            progress->SetProgress(p);
            QCOMPARE(window->ProgressBar()->value(), p);
        }
        progress->SetProgress(1500000000ull, 3000000000ull);
        QCOMPARE(window->ProgressBar()->value(), 50);
        QVERIFY(window->DetailLabel()->text().startsWith(QStringLiteral("1.5 GB of 3.0 GB")));

        // The close box is a Cancel: the window stays until the work stops at its next report.
        window->close();
        QVERIFY(window->isVisible());
        QVERIFY(AfxIsCancelRequested());
        QVERIFY(!window->CancelButton()->isEnabled());
        QVERIFY_THROWS_EXCEPTION(CUserException, progress->SetProgress(60));
        QCOMPARE(window->ProgressBar()->value(), 50);
        AfxClearCancel();
    }
    QVERIFY(!window);
}

void TestDialogs::progressAmountsAreReadable_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bytes") << qulonglong(999) << "999 bytes";
    QTest::newRow("kB") << qulonglong(1000) << "1.0 kB";
    QTest::newRow("MB") << qulonglong(25400000) << "25.4 MB";
    QTest::newRow("GB") << qulonglong(1073741824) << "1.1 GB";
    QTest::newRow("rounding up a unit") << qulonglong(999960) << "1.0 MB";
}

void TestDialogs::progressAmountsAreReadable()
{
    QFETCH(qulonglong, bytes);
    QFETCH(QString, shown);
    QCOMPARE(CProgressDlg::FormatBytes(bytes), shown);
    QCOMPARE(CProgressDlg::FormatDuration(0.2), QStringLiteral("1 s"));
    QCOMPARE(CProgressDlg::FormatDuration(125), QStringLiteral("2 min 5 s"));
    QCOMPARE(CProgressDlg::FormatDuration(7300), QStringLiteral("2 h 1 min"));
}

void TestDialogs::messageBoxButtonsFollowTheStyle()
{
    QtUserInterface qtUi;
    QStringList buttons;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        for (QAbstractButton* b : box->buttons())
            buttons << QString::number(box->standardButton(b));
        box->button(QMessageBox::No)->click();
    });
    QCOMPARE(qtUi.MessageBox("Are You Sure You want to continue?", MB_YESNO), IDNO);
    buttons.sort();
    QStringList expected{QString::number(QMessageBox::Yes), QString::number(QMessageBox::No)};
    expected.sort();
    QCOMPARE(buttons, expected);

    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    QCOMPARE(qtUi.MessageBox("Save changes to Untitled?", MB_YESNOCANCEL), IDCANCEL);
    WhenModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
    QCOMPARE(qtUi.MessageBox("Replace?", MB_YESNOCANCEL), IDYES);
    WhenModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click(); });
    QCOMPARE(qtUi.MessageBox("Done.", MB_OK), IDOK);
}

void TestDialogs::hashToolShowsStandardDigests_data()
{
    QTest::addColumn<std::string>("content");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("expected");
    const std::string a(10240, 'a');
    QTest::newRow("empty sha1") << std::string() << 0 << "DA39A3EE-5E6B4B0D-3255BFEF-95601890-AFD80709";
    QTest::newRow("empty sha512")
        << std::string() << 1
        << "CF83E1357EEFB8BD-F1542850D66D8007-D620E4050B5715DC-83F4A921D36CE9CE-47D0D13C5D85F2B0-FF8318D2877EEC2F-"
           "63B931BD47417A81-A538327AF927DA3E";
    QTest::newRow("abc sha1") << std::string("abc") << 0 << "A9993E36-4706816A-BA3E2571-7850C26C-9CD0D89D";
    QTest::newRow("abc sha512")
        << std::string("abc") << 1
        << "DDAF35A193617ABA-CC417349AE204131-12E6FA4E89A97EA2-A9EEEE64B55D39A-2192992A274FC1A8-36BA3C23A3FEEBBD-"
           "454D4423643CE80E-2A9AC94FA54CA49F";
    // A whole block and the lengths around the chunk size get the standard padding too.
    QTest::newRow("64 sha1") << std::string(64, 'a') << 0 << "98BA82-4B5C1642-7BD7A112-2A5A442A-25EC644D";
    QTest::newRow("10240 sha1") << a << 0 << "35F7EA75-845F4EE5-5440B2E9-48970288-2A7CF458";
    QTest::newRow("10240+55 sha1") << a + std::string(55, 'a') << 0 << "2F79998A-26529304-2A296738-91BD1CE9-E3CE066B";
    QTest::newRow("10240+64 sha1") << a + std::string(64, 'a') << 0 << "124FE6A6-F3D97BD5-8057BF7E-3F7460B7-A80E480";
    QTest::newRow("20480 sha1") << a + a << 0 << "65CAC322-932B523D-3C4286C0-63FD951B-D34E07D1";
    QTest::newRow("10240+111 sha512")
        << a + std::string(111, 'a') << 1
        << "3B2D2AD8891212A5-C75BA064B292F569-B47EF1F6F1C0F9C6-8BA31143585BB8BF-2F422C28F42F7A25-41F267F43001CAEF-"
           "D312F82C164E6192-1A5E739D8BBAB924";
    QTest::newRow("10240+128 sha512")
        << a + std::string(128, 'a') << 1
        << "63D0244FA1DA0DBA-DCB88720E27D43D7-9B04F9CBBFD59AC8-ABA81BB773F1338A-850FCE3A2DC1D4D2-57D979B26714E16C-"
           "1EC65D6C5AD7D3C5-961520351ACDD8D2";
}

void TestDialogs::hashToolShowsStandardDigests()
{
    QFETCH(std::string, content);
    QFETCH(int, algorithm);
    QFETCH(QString, expected);
    TempDir dir;
    WriteWholeFile(dir / "input", content);
    ScriptedUserInterface ui;
    ui.openNames = {dir / "input"};
    CHashTest dlg;
    dlg.BrowseButton()->click();
    QCOMPARE(dlg.FilePathEdit()->text(), QString::fromStdString(dir / "input"));
    (algorithm == 1 ? dlg.Sha512Button() : dlg.Sha1Button())->setChecked(true);
    dlg.OkButton()->click();
    QCOMPARE(dlg.HashEdit()->text(), expected);
    QCOMPARE(dlg.ProgressBar()->value(), content.empty() ? 0 : 100);
    QCOMPARE(ui.Count("error"), 0);
}

void TestDialogs::hashToolKeepsStateAcrossRuns()
{
    TempDir dir;
    WriteWholeFile(dir / "abc", "abc");
    ScriptedUserInterface ui;
    CHashTest dlg;
    QSignalSpy finished(&dlg, &QDialog::finished);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Hashing"));
    QVERIFY(dlg.Sha1Button()->isChecked());
    QVERIFY(dlg.FilePathEdit()->isReadOnly() && dlg.HashEdit()->isReadOnly());
    dlg.OkButton()->click();  // no file chosen: nothing happens
    QVERIFY(dlg.HashEdit()->text().isEmpty());

    ui.openNames = {dir / "abc", ""};
    dlg.BrowseButton()->click();
    dlg.OkButton()->click();
    const QString sha1 = dlg.HashEdit()->text();
    QCOMPARE(sha1, QStringLiteral("A9993E36-4706816A-BA3E2571-7850C26C-9CD0D89D"));
    dlg.OkButton()->click();
    QCOMPARE(dlg.HashEdit()->text(), sha1);
    QCOMPARE(finished.count(), 0);  // OK computes; it does not close the dialog
    dlg.Sha512Button()->setChecked(true);
    dlg.BrowseButton()->click();  // cancelled: the path and the radio choice stay
    QCOMPARE(dlg.FilePathEdit()->text(), QString::fromStdString(dir / "abc"));
    QVERIFY(dlg.Sha512Button()->isChecked());
    dlg.OkButton()->click();
    QVERIFY(dlg.HashEdit()->text().startsWith(QStringLiteral("DDAF35A193617ABA-")));
    dlg.CloseButton()->click();
    QCOMPARE(finished.count(), 1);
}

void TestDialogs::hashToolReportsUnreadableFile()
{
    TempDir dir;
    WriteWholeFile(dir / "abc", "abc");
    ScriptedUserInterface ui;
    ui.openNames = {dir / "abc", dir / "missing"};
    CHashTest dlg;
    dlg.BrowseButton()->click();
    dlg.OkButton()->click();
    const QString before = dlg.HashEdit()->text();
    QVERIFY(!before.isEmpty());
    dlg.BrowseButton()->click();
    dlg.OkButton()->click();  // the error box, and the last result stays
    QCOMPARE(ui.Count("error"), 1);
    QVERIFY(QString::fromStdString(ui.Texts("error")[0]).contains(QStringLiteral("missing")));
    QCOMPARE(dlg.HashEdit()->text(), before);
}

void TestDialogs::hashToolCancelShowsNoDigest()
{
    // A pipe that gives data only when the test says so holds the hash in the middle of its file.
    TempDir dir;
    WriteWholeFile(dir / "abc", "abc");
    const std::string fifo = dir / "slow";
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    ScriptedUserInterface ui;
    ui.openNames = {dir / "abc", fifo};
    CHashTest dlg;
    dlg.show();
    dlg.BrowseButton()->click();
    dlg.OkButton()->click();
    QVERIFY(!dlg.HashEdit()->text().isEmpty());
    dlg.BrowseButton()->click();

    std::mutex mutex;
    std::condition_variable changed;
    bool readerOpen = false;
    bool cancelled = false;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);  // returns once the hash has opened it
        {
            const std::lock_guard<std::mutex> lock(mutex);
            readerOpen = true;
        }
        changed.notify_all();
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return cancelled; });
        const std::string piece(CHashTest::kChunkSize, 'x');
        (void)!::write(fd, piece.data(), piece.size());
        ::close(fd);
    });
    bool closeWasCancel = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!readerOpen || cancelled)
                return;
        }
        closeWasCancel = dlg.CloseButton()->text() == QStringLiteral("Cancel");
        QTest::keyClick(&dlg, Qt::Key_Escape);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
        }
        changed.notify_all();
    });
    connect(&dlg, &CHashTest::ComputationStarted, &poll, qOverload<>(&QTimer::start));
    dlg.OkButton()->click();  // returns when the hash has stopped
    writer.join();
    QVERIFY(cancelled);
    QVERIFY(closeWasCancel);
    QVERIFY(dlg.HashEdit()->text().isEmpty());
    QVERIFY(dlg.isVisible());  // Escape stopped the hash; it did not close the tool
    QCOMPARE(dlg.CloseButton()->text(), QStringLiteral("Close"));
    QVERIFY(dlg.OkButton()->isEnabled());
    QVERIFY(!AfxIsCancelRequested());
    QCOMPARE(ui.Count("error"), 0);
}

BRELLIK_QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
