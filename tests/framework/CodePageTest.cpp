// Conversions between UTF-8 and Windows code pages or UTF-16LE, as Windows makes them.
#include <framework/CodePage.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

struct CodePageCase {
    const char* codePage;
    std::string bytes;
    std::string utf8;
};

TEST(CodePage, DecodesAndEncodesAsWindowsDoes)
{
    const CodePageCase cases[] = {
        {"CP1252", "Z\xFCrich caf\xE9.txt", "Z\xC3\xBCrich caf\xC3\xA9.txt"},
        {"CP1252", "\x80\x9F", "\xE2\x82\xAC\xC5\xB8"},
        // The five bytes Windows-1252 leaves unassigned are the C1 controls of their value.
        {"CP1252", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"CP1253", "\xE1\xE2\xE3", "\xCE\xB1\xCE\xB2\xCE\xB3"},
        {"CP932", "\x93\xFA\x96\x7B.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"CP1252", "", ""},
    };
    for (const CodePageCase& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.utf8);
        EXPECT_EQ(AfxCodePageToUtf8(c.bytes, c.codePage), c.utf8);
        EXPECT_EQ(AfxUtf8ToCodePage(c.utf8, c.codePage), c.bytes);
    }
}

TEST(CodePage, EveryWindows1252ByteComesBack)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string text = AfxCodePageToUtf8(byte, kDefaultCodePage);
        EXPECT_TRUE(AfxIsValidUtf8(text)) << b;
        EXPECT_NE(text, "\xEF\xBF\xBD") << b;
        EXPECT_EQ(AfxUtf8ToCodePage(text, kDefaultCodePage), byte) << b;
    }
}

TEST(CodePage, CharactersWithoutAFormAreRefusedNotReplaced)
{
    EXPECT_EQ(AfxUtf8ToCodePage("\xE6\x97\xA5", "CP1252"), std::nullopt);  // a CJK character
    EXPECT_EQ(AfxUtf8ToCodePage("a\xC3\xBC", "CP1251"), std::nullopt);     // u with diaeresis
    // CP1251 assigns 0x81, so U+0081 stands for no byte there.
    EXPECT_EQ(AfxUtf8ToCodePage("\xC2\x81", "CP1251"), std::nullopt);
    EXPECT_EQ(AfxUtf8ToCodePage("\xFF", "CP1252"), std::nullopt);  // not UTF-8 at all
    EXPECT_EQ(AfxUtf8ToCodePage("abc", "NO-SUCH-PAGE"), std::nullopt);

    // What no code page can decode becomes U+FFFD; an unknown page decodes only ASCII.
    EXPECT_EQ(AfxCodePageToUtf8("a\xFC", "NO-SUCH-PAGE"), "a\xEF\xBF\xBD");
    EXPECT_EQ(AfxCodePageToUtf8("a\xFF\xFF"
                                "b",
                                "CP932"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
}

TEST(CodePage, KnownNames)
{
    for (const char* name : {"CP1252", "CP1250", "CP1251", "CP1253", "CP932", "WINDOWS-1252"})
        EXPECT_TRUE(AfxIsKnownCodePage(name)) << name;
    for (const char* name : {"", "NO-SUCH-PAGE", "CP1252//TRANSLIT", "CP1252//IGNORE"})
        EXPECT_FALSE(AfxIsKnownCodePage(name)) << name;
}

// Only the Windows code pages whose bytes for a password hold no NUL, by any of their names;
// each comes back as the one name the converter is given.
TEST(CodePage, WindowsCodePagesByTheirNames)
{
    const std::pair<const char*, const char*> accepted[] = {
        {"CP1252", "CP1252"},       {"cp1252", "CP1252"},     {"1252", "CP1252"},       {"windows-1252", "CP1252"},
        {"MS-ANSI", "CP1252"},      {"CP1250", "CP1250"},     {"1251", "CP1251"},       {"WINDOWS-1253", "CP1253"},
        {"cp1254", "CP1254"},       {"CP1255", "CP1255"},     {"CP1256", "CP1256"},     {"CP1257", "CP1257"},
        {"Windows-1258", "CP1258"}, {"874", "CP874"},         {"windows-874", "CP874"}, {"CP932", "CP932"},
        {"ms932", "CP932"},         {"Windows-31J", "CP932"}, {"936", "CP936"},         {"GBK", "CP936"},
        {"cp949", "CP949"},         {"UHC", "CP949"},         {"950", "CP950"},         {"big5", "CP950"},
    };
    for (const auto& [name, page] : accepted)
        EXPECT_EQ(AfxWindowsCodePage(name), std::optional<std::string>(page)) << name;
    // Encodings whose bytes hold zeros, others that are no Windows code page, and Shift_JIS,
    // which the converter maps to a table other than 932's.
    for (const char* name : {"UTF-16LE", "UTF-16", "UTF-16BE", "UTF-32", "UCS-2", "UCS-4", "UTF-8", "ISO-8859-1",
                             "SHIFT_JIS", "SJIS", "CP1259", "CP437", "12520", "", "CP1252//TRANSLIT", "WINDOWS-949"})
        EXPECT_EQ(AfxWindowsCodePage(name), std::nullopt) << name;
}

TEST(CodePage, Utf8Validity)
{
    for (const char* valid : {"", "abc",
                              // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): split to end the \x9F escape
                              "Gr\xC3\xBC\xC3\x9F"
                              "e",
                              "\xE6\x97\xA5", "\xF0\x9F\x98\x80"})
        EXPECT_TRUE(AfxIsValidUtf8(valid)) << valid;
    // A Windows-1252 name, an overlong slash, a surrogate, a cut sequence, past U+10FFFF.
    for (const char* invalid : {"Z\xFCrich", "\xC0\xAF", "\xED\xA0\x80", "\xE6\x97", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(AfxIsValidUtf8(invalid)) << invalid;
    EXPECT_TRUE(AfxIsAscii("plain.txt"));
    EXPECT_FALSE(AfxIsAscii("caf\xC3\xA9"));
}

TEST(CodePage, Utf16)
{
    const std::string grusse("G\0r\0\xFC\0\xDF\0e\0", 10);
    EXPECT_EQ(AfxUtf8ToUtf16("Gr\xC3\xBC\xC3\x9F"
                             "e"),
              grusse);
    EXPECT_EQ(AfxUtf16ToUtf8(grusse), "Gr\xC3\xBC\xC3\x9F"
                                      "e");
    const std::string emoji("\x3D\xD8\x00\xDE", 4);  // U+1F600 as a surrogate pair
    EXPECT_EQ(AfxUtf8ToUtf16("\xF0\x9F\x98\x80"), emoji);
    EXPECT_EQ(AfxUtf16ToUtf8(emoji), "\xF0\x9F\x98\x80");
    // An unpaired surrogate and an odd last byte are U+FFFD.
    EXPECT_EQ(AfxUtf16ToUtf8(std::string("\x3D\xD8"
                                         "A\0",
                                         4)),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(AfxUtf16ToUtf8(std::string("A\0B", 3)), "A\xEF\xBF\xBD");
}

}  // namespace
