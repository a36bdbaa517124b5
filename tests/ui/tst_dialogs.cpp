// The password prompt, the progress window, the Qt message boxes and the hash tool.
#include "UiTestSupport.h"

#include <ChangePasswordDlg.h>
#include <BackgroundWork.h>
#include <HashTest.h>
#include <PasswordDlg.h>
#include <ProgressDlg.h>
#include <QtUserInterface.h>
#include <SizeText.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <framework/Cancel.h>

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <filesystem>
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
    void newVaultPromptOffersTheStrongFormat();
    void changePasswordDialogCancelsAndOffersConversionForClassicVaults();
    void progressWindowShowsAtOnceAndGoesAway();
    void progressAmountsAreReadable_data();
    void progressAmountsAreReadable();
    void messageBoxButtonsFollowTheStyle();
    void olderVaultStateOpensOnlyByOpenAnyway();
    void hashToolShowsStandardDigests_data();
    void hashToolShowsStandardDigests();
    void hashToolKeepsStateAcrossRuns();
    void hashToolReportsUnreadableFile();
    void hashToolClearsItsResultWhenTheFileOrAlgorithmChanges();
    void hashToolCancelShowsNoDigest();
    void hashToolTakesTypedOrDroppedPathAndComparesDigests();
    void fileDialogsOfferTheVaultFilterAndAddItsExtension();
    void promptsAndProgressHoldTheirShape();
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
    CString typed;
    QVERIFY(qtUi.AskPassword(PasswordPurpose::openVault, "v.brl", typed));
    QCOMPARE(typed.str(), std::string("x"));
    QVERIFY(!confirmShown);
}

void TestDialogs::newVaultPromptOffersTheStrongFormat()
{
    QtUserInterface qtUi;
    for (const bool tick : {false, true}) {
        WhenModal([tick](QWidget* modal) {
            auto* prompt = qobject_cast<CPasswordDlg*>(modal);
            QVERIFY(prompt != nullptr && prompt->ConfirmEdit() != nullptr && prompt->StrongFormatBox() != nullptr);
            QCOMPARE(prompt->StrongFormatBox()->text(),
                     QStringLiteral("Strong format (not readable by the Windows program)"));
            QVERIFY(!prompt->StrongFormatBox()->isChecked());  // the classic format stays the default
            prompt->StrongFormatBox()->setChecked(tick);
            prompt->PasswordEdit()->setText(QStringLiteral("pw"));
            prompt->ConfirmEdit()->setText(QStringLiteral("pw"));
            prompt->OkButton()->click();
        });
        NewVaultPassword answer;
        QVERIFY(qtUi.AskNewVaultPassword(CString("new.brl"), answer));
        QCOMPARE(answer.password.str(), std::string("pw"));
        QCOMPARE(answer.strong, tick);
    }
    // Other new passwords (the single-file tools) are not asked with a format.
    bool offered = true;
    WhenModal([&](QWidget* modal) {
        auto* prompt = qobject_cast<CPasswordDlg*>(modal);
        QVERIFY(prompt != nullptr);
        offered = prompt->StrongFormatBox() != nullptr;
        prompt->PasswordEdit()->setText(QStringLiteral("pw"));
        prompt->ConfirmEdit()->setText(QStringLiteral("pw"));
        prompt->OkButton()->click();
    });
    CString password;
    QVERIFY(qtUi.AskPassword(PasswordPurpose::createVault, CString(), password));
    QVERIFY(!offered);
}

void TestDialogs::changePasswordDialogCancelsAndOffersConversionForClassicVaults()
{
    CChangePasswordDlg strong(false);
    QVERIFY(strong.ConvertBox() == nullptr);
    QVERIFY(strong.NewVaultKeyBox() != nullptr);
    QCOMPARE(strong.NewVaultKeyBox()->text(),
             QStringLiteral(
                 "Also replace the vault key: re-encrypts every file; use it when the old password may be known"));
    QVERIFY(!strong.NewVaultKeyBox()->isChecked());
    WhenModal([&](QWidget*) { strong.reject(); });
    QCOMPARE(strong.exec(), int(QDialog::Rejected));
    QVERIFY(strong.m_strPassword.IsEmpty());

    CChangePasswordDlg classic(true);
    QVERIFY(classic.ConvertBox() != nullptr);
    QVERIFY(classic.NewVaultKeyBox() == nullptr);
    QCOMPARE(classic.PasswordEdit()->echoMode(), QLineEdit::Password);
    bool openAfterMismatch = false;
    WhenModal([&](QWidget*) {
        classic.PasswordEdit()->setText(QStringLiteral("abc"));
        classic.ConfirmEdit()->setText(QStringLiteral("abd"));
        classic.OkButton()->click();
        openAfterMismatch = classic.isVisible() && !classic.MismatchLabel()->isHidden();
        classic.ConfirmEdit()->setText(QStringLiteral("abc"));
        classic.ConvertBox()->setChecked(true);
        classic.OkButton()->click();
    });
    QCOMPARE(classic.exec(), int(QDialog::Accepted));
    QVERIFY(openAfterMismatch);
    QCOMPARE(classic.m_strPassword.str(), std::string("abc"));
    QVERIFY(classic.m_bConvert);
    QVERIFY(classic.PasswordEdit()->text().isEmpty());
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
        QVERIFY(window->DetailLabel()->text().startsWith(QStringLiteral("1.4 GiB of 2.8 GiB")));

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
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bytes") << "en_US" << qulonglong(999) << "999 bytes";
    QTest::newRow("KiB") << "en_US" << qulonglong(1024) << "1.0 KiB";
    QTest::newRow("MiB") << "en_US" << qulonglong(25400000) << "24.2 MiB";
    QTest::newRow("GiB") << "en_US" << qulonglong(1073741824) << "1.0 GiB";
    QTest::newRow("TiB") << "en_US" << qulonglong(3) * 1099511627776ULL << "3.0 TiB";
    QTest::newRow("German digits") << "de_DE" << qulonglong(25400000) << "24,2 MiB";
    QTest::newRow("German grouping") << "de_DE" << qulonglong(1023) << "1.023 Bytes";
}

void TestDialogs::progressAmountsAreReadable()
{
    QFETCH(QString, locale);
    QFETCH(qulonglong, bytes);
    QFETCH(QString, shown);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QString text = SizeText(bytes);
    QLocale::setDefault(before);
    QCOMPARE(text, shown);
    QCOMPARE(CProgressDlg::FormatDuration(0.2), QStringLiteral("1 s"));
    QCOMPARE(CProgressDlg::FormatDuration(125), QStringLiteral("2 min 5 s"));
    QCOMPARE(CProgressDlg::FormatDuration(7300), QStringLiteral("2 h 1 min"));
}

void TestDialogs::olderVaultStateOpensOnlyByOpenAnyway()
{
    QtUserInterface qtUi;
    const CString text("The vault v.brl is older than a state of it opened or saved here before.");
    // Open anyway accepts the state; Cancel, the Escape key and the default button open nothing.
    const struct {
        const char* what;
        std::function<void(QMessageBox*)> answer;
        OlderStateAnswer expected;
    } cases[] = {
        {"Open anyway",
         [](QMessageBox* box) {
             for (QAbstractButton* b : box->buttons())
                 if (b->text() == QStringLiteral("Open anyway"))
                     b->click();
         },
         OlderStateAnswer::accept},
        {"Cancel", [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); }, OlderStateAnswer::cancel},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, OlderStateAnswer::cancel},
        {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, OlderStateAnswer::cancel},
    };
    for (const auto& c : cases) {
        QStringList buttons;
        QString shown;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->icon(), QMessageBox::Warning);
            shown = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            c.answer(box);
        });
        QVERIFY2(qtUi.AskOpenOlderState(CString("v.brl"), text) == c.expected, c.what);
        QCOMPARE(shown, QString::fromStdString(text.str()));
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.contains(QStringLiteral("Open anyway")));
    }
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

    // A question asked per item can be answered for all of them; it carries the question icon.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModal([&icon](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        icon = box->icon();
        box->button(QMessageBox::YesToAll)->click();
    });
    QCOMPARE(qtUi.MessageBox("The file x already exists.", MB_YESALLNOCANCEL), IDYESALL);
    QCOMPARE(icon, QMessageBox::Question);
    WhenModal([&icon](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(qtUi.MessageBox("It failed.", MB_OK | MB_ICONERROR), IDOK);
    QCOMPARE(icon, QMessageBox::Critical);
}

void TestDialogs::hashToolShowsStandardDigests_data()
{
    QTest::addColumn<std::string>("content");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("expected");
    const std::string a(10240, 'a');
    // Lower-case hexadecimal with every leading zero, as sha1sum and sha512sum print it; a whole
    // block and the lengths around the chunk size get the standard padding too.
    QTest::newRow("empty sha1") << std::string() << 0 << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    QTest::newRow("empty sha512") << std::string() << 1
                                  << "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                                     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e";
    QTest::newRow("abc sha1") << std::string("abc") << 0 << "a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("abc sha512") << std::string("abc") << 1
                                << "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                   "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
    QTest::newRow("64 sha1") << std::string(64, 'a') << 0 << "0098ba824b5c16427bd7a1122a5a442a25ec644d";
    QTest::newRow("10240 sha1") << a << 0 << "35f7ea75845f4ee55440b2e9489702882a7cf458";
    QTest::newRow("10240+55 sha1") << a + std::string(55, 'a') << 0 << "2f79998a265293042a29673891bd1ce9e3ce066b";
    QTest::newRow("10240+64 sha1") << a + std::string(64, 'a') << 0 << "124fe6a6f3d97bd58057bf7e3f7460b70a80e480";
    QTest::newRow("20480 sha1") << a + a << 0 << "65cac322932b523d3c4286c063fd951bd34e07d1";
    QTest::newRow("10240+111 sha512") << a + std::string(111, 'a') << 1
                                      << "3b2d2ad8891212a5c75ba064b292f569b47ef1f6f1c0f9c68ba31143585bb8bf"
                                         "2f422c28f42f7a2541f267f43001caefd312f82c164e61921a5e739d8bbab924";
    QTest::newRow("10240+128 sha512") << a + std::string(128, 'a') << 1
                                      << "63d0244fa1da0dbadcb88720e27d43d79b04f9cbbfd59ac8aba81bb773f1338a"
                                         "850fce3a2dc1d4d257d979b26714e16c1ec65d6c5ad7d3c5961520351acdd8d2";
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
    QCOMPARE(dlg.ProgressBar()->value(), 100);  // an empty file is read whole too
    QCOMPARE(ui.Count("error"), 0);
    // The digest is shown whole, SHA-512's too.
    dlg.show();
    dlg.layout()->activate();
    QVERIFY(dlg.HashEdit()->fontMetrics().horizontalAdvance(expected) <= dlg.HashEdit()->contentsRect().width());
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
    QVERIFY(!dlg.FilePathEdit()->isReadOnly() && dlg.HashEdit()->isReadOnly());
    dlg.OkButton()->click();  // no file chosen: nothing happens
    QVERIFY(dlg.HashEdit()->text().isEmpty());

    ui.openNames = {dir / "abc", ""};
    dlg.BrowseButton()->click();
    dlg.OkButton()->click();
    const QString sha1 = dlg.HashEdit()->text();
    QCOMPARE(sha1, QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    dlg.OkButton()->click();
    QCOMPARE(dlg.HashEdit()->text(), sha1);
    QCOMPARE(finished.count(), 0);  // OK computes; it does not close the dialog
    dlg.Sha512Button()->setChecked(true);
    dlg.BrowseButton()->click();  // cancelled: the path and the radio choice stay
    QCOMPARE(dlg.FilePathEdit()->text(), QString::fromStdString(dir / "abc"));
    QVERIFY(dlg.Sha512Button()->isChecked());
    dlg.OkButton()->click();
    QVERIFY(dlg.HashEdit()->text().startsWith(QStringLiteral("ddaf35a193617aba")));
    QCOMPARE(dlg.HashEdit()->cursorPosition(), 0);  // the long digest is shown from its start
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
    dlg.OkButton()->click();  // the error box, and no digest: the last one was another file's
    QCOMPARE(ui.Count("error"), 1);
    QVERIFY(QString::fromStdString(ui.Texts("error")[0]).contains(QStringLiteral("missing")));
    QVERIFY(dlg.HashEdit()->text().isEmpty());
    QCOMPARE(dlg.ProgressBar()->value(), 0);
}

void TestDialogs::hashToolClearsItsResultWhenTheFileOrAlgorithmChanges()
{
    TempDir dir;
    WriteWholeFile(dir / "abc", "abc");
    ScriptedUserInterface ui;
    CHashTest dlg;
    const QString sha1 = QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d");
    const std::vector<std::function<void()>> changes = {
        [&] { dlg.Sha512Button()->setChecked(true); },
        [&] { QTest::keyClick(dlg.FilePathEdit(), Qt::Key_Backspace); },
        [&] {
            ui.openNames = {dir / "abc"};  // the same file chosen again
            dlg.BrowseButton()->click();
        },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        dlg.Sha1Button()->setChecked(true);
        dlg.FilePathEdit()->setText(QString::fromStdString(dir / "abc"));
        dlg.OkButton()->click();
        dlg.CompareEdit()->setText(sha1);
        QCOMPARE(dlg.HashEdit()->text(), sha1);
        QVERIFY(!dlg.CompareResult()->text().isEmpty());
        changes[i]();
        if (i == 2) {
            // The same path again changes nothing: the result still holds.
            QCOMPARE(dlg.HashEdit()->text(), sha1);
            continue;
        }
        QVERIFY2(dlg.HashEdit()->text().isEmpty(), qPrintable(QString::number(i)));
        QVERIFY(dlg.CompareResult()->text().isEmpty());
        QCOMPARE(dlg.ProgressBar()->value(), 0);
        QGuiApplication::clipboard()->clear();
        dlg.CopyButton()->click();
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }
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

    // A cancel that comes before the hash's first read closes the pipe before the piece is
    // written: the write then fails with EPIPE, rather than SIGPIPE ending the test.
    struct IgnoredBrokenPipe {
        struct sigaction previous = {};
        IgnoredBrokenPipe()
        {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &previous);
        }
        ~IgnoredBrokenPipe() { ::sigaction(SIGPIPE, &previous, nullptr); }
    } ignoredBrokenPipe;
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
    int shownWhileHeld = -1;
    bool onTheWorker = false;
    QString typedWhileHeld;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!readerOpen || cancelled)
                return;
        }
        closeWasCancel = dlg.CloseButton()->text() == QStringLiteral("Cancel");
        shownWhileHeld = dlg.ProgressBar()->value();
        // The hash is the program's running command, and the dialog still takes typing.
        onTheWorker = CBackgroundWork::Running() != nullptr;
        QTest::keyClicks(dlg.CompareEdit(), QStringLiteral("da39"));
        typedWhileHeld = dlg.CompareEdit()->text();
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
    QVERIFY(onTheWorker);
    QCOMPARE(typedWhileHeld, QStringLiteral("da39"));
    QVERIFY(CBackgroundWork::Running() == nullptr);
    QCOMPARE(shownWhileHeld, 0);  // not the 100 % of the file before, while nothing is read yet
    QVERIFY(dlg.HashEdit()->text().isEmpty());
    QCOMPARE(dlg.ProgressBar()->value(), 0);  // a stopped hash shows no share done either
    QVERIFY(dlg.isVisible());                 // Escape stopped the hash; it did not close the tool
    QCOMPARE(dlg.CloseButton()->text(), QStringLiteral("Close"));
    QVERIFY(dlg.OkButton()->isEnabled());
    QVERIFY(!AfxIsCancelRequested());
    QCOMPARE(ui.Count("error"), 0);
}

void TestDialogs::hashToolTakesTypedOrDroppedPathAndComparesDigests()
{
    TempDir dir;
    WriteWholeFile(dir / "abc", "abc");
    WriteWholeFile(dir / "empty", "");
    ScriptedUserInterface ui;
    CHashTest dlg;
    QTest::keyClicks(dlg.FilePathEdit(), QString::fromStdString(dir / "abc"));
    dlg.OkButton()->click();
    const QString digest = QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d");
    QCOMPARE(dlg.HashEdit()->text(), digest);
    dlg.CopyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), digest);

    const struct {
        const char* pasted;
        bool shown;
        bool matches;
    } cases[] = {
        {"A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D", true, true},  // any case, spaces ignored
        {"a9993e364706816aba3e25717850c26c9cd0d89e", true, false},
        {"", false, false},
        // Lines of sha1sum output, in text, binary and BSD form, and with an escaped name.
        {"a9993e364706816aba3e25717850c26c9cd0d89d  abc\n", true, true},
        {"a9993e364706816aba3e25717850c26c9cd0d89d *some file.bin", true, true},
        {"SHA1 (abc) = a9993e364706816aba3e25717850c26c9cd0d89d", true, true},
        {"\\a9993e364706816aba3e25717850c26c9cd0d89d  a\\nb", true, true},
        {"a9993e364706816aba3e25717850c26c9cd0d89e  abc", true, false},
    };
    for (const auto& c : cases) {
        dlg.CompareEdit()->setText(QString::fromLatin1(c.pasted));
        QCOMPARE(!dlg.CompareResult()->text().isEmpty(), c.shown);
        if (c.shown)
            QCOMPARE(dlg.CompareResult()->text().contains(QStringLiteral("match")), c.matches);
    }
    QCOMPARE(CompareDigest(digest, QStringLiteral(" A9993E364706816ABA3E25717850C26C9CD0D89D\n")), DigestMatch::same);
    QCOMPARE(CompareDigest(QString(), QStringLiteral("a9")), DigestMatch::nothingToCompare);

    // A file dropped on the path box becomes the path; a new result is checked against the box.
    dlg.CompareEdit()->setText(digest);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "empty"))});
    QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.FilePathEdit(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(3, 3), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.FilePathEdit(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(dlg.FilePathEdit()->text(), QString::fromStdString(dir / "empty"));
    dlg.OkButton()->click();
    QCOMPARE(dlg.HashEdit()->text(), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    QVERIFY(dlg.CompareResult()->text().contains(QStringLiteral("differ")));
}

void TestDialogs::fileDialogsOfferTheVaultFilterAndAddItsExtension()
{
    CBrellikDoc doc;
    auto dialog = QtUserInterface::MakeFileDialog(doc.DocumentFileDialog("Save As"), true, nullptr);
    QCOMPARE(dialog->nameFilters(), (QStringList{"Brellik Files (*.brl)", "All Files (*)"}));
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("brl"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Save As"));
    auto add = QtUserInterface::MakeFileDialog(FileDialogOptions{"Add Files", "", ""}, false, nullptr);
    QCOMPARE(add->nameFilters(), (QStringList{"All Files (*)"}));
    QVERIFY(add->defaultSuffix().isEmpty());

    // The real dialog: a name typed without an extension comes back with .brl.
    TempDir dir;
    QtUserInterface qtUi;
    WhenModal([&dir](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(fileDialog != nullptr);
        fileDialog->setDirectory(QString::fromStdString(dir.path().string()));
        fileDialog->selectFile(QStringLiteral("myvault"));
        static_cast<QDialog*>(fileDialog)->accept();  // as the Save button does
    });
    CString chosen;
    QVERIFY(qtUi.AskSaveFileName(doc.DocumentFileDialog("Save As"), "Untitled.brl", chosen));
    QCOMPARE(chosen.str(), dir / "myvault.brl");

    // Whatever the dialog returns, the first save of a vault names it with its extension.
    WriteWholeFile(dir / "a.txt", "a");
    ScriptedUserInterface ui;
    ui.saveNames = {dir / "second"};
    ui.passwords = {"pw", "pw"};
    QVERIFY(doc.NewDocumentFile());
    QVERIFY(doc.AddFile(CString(dir / "a.txt"), -1));
    QCOMPARE(doc.GetPathName().str(), dir / "second.brl");
    QVERIFY(std::filesystem::exists(dir / "second.brl"));
    QVERIFY(!std::filesystem::exists(dir / "second"));
    QCOMPARE(ui.fileDialogs.back().filterName.str(), std::string("Brellik Files (*.brl)"));
}

BRELLIK_QTEST_MAIN(TestDialogs)
void TestDialogs::promptsAndProgressHoldTheirShape()
{
    // Their content is fixed: so is their size, and a larger one would only tear the layout.
    CPasswordDlg prompt(true, nullptr, QStringLiteral("Photos.brl"));
    CChangePasswordDlg change(true);
    CProgressDlg progress("file.bin", nullptr, false);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&prompt, &change, &progress}) {
        dialog->show();
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!dialog->minimumSize().isEmpty());
        dialog->hide();
    }
}

#include "tst_dialogs.moc"
