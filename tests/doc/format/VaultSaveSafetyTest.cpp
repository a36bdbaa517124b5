// A save that cannot finish changes nothing: not the vault file, not the catalogue.
#include "VaultTestKit.h"

#include <framework/HostFile.h>
#include <strong/StrongFormat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPw = "pw";

// Builds a vault holding one stored file "a" at path.
void MakeVault(ScriptedUserInterface& ui, CBrellikDoc& doc, const TempDir& dir)
{
    WriteWholeFile(dir / "a", "alpha");
    StartVault(doc, ui, dir / "v.brl", kPw);
    ASSERT_TRUE(doc.AddFile((dir / "a").c_str(), -1));
}

TEST(VaultSaveSafety, MissingSourceFailsTheSaveAndKeepsEverything)
{
    ScriptedUserInterface ui;
    TempDir dir;
    CBrellikDoc doc;
    MakeVault(ui, doc, dir);
    const std::string before = ReadWholeFile(dir / "v.brl");

    WriteWholeFile(dir / "b", "bravo");
    CFileData b;
    b.m_strName = "b";
    b.m_nSize = 5;
    b.m_strSourcePath = (dir / "b").c_str();
    doc.m_files.Add(b);
    fs::remove(dir / "b");
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_TRUE(ReadWholeFile(dir / "v.brl") == before);
    ASSERT_EQ(ui.Texts("message").size(), 1u);
    EXPECT_NE(ui.Texts("message")[0].find((dir / "b")), std::string::npos);
    ASSERT_EQ(doc.m_files.GetSize(), 2);
    EXPECT_EQ(doc.m_files[1].m_strSourcePath, (dir / "b").c_str());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // a, v.brl

    // The file comes back, longer than when it was added: the save measures it again.
    WriteWholeFile(dir / "b", "bravo and more");
    ASSERT_TRUE(doc.DoFileSave());
    CBrellikDoc reopened;
    reopened.SetOpenForChange(false);  // the first document still holds the writer's lock
    ui.passwords = {kPw};
    ASSERT_TRUE(reopened.OpenDocumentFile((dir / "v.brl").c_str()));
    ASSERT_EQ(reopened.m_files.GetSize(), 2);
    EXPECT_EQ(reopened.m_files[1].m_nSize, 14u);
    ASSERT_TRUE(reopened.ExtractFile(1, (dir / "b.out").c_str()));
    EXPECT_EQ(ReadWholeFile(dir / "b.out"), "bravo and more");
}

struct FaultPlan {
    int writesBeforeFailure;
    int err;
};

int FailNthWrite(FileOperation op, int, std::size_t, void* context)
{
    auto* plan = static_cast<FaultPlan*>(context);
    if (op != FileOperation::write)
        return 0;
    return plan->writesBeforeFailure-- == 0 ? plan->err : 0;
}

TEST(VaultSaveSafety, WriteFailuresAtEveryPointLeaveVaultAndCatalogueIntact)
{
    ScriptedUserInterface ui;
    TempDir dir;
    CBrellikDoc doc;
    MakeVault(ui, doc, dir);
    WriteWholeFile(dir / "big", std::string(3 << 20, 'z'));
    const std::string before = ReadWholeFile(dir / "v.brl");
    CFileData big;
    big.m_strName = "big";
    big.m_nSize = 3 << 20;
    big.m_strSourcePath = (dir / "big").c_str();
    doc.m_files.Add(big);
    doc.m_files[0].m_bDeleted = 1;

    int failedSaves = 0;
    for (int n = 0; n < 6; ++n) {
        FaultPlan plan{n, n % 2 ? EIO : ENOSPC};
        AfxSetFileFaultHook(FailNthWrite, &plan);
        const BOOL saved = doc.DoFileSave();
        AfxSetFileFaultHook(nullptr, nullptr);
        if (saved)
            break;  // fewer writes than n: the save ran through
        ++failedSaves;
        EXPECT_TRUE(ReadWholeFile(dir / "v.brl") == before) << n;
        ASSERT_EQ(doc.m_files.GetSize(), 2) << n;
        EXPECT_EQ(doc.m_files[0].m_bDeleted, 1);
        EXPECT_FALSE(doc.m_files[1].m_strSourcePath.IsEmpty());
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3) << n;
    }
    EXPECT_GE(failedSaves, 3);  // header, content and trailer writes each failed once
    EXPECT_EQ(ui.Count("error"), failedSaves);
    ASSERT_TRUE(doc.DoFileSave());
    ASSERT_EQ(doc.m_files.GetSize(), 1);
    EXPECT_EQ(doc.m_files[0].m_strName, "big");
}

TEST(VaultSaveSafety, OpeningPasswordIsKeptAndNeverMixed)
{
    ScriptedUserInterface ui;
    TempDir dir;
    {
        CBrellikDoc doc;
        MakeVault(ui, doc, dir);
    }
    WriteWholeFile(dir / "c", "charlie");
    CBrellikDoc doc;
    ui.passwords = {kPw};
    ui.events.clear();
    ASSERT_TRUE(doc.OpenDocumentFile((dir / "v.brl").c_str()));
    ASSERT_TRUE(doc.AddFile((dir / "c").c_str(), -1));
    ASSERT_TRUE(doc.ExtractFile(0, (dir / "a.out").c_str()));
    EXPECT_EQ(ui.Count("password"), 1);
    EXPECT_EQ(ui.passwordPurposes.back(), PasswordPurpose::openVault);
    EXPECT_EQ(ReadWholeFile(dir / "a.out"), "alpha");

    CBrellikDoc check;
    check.SetOpenForChange(false);  // the first document still holds the writer's lock
    ui.passwords = {kPw};
    ASSERT_TRUE(check.OpenDocumentFile((dir / "v.brl").c_str()));
    ASSERT_EQ(check.m_files.GetSize(), 2);
    ASSERT_TRUE(check.ExtractFile(1, (dir / "c.out").c_str()));
    EXPECT_EQ(ReadWholeFile(dir / "c.out"), "charlie");
}

TEST(VaultSaveSafety, VanishedOrDamagedPreviousVaultRefusesTheSave)
{
    ScriptedUserInterface ui;
    TempDir dir;
    CBrellikDoc doc;
    MakeVault(ui, doc, dir);
    const std::string good = ReadWholeFile(dir / "v.brl");

    // Extended with junk: the lengths no longer add up; the block inside still extracts.
    WriteWholeFile(dir / "v.brl", good + std::string(32, 'j'));
    ui.events.clear();
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(ui.Count("message"), 1);
    EXPECT_EQ(ReadWholeFile(dir / "v.brl").size(), good.size() + 32);

    fs::remove(dir / "v.brl");
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_FALSE(fs::exists(dir / "v.brl"));
    EXPECT_FALSE(doc.ExtractFile(0, (dir / "x").c_str()));
    EXPECT_FALSE(doc.GetLastError().IsEmpty());
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(VaultSaveSafety, TrailerChecksGuardExtraction)
{
    ScriptedUserInterface ui;
    TempDir dir;
    CBrellikDoc doc;
    MakeVault(ui, doc, dir);
    const std::string good = ReadWholeFile(dir / "v.brl");
    // Trailers pointing before the records end, past the end, and between blocks.
    for (std::uint64_t offset :
         {std::uint64_t{0}, std::uint64_t{8}, std::uint64_t{good.size()}, std::uint64_t{1} << 40}) {
        CBrellikAESEncoder e;
        ASSERT_TRUE(e.Init(kPw));
        std::string trailer(64, '\0');
        for (int i = 0; i < 8; ++i)
            trailer[static_cast<std::size_t>(i)] = static_cast<char>(offset >> (8 * i));
        ASSERT_TRUE(e.Encrypt(reinterpret_cast<BYTE*>(trailer.data()), 64));
        WriteWholeFile(dir / "v.brl", good.substr(0, good.size() - 64) + trailer);
        EXPECT_FALSE(doc.ExtractFile(0, (dir / "x").c_str())) << offset;
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
}

// Descriptors of this process open on a file of folder's file system that no name links to
// any more: a vault file that a save replaced.
int OpenUnlinkedFilesOn(const fs::path& folder)
{
    struct stat home {};
    if (::stat(folder.c_str(), &home) != 0)
        return -1;
    int open = 0;
    std::error_code ec;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        struct stat st {};
        open +=
            ::stat(fd.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == home.st_dev && st.st_nlink == 0
                ? 1
                : 0;
    }
    return open;
}

// The file a save replaces is closed off the saving thread, and always closed: saves after
// saves leave no descriptor of the files before behind, in either format (a strong vault is
// written anew by compaction).
TEST(VaultSaveSafety, ReplacedVaultFilesAreAllClosed)
{
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "strong" : "classic");
        ScriptedUserInterface ui;
        TempDir dir;
        CBrellikDoc doc;
        doc.SetStrongKdf({kStrongMinOpsLimit, kStrongMinMemKiB});
        StartVault(doc, ui, dir / "v.brl", kPw);
        doc.SetNewVaultStrong(strong);
        std::vector<CString> paths;
        for (int i = 0; i < 6; ++i) {
            WriteWholeFile(dir / ("f" + std::to_string(i)), Pattern(3000, static_cast<unsigned>(i)));
            paths.emplace_back((dir / ("f" + std::to_string(i))).c_str());
        }
        ASSERT_TRUE(doc.AddFiles(paths));
        for (int left = 6; left > 1; --left) {
            ASSERT_TRUE(doc.DeleteEntry(0));  // a classic vault is written anew by each
            if (strong) {
                ASSERT_TRUE(doc.Compact());
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (OpenUnlinkedFilesOn(dir.path()) > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(OpenUnlinkedFilesOn(dir.path()), 0);
        ASSERT_EQ(doc.m_files.GetSize(), 1);
        EXPECT_EQ(doc.m_files[0].m_strName, "f5");
    }
}

}  // namespace
