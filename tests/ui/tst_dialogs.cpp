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
    void passwordIgnoresEscapeAndCloseThenTakesEnter();
    void passwordFieldIsMaskedAndLimited();
    void newVaultPasswordMustBeTypedTwice();
    void progressWindowShowsAtOnceAndGoesAway();
    void messageBoxButtonsFollowTheStyle();
    void hashToolShowsStandardDigests_data();
    void hashToolShowsStandardDigests();
    void hashToolKeepsStateAcrossRuns();
    void hashToolReportsUnreadableFile();
};

void TestDialogs::passwordIgnoresEscapeAndCloseThenTakesEnter()
{
    CPasswordDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Password"));
    bool stillOpenAfterEscape = false;
    bool stillOpenAfterClose = false;
    WhenModal([&](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        stillOpenAfterEscape = dlg.isVisible();
        dlg.close();
        stillOpenAfterClose = dlg.isVisible();
        QTest::keyClicks(dlg.PasswordEdit(), QStringLiteral("typed secret"));
        QTest::keyClick(dlg.PasswordEdit(), Qt::Key_Return);
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QVERIFY(stillOpenAfterEscape);
    QVERIFY(stillOpenAfterClose);
    QCOMPARE(dlg.m_strPassword.str(), std::string("typed secret"));
    QVERIFY(dlg.PasswordEdit()->text().isEmpty());  // the text does not linger in the widget

    // OK without typing gives an empty password.
    CPasswordDlg empty;
    WhenModal([&](QWidget*) { empty.OkButton()->click(); });
    empty.exec();
    QVERIFY(empty.m_strPassword.IsEmpty());
}

void TestDialogs::passwordFieldIsMaskedAndLimited()
{
    CPasswordDlg dlg;
    QCOMPARE(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.PasswordEdit()->maxLength(), 987);
    QVERIFY(dlg.ConfirmEdit() == nullptr);
    QVERIFY(dlg.findChildren<QPushButton*>().size() == 1);  // OK only, no Cancel
    QVERIFY(dlg.findChild<QLabel*>() != nullptr);
    QCOMPARE(dlg.findChild<QLabel*>()->text(), QStringLiteral("Password:"));
}

void TestDialogs::newVaultPasswordMustBeTypedTwice()
{
    CPasswordDlg dlg(true);
    QVERIFY(dlg.ConfirmEdit() != nullptr);
    QCOMPARE(dlg.ConfirmEdit()->echoMode(), QLineEdit::Password);
    bool openAfterMismatch = false;
    bool toldWhy = false;
    bool openAfterEmpty = false;
    QString emptyWhy;
    WhenModal([&](QWidget*) {
        dlg.OkButton()->click();  // nothing typed: a new password may not be empty
        openAfterEmpty = dlg.isVisible();
        emptyWhy = dlg.MismatchLabel()->isHidden() ? QString() : dlg.MismatchLabel()->text();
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
    QVERIFY(openAfterEmpty);
    QCOMPARE(emptyWhy, QStringLiteral("An empty password protects nothing."));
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
    QCOMPARE(qtUi.AskPassword(PasswordPurpose::openVault).str(), std::string("x"));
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
        window->close();  // the work it stands for cannot be interrupted
        QVERIFY(window->isVisible());
    }
    QVERIFY(!window);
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

BRELLIK_QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
