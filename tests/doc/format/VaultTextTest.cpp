// Names and passwords that are not ASCII: vaults from the Windows program in its code pages,
// from earlier builds here in UTF-8, and what this program writes.
#include "VaultTestKit.h"

#include <framework/CodePage.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

namespace {

const std::string kMuellerUtf8 = "M\xC3\xBCller";
const std::string kMueller1252 = "M\xFCller";
const std::string kZurichUtf8 = "Z\xC3\xBCrich caf\xC3\xA9.txt";
const std::string kZurich1252 = "Z\xFCrich caf\xE9.txt";
const std::string kResumesUtf8 = "R\xC3\xA9sum\xC3\xA9s";
const std::string kResumes1252 = "R\xE9sum\xE9s";

// The decrypted record area of a vault file, found through its trailer.
std::string RecordArea(const std::string& path, const std::string& password)
{
    const std::string stored = ReadWholeFile(path);
    const std::uint64_t begin = Le64(DecryptRegion(stored, stored.size() - 64, stored.size(), password.c_str()), 0);
    return DecryptRegion(stored, 0, begin, password.c_str());
}

std::string Narrow(const std::string& bytes) { return static_cast<char>(bytes.size()) + bytes; }

std::string Wide(const std::string& utf8)
{
    const std::string units = TestUtf16(utf8);
    return std::string("\xFF\xFE\xFF", 3) + static_cast<char>(units.size() / 2) + units;
}

// A check beside the document that wrote the vault, which still holds it, opens for reading.
bool Opens(CBrellikDoc& doc, ScriptedUserInterface& ui, const std::string& path, const std::string& typed,
           bool forChange = true)
{
    doc.SetOpenForChange(forChange);
    ui.passwords = {typed};
    return doc.OpenDocumentFile(path.c_str()) != FALSE;
}

TEST(VaultText, WindowsVaultOpensListsAndExtractsInUtf8AndKeepsItsBytes)
{
    // The same catalogue in the code page's narrow form and in the wide form.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        ScriptedUserInterface ui;
        TempDir dir;
        const std::string vault = dir / "win.brl";
        WriteVault(vault, kMueller1252.c_str(), 3,
                   {{wide ? kZurichUtf8 : kZurich1252, "Z content", -1, wide},
                    {wide ? "cv\xC2\x81.txt" : "cv\x81.txt", "in folder", 0, wide}},
                   {{wide ? kResumesUtf8 : kResumes1252, -1, wide ? kResumesUtf8 : kResumes1252, wide}});
        CBrellikDoc doc;
        ASSERT_TRUE(Opens(doc, ui, vault, kMuellerUtf8));
        EXPECT_EQ(doc.GetPasswordEncoding(), "CP1252");
        EXPECT_EQ(doc.m_files[0].m_strName.str(), kZurichUtf8);
        // Windows-1252 leaves 0x81 unassigned; Windows reads it as U+0081.
        EXPECT_EQ(doc.m_files[1].m_strName.str(), "cv\xC2\x81.txt");
        EXPECT_EQ(doc.m_folders[0].m_strName.str(), kResumesUtf8);
        EXPECT_EQ(doc.m_folders[0].m_strPath.str(), kResumesUtf8);

        std::filesystem::create_directory(dir / "out");
        ASSERT_TRUE(doc.ExtractAll((dir / "out").c_str(), FALSE));
        EXPECT_EQ(ReadWholeFile(dir / ("out/" + kZurichUtf8)), "Z content");
        EXPECT_EQ(ReadWholeFile(dir / ("out/" + kResumesUtf8 + "/cv\xC2\x81.txt")), "in folder");
        EXPECT_EQ(ui.Count("message"), 0) << ui.Texts("message").front();

        // A save for another change writes the stored names with their original bytes.
        WriteWholeFile(dir / "new.txt", "n");
        ASSERT_TRUE(doc.AddFile((dir / "new.txt").c_str(), -1));
        const std::string area = RecordArea(vault, kMueller1252);
        EXPECT_NE(area.find(wide ? Wide(kZurichUtf8) : Narrow(kZurich1252)), std::string::npos);
        EXPECT_NE(area.find(wide ? Wide(kResumesUtf8) + std::string(4, '\xFF') + Wide(kResumesUtf8)
                                 : Narrow(kResumes1252) + std::string(4, '\xFF') + Narrow(kResumes1252)),
                  std::string::npos);
        CBrellikDoc again;
        ASSERT_TRUE(Opens(again, ui, vault, kMuellerUtf8, false));
        EXPECT_EQ(again.m_files[0].m_strName.str(), kZurichUtf8);
    }
}

TEST(VaultText, WrongPasswordsStillFailWithTheSignatureMessage)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteVault(dir / "win.brl", kMueller1252.c_str(), 3, {{"a.txt", "a", -1, false}}, {});
    for (const std::string& typed : {std::string("Muller"), std::string("M\xC3\xA4ller"), kMueller1252}) {
        SCOPED_TRACE(typed);
        ui.events.clear();
        CBrellikDoc doc;
        // The code page's bytes typed as such are not UTF-8: they are tried as they are only.
        const bool opened = Opens(doc, ui, dir / "win.brl", typed);
        EXPECT_EQ(opened, typed == kMueller1252);
        if (!opened) {
            EXPECT_EQ(ui.Texts("message"), std::vector<std::string>{"Invalid File Signature"});
            EXPECT_EQ(doc.m_files.GetSize(), 0);
        }
    }
}

TEST(VaultText, EarlierBuildsUtf8NamesAndPasswordStayAsTheyAre)
{
    ScriptedUserInterface ui;
    TempDir dir;
    const std::string grusse = "Gr\xC3\xBC\xC3\x9F"
                               "e.txt";
    WriteVault(dir / "old.brl", kMuellerUtf8.c_str(), 3, {{grusse, "g", -1, false}}, {});
    CBrellikDoc doc;
    ASSERT_TRUE(Opens(doc, ui, dir / "old.brl", kMuellerUtf8));
    EXPECT_EQ(doc.GetPasswordEncoding(), "UTF-8");
    EXPECT_EQ(doc.m_files[0].m_strName.str(), grusse);
    WriteWholeFile(dir / "n", "n");
    ASSERT_TRUE(doc.AddFile((dir / "n").c_str(), -1));
    EXPECT_NE(RecordArea(dir / "old.brl", kMuellerUtf8).find(Narrow(grusse)), std::string::npos);
}

TEST(VaultText, TheChosenCodePageDecodesNamesAndPasswords)
{
    ScriptedUserInterface ui;
    TempDir dir;
    const std::string priv1251 = "\xCF\xF0\xE8\xE2\xE5\xF2.txt";
    const std::string privUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";
    const std::string parolUtf8 = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";
    WriteVault(dir / "ru.brl", "\xEF\xE0\xF0\xEE\xEB\xFC", 3, {{priv1251, "p", -1, false}}, {});
    {
        CBrellikDoc doc;  // Windows-1252 has no Cyrillic: no form of the password opens it
        EXPECT_FALSE(Opens(doc, ui, dir / "ru.brl", parolUtf8));
    }
    CBrellikDoc doc;
    doc.SetCodePage("CP1251");
    ASSERT_TRUE(Opens(doc, ui, dir / "ru.brl", parolUtf8));
    EXPECT_EQ(doc.GetPasswordEncoding(), "CP1251");
    EXPECT_EQ(doc.m_files[0].m_strName.str(), privUtf8);

    // Choosing the code page after the open decodes the stored names again.
    WriteVault(dir / "ascii-pw.brl", "pw", 3, {{priv1251, "p", -1, false}}, {});
    CBrellikDoc later;
    ASSERT_TRUE(Opens(later, ui, dir / "ascii-pw.brl", "pw"));
    EXPECT_EQ(later.m_files[0].m_strName.str(), "\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2.txt");
    later.SetCodePage("CP1251");
    EXPECT_EQ(later.m_files[0].m_strName.str(), privUtf8);
}

TEST(VaultText, NamesWrittenHereAreAsciiNarrowAndOthersWide)
{
    ScriptedUserInterface ui;
    TempDir dir;
    const std::string grusse = "Gr\xC3\xBC\xC3\x9F"
                               "e.txt";
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC.txt";
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "here.brl", "pw");
    for (const std::string& name : {std::string("plain.txt"), grusse, nihon}) {
        WriteWholeFile(dir / name, "abc");
        ASSERT_TRUE(doc.AddFile((dir / name).c_str(), -1));
    }
    const std::string tail = std::string("\x03\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF", 12);
    const std::string tables = std::string("\x03\x00", 2) + Narrow("plain.txt") + tail + Wide(grusse) + tail +
                               Wide(nihon) + tail + std::string("\x00\x00", 2);
    const std::string area = RecordArea(dir / "here.brl", "pw");
    EXPECT_EQ(area.substr(64, tables.size()), tables);

    CBrellikDoc again;
    ASSERT_TRUE(Opens(again, ui, dir / "here.brl", "pw", false));
    EXPECT_EQ(again.m_files[0].m_strName.str(), "plain.txt");
    EXPECT_EQ(again.m_files[1].m_strName.str(), grusse);
    EXPECT_EQ(again.m_files[2].m_strName.str(), nihon);
}

TEST(VaultText, NewPasswordTakesTheCodePageWhenItHoldsEveryCharacter)
{
    struct Case {
        std::string typed;
        std::string keyBytes;
    };
    const Case cases[] = {
        {kMuellerUtf8, kMueller1252},
        {"\xE6\x97\xA5\xE6\x9C\xAC-pw", "\xE6\x97\xA5\xE6\x9C\xAC-pw"},  // no Windows-1252 form: UTF-8
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedUserInterface ui;
        TempDir dir;
        CBrellikDoc doc;
        StartVault(doc, ui, dir / "new.brl", c.typed.c_str());
        ASSERT_TRUE(doc.DoFileSave());
        const std::string stored = ReadWholeFile(dir / "new.brl");
        EXPECT_EQ(DecryptRegion(stored, 0, 16, c.keyBytes.c_str()).substr(0, 4), std::string("\x09\x07\x00\x20", 4));
        CBrellikDoc again;
        EXPECT_TRUE(Opens(again, ui, dir / "new.brl", c.typed, false));
    }
}

TEST(VaultText, EncFilePasswordEncodingCanBeChosen)
{
    struct Case {
        PasswordEncoding choice;
        std::string typed;
        const char* keyBytes;  // null: refused
    };
    const Case cases[] = {
        {PasswordEncoding::automatic, kMuellerUtf8, "M\xFCller"},
        {PasswordEncoding::codePage, kMuellerUtf8, "M\xFCller"},
        {PasswordEncoding::utf8, kMuellerUtf8, "M\xC3\xBCller"},
        {PasswordEncoding::codePage, "\xE6\x97\xA5", nullptr},
    };
    for (const Case& c : cases) {
        ScriptedUserInterface ui;
        TempDir dir;
        WriteWholeFile(dir / "f", "sixteen bytes...");
        CBrellikDoc doc;
        doc.OnNewDocument();
        doc.m_passwordEncoding = c.choice;
        ui.openNames = {dir / "f"};
        ui.passwords = {c.typed};
        if (c.keyBytes == nullptr) {
            EXPECT_THROW(doc.OnToolsEncryptFile(), CUserException);
            EXPECT_EQ(ui.Texts("message"),
                      std::vector<std::string>{"The password has characters that the code page CP1252 cannot hold."});
            EXPECT_FALSE(std::filesystem::exists(dir / "f.Enc"));
            continue;
        }
        doc.OnToolsEncryptFile();
        EXPECT_EQ(DecryptRegion(ReadWholeFile(dir / "f.Enc"), 0, 16, c.keyBytes), "sixteen bytes...");
    }
}

}  // namespace

namespace {

TEST(VaultText, NamesTooLongForTheFileSystemAreExtractedShorterAndReported)
{
    ScriptedUserInterface ui;
    TempDir dir;
    std::string umlauts;
    for (int i = 0; i < 150; ++i)
        umlauts += "\xC3\xA4";                 // 300 bytes in UTF-8
    const std::string folder = "x" + umlauts;  // a cut at 241 bytes would split a character
    WriteVault(dir / "long.brl", "pw", 3,
               {{umlauts + "1.txt", "one", 0, true}, {umlauts + "2.txt", "two", 0, true}, {"short.txt", "s", 0, false}},
               {{folder, -1, folder, true}});
    CBrellikDoc doc;
    ASSERT_TRUE(Opens(doc, ui, dir / "long.brl", "pw"));
    std::filesystem::create_directory(dir / "out");
    ASSERT_TRUE(doc.ExtractAll((dir / "out").c_str(), FALSE));

    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
        folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    const std::string folderName = folders[0].filename().string();
    EXPECT_LE(folderName.size(), 255u);
    EXPECT_TRUE(AfxIsValidUtf8(folderName)) << "cut inside a character";
    EXPECT_EQ(folderName.rfind("x" + umlauts.substr(0, 232), 0), 0u) << folderName;
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folders[0])) {
        const std::string file = entry.path().filename().string();
        contents.push_back(ReadWholeFile(entry.path().string()));
        if (file == "short.txt")
            continue;
        EXPECT_LE(file.size(), 255u);
        EXPECT_EQ(file.rfind(umlauts.substr(0, 240), 0), 0u) << file;
        EXPECT_EQ(file.substr(file.size() - 4), ".txt") << file;
    }
    // Both long names keep their own file; the short one is untouched.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"one", "s", "two"}));
    EXPECT_TRUE(std::filesystem::exists(folders[0] / "short.txt"));

    const std::vector<std::string> messages = ui.Texts("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("These names are too long for the file system and were extracted under shorter names:\n"
                                "folder " +
                                    folder + " as ",
                                0),
              0u)
        << messages[0];
    EXPECT_NE(messages[0].find(folder + "\\" + umlauts + "2.txt as "), std::string::npos);
}

}  // namespace

namespace {

TEST(VaultText, PasswordFormsComeInTheirOrder)
{
    struct Case {
        std::string typed;
        const char* codePage;
        std::string preferred;
        std::vector<std::string> encodings;
    };
    const Case cases[] = {
        {"plain", "CP1252", "", {"UTF-8"}},
        {"M\xFCller", "CP1252", "", {"UTF-8"}},  // not UTF-8: its bytes are all there is
        {kMuellerUtf8, "CP1252", "", {"UTF-8", "CP1252"}},
        {kMuellerUtf8, "CP1250", "", {"UTF-8", "CP1250"}},        // the same bytes as Windows-1252
        {kMuellerUtf8, "CP1251", "", {"UTF-8", "CP1252"}},        // Cyrillic has no u with diaeresis
        {kMuellerUtf8, "CP1252", "CP1252", {"CP1252", "UTF-8"}},  // the form that opened it first
        {"\xE6\x97\xA5", "CP932", "", {"UTF-8", "CP932"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> encodings;
        for (const CPasswordForm& form : PasswordFormsToTry(c.typed, c.codePage, c.preferred))
            encodings.push_back(form.encoding);
        EXPECT_EQ(encodings, c.encodings) << c.typed << " " << c.codePage;
    }
}

TEST(VaultText, AWindows1252PasswordOpensWhateverCodePageIsChosen)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteVault(dir / "win.brl", kMueller1252.c_str(), 3, {{"a.txt", "a", -1, false}}, {});
    CBrellikDoc doc;
    doc.SetCodePage("CP1251");
    ASSERT_TRUE(Opens(doc, ui, dir / "win.brl", kMuellerUtf8));
    EXPECT_EQ(doc.GetPasswordEncoding(), "CP1252");
}

}  // namespace
