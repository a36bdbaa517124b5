// Writes the seed corpora of the fuzz targets: small vaults of every format version made by our
// own writers, in both input forms, and their plain record areas.
#include "FuzzKit.h"
#include "StrongFuzzKit.h"

#include <BrellikDoc.h>
#include <ScriptedUserInterface.h>
#include <classic/ClassicLayout.h>
#include <brellik/BrellikFile.h>
#include <MemoryFile.h>
#include <strong/StrongVaultFile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SeedFile {
    std::string name;
    std::string content;
    int folder = -1;
};
struct SeedFolder {
    std::string name;
    int parent = -1;
    std::string path;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The way writers of every format version laid a vault out: one archive over the stream,
// a chain per region.
void WriteLegacy(const std::string& path, DWORD version, const std::vector<SeedFile>& files,
                 const std::vector<SeedFolder>& folders)
{
    auto* encoder = new CBrellikAESEncoder;
    if (!encoder->Init(kFuzzPassword))
        FuzzFail("the fuzz password was refused");
    CBrellikFile file(encoder);
    if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite))
        FuzzFail("cannot create", path);
    CArchive ar(&file, CArchive::store);
    BYTE header[kVaultHeaderSize] = {0x09, 0x07, 0x00, 0x20, BYTE(version)};
    ar.Write(header, kVaultHeaderSize);
    ar.WriteCount(files.size());
    for (const SeedFile& f : files) {
        ar << CString(f.name) << ULONGLONG(f.content.size());
        if (version > 1)
            ar << LONG(f.folder);
    }
    if (version > 1) {
        ar.WriteCount(folders.size());
        for (const SeedFolder& d : folders) {
            ar << CString(d.name) << LONG(d.parent);
            if (version > 2)
                ar << CString(d.path);
        }
    }
    ar.Flush();
    const ULONGLONG recordArea = file.GetLength();
    for (const SeedFile& f : files) {
        ar.Flush();
        file.Reset();
        if (!f.content.empty())
            ar.Write(f.content.data(), static_cast<UINT>(f.content.size()));
    }
    ar.Flush();
    file.Reset();
    BYTE trailer[kVaultTrailerSize] = {};
    for (int i = 0; i < 8; ++i)
        trailer[i] = BYTE(recordArea >> (8 * i));
    ar.Write(trailer, kVaultTrailerSize);
    ar.Close();
    file.Close();
}

// A version 3 vault saved by the document itself.
void WriteWithDocument(const std::string& path, const std::string& sources, const std::vector<SeedFile>& files,
                       const std::vector<SeedFolder>& folders)
{
    ScriptedUserInterface ui;
    ui.passwords = {kFuzzPassword};
    CBrellikDoc doc;
    doc.OnNewDocument();
    for (const SeedFolder& d : folders) {
        CFolderData folder;
        folder.m_strName = d.name;
        folder.m_nParent = d.parent;
        folder.m_strPath = d.path;
        doc.m_folders.Add(folder);
    }
    int n = 0;
    for (const SeedFile& f : files) {
        const std::string source = sources + "/" + std::to_string(n++);
        WriteFileOrDie(source, f.content);
        CFileData record;
        record.m_strName = f.name;
        record.m_nSize = f.content.size();
        record.m_strSourcePath = source;
        record.m_nFolder = f.folder;
        doc.m_files.Add(record);
    }
    if (!doc.DoSave(path.c_str()))
        FuzzFail("the document did not save", path);
}

// A strong vault under the fuzz target's vault key, with these contents as its blocks.
std::string WriteStrong(const std::vector<std::string>& contents)
{
    CStrongHeader header;
    CStrongKey unused;
    if (CreateStrongHeader(kFuzzPassword, {kStrongMinOpsLimit, kStrongMinMemKiB}, header, unused) != StrongStatus::ok)
        FuzzFail("no strong header");
    CStrongCatalogue catalogue;
    for (const std::string& content : contents)
        catalogue.m_blocks.push_back(NewStrongBlockRef(content.size()));
    const std::string records{'\x02', '\x00', '\x05', 'a', '.', 't', 'x', 't'};
    catalogue.m_records.assign(records.begin(), records.end());
    MemoryFile out;
    WriteStrongPrologue(out, header, StrongFuzzVaultKey(), catalogue);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        MemoryFile source(contents[i]);
        if (!WriteStrongBlock(source, catalogue.m_blocks[i], StrongFuzzVaultKey(), out))
            FuzzFail("a strong seed block did not write");
    }
    return out.data;
}

// The plain form of a version-4 vault with no blocks: its header (check made by the target), the
// catalogue's length, nonce and plaintext (its tag made by the target).
std::string Version4PlainForm()
{
    std::string header(kStrongHeaderSize, '\0');
    header.replace(0, sizeof kStrongMagic, reinterpret_cast<const char*>(kStrongMagic), sizeof kStrongMagic);
    const auto put = [&header](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put(8, STRONG_VAULT_VERSION_4);
    put(16, kStrongKdfArgon2id);
    put(20, kStrongMinOpsLimit);
    put(24, kStrongMinMemKiB);
    put(28, kStrongKdfLanes);
    const std::string records{'\x00', '\x00', '\x00', '\x00', '\x02', '\x00', '\x05', 'a', '.', 't', 'x', 't'};
    std::string length(4, '\0');
    length[0] = static_cast<char>(records.size());
    return header + length + std::string(kStrongNonceBytes, '\x11') + records;
}

std::uint64_t TrailerValue(const std::string& plain)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(plain[plain.size() - 64 + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    const std::string work = MakeProcessScratch("seeds");

    const std::vector<SeedFolder> tree = {{"Docs", -1, "Docs"}, {"Sub", 0, "Docs\\Sub"}, {"Other", -1, "Other"}};
    const std::vector<SeedFile> treeFiles = {{"a.txt", "hello vault\n", -1},
                                             {"b.bin", std::string(40, '\x5a'), 0},
                                             {"empty.txt", "", 1},
                                             {"c.txt", "seventeen bytes!!", 2}};
    const std::vector<SeedFile> rootFiles = {{"one.txt", "first", -1}, {"two.txt", std::string(33, 'x'), -1}};

    struct Vault {
        std::string name;
        DWORD version;
    };
    std::vector<Vault> vaults;
    WriteWithDocument(work + "/tree.brl", work, treeFiles, tree);
    vaults.push_back({"tree", 3});
    WriteWithDocument(work + "/empty.brl", work, {}, {});
    vaults.push_back({"empty", 3});
    WriteLegacy(work + "/v2.brl", 2, treeFiles, tree);
    vaults.push_back({"v2", 2});
    WriteLegacy(work + "/v1.brl", 1, rootFiles, {});
    vaults.push_back({"v1", 1});
    WriteLegacy(work + "/v0.brl", 0, rootFiles, {});
    vaults.push_back({"v0", 0});
    // Names that must never be written as given, so the fuzzer starts next to them.
    WriteLegacy(work + "/unsafe.brl", 3, {{"..", "up", -1}, {"ok.txt", "fine", 0}, {"a\\b", "sep", 1}},
                {{"..", -1, "..\\x"}, {"C:", -1, "C:\\y"}});
    vaults.push_back({"unsafe", 3});

    for (const char* target : {"records", "vault_reader", "extract_all"})
        fs::create_directories(out / target);
    for (const Vault& v : vaults) {
        const std::string stored = ReadAll(work + "/" + v.name + ".brl");
        const std::string plain = PlainFormOfVault(stored);
        const std::string plainInput = std::string(1, '\1') + plain;
        if (VaultFileFromInput(reinterpret_cast<const std::uint8_t*>(plainInput.data()), plainInput.size()) != stored)
            FuzzFail("the plain form does not give the vault back:", v.name);
        for (const char* target : {"vault_reader", "extract_all"}) {
            WriteFileOrDie((out / target / (v.name + "-stored")).string(), std::string(1, '\0') + stored);
            WriteFileOrDie((out / target / (v.name + "-plain")).string(), std::string(1, '\1') + plain);
        }
        const std::uint64_t recordArea = TrailerValue(plain);
        WriteFileOrDie((out / "records" / v.name).string(),
                       std::string(1, char(v.version)) + plain.substr(kVaultHeaderSize, recordArea - kVaultHeaderSize));
    }
    fs::create_directories(out / "strong_reader");
    const std::vector<std::pair<std::string, std::vector<std::string>>> strong = {
        {"strong-empty", {}}, {"strong-files", {"hello vault\n", "", std::string(3000, '\x5a')}}};
    for (const auto& [name, contents] : strong) {
        const std::string stored = WriteStrong(contents);
        const std::string plainInput = std::string(1, '\1') + PlainFormOfStrongVault(stored);
        if (StrongFileFromInput(reinterpret_cast<const std::uint8_t*>(plainInput.data()), plainInput.size()) != stored)
            FuzzFail("the strong plain form does not give the vault back:", name);
        WriteFileOrDie((out / "strong_reader" / (name + "-stored")).string(), std::string(1, '\0') + stored);
        WriteFileOrDie((out / "strong_reader" / (name + "-plain")).string(), plainInput);
    }
    {
        const std::string version4 = std::string(1, '\1') + Version4PlainForm();
        const std::string stored =
            StrongFileFromInput(reinterpret_cast<const std::uint8_t*>(version4.data()), version4.size());
        MemoryFile file(stored);
        CStrongVaultImage image;
        if (ReadStrongHeader(file, image) != StrongStatus::ok ||
            ReadStrongCatalogue(file, StrongFuzzVaultKey(), image) != StrongStatus::ok)
            FuzzFail("the version-4 seed does not open");
        WriteFileOrDie((out / "strong_reader" / "strong-version4-plain").string(), version4);
    }
    std::printf("seeds written to %s\n", out.string().c_str());
    return 0;
}
