// Builds a sample vault and writes PNG pictures of the main window, the password prompt and the
// hash tool, for the project's documentation. Usage: brellik-screenshots OUTPUT_DIR
#include "UiTestSupport.h"

#include <BrellikApp.h>
#include <BrellikView.h>
#include <HashTest.h>
#include <WorkerThread.h>
#include <MainFrm.h>
#include <PasswordDlg.h>
#include <QtUserInterface.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>
#include <Translations.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {
const char* const kPassword = "sample password";

bool Save(QWidget* w, const QString& dir, const char* name)
{
    w->repaint();
    QCoreApplication::processEvents();
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

std::string MakeSampleVault(const TempDir& dir)
{
    const std::filesystem::path src = dir.path() / "Documents";
    std::filesystem::create_directories(src / "Letters");
    WriteWholeFile((src / "Budget 2024.xlsx").string(), std::string(48213, 'b'));
    WriteWholeFile((src / "notes.txt").string(), "shopping list\n");
    WriteWholeFile((src / "Letters" / "to the bank.odt").string(), std::string(20480, 'l'));
    WriteWholeFile((dir.path() / "passport scan.pdf").string(), std::string(1234567, 'p'));
    WriteWholeFile((dir.path() / "recovery codes.txt").string(), "0000-1111-2222\n");

    ScriptedUserInterface ui;
    std::string vault = dir / "Private.brl";
    ui.saveNames = {vault};
    ui.passwords = {kPassword};
    CBrellikDoc doc;
    doc.NewDocumentFile();
    doc.AddFile(CString(dir / "passport scan.pdf"), -1);
    doc.AddFile(CString(dir / "recovery codes.txt"), -1);
    doc.AddFolder(CString(src.string()), -1);
    return vault;
}

// The real prompt, pictured and then answered.
class ScreenshotUserInterface : public QtUserInterface {
public:
    explicit ScreenshotUserInterface(QString dir) : m_dir(std::move(dir)) {}
    bool AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password) override
    {
        // The open runs on the worker: the prompt, as every dialog, belongs to the UI thread.
        if (!OnUiThread())
            return CallOnUiThreadFor<bool>([&] { return AskPassword(purpose, vaultName, password); });
        CPasswordDlg dlg(false, nullptr, QString::fromLocal8Bit(vaultName.GetString()));
        QTimer::singleShot(200, &dlg, [this, &dlg] {
            dlg.PasswordEdit()->setText(QString::fromLatin1(kPassword));
            m_ok = (m_passwordShot == nullptr || Save(&dlg, m_dir, m_passwordShot)) && m_ok;
            dlg.OkButton()->click();
        });
        dlg.exec();
        password = dlg.m_strPassword;
        return true;
    }
    bool m_ok = true;
    const char* m_passwordShot = "password.png";  // none: the prompt is answered unpictured

private:
    QString m_dir;
};
}  // namespace

int main(int argc, char** argv)
{
    UiTestEnvironment environment;  // no settings or association of the person's are touched
    qunsetenv("QT_QPA_PLATFORM");   // the display the caller gives
    QApplication qtApp(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellik-screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    TempDir dir;
    const std::string vault = MakeSampleVault(dir);

    ScreenshotUserInterface ui(out);
    IUserInterface* previous = AfxSetUserInterface(&ui);
    bool ok = true;
    {
        CBrellikApp::Options options;
        options.installUserInterface = false;
        options.registerShellFileTypes = false;
        CBrellikApp app(options);
        ok = app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}) && ui.m_ok;
        CMainFrame* frame = app.GetMainFrame();
        frame->resize(760, 360);
        QTest::qWait(300);
        frame->GetView()->OnHeaderItemClick(0);
        SelectRecords(*frame->GetView(), {0, 1});
        ok = ok && Save(frame, out, "main-window.png");

        CHashTest hash(frame);
        ScriptedUserInterface pick;  // answers the tool's file dialog
        pick.openNames = {dir / "recovery codes.txt"};
        hash.show();
        hash.BrowseButton()->click();
        hash.Sha512Button()->setChecked(true);
        hash.OkButton()->click();
        // A digest pasted from elsewhere, in upper case, checked against the result.
        hash.CompareEdit()->setText(hash.HashEdit()->text().toUpper());
        hash.CompareEdit()->setCursorPosition(0);
        QTest::qWait(200);
        ok = ok && Save(&hash, out, "hash-tool.png");
    }
    // The same window as a German desktop starts it: its texts, digits and decimal sign.
    const QLocale german(QLocale::German, QLocale::Germany);
    ok = ok && InstallTranslations(qtApp, german);
    if (ok) {
        QLocale::setDefault(german);
        ui.m_passwordShot = nullptr;
        CBrellikApp::Options options;
        options.installUserInterface = false;
        options.registerShellFileTypes = false;
        CBrellikApp app(options);
        ok = app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(vault)}) && ui.m_ok;
        CMainFrame* frame = app.GetMainFrame();
        frame->resize(760, 360);
        QTest::qWait(300);
        frame->GetView()->OnHeaderItemClick(0);
        SelectRecords(*frame->GetView(), {0, 1});
        ok = ok && Save(frame, out, "main-window-de.png");
    }
    AfxSetUserInterface(previous);
    return ok ? 0 : 1;
}
