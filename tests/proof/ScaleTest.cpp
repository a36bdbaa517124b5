// The vault at scale: a catalogue of 100,000 entries through open, listing, add, delete and
// Extract All.
#include "ProofKit.h"

#include <gtest/gtest.h>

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

}  // namespace
