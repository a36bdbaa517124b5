// Adding an entry whose folder already holds one of its name: replace, keep both, skip, cancel.
#include "OperationsFixture.h"

#include <framework/Cancel.h>

#include <algorithm>

namespace {

struct Shown {
    std::string name;
    std::string content;
    bool operator==(const Shown&) const = default;
};

// What the vault file at path holds, read by a fresh document: the entries that are not deleted,
// each with its content.
std::vector<Shown> Reopened(ScriptedUserInterface& ui, const std::string& path, const std::string& scratch)
{
    CBrellikDoc doc;
    doc.SetOpenForChange(false);
    ui.passwords = {kPassword};
    EXPECT_TRUE(doc.OpenDocumentFile(path.c_str()));
    std::vector<Shown> shown;
    for (int i = 0; i < doc.m_files.GetSize(); ++i) {
        const std::string out = scratch + "/out" + std::to_string(i);
        EXPECT_TRUE(doc.ExtractFile(i, out.c_str())) << doc.GetLastError().str();
        shown.push_back({doc.m_files[i].m_strName.str(), ReadWholeFile(out)});
    }
    std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.name < b.name; });
    return shown;
}

const ScriptedUserInterface::Event& DuplicateQuestion(const ScriptedUserInterface& ui)
{
    const auto it = std::find_if(ui.events.begin(), ui.events.end(),
                                 [](const ScriptedUserInterface::Event& e) { return e.kind == "duplicate"; });
    static const ScriptedUserInterface::Event none{};
    EXPECT_NE(it, ui.events.end());
    return it == ui.events.end() ? none : *it;
}

struct DuplicateCase {
    const char* label;
    bool strong;
    DuplicateAnswer answer;
    std::vector<Shown> expected;
};

void PrintTo(const DuplicateCase& c, std::ostream* out) { *out << c.label; }

class DuplicateAddTest : public OperationsTest, public ::testing::WithParamInterface<DuplicateCase> {};

}  // namespace

TEST_P(DuplicateAddTest, TheAnswerDecidesWhatTheVaultHolds)
{
    const DuplicateCase& c = GetParam();
    const std::string vault = Scratch("v.brl");
    CBrellikDoc doc;
    doc.SetStrongKdf({kStrongMinOpsLimit, kStrongMinMemKiB});
    StartVault(doc, vault);
    doc.SetNewVaultStrong(c.strong);
    ASSERT_TRUE(doc.AddFile(Source("one/a.txt", "old").c_str(), -1));
    ASSERT_EQ(doc.IsStrong(), c.strong);
    const std::string before = ReadWholeFile(vault);

    ui.duplicateAnswers = {{c.answer, false}};
    ASSERT_TRUE(doc.AddFile(Source("two/a.txt", "new").c_str(), -1));
    EXPECT_EQ(ui.Texts("duplicate"), (std::vector<std::string>{"a.txt"}));
    EXPECT_FALSE(doc.IsModified());
    if (c.answer == DuplicateAnswer::skip) {
        EXPECT_EQ(ReadWholeFile(vault), before) << "nothing changed, nothing written";
    }
    EXPECT_EQ(Reopened(ui, vault, dir.path()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DuplicateAddTest,
    ::testing::Values(
        DuplicateCase{"ClassicReplace", false, DuplicateAnswer::replace, {{"a.txt", "new"}}},
        DuplicateCase{"ClassicKeepBoth", false, DuplicateAnswer::keepBoth, {{"a (2).txt", "new"}, {"a.txt", "old"}}},
        DuplicateCase{"ClassicSkip", false, DuplicateAnswer::skip, {{"a.txt", "old"}}},
        DuplicateCase{"StrongReplace", true, DuplicateAnswer::replace, {{"a.txt", "new"}}},
        DuplicateCase{"StrongKeepBoth", true, DuplicateAnswer::keepBoth, {{"a (2).txt", "new"}, {"a.txt", "old"}}}),
    [](const ::testing::TestParamInfo<DuplicateCase>& param) { return std::string(param.param.label); });

TEST_F(OperationsTest, KeepBothFindsAFreeName)
{
    struct Case {
        std::vector<std::string> there;
        std::string added;
        std::string expected;
    };
    const Case cases[] = {
        {{"a.txt", "a (2).txt"}, "a.txt", "a (3).txt"},
        {{".bashrc"}, ".bashrc", ".bashrc (2)"},
        {{"README"}, "README", "README (2)"},
        {{"x.tar.gz"}, "x.tar.gz", "x.tar (2).gz"},
    };
    for (const Case& c : cases) {
        CBrellikDoc doc;
        doc.OnNewDocument();
        doc.m_duplicatePolicy = CBrellikDoc::DuplicatePolicy::keepBoth;
        ui.passwords = {kPassword};
        std::vector<CString> paths;
        for (std::size_t i = 0; i < c.there.size(); ++i)
            paths.emplace_back(Source("k" + std::to_string(i) + "/" + c.there[i], "x"));
        paths.emplace_back(Source("added/" + c.added, "y"));
        doc.SetPathName(Scratch("k" + std::to_string(&c - cases) + ".brl").c_str(), false);
        ASSERT_TRUE(doc.AddFiles(paths));
        ASSERT_EQ(doc.m_files.GetSize(), int(paths.size()));
        EXPECT_EQ(doc.m_files[doc.m_files.GetSize() - 1].m_strName.str(), c.expected);
        EXPECT_EQ(ui.Count("duplicate"), 0) << "the policy decides without asking";
    }
}

TEST_F(OperationsTest, AFolderAddedAgainTakesItsTreeInAndOneAnswerServesAll)
{
    Source("tree/x.txt", "x1");
    Source("tree/sub/y.txt", "y1");
    const std::string vault = Scratch("v.brl");
    CBrellikDoc doc;
    StartVault(doc, vault);
    ASSERT_TRUE(doc.AddFolder(Scratch("src/tree").c_str(), -1));
    ASSERT_EQ(doc.m_folders.GetSize(), 2);

    Source("tree/x.txt", "x2");
    Source("tree/sub/y.txt", "y2");
    Source("tree/sub/z.txt", "z2");
    ui.duplicateAnswers = {{DuplicateAnswer::replace, true}};
    ASSERT_TRUE(doc.AddFolder(Scratch("src/tree").c_str(), -1));
    // Asked once, offering "for all"; the vault's folders are the same two.
    ASSERT_EQ(ui.Count("duplicate"), 1);
    EXPECT_EQ(DuplicateQuestion(ui).style, 1U);
    EXPECT_TRUE(ui.Texts("duplicate")[0] == "tree/x.txt" || ui.Texts("duplicate")[0] == "tree/sub/y.txt");
    EXPECT_EQ(doc.m_folders.GetSize(), 2);
    EXPECT_EQ(Reopened(ui, vault, dir.path()), (std::vector<Shown>{{"x.txt", "x2"}, {"y.txt", "y2"}, {"z.txt", "z2"}}));
}

TEST_F(OperationsTest, CancelAtTheDuplicateQuestionLeavesTheVaultAsItWas)
{
    const std::string vault = Scratch("v.brl");
    CBrellikDoc doc;
    StartVault(doc, vault);
    ASSERT_TRUE(doc.AddFile(Source("a.txt", "old").c_str(), -1));
    const std::string before = ReadWholeFile(vault);

    ui.duplicateAnswers = {{DuplicateAnswer::cancel, false}};
    {
        CCancellableCommand command(doc);
        EXPECT_THROW(doc.AddFiles({CString(Source("b.txt", "b")), CString(Source("again/a.txt", "new"))}),
                     CUserException);
    }
    EXPECT_EQ(DuplicateQuestion(ui).style, 1U) << "several files: the question offers \"for all\"";
    EXPECT_EQ(doc.m_files.GetSize(), 1) << "b.txt, added before the question, is gone too";
    EXPECT_EQ(ReadWholeFile(vault), before);
}
