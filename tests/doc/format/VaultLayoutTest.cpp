// Byte-exact layout of saved vaults, region by region.
#include "VaultTestKit.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kPw = "correct horse";

TEST(VaultLayout, EmptyVaultIs144Bytes)
{
    ScriptedUserInterface ui;
    TempDir dir;
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "empty.brl", kPw);
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ui.passwordPurposes, std::vector<PasswordPurpose>{PasswordPurpose::createVault});

    const std::string stored = ReadWholeFile(dir / "empty.brl");
    ASSERT_EQ(stored.size(), 144u);
    const std::string records = DecryptRegion(stored, 0, 80, kPw);
    EXPECT_EQ(records.substr(0, 8), std::string("\x09\x07\x00\x20\x03\x00\x00\x00", 8));
    EXPECT_EQ(records.substr(8), std::string(72, '\0'));  // reserved, two empty counts, fill
    const std::string trailer = DecryptRegion(stored, 80, 144, kPw);
    EXPECT_EQ(Le64(trailer, 0), 80u);
    EXPECT_EQ(trailer.substr(8), std::string(56, '\0'));
}

TEST(VaultLayout, OneFileVaultIs176Bytes)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteWholeFile(dir / "abc", "hello");
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "one.brl", kPw);
    ASSERT_TRUE(doc.AddFile((dir / "abc").c_str(), -1));

    const std::string stored = ReadWholeFile(dir / "one.brl");
    ASSERT_EQ(stored.size(), 176u);
    const std::string records = DecryptRegion(stored, 0, 96, kPw);
    const std::string expected = std::string("\x09\x07\x00\x20\x03\x00\x00\x00", 8) + std::string(56, '\0') +
                                 std::string("\x01\x00"
                                             "\x03"
                                             "abc"
                                             "\x05\x00\x00\x00\x00\x00\x00\x00"
                                             "\xFF\xFF\xFF\xFF"
                                             "\x00\x00",
                                             20) +
                                 std::string(12, '\0');
    EXPECT_EQ(records, expected);
    EXPECT_EQ(DecryptRegion(stored, 96, 112, kPw), "hello" + std::string(11, '\0'));
    EXPECT_EQ(Le64(DecryptRegion(stored, 112, 176, kPw), 0), 96u);
    // After the save the record counts as stored.
    ASSERT_EQ(doc.m_files.GetSize(), 1);
    EXPECT_TRUE(doc.m_files[0].m_strSourcePath.IsEmpty());
    EXPECT_FALSE(doc.IsModified());
}

// Records long enough that a folder index meets two free bytes at the end of the first buffer:
// the writer hands over 4094 bytes, which the stream pads to 4096.
TEST(VaultLayout, RecordAreaWithHandOverInsideTheTable)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteWholeFile(dir / "x", "x");
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "big.brl", kPw);
    for (int i = 0; i < 200; ++i) {
        CFileData f;
        f.m_strName = AfxFormat("f%018d", i);  // 19 characters: 32 bytes a record
        f.m_nSize = 1;
        f.m_strSourcePath = (dir / "x").c_str();
        doc.m_files.Add(f);
    }
    ASSERT_TRUE(doc.DoFileSave());
    const std::string stored = ReadWholeFile(dir / "big.brl");
    const std::string trailer = DecryptRegion(stored, stored.size() - 64, stored.size(), kPw);
    // 66 + 200 * 32 + 2 = 6468 serialised bytes: 4094 handed over (4096 stored), then 2374 (2384).
    EXPECT_EQ(Le64(trailer, 0), 6480u);
    const std::string plain = DecryptRegion(stored, 0, 6480, kPw);
    EXPECT_EQ(plain.substr(4094, 2), std::string(2, '\0'));
    EXPECT_EQ(plain.substr(4096, 4), std::string("\xFF\xFF\xFF\xFF", 4));  // record 125's folder index
    EXPECT_EQ(stored.size(), 6480u + 200 * 16 + 64);

    CBrellikDoc reopened;
    reopened.SetOpenForChange(false);  // the first document still holds the writer's lock
    ui.passwords = {kPw};
    ASSERT_TRUE(reopened.OpenDocumentFile((dir / "big.brl").c_str()));
    ASSERT_EQ(reopened.m_files.GetSize(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(reopened.m_files[i].m_strName, AfxFormat("f%018d", i));
        EXPECT_EQ(reopened.m_files[i].m_nSize, 1u);
        EXPECT_EQ(reopened.m_files[i].m_nFolder, -1);
    }
}

// The content of a large new file goes through large pieces; the bytes are those of the
// archive's 4096-byte procedure.
TEST(VaultLayout, LargePiecesStoreTheSameBytesAsTheSmallPieceProcedure)
{
    ScriptedUserInterface ui;
    TempDir dir;
    std::string content(3 * 1024 * 1024 + 4101, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteWholeFile(dir / "data.bin", content);
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "fast.brl", kPw);
    ASSERT_TRUE(doc.AddFile((dir / "data.bin").c_str(), -1));
    WriteVault(dir / "reference.brl", kPw, 3, {{"data.bin", content, -1, false}}, {});
    EXPECT_TRUE(ReadWholeFile(dir / "fast.brl") == ReadWholeFile(dir / "reference.brl"));
    EXPECT_GE(ui.progressPositions.size(), 2u);
    EXPECT_EQ(ui.progressPositions.back(), 100);
}

TEST(VaultLayout, IdenticalFilesGiveIdenticalBlocksAndResavesAreStable)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteWholeFile(dir / "a", std::string(100, 'q'));
    WriteWholeFile(dir / "b", std::string(100, 'q'));
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "v.brl", kPw);
    ASSERT_TRUE(doc.AddFile((dir / "a").c_str(), -1));
    ASSERT_TRUE(doc.AddFile((dir / "b").c_str(), -1));
    const std::string first = ReadWholeFile(dir / "v.brl");
    const std::size_t c = static_cast<std::size_t>(Le64(DecryptRegion(first, first.size() - 64, first.size(), kPw), 0));
    EXPECT_EQ(first.substr(c, 112), first.substr(c + 112, 112));

    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_TRUE(ReadWholeFile(dir / "v.brl") == first);
    EXPECT_EQ(ui.Count("password"), 1);  // the document keeps the password it was given

    // Save As: the stored blocks are copied as they are, so the new file is the same bytes.
    ASSERT_TRUE(doc.DoSave((dir / "copy.brl").c_str()));
    EXPECT_TRUE(ReadWholeFile(dir / "copy.brl") == first);
}

TEST(VaultLayout, DeleteDropsRecordAndBlockAndMovesLaterBlocksUp)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteWholeFile(dir / "a", std::string(40, 'a'));
    WriteWholeFile(dir / "b", std::string(70, 'b'));
    WriteWholeFile(dir / "c", std::string(33, 'c'));
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "v.brl", kPw);
    for (const char* n : {"a", "b", "c"})
        ASSERT_TRUE(doc.AddFile((dir / n).c_str(), -1));
    const std::string before = ReadWholeFile(dir / "v.brl");
    const std::size_t c1 =
        static_cast<std::size_t>(Le64(DecryptRegion(before, before.size() - 64, before.size(), kPw), 0));
    const std::string blockC = before.substr(c1 + 48 + 80, 48);

    ASSERT_TRUE(doc.DeleteEntry(1));
    const std::string after = ReadWholeFile(dir / "v.brl");
    ASSERT_EQ(doc.m_files.GetSize(), 2);
    EXPECT_EQ(doc.m_files[1].m_strName, "c");
    const std::size_t c2 =
        static_cast<std::size_t>(Le64(DecryptRegion(after, after.size() - 64, after.size(), kPw), 0));
    EXPECT_EQ(after.size(), c2 + 48 + 48 + 64);
    EXPECT_EQ(after.substr(c2 + 48, 48), blockC);
    EXPECT_EQ(after.substr(c2, 48), before.substr(c1, 48));
}

}  // namespace

namespace {

std::string Content(std::size_t size, unsigned seed)
{
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
    return content;
}

// Sizes round the cipher block and the store's 1 MiB pieces: empty, torn tails, whole pieces.
const std::size_t kSizes[] = {
    0, 1, 15, 16, 17, 4095, 1u << 20, (1u << 20) + 7, (2u << 20) - 16, 5 * 1024 * 1024 + 3, 100, 33, 65536, 0, 9};

}  // namespace

// Many new files in one save are encrypted side by side; each still has its own chain and the
// file is the one the 4096-byte procedure writes, in record order.
TEST(VaultLayout, ManyNewFilesInOneSaveStoreTheSameBytesAsTheSmallPieceProcedure)
{
    ScriptedUserInterface ui;
    TempDir dir;
    std::vector<CString> paths;
    std::vector<LegacyFile> reference;
    for (std::size_t i = 0; i < std::size(kSizes); ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string content = Content(kSizes[i], static_cast<unsigned>(i));
        WriteWholeFile(dir / name, content);
        paths.emplace_back((dir / name).c_str());
        reference.push_back({name, content, -1, false});
    }
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "many.brl", kPw);
    ASSERT_TRUE(doc.AddFiles(paths));
    WriteVault(dir / "reference.brl", kPw, 3, reference, {});
    EXPECT_TRUE(ReadWholeFile(dir / "many.brl") == ReadWholeFile(dir / "reference.brl"));
}

// A save that keeps runs of stored blocks around a deleted one and new files between them: the
// runs are copied whole, the new files encrypted, and the bytes are the reference writer's.
TEST(VaultLayout, ResaveMixingKeptRunsDeletedBlocksAndNewFilesGivesTheReferenceBytes)
{
    ScriptedUserInterface ui;
    TempDir dir;
    std::vector<CString> first;
    std::vector<LegacyFile> all;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::string name = "s" + std::to_string(i);
        const std::string content = Content(kSizes[i + 4], static_cast<unsigned>(40 + i));
        WriteWholeFile(dir / name, content);
        first.emplace_back((dir / name).c_str());
        all.push_back({name, content, -1, false});
    }
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "v.brl", kPw);
    ASSERT_TRUE(doc.AddFiles(first));
    const std::string added = Content(3000, 7);
    WriteWholeFile(dir / "n", added);
    CFileData record;  // new, and saved with the deletes below
    record.m_strName = "n";
    record.m_strSourcePath = (dir / "n").c_str();
    doc.m_files.Add(record);
    all.push_back({"n", added, -1, false});
    ASSERT_TRUE(doc.DeleteEntries({2, 5}));
    EXPECT_TRUE(doc.m_files[6].m_strSourcePath.IsEmpty());  // stored by that one save
    all.erase(all.begin() + 5);
    all.erase(all.begin() + 2);
    WriteVault(dir / "reference.brl", kPw, 3, all, {});
    EXPECT_TRUE(ReadWholeFile(dir / "v.brl") == ReadWholeFile(dir / "reference.brl"));
}
