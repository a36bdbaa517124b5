// Extracting one entry or the whole vault, from sound, damaged and hostile vaults.
#include "OperationsFixture.h"

#include <deque>

#include <SafePath.h>
#include <brellik/BrellikEncoder.h>
#include <framework/Exceptions.h>

#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    std::string content;
    int folder = -1;
};
struct Folder {
    std::string name;
    std::string path;
    int parent = -1;
};

void PutLE(std::string& s, unsigned long long v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Encrypted(std::string plain, CBrellikAESEncoder& encoder)
{
    plain.resize((plain.size() + 15) & ~std::size_t(15), '\0');
    encoder.Reset();
    if (!plain.empty()) {
        EXPECT_TRUE(encoder.Encrypt(reinterpret_cast<BYTE*>(plain.data()), static_cast<UINT>(plain.size())));
    }
    return plain;
}

// A vault as a format-version-2 writer left it: folder records without paths. Small enough that
// the record area is one buffer, so it is the serialised records and fill.
void WriteVersion2Vault(const std::string& path, const std::vector<Entry>& files, const std::vector<Folder>& folders)
{
    CBrellikAESEncoder encoder;
    ASSERT_TRUE(encoder.Init(kPassword));
    std::string records;
    PutLE(records, 0x20000709, 4);
    PutLE(records, 2, 4);
    records.resize(64, '\0');
    PutLE(records, files.size(), 2);
    for (const Entry& f : files) {
        records += static_cast<char>(f.name.size());
        records += f.name;
        PutLE(records, f.content.size(), 8);
        PutLE(records, static_cast<unsigned>(f.folder), 4);
    }
    PutLE(records, folders.size(), 2);
    for (const Folder& d : folders) {
        records += static_cast<char>(d.name.size());
        records += d.name;
        PutLE(records, static_cast<unsigned>(d.parent), 4);
    }
    std::string out = Encrypted(records, encoder);
    std::string trailer;
    PutLE(trailer, out.size(), 8);
    trailer.resize(64, '\0');
    for (const Entry& f : files)
        out += Encrypted(f.content, encoder);
    out += Encrypted(trailer, encoder);
    WriteWholeFile(path, out);
}

class ExtractTest : public OperationsTest {
protected:
    // Saves a vault whose records carry exactly the given names and paths, whatever they are.
    void SaveHandMadeVault(const std::string& path, const std::vector<Entry>& files, const std::vector<Folder>& folders)
    {
        CBrellikDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        for (const Folder& d : folders) {
            CFolderData r;
            r.m_strName = d.name.c_str();
            r.m_strPath = d.path.c_str();
            r.m_nParent = d.parent;
            doc.m_folders.Add(r);
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            CFileData r;
            r.m_strName = CString(files[i].name);
            r.m_nSize = files[i].content.size();
            r.m_strSourcePath = Source(Numbered("hand/", i), files[i].content).c_str();
            r.m_nFolder = files[i].folder;
            doc.m_files.Add(r);
        }
        ui.passwords = {kPassword};
        ASSERT_TRUE(doc.DoSave(path.c_str()));
    }

    // A vault at root level with the given files, saved through AddFile, and reopened in doc.
    void VaultOf(CBrellikDoc& doc, const std::string& path, const std::vector<std::string>& contents)
    {
        {
            CBrellikDoc maker;
            StartVault(maker, path);
            for (std::size_t i = 0; i < contents.size(); ++i)
                ASSERT_TRUE(maker.AddFile(Source(Numbered("f", i), contents[i]).c_str(), -1));
        }
        OpenVault(doc, path, true);
    }
};

}  // namespace

TEST_F(ExtractTest, VaultFolderHoldsTheTreeUnderTheTitleStem)
{
    Source("Album/a.jpg", "A");
    Source("Album/Trip/b.jpg", "BB");
    fs::create_directories(dir.path() / "src/Album/Nothing");
    CBrellikDoc maker;
    StartVault(maker, Scratch("Photos.brl"));
    ASSERT_TRUE(maker.AddFolder(Scratch("src/Album").c_str(), -1));
    ASSERT_TRUE(maker.AddFile(Source("loose.txt", "loose").c_str(), -1));

    CBrellikDoc doc;
    OpenVault(doc, Scratch("Photos.brl"));
    fs::create_directory(Scratch("box"));
    fs::create_directory(Scratch("box/Out"));
    ui.events.clear();
    ASSERT_TRUE(doc.ExtractAll(Scratch("box/Out").c_str(), TRUE));
    EXPECT_EQ(TreeOf(Scratch("box")),
              (std::set<std::string>{"Out/", "Out/Photos/", "Out/Photos/Album/", "Out/Photos/Album/a.jpg",
                                     "Out/Photos/Album/Trip/", "Out/Photos/Album/Trip/b.jpg",
                                     "Out/Photos/Album/Nothing/", "Out/Photos/loose.txt"}));
    EXPECT_EQ(ReadWholeFile(Scratch("box/Out/Photos/Album/Trip/b.jpg")), "BB");
    EXPECT_EQ(ReadWholeFile(Scratch("box/Out/Photos/loose.txt")), "loose");
    EXPECT_EQ(ui.Count("message"), 0);
    EXPECT_EQ(ui.Count("password"), 0) << "the password that opened the vault is kept";
    EXPECT_EQ(ui.Count("progress"), 3) << "one progress window per file";
}

TEST_F(ExtractTest, TitleWithoutTheExtensionWritesStraightIntoTheFolder)
{
    // A stem that would name the folder itself or its parent counts as no stem.
    for (const char* title : {"Photos", "Photos.BRL", "Photos.Brl", "...brl", "..brl"}) {
        TempDir scratch;
        CBrellikDoc doc;
        VaultOf(doc, (scratch.path() / title).string(), {"one"});
        fs::create_directory(scratch / "box");
        fs::create_directory(scratch / "box/Out");
        ASSERT_TRUE(doc.ExtractAll((scratch / "box/Out").c_str(), TRUE)) << title;
        EXPECT_EQ(TreeOf(scratch / "box"), (std::set<std::string>{"Out/", "Out/f0"})) << title;
    }
}

TEST_F(ExtractTest, WithoutTheVaultFolderEntriesJoinTheTargetWithASeparator)
{
    Source("Docs/d.txt", "d");
    CBrellikDoc maker;
    StartVault(maker, Scratch("v.brl"));
    ASSERT_TRUE(maker.AddFolder(Scratch("src/Docs").c_str(), -1));
    ASSERT_TRUE(maker.AddFile(Source("r.txt", "r").c_str(), -1));
    CBrellikDoc doc;
    OpenVault(doc, Scratch("v.brl"));
    for (const std::string& target : {Scratch("plain"), Scratch("slashed") + "/"}) {
        fs::create_directory(target);
        ASSERT_TRUE(doc.ExtractAll(target.c_str(), FALSE));
        EXPECT_EQ(TreeOf(target), (std::set<std::string>{"Docs/", "Docs/d.txt", "r.txt"})) << target;
    }
}

TEST_F(ExtractTest, ExistingFilesAreAskedAboutOneByOne)
{
    CBrellikDoc doc;
    VaultOf(doc, Scratch("five.brl"), {"n0", "n1", "n2", "n3", "n4"});
    fs::create_directories(Scratch("out/five"));
    for (int i : {1, 2, 4})
        WriteWholeFile(Scratch(Numbered("out/five/f", i)), "old");
    ui.events.clear();
    ui.messageAnswers = {IDNO, IDYES, IDNO};
    ASSERT_TRUE(doc.ExtractAll(Scratch("out").c_str(), TRUE));

    const auto questions = ui.Texts("message");
    ASSERT_EQ(questions.size(), 3u);
    for (std::size_t q = 0; q < questions.size(); ++q) {
        const std::string path = Scratch(Numbered("out/five/f", std::vector<int>{1, 2, 4}[q]));
        EXPECT_EQ(questions[q], "The file " + path + " already exists.\nDo you want to replace it?");
    }
    for (const auto& e : ui.events)
        if (e.kind == "message") {
            EXPECT_EQ(e.style, MB_YESALLNOCANCEL | MB_ICONQUESTION);
        }
    const std::string expected[] = {"n0", "old", "n2", "n3", "old"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadWholeFile(Scratch(Numbered("out/five/f", i))), expected[i]) << i;
}

TEST_F(ExtractTest, ExtractAllTakesYesToAllAndCancel)
{
    // No for f1, then Yes to All replaces f2 and f4 unasked; Cancel at f1 ends before f1 and
    // everything after it.
    struct Case {
        std::deque<int> answers;
        std::size_t questions;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{IDNO, IDYESALL}, 2, {"n0", "old", "n2", "n3", "n4"}},
        {{IDCANCEL}, 1, {"n0", "old", "old", "absent", "old"}},
    };
    CBrellikDoc doc;
    VaultOf(doc, Scratch("five.brl"), {"n0", "n1", "n2", "n3", "n4"});
    for (const Case& c : cases) {
        fs::remove_all(Scratch("out"));
        fs::create_directories(Scratch("out/five"));
        for (int i : {1, 2, 4})
            WriteWholeFile(Scratch(Numbered("out/five/f", i)), "old");
        ui.events.clear();
        ui.messageAnswers = c.answers;
        ASSERT_TRUE(doc.ExtractAll(Scratch("out").c_str(), TRUE));
        EXPECT_EQ(ui.Count("message"), int(c.questions));
        for (int i = 0; i < 5; ++i) {
            const std::string path = Scratch(Numbered("out/five/f", i));
            EXPECT_EQ(fs::exists(path) ? ReadWholeFile(path) : "absent", c.expected[std::size_t(i)]) << i;
        }
    }
}

TEST_F(ExtractTest, HostileNamesNeverReachTheFileSystem)
{
    const std::vector<Folder> folders = {
        {"Docs", "Docs"}, {"Sub", "Docs\\\\Sub\\", 0},     {"R", ""},         {"abs", "\\abs"}, {"drive", "C:\\win"},
        {"up", "..\\up"}, {"esc", "Docs\\..\\..\\esc", 0}, {"dot", ".\\dot"}, {"slash", "a/b"}, {"etc", "/etc"},
    };
    std::vector<Entry> files = {
        {"ok.txt", "ok"},
        {"in-docs.txt", "docs", 0},
        {"in-sub.txt", "sub", 1},
        {"at-root.txt", "root", 2},
        {"", "empty"},
        {".", "dot"},
        {"..", "dotdot"},
        {"a/b", "slash"},
        {"a\\b", "back"},
        {"../evil", "evil"},
    };
    for (int f = 3; f < int(folders.size()); ++f)
        files.push_back({"x.txt", "x", f});
    SaveHandMadeVault(Scratch("h.brl"), files, folders);

    for (const BOOL vaultFolder : {FALSE, TRUE}) {
        TempDir box;
        fs::create_directory(box / "out");
        CBrellikDoc doc;
        OpenVault(doc, Scratch("h.brl"));
        ASSERT_EQ(doc.m_files.GetSize(), int(files.size()));
        ui.events.clear();
        ASSERT_TRUE(doc.ExtractAll((box / "out").c_str(), vaultFolder));
        const std::string p = vaultFolder ? "out/h/" : "out/";
        // A ':' is an ordinary character here: "C:\\win" is the folder C: and its child win.
        std::set<std::string> expected = {"out/",
                                          p + "ok.txt",
                                          p + "Docs/",
                                          p + "Docs/in-docs.txt",
                                          p + "Docs/Sub/",
                                          p + "Docs/Sub/in-sub.txt",
                                          p + "at-root.txt",
                                          p + "C:/",
                                          p + "C:/win/",
                                          p + "C:/win/x.txt"};
        if (vaultFolder)
            expected.insert(p);
        EXPECT_EQ(TreeOf(box.path()), expected);
        EXPECT_EQ(ReadWholeFile(box / (p + "Docs/Sub/in-sub.txt")), "sub");

        ASSERT_EQ(ui.Count("message"), 1) << "one report at the end";
        const std::string text = ui.Texts("message")[0];
        for (const char* named : {"\\abs", "..\\up", "Docs\\..\\..\\esc", ".\\dot", "a/b", "a\\b", "../evil", "/etc"})
            EXPECT_NE(text.find(named), std::string::npos) << named << " in:\n" << text;
        EXPECT_EQ(text.find("ok.txt"), std::string::npos);
        EXPECT_EQ(text.find("C:"), std::string::npos);
        EXPECT_EQ(ui.events.back().kind, "message");
    }
}

TEST_F(ExtractTest, ProposedNamesAreMadeSafe)
{
    const std::pair<const char*, const char*> cases[] = {
        {"photo.jpg", "photo.jpg"}, {"a/b", "a_b"},          {"a\\b", "a_b"},          {"../x", ".._x"},
        {"", "extracted file"},     {".", "extracted file"}, {"..", "extracted file"},
    };
    for (const auto& [name, safe] : cases) {
        const CString proposed = SafeProposedName(name);
        EXPECT_EQ(proposed.str(), safe) << name;
        EXPECT_TRUE(IsSafeEntryName(proposed)) << name;
    }
}

TEST_F(ExtractTest, Version2FolderPathsAreRebuiltFromTheParentChain)
{
    WriteVersion2Vault(Scratch("old.brl"), {{"deep.txt", "deep", 2}, {"top.txt", "top", -1}, {"o.txt", "o", 3}},
                       {{"Top", "", -1}, {"Mid", "", 0}, {"Leaf", "", 1}, {"Other", "", -1}});
    CBrellikDoc doc;
    OpenVault(doc, Scratch("old.brl"));
    fs::create_directory(Scratch("out"));
    ASSERT_TRUE(doc.ExtractAll(Scratch("out").c_str(), TRUE));
    EXPECT_EQ(TreeOf(Scratch("out")),
              (std::set<std::string>{"old/", "old/Top/", "old/Top/Mid/", "old/Top/Mid/Leaf/",
                                     "old/Top/Mid/Leaf/deep.txt", "old/top.txt", "old/Other/", "old/Other/o.txt"}));
    EXPECT_EQ(ReadWholeFile(Scratch("out/old/Top/Mid/Leaf/deep.txt")), "deep");
}

TEST_F(ExtractTest, DeepChainWithFilesInReverseOrderComesOutWhole)
{
    // More folders than handles are kept open, and files reaching back up the chain: each
    // folder is made once below its parent and found again from its nearest open ancestor.
    constexpr int kLevels = 100;
    std::vector<Folder> folders;
    std::vector<Entry> files;
    for (int i = 0; i < kLevels; ++i) {
        folders.push_back({"d" + std::to_string(i), "", i - 1});
        files.push_back(
            {"f" + std::to_string(kLevels - 1 - i), "c" + std::to_string(kLevels - 1 - i), kLevels - 1 - i});
    }
    WriteVersion2Vault(Scratch("chain.brl"), files, folders);
    CBrellikDoc doc;
    OpenVault(doc, Scratch("chain.brl"));
    EXPECT_EQ(doc.GetFolderPath(2), "d0\\d1\\d2");
    fs::create_directory(Scratch("out"));
    ui.events.clear();
    ASSERT_TRUE(doc.ExtractAll(Scratch("out").c_str(), FALSE));
    EXPECT_EQ(ui.Count("message"), 0);
    fs::path at = dir.path() / "out";
    for (int i = 0; i < kLevels; ++i) {
        at /= "d" + std::to_string(i);
        ASSERT_EQ(ReadWholeFile((at / ("f" + std::to_string(i))).string()), "c" + std::to_string(i)) << i;
    }
    EXPECT_EQ(TreeOf(Scratch("out")).size(), 2u * kLevels);
}

// Lowers this process's limit of open files while it lives.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t most)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = most;
        m_bSet = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~OpenFileLimit()
    {
        if (m_bSet)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_saved{};
    bool m_bSet = false;
};

TEST_F(ExtractTest, ManyFoldersExtractUnderALowLimitOfOpenFiles)
{
    // Under `ulimit -n 30` the handles kept of recent folders must leave room for the vault
    // and each output; a side-by-side tree and a deep chain reach them in both ways.
    constexpr int kFolders = 100;
    std::vector<Folder> side;
    std::vector<Entry> sideFiles;
    std::vector<Folder> chain;
    std::vector<Entry> chainFiles;
    for (int i = 0; i < kFolders; ++i) {
        side.push_back({"d" + std::to_string(i), "d" + std::to_string(i), -1});
        sideFiles.push_back({"f", "c" + std::to_string(i), i});
        chain.push_back({"d" + std::to_string(i), "", i - 1});
        chainFiles.push_back({"f", "c" + std::to_string(kFolders - 1 - i), kFolders - 1 - i});
    }
    SaveHandMadeVault(Scratch("side.brl"), sideFiles, side);
    WriteVersion2Vault(Scratch("chain.brl"), chainFiles, chain);
    // With few descriptors left (others held elsewhere in the process), even the few kept
    // handles run out: they are let go and the open tried again.
    const std::vector<std::pair<std::string, int>> cases = {{"side", 0}, {"chain", 0}, {"side", 8}, {"chain", 8}};
    for (const auto& [name, left] : cases) {
        SCOPED_TRACE(name + (left ? " with " + std::to_string(left) + " descriptors left" : std::string()));
#ifdef BRELLIK_CHECKER_NEEDS_DESCRIPTORS
        if (left != 0)
            continue;  // the checker itself fails once the process has none; other builds run it
#endif
        CBrellikDoc doc;
        OpenVault(doc, Scratch(name + ".brl"));
        const fs::path out = dir.path() / (name + "-out" + std::to_string(left));
        fs::create_directory(out);
        ui.events.clear();
        {
            OpenFileLimit limit(30);
            ASSERT_TRUE(limit.IsSet());
            std::vector<int> held;
            for (int fd; left != 0 && (fd = ::dup(0)) >= 0;)
                held.push_back(fd);
            for (int i = 0; i < left && !held.empty(); ++i) {
                ::close(held.back());
                held.pop_back();
            }
            const BOOL extracted = doc.ExtractAll(out.c_str(), FALSE);
            for (const int fd : held)
                ::close(fd);
            ASSERT_TRUE(extracted);
        }
        EXPECT_EQ(ui.Count("message"), 0) << (ui.Count("message") ? ui.Texts("message")[0] : "");
        EXPECT_EQ(TreeOf(out).size(), 2u * kFolders);
        fs::path at = out;
        for (int i = 0; i < kFolders; ++i) {
            const fs::path folder = name == "side" ? out / ("d" + std::to_string(i)) : (at /= "d" + std::to_string(i));
            ASSERT_EQ(ReadWholeFile((folder / "f").string()), "c" + std::to_string(i)) << i;
        }
    }
}

TEST_F(ExtractTest, UnsavedRecordsHaveNoBlockAndComeFromTheirSource)
{
    CBrellikDoc doc;
    VaultOf(doc, Scratch("v.brl"), {Pattern(5000, 1), Pattern(300, 2)});
    const std::string c = Source("c.txt", Pattern(777, 3));
    {
        DiskFull full;
        ASSERT_TRUE(doc.AddFile(c.c_str(), -1));
    }
    ASSERT_EQ(doc.m_files.GetSize(), 3);
    ASSERT_EQ(doc.m_files[2].m_strSourcePath.str(), c) << "the failed save leaves it new";
    EXPECT_EQ(ui.Count("error"), 1);

    ASSERT_TRUE(doc.ExtractFile(1, Scratch("b").c_str())) << doc.GetLastError().str();
    EXPECT_EQ(ReadWholeFile(Scratch("b")), Pattern(300, 2));
    ASSERT_TRUE(doc.ExtractFile(2, Scratch("c").c_str())) << doc.GetLastError().str();
    EXPECT_EQ(ReadWholeFile(Scratch("c")), Pattern(777, 3));

    // A new record ahead of stored ones must not count as a block when they are located.
    CFileTable reordered;
    reordered.Add(doc.m_files[2]);
    reordered.Add(doc.m_files[0]);
    reordered.Add(doc.m_files[1]);
    doc.m_files.Copy(reordered);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(doc.ExtractFile(i, Scratch(Numbered("r", i)).c_str())) << doc.GetLastError().str();
    EXPECT_EQ(ReadWholeFile(Scratch("r0")), Pattern(777, 3));
    EXPECT_EQ(ReadWholeFile(Scratch("r1")), Pattern(5000, 1));
    EXPECT_EQ(ReadWholeFile(Scratch("r2")), Pattern(300, 2));

    fs::create_directory(Scratch("all"));
    ASSERT_TRUE(doc.ExtractAll(Scratch("all").c_str(), FALSE));
    EXPECT_EQ(ReadWholeFile(Scratch("all/f1")), Pattern(300, 2));
    EXPECT_EQ(ReadWholeFile(Scratch("all/c.txt")), Pattern(777, 3));
}

// The open vault is one snapshot: what happens to its path afterwards changes nothing it reads.
TEST_F(ExtractTest, VaultRemovedOrReplacedAfterOpeningStillExtractsFromTheFileOpened)
{
    CBrellikDoc doc;
    VaultOf(doc, Scratch("v.brl"), {"first", Pattern(9000, 1)});
    {
        CBrellikDoc other;
        StartVault(other, Scratch("other.brl"));
        ASSERT_TRUE(other.AddFile(Source("x", Pattern(9000, 2)).c_str(), -1));
        ASSERT_TRUE(other.AddFile(Source("y", "other").c_str(), -1));
    }
    fs::rename(Scratch("other.brl"), Scratch("v.brl"));
    ASSERT_TRUE(doc.ExtractFile(1, Scratch("b").c_str())) << doc.GetLastError().str();
    EXPECT_EQ(ReadWholeFile(Scratch("b")), Pattern(9000, 1));
    fs::remove(Scratch("v.brl"));
    fs::create_directory(Scratch("all"));
    ASSERT_TRUE(doc.ExtractAll(Scratch("all").c_str(), FALSE));
    EXPECT_EQ(ReadWholeFile(Scratch("all/f0")), "first");
    EXPECT_EQ(ReadWholeFile(Scratch("all/f1")), Pattern(9000, 1));
}

TEST_F(ExtractTest, UnreadableVaultFailsWithAReasonAndCreatesNothing)
{
    // Each damage is done in place, to the very file the document has open.
    const std::vector<std::pair<const char*, void (*)(const std::string&)>> damages = {
        {"emptied", [](const std::string& v) { WriteWholeFile(v, ""); }},
        {"truncated", [](const std::string& v) { fs::resize_file(v, 100); }},
        {"trailer overwritten",
         [](const std::string& v) {
             std::string s = ReadWholeFile(v);
             std::memset(s.data() + s.size() - 64, 0x5A, 64);
             WriteWholeFile(v, s);
         }},
        {"header overwritten",
         [](const std::string& v) {
             std::string s = ReadWholeFile(v);
             std::memset(s.data(), 0x5A, 16);
             WriteWholeFile(v, s);
         }},
    };
    for (const auto& [what, damage] : damages) {
        TempDir scratch;
        CBrellikDoc doc;
        VaultOf(doc, scratch / "v.brl", {"content"});
        damage(scratch / "v.brl");
        const std::string out = scratch / "out.txt";
        EXPECT_FALSE(doc.ExtractFile(0, out.c_str())) << what;
        EXPECT_FALSE(doc.GetLastError().IsEmpty()) << what;
        EXPECT_FALSE(fs::exists(out)) << what;
        EXPECT_FALSE(HasPartialFiles(scratch.path())) << what;
        EXPECT_EQ(doc.GetVaultReader(), nullptr) << what;
        EXPECT_EQ(ui.openProgressWindows, 0) << what;
    }
}

TEST_F(ExtractTest, RecordsBeyondTheContentAreaAreRefused)
{
    CBrellikDoc doc;
    VaultOf(doc, Scratch("v.brl"), {"first", "second"});
    doc.m_files[0].m_nSize = 1ull << 40;
    for (int i = 0; i < 2; ++i) {
        const std::string out = Scratch(Numbered("x", i));
        EXPECT_FALSE(doc.ExtractFile(i, out.c_str())) << i;
        EXPECT_FALSE(doc.GetLastError().IsEmpty()) << i;
        EXPECT_FALSE(fs::exists(out)) << i;
    }
}

TEST_F(ExtractTest, FailedWriteLeavesNoPartialDestination)
{
    CBrellikDoc doc;
    VaultOf(doc, Scratch("v.brl"), {Pattern(50000)});
    WriteWholeFile(Scratch("kept"), "previous");
    for (const char* name : {"fresh", "kept"}) {
        {
            DiskFull full;
            EXPECT_THROW(doc.ExtractFile(0, Scratch(name).c_str()), CFileException) << name;
        }
        EXPECT_EQ(doc.GetVaultReader(), nullptr);
        EXPECT_EQ(ui.openProgressWindows, 0);
    }
    EXPECT_FALSE(fs::exists(Scratch("fresh")));
    EXPECT_EQ(ReadWholeFile(Scratch("kept")), "previous");
    EXPECT_FALSE(HasPartialFiles(dir.path()));
}

TEST_F(ExtractTest, ExtractAllCarriesOnPastAFileThatCannotBeWritten)
{
    // A root file named like a folder meets that folder's directory on the way out.
    SaveHandMadeVault(Scratch("clash.brl"), {{"Docs", "file"}, {"in.txt", "inside", 0}, {"after.txt", "after"}},
                      {{"Docs", "Docs"}});
    CBrellikDoc doc;
    OpenVault(doc, Scratch("clash.brl"));
    fs::create_directory(Scratch("out"));
    ui.events.clear();
    ui.messageAnswers = {IDYES};
    ASSERT_TRUE(doc.ExtractAll(Scratch("out").c_str(), FALSE));
    EXPECT_EQ(ReadWholeFile(Scratch("out/Docs/in.txt")), "inside");
    EXPECT_EQ(ReadWholeFile(Scratch("out/after.txt")), "after");
    ASSERT_EQ(ui.Count("message"), 1) << "a folder in its place is refused without a question";
    EXPECT_NE(ui.Texts("message")[0].find(Scratch("out/Docs") + " is a folder"), std::string::npos)
        << ui.Texts("message")[0];
    EXPECT_FALSE(HasPartialFiles(Scratch("out")));
}

TEST_F(ExtractTest, DiskFullDuringExtractAllLeavesNoPartialFiles)
{
    CBrellikDoc doc;
    VaultOf(doc, Scratch("v.brl"), {Pattern(9000, 1), Pattern(20, 2)});
    fs::create_directory(Scratch("out"));
    ui.events.clear();
    {
        DiskFull full;
        ASSERT_TRUE(doc.ExtractAll(Scratch("out").c_str(), FALSE));
    }
    EXPECT_EQ(TreeOf(Scratch("out")), std::set<std::string>{});
    ASSERT_EQ(ui.Count("message"), 1);
    EXPECT_NE(ui.Texts("message")[0].find(Scratch("out/f0")), std::string::npos);
    EXPECT_NE(ui.Texts("message")[0].find(Scratch("out/f1")), std::string::npos);
    EXPECT_EQ(doc.GetVaultReader(), nullptr);
}

namespace {

// Several rows into one folder follow Extract All's rules: a name too long for the file system
// is shortened, a link where a file goes is asked about and not followed, and the report shows
// every name escaped.
TEST_F(ExtractTest, SeveralRowsFollowTheRulesOfExtractAll)
{
    const std::string longName = std::string(300, 'n') + ".txt";
    const std::string hostile = "../\x1b[2Jgone";
    SaveHandMadeVault(Scratch("v.brl"), {{longName, "long"}, {hostile, "x"}, {"linked.txt", "vault"}}, {});
    CBrellikDoc doc;
    OpenVault(doc, Scratch("v.brl"));
    fs::create_directories(Scratch("out"));
    fs::create_symlink(Scratch("elsewhere"), Scratch("out/linked.txt"));  // points at nothing yet
    ui.messageAnswers = {IDNO};

    EXPECT_EQ(doc.ExtractFiles({0, 1, 2}, Scratch("out").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(Scratch("out/") + FitHostName(CString(longName)).str()), "long");
    EXPECT_TRUE(fs::is_symlink(Scratch("out/linked.txt")));
    EXPECT_FALSE(fs::exists(Scratch("elsewhere")));
    EXPECT_EQ(TreeOf(Scratch("out")).size(), 2u);

    const std::vector<std::string> messages = ui.Texts("message");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "The file " + Scratch("out/linked.txt") + " already exists.\nDo you want to replace it?");
    EXPECT_NE(messages[1].find("../\\x1B[2Jgone"), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("too long for the file system"), std::string::npos) << messages[2];
    for (const std::string& m : messages)
        EXPECT_EQ(m.find('\x1b'), std::string::npos) << m;
}

}  // namespace
