// A file of 5 GiB, past every 32-bit size, stored in a vault and extracted exactly.
#include "ProofKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void OpenVault(CBrellikDoc& doc, ScriptedUserInterface& ui, const std::string& path)
{
    ui.passwords = {kProofPassword};
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.SetPathName(path.c_str(), false);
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
