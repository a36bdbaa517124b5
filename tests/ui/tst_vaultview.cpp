// The vault list: sorting, rows mapped to records, the five commands, drops, enabling.
#include "UiTestSupport.h"

#include <BrellikView.h>
#include <MainFrm.h>
#include <PrivateCopies.h>
#include <SafePath.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Records what the view asks of the document; a delete completes as a save would, dropping the
// record and shifting the ones after it.
class RecordingDoc : public CBrellikDoc {
public:
    std::vector<std::pair<int, std::string>> extracted;
    std::vector<int> deleted;
    std::vector<std::string> extractedAll;
    bool failExtractAll = false;

    BOOL ExtractFile(int index, const CString& destination) override
    {
        extracted.emplace_back(index, destination.str());
        return TRUE;
    }
    BOOL DeleteEntry(int index) override
    {
        deleted.push_back(index);
        m_files.RemoveAt(index);
        UpdateAllViews(nullptr);
        return TRUE;
    }
    BOOL ExtractAll(const CString& folder, BOOL createVaultFolder) override
    {
        extractedAll.push_back(folder.str() + (createVaultFolder ? " +folder" : ""));
        return TRUE;
    }
};

// Counts the saves that reach the vault file.
class CountingDoc : public CBrellikDoc {
public:
    int saves = 0;
    BOOL OnSaveDocument(const char* path) override
    {
        ++saves;
        return CBrellikDoc::OnSaveDocument(path);
    }
};

std::vector<std::string> Names(const CBrellikDoc& doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc.m_files.GetSize(); ++i)
        names.push_back(doc.m_files[i].m_strName.str());
    return names;
}

QString Cell(const CBrellikView& view, int row, int column)
{
    return view.model()->index(row, column).data().toString();
}

struct ViewFixture {
    ScriptedUserInterface ui;
    std::unique_ptr<CBrellikDoc> doc;
    std::unique_ptr<CBrellikView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit ViewFixture(std::unique_ptr<CBrellikDoc> d) : doc(std::move(d))
    {
        view = std::make_unique<CBrellikView>(doc.get());
        tester = std::make_unique<QAbstractItemModelTester>(view->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        view->OnInitialUpdate();
    }
    RecordingDoc& recording() { return static_cast<RecordingDoc&>(*doc); }
    CountingDoc& counting() { return static_cast<CountingDoc&>(*doc); }
};
}  // namespace

class TestVaultView : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTableOrderAndShowRecords();
    void sizeColumnSortsNumericallyAndToggles();
    void namesCompareCaseInsensitivelyByBytes();
    void folderSortPutsRootFilesFirst();
    void sortSurvivesRefill();
    void extractAfterSortUsesEachRowsRecord();
    void multiRowExtractAsksBeforeReplacing();
    void failedExtractShowsTheReason();
    void failedExtractAllShowsTheReason();
    void deleteAsksThenRemovesSelectedHighestFirst();
    void deleteInRealVaultKeepsOnlyUnselected();
    void readOnlyVaultRefusesChangesBeforeAnyQuestion();
    void dropOfTwoFilesAndAFolderAddsThemAtRoot();
    void everyAddSaysWhatCameIn();
    void enablingFollowsRowsAndSelection();
    void folderCommandsAskWithTheirTitles();
    void openAndDragOutUsePrivateCopiesThatGoWithTheVault();
    void contextMenuOffersOpenExtractDelete();
};

void TestVaultView::rowsFollowTableOrderAndShowRecords()
{
    ViewFixture f(std::make_unique<CBrellikDoc>());
    const int folder = AddFolderRecord(*f.doc, "Docs\\Sub");
    AddRecord(*f.doc, "b.txt", 12);
    AddRecord(*f.doc, "a.txt", 5368709120ULL, folder);
    f.doc->UpdateAllViews(nullptr);
    QCOMPARE(f.view->model()->rowCount(), 2);
    QCOMPARE(f.view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File Name"));
    QCOMPARE(f.view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("File Size(Bytes)"));
    QCOMPARE(f.view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Folder"));
    QCOMPARE(Cell(*f.view, 0, 0), QStringLiteral("b.txt"));
    QCOMPARE(Cell(*f.view, 0, 1), QStringLiteral("12"));
    QCOMPARE(Cell(*f.view, 0, 2), QString());
    // Exact bytes in the locale's grouping, right-aligned; folders with this system's separator.
    QCOMPARE(Cell(*f.view, 1, 1), QLocale().toString(5368709120ULL));
    QVERIFY(Cell(*f.view, 1, 1).size() > 10 || QLocale().groupSeparator().isEmpty());
    QVERIFY(f.view->model()->index(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QCOMPARE(Cell(*f.view, 1, 2), QStringLiteral("Docs/Sub"));
    QCOMPARE(f.view->model()->index(1, 0).data(CVaultTableModel::RecordIndexRole).toInt(), 1);
}

void TestVaultView::sizeColumnSortsNumericallyAndToggles()
{
    ViewFixture f(std::make_unique<CBrellikDoc>());
    AddRecord(*f.doc, "hundred", 100);
    AddRecord(*f.doc, "nine", 9);
    AddRecord(*f.doc, "huge", 0xFFFFFFFFFFFFFFF0ULL);
    AddRecord(*f.doc, "ten", 10);
    AddRecord(*f.doc, "big", 5368709120ULL);
    f.doc->UpdateAllViews(nullptr);

    f.view->OnHeaderItemClick(1);
    QVERIFY(f.view->m_bSortAscending);
    QCOMPARE(ShownNames(*f.view), (std::vector<std::string>{"nine", "ten", "hundred", "big", "huge"}));
    f.view->OnHeaderItemClick(1);
    QVERIFY(!f.view->m_bSortAscending);
    QCOMPARE(ShownNames(*f.view), (std::vector<std::string>{"huge", "big", "hundred", "ten", "nine"}));
    // Another column starts ascending again.
    f.view->OnHeaderItemClick(0);
    QVERIFY(f.view->m_bSortAscending);
    QCOMPARE(f.view->m_nSortColumn, 0);
    QCOMPARE(ShownNames(*f.view), (std::vector<std::string>{"big", "huge", "hundred", "nine", "ten"}));
}

void TestVaultView::namesCompareCaseInsensitivelyByBytes()
{
    ViewFixture f(std::make_unique<CBrellikDoc>());
    AddRecord(*f.doc, "beta", 1);
    AddRecord(*f.doc, "ALPHA", 2);
    AddRecord(*f.doc, "alpha2", 3);
    AddRecord(*f.doc, "_under", 4);  // '_' lies between the upper- and lower-case letters
    AddRecord(*f.doc, "Alpha", 5);
    f.doc->UpdateAllViews(nullptr);
    f.view->OnHeaderItemClick(0);
    const std::vector<std::string> shown = ShownNames(*f.view);
    QCOMPARE(shown.size(), std::size_t{5});
    QCOMPARE(shown[0], std::string("_under"));
    // Names differing only in case are equal keys.
    QVERIFY((shown[1] == "ALPHA" && shown[2] == "Alpha") || (shown[1] == "Alpha" && shown[2] == "ALPHA"));
    QCOMPARE(shown[3], std::string("alpha2"));
    QCOMPARE(shown[4], std::string("beta"));
    QCOMPARE(CompareTexts("ABC", "abc"), 0);
    QVERIFY(CompareTexts("a", "ab") < 0);
    QVERIFY(CompareTexts("\xC3\xA9", "z") > 0);  // bytes compare unsigned
}

void TestVaultView::folderSortPutsRootFilesFirst()
{
    ViewFixture f(std::make_unique<CBrellikDoc>());
    const int docs = AddFolderRecord(*f.doc, "docs");
    const int sub = AddFolderRecord(*f.doc, "Docs\\Sub");
    const int art = AddFolderRecord(*f.doc, "art");
    AddRecord(*f.doc, "in-sub", 1, sub);
    AddRecord(*f.doc, "root", 1);
    AddRecord(*f.doc, "in-docs", 1, docs);
    AddRecord(*f.doc, "in-art", 1, art);
    f.doc->UpdateAllViews(nullptr);
    f.view->OnHeaderItemClick(2);
    QCOMPARE(ShownNames(*f.view), (std::vector<std::string>{"root", "in-art", "in-docs", "in-sub"}));
    f.view->OnHeaderItemClick(2);
    QCOMPARE(ShownNames(*f.view), (std::vector<std::string>{"in-sub", "in-docs", "in-art", "root"}));
}

void TestVaultView::sortSurvivesRefill()
{
    ViewFixture f(std::make_unique<CBrellikDoc>());
    AddRecord(*f.doc, "small", 1);
    AddRecord(*f.doc, "large", 1000);
    f.doc->UpdateAllViews(nullptr);
    f.view->OnHeaderItemClick(1);
    f.view->OnHeaderItemClick(1);  // descending
    AddRecord(*f.doc, "middle", 50);
    f.doc->UpdateAllViews(nullptr);
    QCOMPARE(f.view->m_nSortColumn, 1);
    QVERIFY(!f.view->m_bSortAscending);
    QCOMPARE(ShownNames(*f.view), (std::vector<std::string>{"large", "middle", "small"}));
}

void TestVaultView::extractAfterSortUsesEachRowsRecord()
{
    ViewFixture f(std::make_unique<RecordingDoc>());
    // New records (with a source) need no vault file to be read.
    AddRecord(*f.doc, "c.txt", 1, -1, "/src/c");
    AddRecord(*f.doc, "a/b.txt", 2, -1, "/src/ab");  // a stored name is outside input: made safe
    AddRecord(*f.doc, "b.txt", 3, -1, "/src/b");
    f.doc->UpdateAllViews(nullptr);
    f.view->OnHeaderItemClick(0);
    f.view->OnHeaderItemClick(0);  // descending: c.txt (0), b.txt (2), a/b.txt (1)
    SelectRecords(*f.view, {1});
    f.ui.saveNames = {"/out/first"};
    f.view->OnFileExtract();
    QCOMPARE(f.ui.Texts("save"), (std::vector<std::string>{SafeProposedName("a/b.txt").str()}));
    QVERIFY(f.ui.Texts("save")[0].find('/') == std::string::npos);
    QCOMPARE(f.recording().extracted, (std::vector<std::pair<int, std::string>>{{1, "/out/first"}}));

    // Several rows: one folder, each file under its stored name; the unsafe name is left out.
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "out");
    const char* contents[] = {"c", "ab", "bbb"};
    for (int i = 0; i < 3; ++i) {
        WriteWholeFile(dir / ("src" + std::to_string(i)), contents[i]);
        f.doc->m_files[i].m_strSourcePath = CString(dir / ("src" + std::to_string(i)));
    }
    SelectRecords(*f.view, {1, 0, 2});
    f.ui.folders = {dir / "out"};
    f.view->OnFileExtract();
    QCOMPARE(f.ui.Texts("folder"), (std::vector<std::string>{"Extract to"}));
    QCOMPARE(f.ui.Count("save"), 1);
    QCOMPARE(ReadWholeFile(dir / "out/c.txt"), std::string("c"));
    QCOMPARE(ReadWholeFile(dir / "out/b.txt"), std::string("bbb"));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 2);
    QVERIFY(f.ui.Texts("message").back().find("a/b.txt") != std::string::npos);
}

void TestVaultView::multiRowExtractAsksBeforeReplacing()
{
    // Each row of answers meets four files that all exist in the folder already.
    const struct {
        std::vector<int> answers;
        std::string replaced;  // which of a, b, c, d end with the vault's content
        int questions;
    } cases[] = {
        {{IDYES, IDNO, IDYES, IDNO}, "ac", 4},
        {{IDNO, IDYESALL}, "bcd", 2},
        {{IDYES, IDCANCEL}, "a", 2},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "out");
        ViewFixture f(std::make_unique<CBrellikDoc>());
        for (const char* name : {"a", "b", "c", "d"}) {
            WriteWholeFile(dir / (std::string("src-") + name), std::string("new ") + name);
            WriteWholeFile(dir / (std::string("out/") + name), "old");
            AddRecord(*f.doc, name, 5, -1, dir / (std::string("src-") + name));
        }
        f.doc->UpdateAllViews(nullptr);
        SelectRecords(*f.view, {0, 1, 2, 3});
        f.ui.folders = {dir / "out"};
        f.ui.messageAnswers = std::deque<int>(c.answers.begin(), c.answers.end());
        f.view->OnFileExtract();
        QCOMPARE(f.ui.Count("message"), c.questions);
        for (const ScriptedUserInterface::Event& e : f.ui.events)
            QVERIFY(e.kind != "message" || (e.style & MB_TYPEMASK) == MB_YESALLNOCANCEL);
        for (const char* name : {"a", "b", "c", "d"}) {
            const bool replaced = c.replaced.find(name) != std::string::npos;
            QCOMPARE(ReadWholeFile(dir / (std::string("out/") + name)), replaced ? std::string("new ") + name : "old");
        }
    }
}

void TestVaultView::failedExtractShowsTheReason()
{
    TempDir dir;
    ViewFixture f(std::make_unique<CBrellikDoc>());
    AddRecord(*f.doc, "gone.txt", 4, -1, dir / "gone.txt");  // its source has vanished
    f.doc->UpdateAllViews(nullptr);
    SelectRecords(*f.view, {0});
    f.ui.saveNames = {dir / "copy.txt"};
    f.view->OnFileExtract();
    QCOMPARE(f.ui.Count("message"), 1);
    QCOMPARE(f.ui.events.back().text, f.doc->GetLastError().str());
    QVERIFY(!f.doc->GetLastError().IsEmpty());
    QCOMPARE(f.ui.events.back().style & 0xF0u, MB_ICONERROR);
    QVERIFY(!std::filesystem::exists(dir / "copy.txt"));
}

void TestVaultView::failedExtractAllShowsTheReason()
{
    // The chosen folder is gone by the time the work starts; where the vault's folder is to go
    // stands a file.
    TempDir dir;
    WriteWholeFile(dir / "src", "data");
    WriteWholeFile(dir / "v", "in the way");
    const struct {
        std::string folder;
        std::string says;
    } cases[] = {
        {dir / "missing", "The folder " + (dir / "missing") + " does not exist."},
        {dir.path().string(), "The folder " + (dir / "v") + " cannot be created: "},
    };
    for (const auto& c : cases) {
        ViewFixture f(std::make_unique<CBrellikDoc>());
        f.doc->SetTitle("v.brl");
        AddRecord(*f.doc, "a.txt", 4, -1, dir / "src");
        f.doc->UpdateAllViews(nullptr);
        f.ui.folders = {c.folder};
        f.view->OnFileExtractAll();
        QCOMPARE(f.ui.Count("message"), 1);
        QVERIFY2(f.ui.Texts("message")[0].rfind(c.says, 0) == 0, f.ui.Texts("message")[0].c_str());
        QCOMPARE(f.ui.events.back().style & 0xF0u, MB_ICONERROR);
    }
    QVERIFY(!std::filesystem::exists(dir / "missing"));
}

void TestVaultView::deleteAsksThenRemovesSelectedHighestFirst()
{
    ViewFixture f(std::make_unique<RecordingDoc>());
    for (const char* name : {"r0", "r1", "r2", "r3", "r4"})
        AddRecord(*f.doc, name, 1);
    f.doc->UpdateAllViews(nullptr);
    f.view->OnHeaderItemClick(0);
    f.view->OnHeaderItemClick(0);  // descending, so rows and records run opposite ways
    SelectRecords(*f.view, {3, 0, 1});

    f.ui.messageAnswers = {IDNO};
    f.view->OnFileDelete();
    QCOMPARE(f.ui.Texts("message"), (std::vector<std::string>{"3 files will be deleted from the vault.\n"
                                                              "Are You Sure You want to continue?"}));
    QCOMPARE(f.ui.events.back().style & MB_TYPEMASK, MB_YESNO);
    QVERIFY(f.recording().deleted.empty());
    QCOMPARE(f.doc->m_files.GetSize(), 5);

    // The Delete key runs the same command on the selection.
    f.ui.messageAnswers = {IDYES};
    QTest::keyClick(f.view.get(), Qt::Key_Delete);
    QCOMPARE(f.ui.Count("message"), 2);
    QCOMPARE(f.recording().deleted, (std::vector<int>{3, 1, 0}));
    QCOMPARE(Names(*f.doc), (std::vector<std::string>{"r2", "r4"}));
}

void TestVaultView::deleteInRealVaultKeepsOnlyUnselected()
{
    TempDir dir;
    std::vector<std::string> sources;
    for (const char* name : {"keep.txt", "x1.txt", "x2.txt", "x3.txt"}) {
        WriteWholeFile(dir / name, std::string("content of ") + name);
        sources.push_back(dir / name);
    }
    const std::string vault = dir / "v.brl";
    {
        ViewFixture f(std::make_unique<CountingDoc>());
        f.ui.saveNames = {vault};
        f.ui.passwords = {"pw"};
        QVERIFY(f.doc->NewDocumentFile());
        // Add Files takes all four at once, with one save.
        f.ui.openNameLists = {sources};
        f.view->OnFileAddFile();
        QCOMPARE(f.ui.Texts("open-many"), (std::vector<std::string>{"Add Files"}));
        QCOMPARE(f.counting().saves, 1);
        QCOMPARE(f.view->model()->rowCount(), 4);
        SelectRecords(*f.view, {1, 2, 3});
        f.ui.messageAnswers = {IDYES};
        f.view->OnFileDelete();
        QCOMPARE(f.counting().saves, 2);  // three rows, one save
        QCOMPARE(Names(*f.doc), (std::vector<std::string>{"keep.txt"}));
        QCOMPARE(f.view->model()->rowCount(), 1);
    }
    ScriptedUserInterface ui;
    ui.passwords = {"pw"};
    CBrellikDoc reopened;
    QVERIFY(reopened.OpenDocumentFile(CString(vault)));
    QCOMPARE(Names(reopened), (std::vector<std::string>{"keep.txt"}));
}

void TestVaultView::readOnlyVaultRefusesChangesBeforeAnyQuestion()
{
    TempDir dir;
    WriteWholeFile(dir / "a.txt", "alpha");
    const std::string vault = dir / "v.brl";
    {
        ViewFixture f(std::make_unique<CBrellikDoc>());
        f.ui.saveNames = {vault};
        f.ui.passwords = {"pw"};
        QVERIFY(f.doc->NewDocumentFile());
        f.ui.openNameLists = {{dir / "a.txt"}};
        f.view->OnFileAddFile();
    }
    const std::string before = ReadWholeFile(vault);
    QCOMPARE(::chmod(vault.c_str(), 0444), 0);  // read-only for root as well
    ViewFixture f(std::make_unique<CBrellikDoc>());
    f.ui.passwords = {"pw"};
    QVERIFY(f.doc->OpenDocumentFile(CString(vault)));
    QVERIFY(f.doc->IsReadOnly());
    SelectRecords(*f.view, {0});
    // Each command says at once why it cannot run: no confirmation, no file or folder dialog.
    const std::vector<std::function<void()>> commands = {
        [&] { f.view->OnFileDelete(); }, [&] { f.view->OnFileAddFile(); }, [&] { f.view->OnFileAddFolder(); }};
    for (const auto& command : commands) {
        f.ui.events.clear();
        command();
        QCOMPARE(f.ui.events.size(), std::size_t{1});
        QCOMPARE(f.ui.events.back().kind, std::string("message"));
        QCOMPARE(f.ui.events.back().style & 0xF0u, MB_ICONERROR);
        QVERIFY(f.ui.events.back().text.find("is open read-only") != std::string::npos);
    }
    QCOMPARE(Names(*f.doc), (std::vector<std::string>{"a.txt"}));
    QCOMPARE(ReadWholeFile(vault), before);
}

void TestVaultView::dropOfTwoFilesAndAFolderAddsThemAtRoot()
{
    TempDir dir;
    WriteWholeFile(dir / "one.txt", "1");
    WriteWholeFile(dir / "two.txt", "22");
    std::filesystem::create_directories(dir.path() / "tree");
    WriteWholeFile(dir / "tree/inner.txt", "333");

    ViewFixture f(std::make_unique<CountingDoc>());
    f.ui.saveNames = {dir / "drop.brl"};
    f.ui.passwords = {"pw"};
    QVERIFY(f.doc->NewDocumentFile());
    CMainFrame frame(f.doc.get(), nullptr);  // the drop must stay with the list, not open vaults
    (void)frame;

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "one.txt")),
                  QUrl::fromLocalFile(QString::fromStdString(dir / "two.txt")),
                  QUrl::fromLocalFile(QString::fromStdString(dir / "tree"))});
    QVERIFY(data.hasFormat(QStringLiteral("text/uri-list")));
    // The source offers a move and proposes it; the view takes a copy all the same.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(5, 5), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(f.view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(f.view->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // The add waits until the drop has been answered, then goes in with one save.
    QVERIFY(f.doc->m_files.GetSize() == 0);
    QTRY_COMPARE(f.counting().saves, 1);
    QVERIFY(std::filesystem::exists(dir / "one.txt"));

    QCOMPARE(Names(*f.doc), (std::vector<std::string>{"one.txt", "two.txt", "inner.txt"}));
    QCOMPARE(f.doc->m_files[0].m_nFolder, -1);
    QCOMPARE(f.doc->m_files[1].m_nFolder, -1);
    QCOMPARE(f.doc->m_folders.GetSize(), 1);
    QCOMPARE(f.doc->m_folders[0].m_strPath.str(), std::string("tree"));
    QCOMPARE(f.doc->m_files[2].m_nFolder, 0);
    QCOMPARE(f.view->model()->rowCount(), 3);
    QCOMPARE(f.ui.Count("save"), 1);  // the vault's name is asked once, at the first save
    QCOMPARE(f.doc->GetPathName().str(), dir / "drop.brl");
    QVERIFY(std::filesystem::exists(dir / "drop.brl"));

    // Something that is not a local file is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.view->viewport(), &refused);
    QVERIFY(!refused.isAccepted());
}

void TestVaultView::everyAddSaysWhatCameIn()
{
    // Add File, Add Folder and a drop are one add: each saves once and reports on the status bar.
    TempDir dir;
    WriteWholeFile(dir / "one.txt", "1");
    WriteWholeFile(dir / "two.txt", "22");
    std::filesystem::create_directories(dir.path() / "tree/sub");
    WriteWholeFile(dir / "tree/a.txt", "a");
    WriteWholeFile(dir / "tree/sub/b.txt", "b");
    ViewFixture f(std::make_unique<CountingDoc>());
    f.ui.saveNames = {dir / "v.brl"};
    f.ui.passwords = {"pw"};
    QVERIFY(f.doc->NewDocumentFile());
    QSignalSpy results(f.view.get(), &CBrellikView::CommandResult);

    f.ui.openNameLists = {{dir / "one.txt", dir / "two.txt"}};
    f.view->OnFileAddFile();
    f.ui.folders = {dir / "tree"};
    f.view->OnFileAddFolder();
    // Dropped again, it is kept beside the first as "one (2).txt".
    f.ui.duplicateAnswers = {{DuplicateAnswer::keepBoth, false}};
    f.view->AddDroppedPaths({QString::fromStdString(dir / "one.txt")});
    QCOMPARE(f.ui.Count("duplicate"), 1);
    QCOMPARE(f.counting().saves, 3);
    QCOMPARE(results.count(), 3);
    QCOMPARE(results[0][0].toString(), QStringLiteral("Added 2 files"));
    QCOMPARE(results[1][0].toString(),
             QStringLiteral("Added 2 files from %1").arg(QString::fromStdString(dir / "tree")));
    QCOMPARE(results[2][0].toString(), QStringLiteral("Added 1 file"));
    QCOMPARE(f.view->model()->rowCount(), 5);
}

void TestVaultView::enablingFollowsRowsAndSelection()
{
    ScriptedUserInterface ui;
    RecordingDoc doc;
    CMainFrame frame(&doc, nullptr);
    QAbstractItemModelTester tester(frame.GetView()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAction* extract = frame.GetAction(32774);
    QAction* remove = frame.GetAction(32775);
    QAction* extractAll = frame.GetAction(32776);
    QVERIFY(extract && remove && extractAll);
    QVERIFY(!extract->isEnabled());
    QVERIFY(!remove->isEnabled());
    QVERIFY(!extractAll->isEnabled());
    // A disabled command does not run.
    extractAll->trigger();
    QCOMPARE(ui.Count("folder"), 0);

    AddRecord(doc, "a", 1);
    AddRecord(doc, "b", 2);
    doc.UpdateAllViews(nullptr);
    QVERIFY(extractAll->isEnabled());
    QVERIFY(!extract->isEnabled());
    SelectRecords(*frame.GetView(), {1});
    QVERIFY(extract->isEnabled());
    QVERIFY(remove->isEnabled());
    // A refill drops the selection.
    doc.UpdateAllViews(nullptr);
    QVERIFY(!extract->isEnabled());
    QVERIFY(!remove->isEnabled());

    SelectRecords(*frame.GetView(), {0});
    ui.saveNames = {"/out/a"};
    extract->trigger();
    QCOMPARE(doc.extracted, (std::vector<std::pair<int, std::string>>{{0, "/out/a"}}));
}

void TestVaultView::folderCommandsAskWithTheirTitles()
{
    ViewFixture f(std::make_unique<RecordingDoc>());
    AddRecord(*f.doc, "a", 1);
    f.doc->UpdateAllViews(nullptr);
    f.ui.folders = {"", "/target"};
    f.view->OnFileExtractAll();  // cancelled
    QVERIFY(f.recording().extractedAll.empty());
    f.view->OnFileExtractAll();
    QCOMPARE(f.recording().extractedAll, (std::vector<std::string>{"/target +folder"}));
    f.view->OnFileAddFolder();  // cancelled: the queue is empty
    f.view->OnFileAddFile();    // cancelled
    QCOMPARE(f.ui.Texts("folder"), (std::vector<std::string>{"Extract To Folder", "Extract To Folder", "Add Folder"}));
    QCOMPARE(f.ui.Texts("open-many"), (std::vector<std::string>{"Add Files"}));
    QCOMPARE(f.doc->m_files.GetSize(), 1);
}

void TestVaultView::openAndDragOutUsePrivateCopiesThatGoWithTheVault()
{
    TempDir dir;
    WriteWholeFile(dir / "src.txt", "secret text");
    ViewFixture f(std::make_unique<CBrellikDoc>());
    AddRecord(*f.doc, "notes.txt", 11, -1, dir / "src.txt");
    AddRecord(*f.doc, "notes.txt", 11, -1, dir / "src.txt");  // the same name twice
    f.doc->UpdateAllViews(nullptr);
    SelectRecords(*f.view, {0});
    QTest::keyClick(f.view.get(), Qt::Key_Return);
    SelectRecords(*f.view, {1});
    QTest::keyClick(f.view.get(), Qt::Key_Enter, Qt::KeypadModifier);
    // A double-click opens the row it lands on.
    f.view->resize(400, 200);
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QRect second = f.view->visualRect(f.view->model()->index(1, 0));
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    const std::vector<std::string> opened = f.ui.Texts("open-with");
    QCOMPARE(opened.size(), std::size_t{3});
    QVERIFY(opened[0] != opened[1]);
    QCOMPARE(f.ui.openedContents, (std::vector<std::string>(3, "secret text")));

    const std::filesystem::path copy(opened[0]);
    const std::filesystem::path runtime(qgetenv("XDG_RUNTIME_DIR").toStdString());
    QCOMPARE(copy.filename().string(), std::string("notes.txt"));
    const std::filesystem::path privateFolder = copy.parent_path().parent_path();
    QCOMPARE(privateFolder.parent_path(), runtime);
    QVERIFY(privateFolder.filename().string().rfind("brellik-open-", 0) == 0);
    QCOMPARE(std::filesystem::status(privateFolder).permissions() & std::filesystem::perms::all,
             std::filesystem::perms::owner_all);
    QVERIFY(std::filesystem::exists(copy));
    QCOMPARE(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
             std::filesystem::perms::owner_read);

    // Rows dragged out carry private copies as local files.
    SelectRecords(*f.view, {0, 1});
    std::unique_ptr<QMimeData> dragged(f.view->CreateDragData());
    QVERIFY(dragged != nullptr);
    QCOMPARE(dragged->urls().size(), 2);
    for (const QUrl& url : dragged->urls()) {
        QVERIFY(url.isLocalFile());
        QCOMPARE(ReadWholeFile(url.toLocalFile().toStdString()), std::string("secret text"));
        QVERIFY(url.toLocalFile().startsWith(QString::fromStdString(privateFolder.string())));
    }

    // A copy no application took is removed at once; the others stay while the vault is open.
    f.ui.openWithSucceeds = false;
    SelectRecords(*f.view, {0});
    QTest::keyClick(f.view.get(), Qt::Key_Return);
    const std::vector<std::string> tried = f.ui.Texts("open-with");
    QCOMPARE(tried.size(), std::size_t{4});
    QVERIFY(!std::filesystem::exists(std::filesystem::path(tried[3]).parent_path()));
    QVERIFY(std::filesystem::exists(copy));
    f.ui.openWithSucceeds = true;

    // Closing the vault takes its copies with it.
    QVERIFY(f.doc->NewDocumentFile());
    QVERIFY(!std::filesystem::exists(privateFolder));

    // At start-up, a private folder of a process that is gone is removed; a live one is not.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    const std::filesystem::path stale = runtime / ("brellik-open-" + std::to_string(child) + "-crash");
    const std::filesystem::path live = runtime / ("brellik-open-" + std::to_string(::getpid()) + "-live");
    std::filesystem::create_directories(stale / "1");
    WriteWholeFile((stale / "1" / "left.txt").string(), "x");
    std::filesystem::create_directories(live);
    CPrivateCopies::RemoveStale();
    QVERIFY(!std::filesystem::exists(stale));
    QVERIFY(std::filesystem::exists(live));
    std::filesystem::remove_all(live);
}

void TestVaultView::contextMenuOffersOpenExtractDelete()
{
    ViewFixture f(std::make_unique<RecordingDoc>());
    AddRecord(*f.doc, "a", 1);
    AddRecord(*f.doc, "b", 2);
    f.doc->UpdateAllViews(nullptr);
    SelectRecords(*f.view, {1});
    std::unique_ptr<QMenu> menu(f.view->CreateContextMenu(nullptr));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{"&Open", "Ext&ract...", "", "&Delete"}));
    f.ui.saveNames = {"/out/b"};
    menu->actions()[1]->trigger();
    QCOMPARE(f.recording().extracted, (std::vector<std::pair<int, std::string>>{{1, "/out/b"}}));
    f.ui.messageAnswers = {IDYES};
    menu->actions()[3]->trigger();
    QCOMPARE(f.recording().deleted, (std::vector<int>{1}));
}

BRELLIK_QTEST_MAIN(TestVaultView)
#include "tst_vaultview.moc"
