// What a strong vault's reader refuses beyond a catalogue that does not open: record tables its
// writer never makes, and password hash costs beyond the bounds; and what it only warns about.
#include "OperationsFixture.h"
#include "StrongTestKit.h"

#include <MemoryFile.h>
#include <classic/ClassicLayout.h>
#include <framework/Archive.h>

namespace {

struct Folder {
    const char* name;
    int parent;
    const char* path;
};

// Record tables of one file, "a.txt" in the last folder, under folders.
std::string Records(const std::vector<Folder>& folders, const std::string& trailing = "")
{
    g_nFormatVersion = 3;
    CFileTable files;
    CFileData file;
    file.m_strName = "a.txt";
    file.m_nSize = 5;
    file.m_nFolder = static_cast<int>(folders.size()) - 1;
    files.Add(file);
    CFolderTable table;
    for (const Folder& f : folders) {
        CFolderData folder;
        folder.m_strName = f.name;
        folder.m_nParent = f.parent;
        folder.m_strPath = f.path;
        table.Add(folder);
    }
    MemoryFile out;
    CArchive ar(&out, CArchive::store);
    SerializeFileTable(files, ar);
    SerializeFolderTable(table, ar);
    ar.Close();
    return out.data + trailing;
}

// Narrow names as a classic vault converted to strong carries them: the folder "é" in
// Windows-1252 (not UTF-8) holding one whose bytes happen to be UTF-8, so the child's path as a
// whole decodes in the code page and its name as UTF-8.
std::string CarriedNarrowRecords()
{
    g_nFormatVersion = 3;
    MemoryFile out;
    CArchive ar(&out, CArchive::store);
    ar.WriteCount(1);
    ar << BYTE(5);
    ar.Write("a.txt", 5);
    ar << ULONGLONG(5) << DWORD(1);
    ar.WriteCount(2);
    ar << BYTE(1) << BYTE(0xE9) << DWORD(0xFFFFFFFF) << BYTE(1) << BYTE(0xE9);
    ar << BYTE(2) << BYTE(0xC3) << BYTE(0xA9) << DWORD(0);
    ar << BYTE(4) << BYTE(0xE9) << BYTE('\\') << BYTE(0xC3) << BYTE(0xA9);
    ar.Close();
    return out.data;
}

class StrongStrictnessTest : public OperationsTest {
protected:
    // Opens bytes as a vault at the test costs: whether it opened, and what the person was told.
    bool Open(const std::string& bytes, std::string& said, const CStrongKdfParams& own = kTestKdf)
    {
        const std::string path = Scratch("v" + std::to_string(++m_n) + ".brl");
        WriteWholeFile(path, bytes);
        ui.events.clear();
        ui.passwords = {kPassword};
        CBrellikDoc doc;
        doc.SetStrongKdf(own);
        doc.SetOpenForChange(false);
        const bool opened = doc.OpenDocumentFile(path.c_str()) != FALSE;
        said.clear();
        for (const auto& e : ui.events)
            if (e.kind == "message" || e.kind == "error")
                said += e.text + "\n";
        return opened;
    }

    int m_n = 0;
};

constexpr const char* kDamaged = "The file's contents are damaged";

TEST_F(StrongStrictnessTest, TablesItsWriterNeverMakesAreDamage)
{
    const struct {
        const char* what;
        std::string records;
        bool opens;
    } cases[] = {
        {"sound tables", Records({{"d", -1, "d"}, {"e", 0, "d\\e"}}), true},
        {"narrow names carried from a classic vault", CarriedNarrowRecords(), true},
        {"a parent after its child (refused before)", Records({{"d", 1, "d"}, {"e", -1, "e"}}), false},
        {"a byte after the folder table", Records({{"d", -1, "d"}}, std::string(1, '\0')), false},
        {"a whole folder record after the folder table",
         Records({{"d", -1, "d"}}, std::string("\x01"
                                               "x\xFF\xFF\xFF\xFF\x01x",
                                               8)),
         false},
        {"a top-level folder stored under another path", Records({{"d", -1, "elsewhere"}}), false},
        {"a nested folder stored without its parent", Records({{"d", -1, "d"}, {"e", 0, "e"}}), false},
        {"a nested folder stored under another parent", Records({{"d", -1, "d"}, {"x", -1, "x"}, {"e", 0, "x\\e"}}),
         false},
        {"two folders of one name in one folder", Records({{"d", -1, "d"}, {"d", -1, "d"}}), false},
        {"one name in two folders", Records({{"d", -1, "d"}, {"e", -1, "e"}, {"x", 0, "d\\x"}, {"x", 1, "e\\x"}}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        const bool opened = Open(MakeStrongVault(kPassword, {"alpha"}, c.records).bytes, said);
        EXPECT_EQ(opened, c.opens) << said;
        if (!c.opens)
            EXPECT_NE(said.find(kDamaged), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
    }
}

TEST_F(StrongStrictnessTest, CostsBeyondTheBoundsAreDamageBeforeAnyHash)
{
    // A recomputed header check passes, so only the costs can refuse it; the password is right,
    // so a hash at these costs would end in "Invalid File Signature".
    const CStrongKdfParams hostile[] = {{2 * kStrongDefaultKdf.m_nOpsLimit + 1, kStrongDefaultKdf.m_nMemKiB},
                                        {kStrongDefaultKdf.m_nOpsLimit, kStrongMaxMemKiB + 1024}};
    for (const CStrongKdfParams& costs : hostile) {
        SCOPED_TRACE(std::to_string(costs.m_nOpsLimit) + " passes, " + std::to_string(costs.m_nMemKiB) + " KiB");
        StrongTestVault vault = MakeStrongVault(kPassword, {"alpha"}, Records({{"d", -1, "d"}}));
        vault.header.m_kdf = costs;
        BYTE slot[kStrongSlotBytes];
        vault.header.EncodeSlot(slot);
        vault.bytes.replace(kStrongSlotAt[0], kStrongSlotBytes, reinterpret_cast<const char*>(slot), kStrongSlotBytes);
        std::string said;
        EXPECT_FALSE(Open(vault.bytes, said));
        EXPECT_NE(said.find("is damaged"), std::string::npos) << said;
        EXPECT_EQ(said.find(kInvalidSignatureMessage), std::string::npos) << said;
    }
}

TEST_F(StrongStrictnessTest, LowCostsOpenWithAWarningAndANewPasswordRaisesThem)
{
    const CStrongKdfParams own{kTestKdf.m_nOpsLimit + 1, kTestKdf.m_nMemKiB * 2};
    const std::string vault = Scratch("cheap.brl");
    WriteWholeFile(vault, MakeStrongVault(kPassword, {"alpha"}, Records({{"d", -1, "d"}})).bytes);
    std::string said;
    ASSERT_TRUE(Open(ReadWholeFile(vault), said, kTestKdf));
    EXPECT_EQ(said, "") << "costs the program uses itself are not low";
    ASSERT_TRUE(Open(ReadWholeFile(vault), said, own));
    EXPECT_NE(said.find("lower costs"), std::string::npos) << said;
    EXPECT_EQ(ui.Count("message"), 1);

    {
        CBrellikDoc doc;
        doc.SetStrongKdf(own);
        ui.passwords = {kPassword};
        doc.SetOpenForChange(true);
        ASSERT_TRUE(doc.OpenDocumentFile(vault.c_str()));
        ASSERT_TRUE(doc.ChangePassword("new", false));
    }
    const std::string changed = ReadWholeFile(vault);
    const CStrongHeader header = StoredStrongHeader(changed);
    EXPECT_EQ(header.m_kdf.m_nOpsLimit, own.m_nOpsLimit);
    EXPECT_EQ(header.m_kdf.m_nMemKiB, own.m_nMemKiB);
    ui.events.clear();
    ui.passwords = {"new"};
    CBrellikDoc doc;
    doc.SetStrongKdf(own);
    ASSERT_TRUE(doc.OpenDocumentFile(vault.c_str()));
    EXPECT_EQ(ui.Count("message") + ui.Count("error"), 0);
}

}  // namespace
