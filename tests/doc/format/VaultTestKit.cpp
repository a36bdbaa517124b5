// Vault test helpers.
#include "VaultTestKit.h"

#include <classic/ClassicLayout.h>
#include <brellik/BrellikFile.h>

#include <gtest/gtest.h>

std::string DecryptRegion(const std::string& stored, std::size_t from, std::size_t to, const char* password)
{
    CBrellikAESEncoder encoder;
    EXPECT_TRUE(encoder.Init(password));
    std::string plain = stored.substr(from, to - from);
    EXPECT_TRUE(encoder.Decrypt(reinterpret_cast<BYTE*>(plain.data()), static_cast<UINT>(plain.size())));
    return plain;
}

std::uint64_t Le64(const std::string& s, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint32_t Le32(const std::string& s, std::size_t at)
{
    return static_cast<std::uint32_t>(Le64(s + std::string(4, '\0'), at) & 0xFFFFFFFFu);
}

std::string TestUtf16(const std::string& utf8)
{
    std::string out;
    const auto put = [&](unsigned u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

namespace {
void WriteText(CArchive& ar, const std::string& text, bool wide)
{
    if (!wide) {
        ar << CString(text);
        return;
    }
    const std::string units = TestUtf16(text);
    AfxWriteStringLength(ar, units.size() / 2, true);
    ar.Write(units.data(), static_cast<UINT>(units.size()));
}
}  // namespace

void WriteVault(const std::string& path, const char* password, DWORD version, const std::vector<LegacyFile>& files,
                const std::vector<LegacyFolder>& folders)
{
    auto* encoder = new CBrellikAESEncoder;
    ASSERT_TRUE(encoder->Init(password));
    CBrellikFile file(encoder);
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    CArchive ar(&file, CArchive::store);
    BYTE header[64] = {
        0x09, 0x07, 0x00, 0x20, BYTE(version), BYTE(version >> 8), BYTE(version >> 16), BYTE(version >> 24)};
    ar.Write(header, 64);
    ar.WriteCount(files.size());
    for (const LegacyFile& f : files) {
        WriteText(ar, f.name, f.wideName);
        ar << ULONGLONG(f.content.size());
        if (version > 1)
            ar << LONG(f.folder);
    }
    if (version > 1) {
        ar.WriteCount(folders.size());
        for (const LegacyFolder& d : folders) {
            WriteText(ar, d.name, d.wide);
            ar << LONG(d.parent);
            if (version > 2)
                WriteText(ar, d.path, d.wide);
        }
    }
    ar.Flush();
    const ULONGLONG recordArea = file.GetLength();
    // One chain per block, in 4096-byte pieces through the archive.
    for (const LegacyFile& f : files) {
        ar.Flush();
        file.Reset();
        for (std::size_t at = 0; at < f.content.size(); at += 4096)
            ar.Write(f.content.data() + at, static_cast<UINT>(std::min<std::size_t>(4096, f.content.size() - at)));
    }
    ar.Flush();
    file.Reset();
    BYTE trailer[64] = {};
    for (int i = 0; i < 8; ++i)
        trailer[i] = BYTE(recordArea >> (8 * i));
    ar.Write(trailer, 64);
    ar.Close();
    file.Close();
}

void StartVault(CBrellikDoc& doc, ScriptedUserInterface& ui, const std::string& path, const char* password)
{
    doc.OnNewDocument();
    ui.saveNames.push_back(path);
    ui.passwords.push_back(password);
}
