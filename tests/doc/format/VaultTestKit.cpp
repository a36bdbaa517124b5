// Vault test helpers.
#include "VaultTestKit.h"

#include <VaultFormat.h>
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

namespace {
void WriteWide(CArchive& ar, const std::string& ascii)
{
    AfxWriteStringLength(ar, ascii.size(), true);
    for (char c : ascii)
        ar << BYTE(c) << BYTE(0);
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
        if (f.wideName)
            WriteWide(ar, f.name);
        else
            ar << CString(f.name);
        ar << ULONGLONG(f.content.size());
        if (version > 1)
            ar << LONG(f.folder);
    }
    if (version > 1) {
        ar.WriteCount(folders.size());
        for (const LegacyFolder& d : folders) {
            ar << CString(d.name) << LONG(d.parent);
            if (version > 2)
                ar << CString(d.path);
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
