// How names are shown: on the terminal and in messages, and as JSON strings; and folder paths
// put together once per folder however the records are visited.
#include <BrellikDoc.h>
#include <FolderPaths.h>
#include <PrintableName.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ShownCase {
    const char* what;
    std::string name;
    std::string text;  // PrintableName
    std::string json;  // JsonString, without its quotes
};

TEST(ShownNameTest, ControlsAreEscapedAndEverythingElseIsShownAsItIs)
{
    const std::vector<ShownCase> cases = {
        {"C0 controls", "a\x1b[31m\n\t\x01", "a\\x1B[31m\\x0A\\x09\\x01", "a\\u001b[31m\\n\\t\\u0001"},
        {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\u0000b"},
        {"DEL", "x\x7fy", "x\\x7Fy", "x\\u007fy"},
        {"first C1 control", "\xc2\x80", "\\u0080", "\\u0080"},
        {"CSI",
         "a\xc2\x9b"
         "31m",
         "a\\u009B31m", "a\\u009b31m"},
        {"last C1 control", "\xc2\x9f", "\\u009F", "\\u009f"},
        {"U+00A0 after the C1 range", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
        {"LRE", "\xe2\x80\xaa", "\\u202A", "\\u202a"},
        {"RLE", "\xe2\x80\xab", "\\u202B", "\\u202b"},
        {"PDF", "\xe2\x80\xac", "\\u202C", "\\u202c"},
        {"LRO", "\xe2\x80\xad", "\\u202D", "\\u202d"},
        {"RLO", "invoice\xe2\x80\xaetxt.exe", "invoice\\u202Etxt.exe", "invoice\\u202etxt.exe"},
        {"U+2029 before the overrides", "\xe2\x80\xa9", "\xe2\x80\xa9", "\xe2\x80\xa9"},
        {"U+202F after them", "\xe2\x80\xaf", "\xe2\x80\xaf", "\xe2\x80\xaf"},
        {"LRI", "\xe2\x81\xa6", "\\u2066", "\\u2066"},
        {"RLI", "\xe2\x81\xa7", "\\u2067", "\\u2067"},
        {"FSI", "\xe2\x81\xa8", "\\u2068", "\\u2068"},
        {"PDI", "\xe2\x81\xa9", "\\u2069", "\\u2069"},
        {"U+206A after the isolates", "\xe2\x81\xaa", "\xe2\x81\xaa", "\xe2\x81\xaa"},
        {"empty", "", "\\0", ""},
        {"plain ASCII", "Docs 2023 (1).txt", "Docs 2023 (1).txt", "Docs 2023 (1).txt"},
        {"quote and backslash", "q\"\\", "q\"\\", "q\\\"\\\\"},
        {"non-ASCII UTF-8", "Z\xc3\xbcrich \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7",
         "Z\xc3\xbcrich \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7",
         "Z\xc3\xbcrich \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7"},
        {"stray bytes", "a\xff\x80z", "a\\xFF\\x80z", "a\\ufffd\\ufffdz"},
        {"cut sequence", "\xe2\x80", "\\xE2\\x80", "\\ufffd\\ufffd"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF", "\\ufffd\\ufffd"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80", "\\ufffd\\ufffd\\ufffd"},
        {"C1 as a raw byte", "\x9b", "\\x9B", "\\ufffd"},
        {"U+FFFD itself, written as a replaced byte is", "a\xef\xbf\xbd", "a\xef\xbf\xbd", "a\\ufffd"},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintableName(CString(c.name)).str(), c.text);
        EXPECT_EQ(PrintableText(c.name), c.name.empty() ? std::string() : c.text) << "text, not a name";
        EXPECT_EQ(JsonString(c.name), "\"" + c.json + "\"");
    }
}

// A tree of version-2 folders (no stored paths) with a deep chain and side branches, and a
// version-3 folder whose stored path is not its chain's.
CFolderTable TreeOfFolders(int depth)
{
    CFolderTable folders;
    const auto add = [&](const std::string& name, int parent) {
        CFolderData f;
        f.m_strName = CString(name);
        f.m_nParent = parent;
        folders.Add(f);
        return folders.GetSize() - 1;
    };
    int parent = -1;
    for (int i = 0; i < depth; ++i) {
        parent = add("d" + std::to_string(i), parent);
        if (i % 7 == 3)
            add("side" + std::to_string(i), parent);
    }
    add("top", -1);
    return folders;
}

TEST(ShownNameTest, FolderPathsAreTheChainsWhateverOrderTheyAreAskedIn)
{
    const int depth = 300;
    CFolderTable folders = TreeOfFolders(depth);
    const int derived = folders.GetSize();
    CFolderData stored;
    stored.m_strName = CString("s");
    stored.m_nParent = 0;
    stored.m_strPath = CString("elsewhere\\deep\\s");
    folders.Add(stored);

    CFolderPaths paths(folders, derived);
    // Down the chain, back up, and jumping between branches: more folders than are kept.
    std::vector<int> order;
    for (int i = 0; i < folders.GetSize(); ++i)
        order.push_back(i);
    for (int i = folders.GetSize() - 1; i >= 0; --i)
        order.push_back(i);
    for (int k = 0; k < 2000; ++k)
        order.push_back((k * 7919) % folders.GetSize());
    for (int i : order) {
        SCOPED_TRACE(i);
        ASSERT_EQ(paths.Path(i).str(), CBrellikDoc::FolderPathIn(folders, derived, i).str());
    }
    EXPECT_EQ(paths.Path(folders.GetSize() - 1).str(), "elsewhere\\deep\\s");
    std::string deepest;
    for (int i = 0; i < depth; ++i)
        deepest += (i == 0 ? "" : "\\") + std::string("d") + std::to_string(i);
    EXPECT_EQ(paths.Path(derived - 2).str(), deepest);
}

}  // namespace
