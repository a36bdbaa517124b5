// A save that cannot finish changes nothing: not the vault file, not the catalogue.
#include "VaultTestKit.h"

#include <framework/HostFile.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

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

}  // namespace
