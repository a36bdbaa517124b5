// Long commands on the worker: Cancel in the real progress window, the window taking no input
// meanwhile, the real password prompt's Cancel, failed opens and start-up.
#include "UiTestSupport.h"

#include <BackgroundWork.h>
#include <BrellikApp.h>
#include <BrellikStrings.h>
#include <BrellikView.h>
#include <MainFrm.h>
#include <PasswordDlg.h>
#include <ProgressDlg.h>
#include <QtUserInterface.h>
#include <RecentFileList.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>
#include <WorkerThread.h>

#include <Resource.h>

#include <framework/Cancel.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <sys/stat.h>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {
constexpr const char* kPw = "pw";

// The Qt seam with the file dialogs and message boxes answered from queues; password prompts,
// progress windows and the threads between are the real ones. A gate can hold the work in the
// middle of a file until a cancel is requested, so a test cancels at a known point.
class TestUserInterface : public QtUserInterface {
public:
    explicit TestUserInterface(CRecentFileList* recent = nullptr)
        : QtUserInterface(recent), m_previous(AfxSetUserInterface(this))
    {
    }
    ~TestUserInterface() override { AfxSetUserInterface(m_previous); }

    std::deque<std::string> names;      // open, save and folder dialogs, in turn
    std::deque<std::string> passwords;  // answered without the prompt while any are left
    std::deque<int> answers;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::atomic<int> prompts{0};
    // Hold the first report of a file at least this long (0: no gate), and only of a file whose
    // report names end so when gateName is set; the hold ends at a cancel or at release.
    ULONGLONG gateAt = 0;
    std::string gateName;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};

    int MessageBox(const CString& text, UINT style) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        messages.push_back(text.str());
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (style & MB_TYPEMASK) == MB_OK ? IDOK : IDYES;
    }
    bool AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password) override
    {
        ++prompts;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!passwords.empty()) {
                password = CString(passwords.front());
                passwords.pop_front();
                return true;
            }
        }
        return QtUserInterface::AskPassword(purpose, vaultName, password);
    }
    bool AskOpenFileName(const FileDialogOptions&, CString& path) override { return Take(path); }
    bool AskOpenFileNames(const FileDialogOptions&, std::vector<CString>& paths) override
    {
        CString path;
        if (!Take(path))
            return false;
        paths = {path};
        return true;
    }
    bool AskSaveFileName(const FileDialogOptions&, const CString&, CString& path) override { return Take(path); }
    bool BrowseForFolder(const CString&, const CString&, CString& path) override { return Take(path); }
    void ReportException(const CException& e) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        errors.push_back(e.GetErrorMessage().str());
    }
    std::unique_ptr<IProgressWindow> CreateProgress(const CString& text) override
    {
        const bool named = gateName.empty() ||
                           (text.str().size() >= gateName.size() &&
                            text.str().compare(text.str().size() - gateName.size(), gateName.size(), gateName) == 0);
        return std::make_unique<Gated>(*this, QtUserInterface::CreateProgress(text), named);
    }

private:
    class Gated : public IProgressWindow {
    public:
        Gated(TestUserInterface& ui, std::unique_ptr<IProgressWindow> inner, bool named)
            : m_ui(ui), m_inner(std::move(inner)), m_bNamed(named)
        {
        }

    protected:
        void ShowProgress(int percent) override { m_inner->SetProgress(percent); }
        void ShowBytes(ULONGLONG done, ULONGLONG total) override
        {
            m_inner->SetProgress(done, total);
            if (m_ui.gateAt == 0 || !m_bNamed || total < m_ui.gateAt || done == total || m_ui.held.exchange(true))
                return;
            // Waits for the person's Cancel; the next report ends the work.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!AfxIsCancelRequested() && !m_ui.release && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }

    private:
        TestUserInterface& m_ui;
        std::unique_ptr<IProgressWindow> m_inner;
        bool m_bNamed;
    };

    bool Take(CString& path)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (names.empty())
            return false;
        path = CString(names.front());
        names.pop_front();
        return !path.IsEmpty();
    }

    IUserInterface* m_previous;
    std::mutex m_mutex;
};

// Runs step once, as soon as ready() holds, from the event loop of whatever runs meanwhile.
class WhenReady : public QObject {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> step)
        : m_ready(std::move(ready)), m_step(std::move(step))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_done || !m_ready())
                return;
            m_done = true;
            m_timer.stop();
            m_step();
        });
        m_timer.start(2);
    }
    bool Done() const { return m_done; }

private:
    std::function<bool()> m_ready;
    std::function<void()> m_step;
    QTimer m_timer;
    bool m_done = false;
};

CPasswordDlg* ActivePrompt() { return qobject_cast<CPasswordDlg*>(QApplication::activeModalWidget()); }

// A vault of the given files (name, content), made through the document as the program would.
void MakeVault(const std::string& vault, const std::vector<std::pair<std::string, std::string>>& files,
               const TempDir& dir)
{
    ScriptedUserInterface ui;
    ui.saveNames = {vault};
    ui.passwords = {kPw};
    CBrellikDoc doc;
    doc.NewDocumentFile();
    fs::create_directories(dir / "src");
    for (const auto& [name, content] : files) {
        WriteWholeFile(dir / ("src/" + name), content);
        QVERIFY(doc.AddFile(CString(dir / ("src/" + name)), -1));
    }
}

std::set<std::string> Listing(const fs::path& root)
{
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string());
    return out;
}

// A window on an opened vault: a small file, a 3 MiB one and another small one.
struct Opened {
    TempDir dir;
    std::string vault = dir / "v.brl";
    TestUserInterface ui;
    CBrellikDoc doc;
    std::unique_ptr<CMainFrame> frame;

    Opened()
    {
        MakeVault(vault, {{"small.txt", "small"}, {"big.bin", Pattern(3u << 20, 4)}, {"last.txt", "last"}}, dir);
        ui.passwords = {kPw};
        doc.OpenDocumentFile(CString(vault));
        frame = std::make_unique<CMainFrame>(&doc, nullptr);
        ui.SetMainWindow(frame.get());
        frame->show();
    }
    CProgressDlg* Progress() const { return frame->GetBackgroundWork()->GetProgressWindow(); }
    bool HeldAndShown() const { return ui.held && Progress() != nullptr && Progress()->isVisible(); }
};
}  // namespace

class TestBackground : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cancelInTheMiddleOfASaveRollsItBack();
    void cancelledExtractLeavesNoOutput();
    void statusBelongsToTheLastCommandAndTheTitleToTheVault();
    void progressRunsOnceOverTheWholeCommand();
    void hoverTipsGiveWayToTheLastResult();
    void cancelledExtractAllKeepsCompleteFiles();
    void closingDuringWorkAsksToCancelThenCloses();
    void promptCancelOnOpenKeepsTheVault();
    void promptCancelOnCreateKeepsTheCatalogue();
    void wrongPasswordKeepsTheVault();
    void missingRecentFileIsSaidAndRemoved();
    void startUpShowsTheWindowThenThePromptOnIt();
    void progressWindowWaitsForADialogOfTheWork();
    void callsIntoTheUiThreadFromElsewhereAreFaults();
    void aCommandGivenWhileOneRunsIsRefusedAndSaysSo();
    void workOfADialogReportsToItsOwnControls();
};

void TestBackground::init()
{
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication)).clear();
    AfxClearCancel();
}

void TestBackground::cancelInTheMiddleOfASaveRollsItBack()
{
    Opened w;
    const std::string before = ReadWholeFile(w.vault);
    WriteWholeFile(w.dir / "src/added.bin", Pattern(3u << 20, 9));
    const std::set<std::string> listing = Listing(w.dir.path());
    w.ui.names = {w.dir / "src/added.bin"};
    w.ui.gateAt = 2u << 20;

    // The window shows the held file at its next refresh, which may come after the hold: the
    // cancel waits until it does (or the gate gives up), and says what was shown meanwhile.
    const QString heldFile = QString::fromStdString(w.dir / "src/added.bin");
    QString shownFile;
    QString shownDetail;
    bool newWasTaken = true;
    WhenReady cancel(
        [&] {
            if (!w.HeldAndShown())
                return false;
            shownFile = w.Progress()->MessageEdit()->text();
            shownDetail = w.Progress()->DetailLabel()->text();
            return shownFile == heldFile && shownDetail.contains(QStringLiteral(" of 3.0 MiB"));
        },
        [&] {
            // A click during the work is not taken, nor queued to run after it.
            QToolBar* bar = w.frame->GetToolBar();
            QTest::mouseClick(bar->widgetForAction(w.frame->GetAction(57600)), Qt::LeftButton);
            newWasTaken = w.doc.GetPathName().str() != w.vault;
            w.Progress()->CancelButton()->click();
        });
    w.frame->GetAction(32777)->trigger();  // Add File; returns when the work has ended
    QVERIFY2(cancel.Done(), qPrintable(shownFile + QStringLiteral(" | ") + shownDetail));
    QVERIFY(!newWasTaken);
    QCoreApplication::processEvents();
    QCOMPARE(w.doc.GetPathName().str(), w.vault);  // still: the click was not queued

    QCOMPARE(ReadWholeFile(w.vault), before);
    QCOMPARE(Listing(w.dir.path()), listing);
    QCOMPARE(ShownNames(*w.frame->GetView()), (std::vector<std::string>{"small.txt", "big.bin", "last.txt"}));
    QCOMPARE(w.doc.m_files.GetSize(), 3);
    QVERIFY(!w.doc.IsModified());
    QVERIFY(w.Progress() == nullptr);
    QVERIFY(!AfxIsCancelRequested());  // the next command starts afresh
    QVERIFY(w.ui.messages.empty() && w.ui.errors.empty());
}

void TestBackground::cancelledExtractLeavesNoOutput()
{
    Opened w;
    SelectRecords(*w.frame->GetView(), {1});
    w.ui.names = {w.dir / "big.out"};
    w.ui.gateAt = 2u << 20;
    WhenReady cancel([&] { return w.HeldAndShown(); }, [&] { QTest::keyClick(w.Progress(), Qt::Key_Escape); });
    w.frame->GetAction(32774)->trigger();
    QVERIFY(cancel.Done());
    QVERIFY(!fs::exists(w.dir / "big.out"));
    QCOMPARE(Listing(w.dir.path()).count("big.out"), size_t(0));
    QVERIFY(w.ui.errors.empty());
}

void TestBackground::cancelledExtractAllKeepsCompleteFiles()
{
    Opened w;
    fs::create_directory(w.dir / "to");
    w.ui.names = {w.dir / "to"};
    w.ui.gateAt = 2u << 20;
    WhenReady cancel([&] { return w.HeldAndShown(); }, [&] { w.Progress()->close(); });  // the close box
    w.frame->GetAction(32776)->trigger();
    QVERIFY(cancel.Done());
    QCOMPARE(Listing(w.dir / "to"), (std::set<std::string>{"v", "v/small.txt"}));
    QCOMPARE(ReadWholeFile(w.dir / "to/v/small.txt"), std::string("small"));
    QCOMPARE(w.ui.messages, (std::vector<std::string>{"Extract All was cancelled: 1 file was extracted."}));
}

void TestBackground::closingDuringWorkAsksToCancelThenCloses()
{
    Opened w;
    w.ui.names = {w.dir / "to"};
    fs::create_directory(w.dir / "to");
    w.ui.gateAt = 2u << 20;
    w.ui.answers = {IDYES};
    bool stillOpenWhileStopping = false;
    WhenReady close([&] { return w.HeldAndShown(); },
                    [&] {
                        w.frame->close();
                        stillOpenWhileStopping = w.frame->isVisible();
                    });
    w.frame->GetAction(32776)->trigger();
    QVERIFY(close.Done());
    QVERIFY(stillOpenWhileStopping);
    QCOMPARE(w.ui.messages.front(),
             std::string("Work is still running. Do you want to cancel it and close the window?"));
    QTRY_VERIFY(!w.frame->isVisible());
    QVERIFY(!fs::exists(w.dir / "to/v/big.bin"));
}

void TestBackground::promptCancelOnOpenKeepsTheVault()
{
    Opened w;
    TempDir other;
    MakeVault(other / "other.brl", {{"o.txt", "o"}}, other);
    w.ui.names = {other / "other.brl"};
    QWidget* parent = nullptr;
    QString label;
    WhenReady answer([] { return ActivePrompt() != nullptr; },
                     [&] {
                         parent = ActivePrompt()->parentWidget();
                         label = ActivePrompt()->VaultLabel()->text();
                         ActivePrompt()->CancelButton()->click();
                     });
    w.frame->GetAction(57601)->trigger();  // Open
    QVERIFY(answer.Done());
    QCOMPARE(parent, w.frame.get());
    QCOMPARE(label, QStringLiteral("Password for other.brl"));
    QCOMPARE(w.doc.GetPathName().str(), w.vault);
    QCOMPARE(w.frame->windowTitle(), QStringLiteral("v.brl - Brellik"));
    QCOMPARE(ShownNames(*w.frame->GetView()), (std::vector<std::string>{"small.txt", "big.bin", "last.txt"}));
    QVERIFY(w.ui.messages.empty() && w.ui.errors.empty());
}

void TestBackground::promptCancelOnCreateKeepsTheCatalogue()
{
    TempDir dir;
    WriteWholeFile(dir / "a.txt", "a");
    TestUserInterface ui;
    CBrellikDoc doc;
    doc.NewDocumentFile();
    CMainFrame frame(&doc, nullptr);
    ui.SetMainWindow(&frame);
    ui.names = {dir / "a.txt", dir / "new.brl"};  // the file to add, then the vault's name
    QString label;
    bool confirms = false;
    WhenReady answer([] { return ActivePrompt() != nullptr; },
                     [&] {
                         label = ActivePrompt()->VaultLabel()->text();
                         confirms = ActivePrompt()->ConfirmEdit() != nullptr;
                         QTest::keyClick(ActivePrompt(), Qt::Key_Escape);
                     });
    frame.GetAction(32777)->trigger();  // Add File saves at once
    QVERIFY(answer.Done());
    QCOMPARE(label, QStringLiteral("Password for new.brl"));
    QVERIFY(confirms);
    QVERIFY(!fs::exists(dir / "new.brl"));
    QCOMPARE(ShownNames(*frame.GetView()), (std::vector<std::string>{"a.txt"}));
    QVERIFY(doc.IsModified());
    QCOMPARE(doc.GetTitle().str(), std::string("Untitled"));
    QVERIFY(ui.messages.empty() && ui.errors.empty());
}

void TestBackground::wrongPasswordKeepsTheVault()
{
    Opened w;
    TempDir other;
    MakeVault(other / "other.brl", {{"o.txt", "o"}}, other);
    w.ui.names = {other / "other.brl"};
    // Each of the three prompts is answered wrong.
    int answered = 0;
    QPointer<CPasswordDlg> last;
    QTimer typer;
    connect(&typer, &QTimer::timeout, this, [&] {
        CPasswordDlg* prompt = ActivePrompt();
        if (prompt == nullptr || prompt == last)
            return;
        last = prompt;
        ++answered;
        prompt->PasswordEdit()->setText(QStringLiteral("wrong"));
        prompt->OkButton()->click();
    });
    typer.start(2);
    w.frame->GetAction(57601)->trigger();
    typer.stop();
    QCOMPARE(answered, 3);
    QCOMPARE(w.ui.messages, (std::vector<std::string>{"Invalid File Signature"}));
    QCOMPARE(w.doc.GetPathName().str(), w.vault);
    QCOMPARE(ShownNames(*w.frame->GetView()), (std::vector<std::string>{"small.txt", "big.bin", "last.txt"}));
    // The vault that stayed open still extracts without asking again.
    SelectRecords(*w.frame->GetView(), {0});
    w.ui.names = {w.dir / "small.out"};
    const int promptsBefore = w.ui.prompts;
    w.frame->GetAction(32774)->trigger();
    QCOMPARE(ReadWholeFile(w.dir / "small.out"), std::string("small"));
    QCOMPARE(w.ui.prompts.load(), promptsBefore);
}

void TestBackground::statusBelongsToTheLastCommandAndTheTitleToTheVault()
{
    Opened w;
    QStatusBar* status = w.frame->statusBar();
    SelectRecords(*w.frame->GetView(), {2});
    status->showMessage(QStringLiteral("Opened readme.txt"));
    WriteWholeFile(w.dir / "src/added.bin", Pattern(3u << 20, 9));
    w.ui.names = {w.dir / "src/added.bin"};
    w.ui.gateAt = 2u << 20;
    QString title;
    QString messageMeanwhile = QStringLiteral("unset");
    WhenReady cancel([&] { return w.HeldAndShown(); },
                     [&] {
                         title = w.Progress()->windowTitle();
                         messageMeanwhile = status->currentMessage();
                         w.Progress()->CancelButton()->click();
                     });
    w.frame->GetAction(32777)->trigger();
    QVERIFY(cancel.Done());
    QCoreApplication::processEvents();
    // The window names the action; the old text went when the command began; a cancel says so
    // and leaves the selection as it was.
    QCOMPARE(title, QStringLiteral("Adding 1 file"));
    QVERIFY(messageMeanwhile.isEmpty());
    QCOMPARE(status->currentMessage(), QStringLiteral("Cancelled"));
    QCOMPARE(w.frame->GetView()->SelectedRecords(), (std::vector<int>{2}));

    // Save with nothing changed writes nothing.
    const std::string before = ReadWholeFile(w.vault);
    struct stat was {};
    QCOMPARE(::stat(w.vault.c_str(), &was), 0);
    w.frame->GetAction(57603)->trigger();
    struct stat now {};
    QCOMPARE(::stat(w.vault.c_str(), &now), 0);
    QCOMPARE(now.st_ino, was.st_ino);
    QCOMPARE(ReadWholeFile(w.vault), before);
    QCOMPARE(status->currentMessage(), QStringLiteral("No changes to save."));

    // Unsaved changes show in the title.
    QCOMPARE(w.frame->windowTitle(), QStringLiteral("v.brl - Brellik"));
    w.doc.SetModifiedFlag(TRUE);
    w.doc.UpdateAllViews(nullptr);
    QCOMPARE(w.frame->windowTitle(), QStringLiteral("*v.brl - Brellik"));
    w.doc.SetModifiedFlag(FALSE);

    // Another vault: the text about the last one goes.
    TempDir other;
    MakeVault(other / "other.brl", {{"o.txt", "o"}}, other);
    status->showMessage(QStringLiteral("Extracted 1 file to /tmp"));
    w.ui.names = {other / "other.brl"};
    w.ui.passwords = {kPw};
    w.frame->GetAction(57601)->trigger();
    QCOMPARE(w.frame->windowTitle(), QStringLiteral("other.brl - Brellik"));
    QVERIFY(status->currentMessage().isEmpty());
}

void TestBackground::progressRunsOnceOverTheWholeCommand()
{
    // Two files of the same size: the second one's start is the command's half-way point.
    TempDir dir;
    const std::string vault = dir / "two.brl";
    MakeVault(vault, {{"a.bin", Pattern(3u << 20, 5)}, {"b.bin", Pattern(3u << 20, 6)}}, dir);
    TestUserInterface ui;
    ui.passwords = {kPw};
    CBrellikDoc doc;
    QVERIFY(doc.OpenDocumentFile(CString(vault)));
    CMainFrame frame(&doc, nullptr);
    ui.SetMainWindow(&frame);
    frame.show();
    CBackgroundWork* work = frame.GetBackgroundWork();
    fs::create_directories(dir / "out");
    ui.names = {dir / "out"};
    ui.gateAt = 1;
    ui.gateName = "b.bin";

    QList<int> values;
    WhenReady watch([&] { return work->GetProgressWindow() != nullptr; },
                    [&] {
                        connect(work->GetProgressWindow()->ProgressBar(), &QProgressBar::valueChanged, this,
                                [&values](int v) { values << v; });
                    });
    int atSecondFile = -1;
    QString fileLine;
    WhenReady look([&] { return ui.held && work->GetProgressWindow() != nullptr && !values.isEmpty(); },
                   [&] {
                       // The next refresh shows the held report.
                       QTest::qWait(3 * CBackgroundWork::kRefreshMs);
                       atSecondFile = work->GetProgressWindow()->ProgressBar()->value();
                       fileLine = work->GetProgressWindow()->FileLabel()->text();
                       ui.release = true;
                   });
    frame.GetAction(ID_FILE_EXTRACT_ALL)->trigger();
    QVERIFY(look.Done());
    QCOMPARE(ReadWholeFile(dir / "out/two/b.bin"), Pattern(3u << 20, 6));  // in a folder named after the vault
    // The whole command's share: past half-way on the second file, where that file's own share
    // is below 100 %; the file's amounts are on the line beneath.
    QVERIFY2(atSecondFile >= 50 && atSecondFile < 100, qPrintable(QString::number(atSecondFile)));
    QVERIFY(fileLine.contains(QStringLiteral(" of ")));
    // Once from the start to the end, never back.
    for (qsizetype i = 1; i < values.size(); ++i)
        QVERIFY2(values[i] >= values[i - 1], qPrintable(QString::number(values[i])));
}

void TestBackground::hoverTipsGiveWayToTheLastResult()
{
    Opened w;
    QStatusBar* status = w.frame->statusBar();
    const auto hover = [&](const QString& tip) {
        QStatusTipEvent event(tip);
        QApplication::sendEvent(w.frame.get(), &event);
        return status->currentMessage();
    };
    SelectRecords(*w.frame->GetView(), {0});
    w.ui.names = {w.dir / "small.out"};
    w.frame->GetAction(ID_FILE_EXTRACT)->trigger();
    QCoreApplication::processEvents();
    const QString result = QStringLiteral("Extracted ") + QString::fromStdString(w.dir / "small.out");
    QCOMPARE(status->currentMessage(), result);
    // A tip covers the result while the pointer is on its item, and leaving brings it back.
    QCOMPARE(hover(QStringLiteral("Extract the selected file(s)")), QStringLiteral("Extract the selected file(s)"));
    QCOMPARE(hover(QString()), result);

    // Another vault: neither the old result nor a tip shown before comes back.
    TempDir other;
    MakeVault(other / "other.brl", {{"o.txt", "o"}}, other);
    w.ui.names = {other / "other.brl"};
    w.ui.passwords = {kPw};
    QCOMPARE(hover(QStringLiteral("Open an existing vault")), QStringLiteral("Open an existing vault"));
    w.frame->GetAction(57601)->trigger();
    QCOMPARE(w.frame->windowTitle(), QStringLiteral("other.brl - Brellik"));
    QVERIFY(status->currentMessage().isEmpty());
    QVERIFY(hover(QString()).isEmpty());
}

void TestBackground::missingRecentFileIsSaidAndRemoved()
{
    TempDir dir;
    MakeVault(dir / "v.brl", {{"a.txt", "a"}}, dir);
    CRecentFileList recent(4);
    TestUserInterface ui(&recent);
    recent.Add(QString::fromStdString(dir / "gone.brl"));
    CBrellikDoc doc;
    ui.passwords = {kPw};
    QVERIFY(doc.OpenDocumentFile(CString(dir / "v.brl")));
    CMainFrame frame(&doc, &recent);
    ui.SetMainWindow(&frame);
    QCOMPARE(recent.Paths().indexOf(QString::fromStdString(dir / "gone.brl")), 1);
    const int prompts = ui.prompts;
    frame.OnFileMruFile(1);
    QCOMPARE(ui.prompts.load(), prompts);  // no password for a file that is not there
    QCOMPARE(ui.errors.size(), size_t(1));
    QVERIFY(QString::fromStdString(ui.errors[0]).startsWith(QStringLiteral("File not found:")));
    QCOMPARE(recent.Paths(), QStringList{QString::fromStdString(dir / "v.brl")});
    QCOMPARE(doc.GetPathName().str(), dir / "v.brl");
    QCOMPARE(ShownNames(*frame.GetView()), (std::vector<std::string>{"a.txt"}));
}

void TestBackground::startUpShowsTheWindowThenThePromptOnIt()
{
    TempDir dir;
    MakeVault(dir / "v.brl", {{"a.txt", "a"}}, dir);
    CBrellikApp::Options o;
    o.registerShellFileTypes = false;
    CBrellikApp app(o);
    bool windowFirst = false;
    bool onWindow = false;
    WhenReady answer([] { return ActivePrompt() != nullptr; },
                     [&] {
                         CMainFrame* frame = app.GetMainFrame();
                         windowFirst = frame != nullptr && frame->isVisible();
                         onWindow = ActivePrompt()->parentWidget() == frame;
                         ActivePrompt()->PasswordEdit()->setText(QString::fromLatin1(kPw));
                         ActivePrompt()->OkButton()->click();
                     });
    QVERIFY(app.InitInstance({QStringLiteral("Brellik"), QString::fromStdString(dir / "v.brl")}));
    QVERIFY(answer.Done());
    QVERIFY(windowFirst);
    QVERIFY(onWindow);
    QCOMPARE(ShownNames(*app.GetMainFrame()->GetView()), (std::vector<std::string>{"a.txt"}));
}

void TestBackground::progressWindowWaitsForADialogOfTheWork()
{
    // A file was reported, then the work shows a message before the window's first refresh:
    // the progress window must not come up over the message, only after it.
    QWidget window;
    window.show();
    CBackgroundWork work(&window);
    std::atomic<bool> shown{false};
    connect(&work, &CBackgroundWork::ProgressShown, &window, [&shown] { shown = true; });
    bool refreshedWhileAsking = false;
    bool shownWhileAsking = false;
    bool shownAfterwards = false;
    work.Run([&] {
        const std::unique_ptr<IProgressWindow> report = work.CreateProgress(CString("a.txt"));
        report->SetProgress(ULONGLONG(1), ULONGLONG(2));
        CallOnUiThread([&] {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Brellik"), QStringLiteral("left out"),
                            QMessageBox::Ok, &window);
            WhenReady answer(
                [&] {
                    const CProgressDlg* progress = work.GetProgressWindow();
                    return progress != nullptr && progress->MessageEdit()->text() == QStringLiteral("a.txt");
                },
                [&] {
                    shownWhileAsking = work.GetProgressWindow()->isVisible();
                    box.accept();
                });
            box.exec();
            refreshedWhileAsking = answer.Done();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!shown && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        shownAfterwards = shown;
    });
    QVERIFY(refreshedWhileAsking);
    QVERIFY(!shownWhileAsking);
    QVERIFY(shownAfterwards);
}

void TestBackground::callsIntoTheUiThreadFromElsewhereAreFaults()
{
    for (const char* misuse : {"foreign", "empty"}) {
        QProcess child;
        child.start(QStringLiteral(BRELLIK_FOREIGN_CALL_PATH), {QString::fromLatin1(misuse)});
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromUtf8(child.readAllStandardError());
#ifdef QT_NO_DEBUG
        // Unchecked, a call from a thread of its own still runs on the UI thread, never in place.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(QString::fromLatin1(misuse) + QStringLiteral(": ") + said));
#else
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(said.contains(QStringLiteral("CallOnUiThread")), qPrintable(said));
#endif
    }
}

void TestBackground::aCommandGivenWhileOneRunsIsRefusedAndSaysSo()
{
    QWidget window;
    window.show();
    TestUserInterface ui;
    CBackgroundWork work(&window);
    CBackgroundWork other(&window);  // another window's worker: still one command at a time
    std::atomic<bool> release{false};
    int secondRan = 0;
    std::vector<bool> refused;
    WhenReady second([&] { return work.IsRunning(); },
                     [&] {
                         for (CBackgroundWork* w : {&work, &other}) {
                             bool threw = false;
                             try {
                                 w->Run([&] { ++secondRan; });
                             } catch (const CUserException&) {
                                 threw = true;
                             }
                             refused.push_back(threw);
                         }
                         release = true;
                     });
    work.Run([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    QVERIFY(second.Done());
    QCOMPARE(secondRan, 0);
    QCOMPARE(refused, (std::vector<bool>{true, true}));
    QCOMPARE(ui.messages, (std::vector<std::string>{IDS_COMMAND_RUNNING, IDS_COMMAND_RUNNING}));
    other.Run([&] { ++secondRan; });  // once the first has ended, the next one runs
    QCOMPARE(secondRan, 1);
}

void TestBackground::workOfADialogReportsToItsOwnControls()
{
    QWidget window;
    window.show();
    CBackgroundWork work(&window, CBackgroundWork::Display::ownControls);
    std::atomic<int> seen{-1};
    connect(&work, &CBackgroundWork::ProgressChanged, &window, [&seen](int percent) { seen = percent; });
    bool pleaseWait = true;
    work.Run([&] {
        pleaseWait = work.GetProgressWindow() != nullptr;
        const std::unique_ptr<IProgressWindow> report = work.CreateProgress(CString("file"));
        report->SetProgress(40);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen != 40 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    QCOMPARE(seen.load(), 40);  // shown while the work still ran
    QVERIFY(!pleaseWait);
}

BRELLIK_QTEST_MAIN(TestBackground)
#include "tst_background.moc"
