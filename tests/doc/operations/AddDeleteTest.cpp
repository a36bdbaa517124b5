// Adding files and folder trees to a vault, and deleting entries from it.
#include "OperationsFixture.h"

#include <framework/Exceptions.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Where two files first differ, or npos when they hold the same bytes; a mismatch prints an
// offset, not megabytes of ciphertext.
std::size_t FirstDifference(const std::string& a, const std::string& b)
{
    const std::string x = ReadWholeFile(a);
    const std::string y = ReadWholeFile(b);
    const auto [i, j] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    return i == x.end() && j == y.end() ? std::string::npos : std::size_t(i - x.begin());
}

// The content of record index, extracted from the vault as it was opened in doc.
std::string Extracted(CBrellikDoc& doc, int index, const std::string& to)
{
    EXPECT_TRUE(doc.ExtractFile(index, to.c_str())) << doc.GetLastError().str();
    return ReadWholeFile(to);
}

}  // namespace

TEST_F(OperationsTest, AddedFilesOfEverySizeComeBackExactly)
{
    const std::size_t sizes[] = {0, 1, 15, 16, 17, 4096, 8192, 10001, (1u << 20) + 5, 3u << 20};
    CBrellikDoc doc;
    StartVault(doc, Scratch("v.brl"));
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        ASSERT_TRUE(doc.AddFile(Source(Numbered("f", i), Pattern(sizes[i], unsigned(i))).c_str(), -1));
    EXPECT_EQ(ui.Count("password"), 1);
    ASSERT_EQ(doc.m_files.GetSize(), int(std::size(sizes)));
    for (int i = 0; i < doc.m_files.GetSize(); ++i) {
        EXPECT_EQ(doc.m_files[i].m_strName.str(), Numbered("f", i));
        EXPECT_EQ(doc.m_files[i].m_nSize, sizes[i]);
        EXPECT_TRUE(doc.m_files[i].m_strSourcePath.IsEmpty()) << "the save stored it";
        EXPECT_EQ(doc.m_files[i].m_nFolder, -1);
    }

    CBrellikDoc reopened;
    OpenVault(reopened, Scratch("v.brl"));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        ui.progressPositions.clear();
        const std::string out = Scratch(Numbered("out", i));
        EXPECT_EQ(Extracted(reopened, int(i), out), Pattern(sizes[i], unsigned(i))) << "size " << sizes[i];
        ASSERT_FALSE(ui.progressPositions.empty());
        EXPECT_EQ(ui.progressPositions.back(), sizes[i] == 0 ? 0 : 100);
    }
    EXPECT_EQ(ui.openProgressWindows, 0);
}

TEST_F(OperationsTest, SameFileTwiceKeptBothGivesTwoRecords)
{
    CBrellikDoc doc;
    StartVault(doc, Scratch("v.brl"));
    const std::string a = Source("a.txt", "alpha");
    ASSERT_TRUE(doc.AddFile(a.c_str(), -1));
    ui.duplicateAnswers = {{DuplicateAnswer::keepBoth, false}};
    ASSERT_TRUE(doc.AddFile(a.c_str(), -1));
    ASSERT_EQ(doc.m_files.GetSize(), 2);
    EXPECT_EQ(doc.m_files[1].m_strName.str(), "a (2).txt");

    CBrellikDoc reopened;
    OpenVault(reopened, Scratch("v.brl"));
    ASSERT_EQ(reopened.m_files.GetSize(), 2);
    EXPECT_EQ(Extracted(reopened, 0, Scratch("x0")), "alpha");
    EXPECT_EQ(Extracted(reopened, 1, Scratch("x1")), "alpha");
}

TEST_F(OperationsTest, DirectoryGivenToAddFileBecomesOneTopLevelTreeSavedOnce)
{
    Source("Tree/top.txt", "top");
    Source("Tree/.hidden", "hidden");
    Source("Tree/Sub/deep.txt", "deep");
    fs::create_directories(dir.path() / "src/Tree/Empty");

    CBrellikDoc doc;
    StartVault(doc, Scratch("v.brl"));
    ui.events.clear();
    // The folder index given is ignored: a directory always becomes a top-level tree.
    ASSERT_TRUE(doc.AddFile(Scratch("src/Tree").c_str(), 7));
    EXPECT_EQ(ui.Count("recent"), 1) << "one save for the whole tree";
    EXPECT_EQ(ui.Count("message"), 0);

    CBrellikDoc reopened;
    OpenVault(reopened, Scratch("v.brl"));
    ASSERT_EQ(reopened.m_folders.GetSize(), 3);
    EXPECT_EQ(reopened.m_folders[0].m_strName.str(), "Tree");
    EXPECT_EQ(reopened.m_folders[0].m_strPath.str(), "Tree");
    EXPECT_EQ(reopened.m_folders[0].m_nParent, -1);
    std::set<std::string> folderPaths;
    for (int i = 1; i < reopened.m_folders.GetSize(); ++i) {
        EXPECT_EQ(reopened.m_folders[i].m_nParent, 0);
        folderPaths.insert(reopened.m_folders[i].m_strPath.str());
    }
    EXPECT_EQ(folderPaths, (std::set<std::string>{"Tree\\Sub", "Tree\\Empty"}));

    std::set<std::string> files;
    for (int i = 0; i < reopened.m_files.GetSize(); ++i) {
        const CFileData& f = reopened.m_files[i];
        ASSERT_GE(f.m_nFolder, 0);
        files.insert(reopened.m_folders[f.m_nFolder].m_strPath.str() + "\\" + f.m_strName.str() + "=" +
                     Extracted(reopened, i, Scratch(Numbered("x", i))));
    }
    EXPECT_EQ(files, (std::set<std::string>{"Tree\\top.txt=top", "Tree\\.hidden=hidden", "Tree\\Sub\\deep.txt=deep"}));
}

TEST_F(OperationsTest, TrailingSlashAndDotComponentsNameTheFolderItself)
{
    Source("Data/a.txt", "a");
    fs::create_directories(dir.path() / "src/Data/Sub");
    for (const std::string& given :
         {Scratch("src/Data/"), Scratch("src/Data//"), Scratch("src/Data/."), Scratch("src/Data/Sub/..")}) {
        CBrellikDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc.AddFolder(given.c_str(), -1) == TRUE) << given;
        ASSERT_GE(doc.m_folders.GetSize(), 1) << given;
        EXPECT_EQ(doc.m_folders[0].m_strName.str(), "Data") << given;
        EXPECT_EQ(doc.m_folders[0].m_strPath.str(), "Data") << given;
        ASSERT_EQ(doc.m_files.GetSize(), 1) << given;
        EXPECT_EQ(doc.m_files[0].m_strName.str(), "a.txt");
        EXPECT_EQ(ReadWholeFile(doc.m_files[0].m_strSourcePath.str()), "a") << given;
    }
}

TEST_F(OperationsTest, FileSystemRootIsRefusedWithAMessage)
{
    for (const char* root : {"/", "//", "/.", "/.."}) {
        CBrellikDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ui.events.clear();
        EXPECT_FALSE(doc.AddFolder(root, -1)) << root;
        EXPECT_EQ(doc.m_folders.GetSize(), 0) << root;
        EXPECT_EQ(doc.m_files.GetSize(), 0) << root;
        ASSERT_EQ(ui.Count("message"), 1) << root;
        EXPECT_NE(ui.Texts("message")[0].find("root"), std::string::npos);
        EXPECT_EQ(ui.Count("save"), 0) << "nothing is saved";
    }
}

TEST_F(OperationsTest, SymlinkLoopIsNotEnteredAgain)
{
    Source("Tree/a.txt", "a");
    Source("Tree/Sub/b.txt", "b");
    fs::create_directory_symlink("..", dir.path() / "src/Tree/Sub/up");
    fs::create_directory_symlink(dir.path() / "src/Tree", dir.path() / "src/Tree/self");

    CBrellikDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ui.saveNames = {""};
    ASSERT_TRUE(doc.AddFolder(Scratch("src/Tree").c_str(), -1));
    EXPECT_EQ(doc.m_folders.GetSize(), 2) << "Tree and Sub only";
    EXPECT_EQ(doc.m_files.GetSize(), 2);
    ASSERT_EQ(ui.Count("message"), 1) << "the loops are reported once, at the end";
    const std::string text = ui.Texts("message")[0];
    EXPECT_NE(text.find("Sub/up"), std::string::npos) << text;
    EXPECT_NE(text.find("Tree/self"), std::string::npos) << text;
}

TEST_F(OperationsTest, LinksInsideATreeStoreFilesButEnterNoFolder)
{
    Source("Elsewhere/e.txt", "e");
    Source("Tree/a.txt", "a");
    fs::create_directory_symlink(dir.path() / "src/Elsewhere", dir.path() / "src/Tree/link");
    fs::create_symlink(dir.path() / "src/Elsewhere/e.txt", dir.path() / "src/Tree/file-link");
    CBrellikDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ui.saveNames = {""};
    ASSERT_TRUE(doc.AddFolder(Scratch("src/Tree").c_str(), -1));
    ASSERT_EQ(doc.m_folders.GetSize(), 1) << "the link to a folder is not entered";
    std::set<std::string> names;
    for (const CFileData& f : doc.m_files)
        names.insert(f.m_strName.str() + "=" + std::to_string(f.m_nSize));
    EXPECT_EQ(names, (std::set<std::string>{"a.txt=1", "file-link=1"})) << "a link to a file stores the file";
    ASSERT_EQ(ui.Count("message"), 1);
    EXPECT_NE(ui.Texts("message")[0].find("Tree/link: it is a symbolic link to a folder; not followed"),
              std::string::npos)
        << ui.Texts("message")[0];

    // Named directly, a link to a folder is what the person chose: it is followed.
    CBrellikDoc direct;
    ASSERT_TRUE(direct.OnNewDocument());
    ui.saveNames = {""};
    ui.events.clear();
    ASSERT_TRUE(direct.AddFile(Scratch("src/Tree/link").c_str(), -1));
    ASSERT_EQ(direct.m_folders.GetSize(), 1);
    EXPECT_EQ(direct.m_folders[0].m_strName, "link");
    ASSERT_EQ(direct.m_files.GetSize(), 1);
    EXPECT_EQ(direct.m_files[0].m_strName, "e.txt");
}

TEST_F(OperationsTest, FoldersLinkingToEachOtherAreEachEnteredOnce)
{
    // Eight folders, each holding links to all the others: followed, they would make an
    // endless (or, with a loop check, an exponential) tree.
    constexpr int kFolders = 8;
    for (int i = 0; i < kFolders; ++i)
        Source("Bomb/d" + std::to_string(i) + "/f.txt", "x");
    for (int i = 0; i < kFolders; ++i)
        for (int j = 0; j < kFolders; ++j)
            if (i != j)
                fs::create_directory_symlink(dir.path() / ("src/Bomb/d" + std::to_string(j)),
                                             dir.path() /
                                                 ("src/Bomb/d" + std::to_string(i) + "/to" + std::to_string(j)));
    CBrellikDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ui.saveNames = {""};
    ASSERT_TRUE(doc.AddFolder(Scratch("src/Bomb").c_str(), -1));
    EXPECT_EQ(doc.m_folders.GetSize(), 1 + kFolders);
    EXPECT_EQ(doc.m_files.GetSize(), kFolders);
    EXPECT_EQ(ui.Count("message"), 1) << "the links are reported once, together";
}

TEST_F(OperationsTest, UnstorableItemsAreLeftOutAndReportedOnceAtTheEnd)
{
    Source("Tree/good.txt", "good");
    Source("Tree/back\\slash.txt", "b");
    fs::create_directories(dir.path() / "src/Tree/dir\\name");
    Source("Tree/dir\\name/inner.txt", "inner");
    fs::create_symlink(dir.path() / "src/missing", dir.path() / "src/Tree/dangling");
    ASSERT_EQ(::mkfifo(Scratch("src/Tree/fifo").c_str(), 0600), 0);
    const bool canDenyRead = ::geteuid() != 0;  // nothing is unreadable to the superuser
    if (canDenyRead)
        ::chmod(Source("Tree/secret.txt", "s").c_str(), 0);

    CBrellikDoc doc;
    StartVault(doc, Scratch("v.brl"));
    ui.events.clear();
    ASSERT_TRUE(doc.AddFolder(Scratch("src/Tree").c_str(), -1));
    ASSERT_EQ(doc.m_files.GetSize(), 1);
    EXPECT_EQ(doc.m_files[0].m_strName.str(), "good.txt");
    EXPECT_EQ(doc.m_folders.GetSize(), 1) << "the folder whose name holds a backslash is left out";

    ASSERT_EQ(ui.Count("message"), 1);
    const std::string text = ui.Texts("message")[0];
    for (const char* name : {"back\\slash.txt", "dir\\name", "dangling", "fifo"})
        EXPECT_NE(text.find(name), std::string::npos) << name << " in:\n" << text;
    if (canDenyRead) {
        EXPECT_NE(text.find("secret.txt"), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("good.txt"), std::string::npos);
    // The report comes after the tree's one save.
    ASSERT_GE(ui.events.size(), 2u);
    EXPECT_EQ(ui.events.back().kind, "message");
    EXPECT_EQ(ui.Count("recent"), 1);

    CBrellikDoc reopened;
    OpenVault(reopened, Scratch("v.brl"));
    ASSERT_EQ(reopened.m_files.GetSize(), 1);
    EXPECT_EQ(Extracted(reopened, 0, Scratch("x")), "good");
}

TEST_F(OperationsTest, SingleFileThatCannotBeStoredIsReportedAndAddsNothing)
{
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    CBrellikDoc doc;
    StartVault(doc, Scratch("v.brl"));
    for (const std::string& path : {Scratch("dangling"), Source("odd\\name", "x"), Scratch("nothing-here")}) {
        ui.events.clear();
        EXPECT_FALSE(doc.AddFile(path.c_str(), -1)) << path;
        EXPECT_EQ(doc.m_files.GetSize(), 0) << path;
        EXPECT_EQ(ui.Count("message"), 1) << path;
        EXPECT_EQ(ui.Count("password"), 0) << "no save ran";
    }
    EXPECT_FALSE(fs::exists(Scratch("v.brl")));
}

TEST_F(OperationsTest, DeleteDropsRecordAndBlockAndKeepsTheRest)
{
    CBrellikDoc doc;
    StartVault(doc, Scratch("v.brl"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            doc.AddFile(Source(Numbered("f", i), Pattern(100 + 1000 * std::size_t(i), unsigned(i))).c_str(), -1));
    const auto before = fs::file_size(Scratch("v.brl"));
    EXPECT_TRUE(doc.DeleteEntry(1));
    ASSERT_EQ(doc.m_files.GetSize(), 2);
    // The 1100-byte file's padded block goes, and its 15-byte record takes the record area from
    // 113 to 98 bytes, one 16-byte step less after fill.
    EXPECT_EQ(fs::file_size(Scratch("v.brl")), before - 1104 - 16);

    CBrellikDoc reopened;
    OpenVault(reopened, Scratch("v.brl"));
    ASSERT_EQ(reopened.m_files.GetSize(), 2);
    EXPECT_EQ(reopened.m_files[0].m_strName.str(), "f0");
    EXPECT_EQ(reopened.m_files[1].m_strName.str(), "f2");
    EXPECT_EQ(Extracted(reopened, 0, Scratch("x0")), Pattern(100, 0));
    EXPECT_EQ(Extracted(reopened, 1, Scratch("x2")), Pattern(2100, 2));
}

TEST_F(OperationsTest, DeleteOutsideTheTableThrowsInvalidArgument)
{
    CBrellikDoc doc;
    StartVault(doc, Scratch("v.brl"));
    ASSERT_TRUE(doc.AddFile(Source("a", "a").c_str(), -1));
    EXPECT_THROW(doc.DeleteEntry(1), CInvalidArgException);
    EXPECT_THROW(doc.DeleteEntry(-1), CInvalidArgException);
    ASSERT_EQ(doc.m_files.GetSize(), 1);
    EXPECT_EQ(doc.m_files[0].m_bDeleted, 0);
}

TEST_F(OperationsTest, FolderEmptiedByDeletesStillComesBackOnExtractAll)
{
    Source("Box/one", "1");
    Source("Box/two", "2");
    CBrellikDoc doc;
    StartVault(doc, Scratch("v.brl"));
    ASSERT_TRUE(doc.AddFolder(Scratch("src/Box").c_str(), -1));
    ASSERT_TRUE(doc.DeleteEntry(0));
    ASSERT_TRUE(doc.DeleteEntry(0));
    EXPECT_EQ(doc.m_files.GetSize(), 0);

    CBrellikDoc reopened;
    OpenVault(reopened, Scratch("v.brl"));
    EXPECT_EQ(reopened.m_folders.GetSize(), 1);
    fs::create_directory(Scratch("out"));
    ASSERT_TRUE(reopened.ExtractAll(Scratch("out").c_str(), TRUE));
    EXPECT_EQ(TreeOf(Scratch("out")), (std::set<std::string>{"v/", "v/Box/"}));
}

TEST_F(OperationsTest, SeveralItemsInOneActionSaveOnceAndWriteWhatSingleStepsWould)
{
    const std::string one = Source("one.txt", Pattern(5000, 1));
    Source("Tree/in.txt", "in");
    Source("Tree/Sub/deep.txt", "deep");
    const std::string two = Source("two.bin", Pattern(70000, 2));
    const std::string empty = Source("empty", "");
    const std::vector<std::string> batch = {one, Scratch("src/Tree"), two, Scratch("src/missing"), empty};

    // One after another, as the list once did: every add and every delete its own save.
    CBrellikDoc single;
    StartVault(single, Scratch("single.brl"));
    ASSERT_TRUE(single.AddFile(Source("first.txt", "stored before").c_str(), -1));
    for (const std::string& path : batch)
        (void)single.AddFile(path.c_str(), -1);

    CBrellikDoc together;
    StartVault(together, Scratch("together.brl"));
    ASSERT_TRUE(together.AddFile(Scratch("src/first.txt").c_str(), -1));
    ui.events.clear();
    std::vector<CString> paths(batch.begin(), batch.end());
    EXPECT_FALSE(together.AddFiles(paths)) << "the missing path was not added";
    EXPECT_EQ(ui.Count("recent"), 1) << "one save";
    EXPECT_EQ(ui.Count("message"), 1) << "one report of what was left out";
    EXPECT_FALSE(together.IsModified());
    EXPECT_EQ(FirstDifference(Scratch("together.brl"), Scratch("single.brl")), std::string::npos);

    // Deleting several: highest index first, one save each, against all marks and one save.
    for (int index : {4, 3, 1})
        ASSERT_TRUE(single.DeleteEntry(index));
    ui.events.clear();
    ASSERT_TRUE(together.DeleteEntries({1, 4, 3, 4}));
    EXPECT_EQ(ui.Count("recent"), 1) << "one save";
    EXPECT_EQ(together.m_files.GetSize(), single.m_files.GetSize());
    EXPECT_EQ(FirstDifference(Scratch("together.brl"), Scratch("single.brl")), std::string::npos);

    CBrellikDoc reopened;
    OpenVault(reopened, Scratch("together.brl"));
    ASSERT_EQ(reopened.m_files.GetSize(), 3);
    EXPECT_EQ(Extracted(reopened, 0, Scratch("x0")), "stored before");
}
