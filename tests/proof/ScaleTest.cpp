// The vault at scale: a catalogue of 100,000 entries through open, listing, add, delete and
// Extract All, and a file of 5 GiB, past every 32-bit size, stored and extracted exactly.
#include "ProofKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Most entries are empty, so the run measures the catalogue and not the disk; every 1000th has
// content of its own, so a record matched to the wrong block shows.
std::string EntryContent(int n) { return n % 1000 == 0 ? "entry " + std::to_string(n) + "\n" : std::string(); }
std::string EntrySource(const TempDir& dir, int n) { return dir / ("src/s" + std::to_string(n % 1000 == 0 ? n : 1)); }

void OpenVault(CBrellikDoc& doc, ScriptedUserInterface& ui, const std::string& path)
{
    ui.passwords = {kProofPassword};
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.SetPathName(path.c_str(), false);
}

TEST(ScaleTest, HundredThousandEntriesOpenListAddDeleteAndExtract)
{
    constexpr int kFiles = 100000;
    constexpr int kFolders = 100;
    TempDir dir;
    ScriptedUserInterface ui;
    const std::string vault = dir / "big.brl";
    fs::create_directories(dir.path() / "src");
    for (int n = 0; n < kFiles; n += 1000)
        WriteWholeFile(EntrySource(dir, n), EntryContent(n));
    WriteWholeFile(EntrySource(dir, 1), EntryContent(1));
    {
        // The records go straight into the tables and are saved once; each add saves again.
        CBrellikDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(vault.c_str(), false);
        ui.passwords = {kProofPassword};
        for (int k = 0; k < kFolders; ++k) {
            CFolderData folder;
            folder.m_strName = "d" + std::to_string(k);
            folder.m_strPath = folder.m_strName;
            doc.m_folders.Add(folder);
        }
        for (int n = 0; n < kFiles; ++n) {
            CFileData record;
            record.m_strName = "f" + std::to_string(n);
            record.m_nSize = EntryContent(n).size();
            record.m_strSourcePath = EntrySource(dir, n);
            record.m_nFolder = n % kFolders;
            doc.m_files.Add(record);
        }
        ASSERT_TRUE(doc.DoSave(vault.c_str()));
    }
    WriteWholeFile(dir / "extra.txt", "one more");
    {
        CBrellikDoc doc;
        OpenVault(doc, ui, vault);
        ASSERT_EQ(doc.m_files.GetSize(), kFiles);
        ASSERT_EQ(doc.m_folders.GetSize(), kFolders);
        for (int n = 0; n < kFiles; ++n) {
            const CFileData& f = doc.m_files[n];
            ASSERT_EQ(f.m_strName.str(), "f" + std::to_string(n));
            ASSERT_EQ(f.m_nFolder, n % kFolders);
            ASSERT_EQ(f.m_nSize, EntryContent(n).size());
        }
        ASSERT_TRUE(doc.AddFile(CString(dir / "extra.txt"), -1));
        ASSERT_FALSE(doc.IsModified()) << "adding to a vault of 100,000 entries did not save";
        ASSERT_TRUE(doc.DeleteEntry(5));
        ASSERT_FALSE(doc.IsModified());
    }
    CBrellikDoc doc;
    OpenVault(doc, ui, vault);
    ASSERT_EQ(doc.m_files.GetSize(), kFiles);
    EXPECT_EQ(doc.m_files[5].m_strName.str(), "f6");
    EXPECT_EQ(doc.m_files[kFiles - 1].m_strName.str(), "extra.txt");
    EXPECT_EQ(doc.m_files[kFiles - 1].m_nFolder, -1);

    const fs::path target = dir.path() / "out";
    fs::create_directories(target);
    const std::size_t messagesBefore = ui.Texts("message").size();
    ASSERT_TRUE(doc.ExtractAll(CString(target.string()), FALSE));
    EXPECT_EQ(ui.Texts("message").size(), messagesBefore);
    int found = 0;
    for (int n = 0; n < kFiles; ++n) {
        if (n == 5)
            continue;
        const std::string path = (target / ("d" + std::to_string(n % kFolders)) / ("f" + std::to_string(n))).string();
        ASSERT_EQ(ReadWholeFile(path), EntryContent(n)) << path;
        ++found;
    }
    EXPECT_EQ(ReadWholeFile((target / "extra.txt").string()), "one more");
    EXPECT_FALSE(fs::exists(target / "d5" / "f5"));
    EXPECT_EQ(found, kFiles - 1);
}

// Compares two files piece by piece, without holding either in memory.
bool SameContent(const std::string& a, const std::string& b)
{
    std::unique_ptr<FILE, int (*)(FILE*)> fa(std::fopen(a.c_str(), "rb"), &std::fclose);
    std::unique_ptr<FILE, int (*)(FILE*)> fb(std::fopen(b.c_str(), "rb"), &std::fclose);
    if (!fa || !fb)
        return false;
    std::vector<char> pa(4u << 20), pb(4u << 20);
    for (;;) {
        const std::size_t na = std::fread(pa.data(), 1, pa.size(), fa.get());
        const std::size_t nb = std::fread(pb.data(), 1, pb.size(), fb.get());
        if (na != nb || std::memcmp(pa.data(), pb.data(), na) != 0)
            return false;
        if (na == 0)
            return true;
    }
}

TEST(ScaleTest, FiveGibibyteFileIsStoredAndExtractedExactly)
{
    constexpr ULONGLONG kSize = 5ull << 30;
    TempDir dir;
    if (fs::space(dir.path()).available < 2 * kSize + (1ull << 30))
        GTEST_SKIP() << "needs 11 GiB of free disk";
    // Sparse, with marks at the start, across the 4 GiB line and at the end, so a block that is
    // shifted, cut at 32 bits or short shows.
    const std::string source = dir / "large.bin";
    {
        const int fd = ::open(source.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
        for (const ULONGLONG at : {ULONGLONG{0}, ULONGLONG{(4ull << 30) - 2048}, ULONGLONG{kSize - 4096}}) {
            const std::string mark = Pattern(4096, static_cast<unsigned>(at >> 20));
            ASSERT_EQ(::pwrite(fd, mark.data(), mark.size(), static_cast<off_t>(at)),
                      static_cast<ssize_t>(mark.size()));
        }
        ASSERT_EQ(::close(fd), 0);
    }
    ScriptedUserInterface ui;
    const std::string vault = dir / "large.brl";
    {
        CBrellikDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(vault.c_str(), false);
        ui.passwords = {kProofPassword};
        ASSERT_TRUE(doc.AddFile(CString(source), -1));
        ASSERT_FALSE(doc.IsModified());
    }
    const ULONGLONG length = fs::file_size(vault);
    const ULONGLONG recordArea = length - kSize - 64;
    EXPECT_EQ(recordArea % 16, 0u);
    EXPECT_GE(recordArea, 80u);
    EXPECT_LT(recordArea, 4096u);

    const std::string out = dir / "large.out";
    {
        CBrellikDoc doc;
        OpenVault(doc, ui, vault);
        ASSERT_EQ(doc.m_files.GetSize(), 1);
        EXPECT_EQ(doc.m_files[0].m_nSize, 5368709120ull);
        ASSERT_TRUE(doc.ExtractFile(0, CString(out))) << doc.GetLastError().str();
    }
    fs::remove(vault);
    EXPECT_EQ(fs::file_size(out), kSize);
    EXPECT_TRUE(SameContent(source, out)) << "the extracted file differs from the one stored";
}

}  // namespace
