// A formatted text keeps its pattern and each argument as written, for a window to translate.
#include <framework/String.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
struct Expected {
    CString text;
    std::string finished;
    std::vector<std::string> args;
};

void Check(const Expected& e)
{
    SCOPED_TRACE(e.finished);
    EXPECT_EQ(e.text.str(), e.finished);
    const CTextSource* source = e.text.Source();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->args, e.args);
}
}  // namespace

TEST(FormatSourceTest, EachConversionTakesItsOwnArgument)
{
    const unsigned long long big = 18446744073709551615ULL;
    const Expected cases[] = {
        {AfxFormat("Wrong password for %s", "a.brl"), "Wrong password for a.brl", {"a.brl"}},
        // Arguments of every width the program passes, with a string after them to show none was
        // read as the wrong type.
        {AfxFormat("%d %u %llu %zu %s", -3, 4u, big, std::size_t{5}, "end"),
         "-3 4 18446744073709551615 5 end",
         {"-3", "4", "18446744073709551615", "5", "end"}},
        {AfxFormat("%ld|%5d|%-3s|%x", -7L, 42, "ab", 255u), "-7|   42|ab |ff", {"-7", "   42", "ab ", "ff"}},
        {AfxFormat("100%% of %s", "x"), "100% of x", {"x"}},
        {AfxFormat("no arguments"), "no arguments", {}},
    };
    for (const Expected& e : cases)
        Check(e);
    EXPECT_EQ(AfxFormat("%s", "a").Source()->pattern, "%s");
}

TEST(FormatSourceTest, AChangedTextNoLongerClaimsItsPattern)
{
    CString text = AfxFormat("The vault %s is damaged.", "v.brl");
    const CString copy = text;
    ASSERT_NE(copy.Source(), nullptr);
    text += " More.";
    EXPECT_EQ(text.Source(), nullptr);
    CString edited = copy;
    edited.str()[0] = 't';
    EXPECT_EQ(edited.Source(), nullptr);
    EXPECT_EQ((copy + "!").Source(), nullptr);
    EXPECT_NE(copy.Source(), nullptr);
}

TEST(FormatSourceTest, AFormattedArgumentKeepsItsOwnSource)
{
    const CString who = AfxFormat("process %ld (%s)", 42L, "cat");
    const CString reason = AfxFormat("it is in use by %s", who.GetString());
    const CString message = AfxFormat("The vault %s is open read-only: %s.", "v.brl", reason.GetString());
    EXPECT_EQ(message.str(), "The vault v.brl is open read-only: it is in use by process 42 (cat).");
    const CTextSource* source = message.Source();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->nested.size(), 2u);
    EXPECT_EQ(source->nested[0], nullptr);  // a plain argument
    ASSERT_NE(source->nested[1], nullptr);
    EXPECT_EQ(source->nested[1]->pattern, "it is in use by %s");
    // Nested twice over, each level with its own arguments.
    ASSERT_EQ(source->nested[1]->nested.size(), 1u);
    ASSERT_NE(source->nested[1]->nested[0], nullptr);
    EXPECT_EQ(source->nested[1]->nested[0]->pattern, "process %ld (%s)");
    EXPECT_EQ(source->nested[1]->nested[0]->args, (std::vector<std::string>{"42", "cat"}));
}

TEST(FormatSourceTest, OnlyALiveUnchangedTextIsTakenAsNested)
{
    std::string gone;
    {
        const CString reason = AfxFormat("it is in use by %s", "process 7");
        gone = reason.str();
    }
    const CString afterwards = AfxFormat("Busy: %s", gone.c_str());
    ASSERT_EQ(afterwards.Source()->nested.size(), 1u);
    EXPECT_EQ(afterwards.Source()->nested[0], nullptr);

    CString edited = AfxFormat("it is in use by %s", "process 8");
    edited += " and more";
    const CString withEdited = AfxFormat("Busy: %s", edited.GetString());
    EXPECT_EQ(withEdited.Source()->nested[0], nullptr);
    // A number is never a text of its own, nor is an empty argument.
    const CString number = AfxFormat("%d", 3);
    const CString mixed = AfxFormat("%d items, %s", 3, "");
    EXPECT_EQ(mixed.Source()->nested, (std::vector<std::shared_ptr<const CTextSource>>{nullptr, nullptr}));
}

TEST(FormatSourceTest, AMarkedFixedTextTravelsAsItsOwnPattern)
{
    const CString reason = AfxProgramText(Brellik::Text("another program"));
    ASSERT_NE(reason.Source(), nullptr);
    EXPECT_EQ(reason.str(), "another program");
    EXPECT_TRUE(reason.Source()->args.empty());
    const CString message = AfxFormat("%s was saved by %s", "status", reason.GetString());
    ASSERT_EQ(message.Source()->nested.size(), 2u);
    // The same bytes as a name carry no source: nothing marks them as the program's text.
    EXPECT_EQ(message.Source()->nested[0], nullptr);
    ASSERT_NE(message.Source()->nested[1], nullptr);
    EXPECT_EQ(message.Source()->nested[1]->pattern, "another program");
}
