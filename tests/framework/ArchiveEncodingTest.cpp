// Counts, string prefixes and fixed-width values as the archive stores and loads them.
#include "MemoryFile.h"

#include <framework/Archive.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

template <class Fn> std::string Stored(Fn fn)
{
    MemoryFile file;
    CArchive ar(&file, CArchive::store);
    fn(ar);
    ar.Close();
    return file.data;
}

struct PrefixCase {
    ULONGLONG length;
    const char* prefix;
};

TEST(ArchiveEncoding, StringLengthPrefixes)
{
    const PrefixCase cases[] = {
        {0, "00"},
        {3, "03"},
        {254, "FE"},
        {255, "FF FF 00"},
        {0xFFFD, "FF FD FF"},
        {0xFFFE, "FF FF FF FE FF 00 00"},
        {0x12345678, "FF FF FF 78 56 34 12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(Stored([&](CArchive& ar) { AfxWriteStringLength(ar, c.length); })), c.prefix) << c.length;
        MemoryFile file(Stored([&](CArchive& ar) { AfxWriteStringLength(ar, c.length); }));
        CArchive in(&file, CArchive::load);
        bool wide = true;
        EXPECT_EQ(AfxReadStringLength(in, wide), c.length);
        EXPECT_FALSE(wide);
    }
}

TEST(ArchiveEncoding, Counts)
{
    const PrefixCase cases[] = {
        {0, "00 00"},
        {65534, "FE FF"},
        {65535, "FF FF FF FF 00 00"},
        {70000, "FF FF 70 11 01 00"},
    };
    for (const auto& c : cases) {
        const std::string bytes = Stored([&](CArchive& ar) { ar.WriteCount(c.length); });
        EXPECT_EQ(Hex(bytes), c.prefix);
        MemoryFile file(bytes);
        CArchive in(&file, CArchive::load);
        EXPECT_EQ(in.ReadCount(), c.length);
    }
}

TEST(ArchiveEncoding, FixedWidthValuesAreLittleEndian)
{
    const std::string bytes = Stored([](CArchive& ar) {
        ar << BYTE(0x01) << WORD(0x0302) << DWORD(0x07060504) << LONG(-1) << ULONGLONG(0x0F0E0D0C0B0A0908ull);
    });
    EXPECT_EQ(Hex(bytes), "01 02 03 04 05 06 07 FF FF FF FF 08 09 0A 0B 0C 0D 0E 0F");
    MemoryFile file(bytes);
    CArchive in(&file, CArchive::load);
    BYTE b = 0;
    WORD w = 0;
    DWORD d = 0;
    LONG l = 0;
    ULONGLONG q = 0;
    in >> b >> w >> d >> l >> q;
    EXPECT_EQ(b, 0x01);
    EXPECT_EQ(w, 0x0302);
    EXPECT_EQ(d, 0x07060504u);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(q, 0x0F0E0D0C0B0A0908ull);
}

TEST(ArchiveEncoding, WideStringIsReadAsNarrow)
{
    MemoryFile ab(std::string("\xFF\xFE\xFF\x02\x41\x00\x42\x00", 8));
    CArchive in(&ab, CArchive::load);
    CString s;
    in >> s;
    EXPECT_EQ(s, "AB");

    // U+00E9 and U+1F600 (a surrogate pair) come out as UTF-8.
    MemoryFile accents(std::string("\xFF\xFE\xFF\x03\xE9\x00\x3D\xD8\x00\xDE", 10));
    CArchive in2(&accents, CArchive::load);
    in2 >> s;
    EXPECT_EQ(s, "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(ArchiveEncoding, StringRoundTripAndDamage)
{
    const std::string name(300, 'x');
    MemoryFile file(Stored([&](CArchive& ar) { ar << CString(name) << CString(""); }));
    CArchive in(&file, CArchive::load);
    CString a, b;
    in >> a >> b;
    EXPECT_EQ(a.str(), name);
    EXPECT_TRUE(b.IsEmpty());

    // A length that runs past the end is the archive's end-of-file error, not an allocation.
    MemoryFile cut(std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F"
                               "abc",
                               10));
    CArchive in2(&cut, CArchive::load);
    try {
        in2 >> a;
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }

    MemoryFile shortValue(std::string("\x01\x02", 2));
    CArchive in3(&shortValue, CArchive::load);
    DWORD d = 0;
    EXPECT_THROW(in3 >> d, CArchiveException);
}

TEST(ArchiveEncoding, WrongDirectionIsAnArchiveError)
{
    MemoryFile file("abcd");
    CArchive in(&file, CArchive::load);
    EXPECT_THROW(in << DWORD(1), CArchiveException);
    CArchive out(&file, CArchive::store);
    DWORD d = 0;
    EXPECT_THROW(out >> d, CArchiveException);
}

}  // namespace
