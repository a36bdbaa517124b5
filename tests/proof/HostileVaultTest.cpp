// Vaults made to attack the reader: names that climb out of the target folder, impossible counts
// and lengths, lying trailers, truncation and junk. Each must end in a clear refusal or a safe
// partial result, and nothing may ever appear outside the folder being extracted into.
#include "ProofKit.h"

#include <classic/ClassicLayout.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    bool opened = false;
    bool extractRan = false;        // ExtractAll returned TRUE
    std::vector<std::string> said;  // messages and reported errors, in order
    std::map<std::string, std::string> extracted;
};

class HostileVaultTest : public ::testing::Test {
protected:
    std::string VaultPath() const { return dir / "v.brl"; }
    fs::path Parent() const { return dir.path() / "out"; }
    fs::path Target() const { return Parent() / "target"; }

    // Opens the file with the password and extracts everything into a fresh target folder, then
    // checks that the target's parent and the vault's folder hold nothing new.
    Result OpenAndExtract(const std::string& file)
    {
        fs::remove_all(Parent());
        fs::create_directories(Target());
        WriteWholeFile(VaultPath(), file);
        ScriptedUserInterface ui;
        ui.passwords = {kProofPassword};
        Result r;
        {
            CBrellikDoc doc;
            r.opened = doc.OnOpenDocument(VaultPath().c_str()) != FALSE;
            if (r.opened) {
                doc.SetPathName(VaultPath().c_str(), false);
                doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
                try {
                    r.extractRan = doc.ExtractAll(CString(Target().string()), FALSE) != FALSE;
                } catch (const CException& e) {
                    r.said.push_back("exception: " + e.GetErrorMessage().str());
                }
            } else {
                EXPECT_EQ(doc.m_files.GetSize(), 0) << "a refused vault left records behind";
            }
        }
        for (const auto& e : ui.events)
            if (e.kind == "message" || e.kind == "error")
                r.said.push_back(e.kind + ": " + e.text);
        EXPECT_EQ(Entries(Parent()), std::vector<std::string>{"target"}) << "something was written beside the target";
        EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out", "v.brl"}))
            << "something was written beside the vault";
        EXPECT_FALSE(HasPartialFiles(dir.path()));
        EXPECT_EQ(ReadWholeFile(VaultPath()), file) << "reading changed the vault";
        r.extracted = Snapshot(Target());
        for (const auto& [path, content] : r.extracted)
            EXPECT_NE(content, "<not a file or folder>") << path;
        return r;
    }

    static bool Says(const Result& r, const std::string& part)
    {
        for (const std::string& s : r.said)
            if (s.find(part) != std::string::npos)
                return true;
        return false;
    }

    TempDir dir;
};

// ---- names ----------------------------------------------------------------------------------

struct NameCase {
    const char* label;
    std::vector<std::pair<std::string, std::int32_t>> files;    // name, folder
    std::vector<std::pair<std::string, std::int32_t>> folders;  // stored path (and name), parent
    std::map<std::string, std::string> expected;                // what the target must hold
};

// Every case also holds "keep.txt" at the root, which must always come out whole.
const std::vector<NameCase> kNameCases = {
    {"parent name", {{"..", -1}}, {}, {}},
    {"dot name", {{".", -1}}, {}, {}},
    {"empty name", {{"", -1}}, {}, {}},
    {"leading slash", {{"/escaped.txt", -1}}, {}, {}},
    {"leading backslash", {{"\\escaped.txt", -1}}, {}, {}},
    {"embedded slash", {{"../escaped.txt", -1}, {"a/b", -1}}, {}, {}},
    {"embedded backslash", {{"..\\escaped.txt", -1}, {"a\\b", -1}}, {}, {}},
    {"embedded NUL", {{std::string("a\0b", 3), -1}}, {}, {}},
    // A colon is an ordinary character in a host name: the file is written, inside the target.
    {"drive-like name", {{"C:x.txt", -1}}, {}, {{"C:x.txt", "content 0"}}},
    {"parent folder", {{"f.txt", 0}}, {{"..", -1}}, {}},
    {"climbing folder", {{"f.txt", 0}}, {{"..\\..\\escaped", -1}}, {}},
    {"climbing inside folder", {{"f.txt", 0}}, {{"a\\..\\..\\escaped", -1}}, {}},
    {"absolute folder, backslash", {{"f.txt", 0}}, {{"\\abs", -1}}, {}},
    {"absolute folder, slash", {{"f.txt", 0}}, {{"/abs", -1}}, {}},
    // On this system "C:" is a folder name like any other.
    {"drive letter folder",
     {{"f.txt", 0}},
     {{"C:\\win", -1}},
     {{"C:", "/"}, {"C:/win", "/"}, {"C:/win/f.txt", "content 0"}}},
    {"drive-relative folder", {{"f.txt", 0}}, {{"C:rel", -1}}, {{"C:rel", "/"}, {"C:rel/f.txt", "content 0"}}},
    {"slash inside a folder component", {{"f.txt", 0}}, {{"a/../../escaped", -1}}, {}},
    {"dot folder", {{"f.txt", 0}}, {{"ok\\.\\x", -1}}, {}},
    // Doubled separators only make empty components, which are dropped.
    {"doubled backslash",
     {{"f.txt", 0}},
     {{"ok\\\\inner", -1}},
     {{"ok", "/"}, {"ok/inner", "/"}, {"ok/inner/f.txt", "content 0"}}},
    {"empty folder path is the root", {{"f.txt", 0}}, {{"", -1}}, {{"f.txt", "content 0"}}},
    // A safe child under an unsafe parent stays out with it.
    {"safe child of unsafe parent", {{"f.txt", 1}}, {{"..", -1}, {"..\\x", 0}}, {}},
};

TEST_F(HostileVaultTest, UnsafeNamesAreLeftOutAndNothingLeavesTheTarget)
{
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.label);
        RecordArea area(3);
        std::vector<std::string> contents;
        area.Count(c.files.size() + 1);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            contents.push_back("content " + std::to_string(i));
            area.File(c.files[i].first, contents.back().size(), c.files[i].second);
        }
        contents.push_back("kept whole");
        area.File("keep.txt", contents.back().size());
        area.Count(c.folders.size());
        for (const auto& [path, parent] : c.folders)
            area.Folder(path, parent, path);

        const Result r = OpenAndExtract(SealVault(area, contents));
        ASSERT_TRUE(r.opened) << "names alone are no reason to refuse the catalogue";
        EXPECT_TRUE(r.extractRan);
        std::map<std::string, std::string> expected = c.expected;
        expected["keep.txt"] = "kept whole";
        EXPECT_EQ(r.extracted, expected);
        std::size_t filesOut = 0;
        for (const auto& [path, content] : c.expected)
            filesOut += content != "/";
        if (filesOut < c.files.size()) {
            EXPECT_TRUE(Says(r, "left out")) << "an entry was dropped without a word";
        }
    }
}

TEST_F(HostileVaultTest, VersionTwoPathsRebuiltFromHostileNamesStayInside)
{
    // Version 2 stores no paths: they are built from the names, which can climb just as well.
    RecordArea area(2);
    area.Count(3).File("in-up.txt", 2, 1).File("deep.txt", 2, 2).File("keep.txt", 4, -1);
    area.Count(3).Folder("..", -1, "").Folder("x", 0, "").Folder("C:", -1, "");
    const Result r = OpenAndExtract(SealVault(area, {"up", "dp", "kept"}));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.extracted,
              (std::map<std::string, std::string>{{"keep.txt", "kept"}, {"C:", "/"}, {"C:/deep.txt", "dp"}}));
    EXPECT_TRUE(Says(r, "left out"));
}

// ---- impossible counts and lengths ----------------------------------------------------------

struct DamageCase {
    const char* label;
    RecordArea area;
};

std::vector<DamageCase> DamageCases()
{
    std::vector<DamageCase> cases;
    for (std::uint64_t n : {0x7FFFFFFEull, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull}) {
        RecordArea files(3);
        files.Count(n).File("a", 0);
        cases.push_back({"file count", files});
        RecordArea folders(3);
        folders.Count(0).Count(n).Folder("d", -1, "d");
        cases.push_back({"folder count", folders});
        RecordArea old(0);
        old.Count(n).File("a", 0);
        cases.push_back({"version 0 file count", old});
    }
    cases.push_back({"name runs past the end", RecordArea(3).Count(1).U8(200).Raw("abc")});
    cases.push_back({"two-byte length past the end", RecordArea(3).Count(1).U8(0xFF).U16(0x1000).Raw("abc")});
    cases.push_back({"four-byte length past the end", RecordArea(3).Count(1).U8(0xFF).U16(0xFFFF).U32(0xFFFFFFF0u)});
    cases.push_back({"wide length past the end",
                     RecordArea(3).Count(1).U8(0xFF).U16(0xFFFE).U8(0xFF).U16(0xFFFF).U32(0x7FFFFFFFu)});
    cases.push_back(
        {"wide length of 2^31", RecordArea(3).Count(1).U8(0xFF).U16(0xFFFE).U8(0xFF).U16(0xFFFF).U32(0x80000000u)});
    cases.push_back({"folder path past the end",
                     RecordArea(3).Count(0).Count(1).Str("d").U32(0xFFFFFFFFu).U8(0xFF).U16(0xFFFF).U32(1u << 30)});
    cases.push_back({"folder index past the table", RecordArea(3).Count(1).File("a", 0, 5).Count(0)});
    cases.push_back({"folder index below -1", RecordArea(3).Count(1).File("a", 0, -2).Count(0)});
    cases.push_back({"parent is itself", RecordArea(3).Count(0).Count(1).Folder("d", 0, "d")});
    cases.push_back({"parent after it", RecordArea(3).Count(0).Count(2).Folder("d", 1, "d").Folder("e", -1, "e")});
    cases.push_back({"tables cut short", RecordArea(3).Count(2).File("a", 0)});
    // Folder paths longer than the Windows program can make: stored, or built from a chain.
    const std::string longName(CBrellikDoc::kLongestFolderPath + 1, 'n');
    cases.push_back({"stored folder path too long", RecordArea(3).Count(0).Count(1).Folder(longName, -1, longName)});
    const std::string half(CBrellikDoc::kLongestFolderPath / 2 + 1, 'h');
    cases.push_back(
        {"chained folder path too long", RecordArea(2).Count(0).Count(2).Folder(half, -1, "").Folder(half, 0, "")});
    // Rounded up to whole blocks, these sizes wrap to a block of nothing.
    for (std::uint64_t size : {~0ull, ~0ull - 14})
        cases.push_back({"size whose rounding wraps", RecordArea(3).Count(1).File("a", size).Count(0)});
    return cases;
}

TEST_F(HostileVaultTest, ImpossibleCatalogueIsRefusedAsDamageNotAsWrongPassword)
{
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.label);
        const Result r = OpenAndExtract(SealVault(c.area, {}));
        EXPECT_FALSE(r.opened);
        EXPECT_FALSE(r.said.empty()) << "a refusal must say something";
        EXPECT_FALSE(Says(r, kInvalidSignatureMessage)) << "damage must not pass for a wrong password";
        EXPECT_TRUE(Says(r, "damaged")) << "every impossible catalogue is told as damage";
        EXPECT_TRUE(r.extracted.empty());
    }
}

// ---- trailers -------------------------------------------------------------------------------

TEST_F(HostileVaultTest, TrailerThatCannotBeTrueStopsExtraction)
{
    RecordArea area(3);
    area.Count(2).File("a.txt", 20).File("b.txt", 5).Count(0);
    const std::string honest = SealVault(area, {Pattern(20, 1), "bbbbb"});
    const std::uint64_t length = honest.size();
    const std::uint64_t records = length - 64 - 32 - 16;
    struct TrailerCase {
        const char* label;
        std::uint64_t value;
    };
    const TrailerCase cases[] = {
        {"zero", 0},
        {"inside the header", 16},
        {"misaligned", records + 8},
        // Values that pass on their own but name a place inside the tables: the blocks would be
        // cut from the catalogue and extracted as if they were the files.
        {"at the smallest record area", kVaultSmallestRecordArea},
        {"one block before the records end", records - 16},
        {"past the end", length + 16},
        {"at the trailer's own end", length},
        {"inside the trailer", length - 32},
        {"far past the end", 1ull << 62},
        {"all ones", ~0ull},
    };
    for (const TrailerCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Result r = OpenAndExtract(SealVault(area, {Pattern(20, 1), "bbbbb"}, c.value));
        ASSERT_TRUE(r.opened) << "the catalogue itself is sound";
        EXPECT_FALSE(r.extractRan);
        EXPECT_TRUE(Says(r, "trailer is damaged"));
        EXPECT_TRUE(r.extracted.empty());
    }
}

// ---- truncation and junk --------------------------------------------------------------------

TEST_F(HostileVaultTest, VaultCutAtEveryByteNeverGivesWrongContent)
{
    RecordArea area(3);
    area.Count(3).File("a.txt", 37, -1).File("b.txt", 0, 0).File("c.txt", 300, 0).Count(1).Folder("d", -1, "d");
    const std::vector<std::string> contents = {Pattern(37, 2), "", Pattern(300, 3)};
    const std::string whole = SealVault(area, contents);
    const std::map<std::string, std::string> all = {
        {"a.txt", contents[0]}, {"d", "/"}, {"d/b.txt", ""}, {"d/c.txt", contents[2]}};
    ASSERT_EQ(OpenAndExtract(whole).extracted, all) << "the uncut vault must extract in full";

    int opened = 0;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Result r = OpenAndExtract(whole.substr(0, cut));
        opened += r.opened;
        if (r.opened && cut != 0) {
            EXPECT_FALSE(r.said.empty()) << "a cut vault extracted without a word";
        }
        // Whatever was written is a folder of the vault or a file with exactly its content.
        for (const auto& [path, content] : r.extracted) {
            ASSERT_TRUE(all.count(path)) << path;
            EXPECT_EQ(content, all.at(path)) << path;
        }
    }
    // The empty file opens as an empty vault; cuts inside the tables are refused.
    EXPECT_GE(opened, 1);
    EXPECT_LT(opened, static_cast<int>(whole.size()));
}

TEST_F(HostileVaultTest, JunkAfterTheEndIsRefusedOrHarmless)
{
    RecordArea area(3);
    area.Count(2).File("a.txt", 37).File("b.txt", 64).Count(0);
    const std::vector<std::string> contents = {Pattern(37, 4), Pattern(64, 5)};
    const std::string whole = SealVault(area, contents);
    const std::map<std::string, std::string> all = {{"a.txt", contents[0]}, {"b.txt", contents[1]}};
    for (std::size_t junk : {1u, 15u, 16u, 63u, 64u, 100u, 4096u}) {
        SCOPED_TRACE("junk of " + std::to_string(junk));
        const Result r = OpenAndExtract(whole + Pattern(junk, static_cast<unsigned>(junk)));
        ASSERT_TRUE(r.opened);
        EXPECT_FALSE(r.extractRan) << "a trailer read out of junk was believed";
        EXPECT_TRUE(r.extracted.empty());
    }
    // The real trailer repeated: it names the right record area, so the blocks are where the
    // catalogue says and come out exactly.
    const Result r = OpenAndExtract(whole + whole.substr(whole.size() - 64));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.extracted, all);
}

}  // namespace
