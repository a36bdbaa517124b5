// Loading vaults of every format version, and refusing what a reader must refuse.
#include "VaultTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char* kPw = "pw";

TEST(VaultLoad, OlderVersionsLoadAndV2PathsAreRebuilt)
{
    for (DWORD version : {0u, 1u, 2u, 3u}) {
        ScriptedUserInterface ui;
        TempDir dir;
        const bool folders = version > 1;
        WriteVault(dir / "v.brl", kPw, version,
                   {{"top.txt", "top", -1, false}, {"deep.txt", "deep content", folders ? 1 : -1, false}},
                   folders ? std::vector<LegacyFolder>{{"Docs", -1, "Docs"}, {"Sub", 0, "Docs\\Sub"}}
                           : std::vector<LegacyFolder>{});
        CBrellikDoc doc;
        ui.passwords = {kPw};
        ASSERT_TRUE(doc.OpenDocumentFile((dir / "v.brl").c_str())) << version;
        ASSERT_EQ(doc.m_files.GetSize(), 2);
        EXPECT_EQ(doc.m_files[1].m_strName, "deep.txt");
        EXPECT_EQ(doc.m_files[1].m_nSize, 12u);
        EXPECT_EQ(doc.m_files[1].m_nFolder, folders ? 1 : -1);
        ASSERT_EQ(doc.m_folders.GetSize(), folders ? 2 : 0);
        if (folders) {
            EXPECT_EQ(doc.GetFolderPath(1), "Docs\\Sub") << version;
        }

        ASSERT_TRUE(doc.ExtractFile(1, (dir / "out.txt").c_str())) << doc.GetLastError().GetString();
        EXPECT_EQ(ReadWholeFile(dir / "out.txt"), "deep content");

        // A save rewrites the vault at the current version; it still opens to the same catalogue.
        ASSERT_TRUE(doc.DoFileSave());
        CBrellikDoc again;
        again.SetOpenForChange(false);  // the first document still holds the writer's lock
        ui.passwords = {kPw};
        ASSERT_TRUE(again.OpenDocumentFile((dir / "v.brl").c_str()));
        ASSERT_EQ(again.m_folders.GetSize(), folders ? 2 : 0);
        if (folders) {
            EXPECT_EQ(again.m_folders[1].m_strPath, "Docs\\Sub");
        }
        EXPECT_EQ(ui.Count("message"), 0) << version;
    }
}

TEST(VaultLoad, WideStringNameIsReadAsNarrowText)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteVault(dir / "w.brl", kPw, 3, {{"Wide.txt", "w", -1, true}}, {});
    CBrellikDoc doc;
    ui.passwords = {kPw};
    ASSERT_TRUE(doc.OpenDocumentFile((dir / "w.brl").c_str()));
    EXPECT_EQ(doc.m_files[0].m_strName, "Wide.txt");
}

TEST(VaultLoad, WrongPasswordAndNewerVersionAreRefusedWithTheirMessages)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteVault(dir / "v.brl", kPw, 3, {{"a", "a", -1, false}}, {});
    WriteVault(dir / "new.brl", kPw, 4, {}, {});
    CBrellikDoc doc;
    ui.passwords = {"wrong"};
    EXPECT_FALSE(doc.OpenDocumentFile((dir / "v.brl").c_str()));
    EXPECT_EQ(ui.Texts("message"), std::vector<std::string>{"Invalid File Signature"});
    EXPECT_EQ(doc.m_files.GetSize(), 0);
    EXPECT_FALSE(doc.HasEncoder());
    EXPECT_EQ(doc.GetTitle(), "Untitled");

    ui.events.clear();
    ui.passwords = {kPw};
    EXPECT_FALSE(doc.OpenDocumentFile((dir / "new.brl").c_str()));
    EXPECT_EQ(ui.Texts("message"), std::vector<std::string>{"File is saved with Newer version."});
    EXPECT_EQ(ui.Count("error"), 0);
}

TEST(VaultLoad, DamagedCataloguesAreRefusedAsDamageNotAsWrongPassword)
{
    TempDir dir;
    // A count of 2^31, a string longer than the file, and a file record in a folder that does
    // not exist: each ends the load with an error, never with the signature message.
    struct Damage {
        const char* name;
        std::vector<LegacyFile> files;
        std::vector<LegacyFolder> folders;
    };
    const std::vector<Damage> cases = {
        {"bad-folder-index", {{"a", "a", 5, false}}, {}},
        {"bad-parent", {}, {{"A", 3, "A"}}},
    };
    for (const Damage& d : cases) {
        ScriptedUserInterface ui;
        WriteVault(dir / d.name, kPw, 3, d.files, d.folders);
        CBrellikDoc doc;
        ui.passwords = {kPw};
        EXPECT_FALSE(doc.OpenDocumentFile((dir / d.name).c_str())) << d.name;
        EXPECT_EQ(ui.Count("error"), 1) << d.name;
        EXPECT_EQ(ui.Count("message"), 0) << d.name;
        EXPECT_EQ(doc.m_files.GetSize(), 0);
    }

    // Hand-made record areas: a count of 2^31, and a string length past the end.
    for (const std::string& tables :
         {std::string("\xFF\xFF\x00\x00\x00\x80", 6), std::string("\x01\x00\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 9)}) {
        ScriptedUserInterface ui;
        auto* encoder = new CBrellikAESEncoder;
        ASSERT_TRUE(encoder->Init(kPw));
        {
            CBrellikFile f(encoder);
            ASSERT_TRUE(f.Open((dir / "hand.brl").c_str(), CFile::modeCreate | CFile::modeWrite));
            std::string area = std::string("\x09\x07\x00\x20\x03\x00\x00\x00", 8) + std::string(56, '\0') + tables;
            f.Write(area.data(), static_cast<UINT>(area.size()));
            f.Close();
        }
        CBrellikDoc doc;
        ui.passwords = {kPw};
        EXPECT_FALSE(doc.OpenDocumentFile((dir / "hand.brl").c_str()));
        EXPECT_EQ(ui.Count("error"), 1);
        EXPECT_EQ(ui.Count("message"), 0);
    }
}

}  // namespace
