// The rules every password meets, and the code pages a document takes for its passwords.
#include <BrellikDoc.h>
#include <PasswordText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PasswordText, LineEndsAreDroppedAndBrokenRulesRefused)
{
    const std::string exact(kLongestPasswordLine, 'x');
    const struct {
        const char* what;
        std::string line;
        std::string password;
        PasswordTextFault fault;
    } cases[] = {
        {"LF", "secret\n", "secret", PasswordTextFault::none},
        {"CRLF", "secret\r\n", "secret", PasswordTextFault::none},
        {"no line end", "secret", "secret", PasswordTextFault::none},
        {"a lone CR inside stays", "sec\rret\n", "sec\rret", PasswordTextFault::none},
        {"empty", "\n", "", PasswordTextFault::none},
        {"exactly the limit", exact + "\n", exact, PasswordTextFault::none},
        {"NUL", std::string("sec\0ret\n", 8), "", PasswordTextFault::holdsNul},
        {"limit + 1", exact + "x", "", PasswordTextFault::tooLong},
        {"CRLF past the limit", exact + "\r\n", "", PasswordTextFault::tooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line = c.line;
        EXPECT_EQ(TakePasswordLine(line), c.fault);
        if (c.fault == PasswordTextFault::none)
            EXPECT_EQ(line, c.password);
        else
            EXPECT_FALSE(PasswordTextProblem(c.fault).empty());
    }
    EXPECT_NE(PasswordTextProblem(PasswordTextFault::tooLong).find("too long"), std::string::npos);
}

// A document never converts passwords to an encoding whose bytes may hold a NUL.
TEST(PasswordText, DocumentTakesOnlyWindowsCodePages)
{
    CBrellikDoc doc;
    EXPECT_FALSE(doc.SetCodePage("UTF-16LE"));
    EXPECT_EQ(doc.GetCodePage(), "CP1252");
    EXPECT_TRUE(doc.SetCodePage("windows-1251"));
    EXPECT_EQ(doc.GetCodePage(), "CP1251");
}

}  // namespace
