// Building and reading strong vaults in memory.
#include "StrongTestKit.h"

#include <TempDir.h>

#include <gtest/gtest.h>

#include <stdexcept>

StrongTestVault MakeStrongVault(const std::string& password, const std::vector<std::string>& contents,
                                const std::string& records)
{
    StrongTestVault vault;
    if (CreateStrongHeader(password, kTestKdf, vault.header, vault.key) != StrongStatus::ok)
        throw std::runtime_error("no header");
    for (const std::string& content : contents)
        vault.catalogue.m_blocks.push_back(NewStrongBlockRef(content.size()));
    vault.catalogue.m_records.assign(records.begin(), records.end());
    MemoryFile out;
    WriteStrongPrologue(out, vault.header, vault.key, vault.catalogue);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        MemoryFile source(contents[i]);
        if (!WriteStrongBlock(source, vault.catalogue.m_blocks[i], vault.key, out))
            throw std::runtime_error("short source");
    }
    vault.bytes = out.data;
    return vault;
}

StrongReadResult ReadStrongVault(const std::string& bytes, const std::string& password)
{
    StrongReadResult result;
    MemoryFile file(bytes);
    CStrongVaultImage image;
    CStrongKey key;
    result.status = OpenStrongVaultFile(file, password, image, key);
    if (result.status != StrongStatus::ok)
        return result;
    const std::vector<ULONGLONG>& offsets = image.BlockOffsets();
    for (std::size_t i = 0; i < offsets.size() && result.status == StrongStatus::ok; ++i) {
        std::string& content = result.contents.emplace_back();
        result.status = ReadStrongBlock(
            file, offsets[i], image.m_catalogue.m_blocks[i], key,
            [&](const BYTE* data, std::size_t length) { content.append(reinterpret_cast<const char*>(data), length); });
    }
    return result;
}

CStrongHeader StoredStrongHeader(const std::string& bytes)
{
    MemoryFile file(bytes);
    CStrongVaultImage image;
    EXPECT_EQ(ReadStrongHeader(file, image), StrongStatus::ok);
    return image.m_header;
}

const std::vector<std::string>& StrongTestContents()
{
    static const std::vector<std::string> contents = {Pattern(1000, 1), Pattern(2 * kStrongChunkBytes + 3, 2),
                                                      Pattern(1000, 3), std::string()};
    return contents;
}

ULONGLONG StrongContentStart(const std::string& bytes)
{
    return kStrongContentStart +
           StrongCatalogueFrameLength(reinterpret_cast<const BYTE*>(bytes.data()) + kStrongContentStart);
}

std::pair<std::size_t, std::size_t> StrongBlockAt(const std::string& bytes, std::size_t index)
{
    std::size_t at = static_cast<std::size_t>(StrongContentStart(bytes));
    for (std::size_t i = 0; i < index; ++i)
        at += static_cast<std::size_t>(StrongBlockLength(StrongTestContents()[i].size()));
    return {at, static_cast<std::size_t>(StrongBlockLength(StrongTestContents()[index].size()))};
}

std::vector<StrongTampering> StrongTamperings(const std::string& v, const std::string& other)
{
    const std::size_t contentStart = static_cast<std::size_t>(StrongContentStart(v));
    const auto flip = [](std::size_t at) { return [at](std::string& b) { b[at] ^= 0x04; }; };
    const auto [b1, n1] = StrongBlockAt(v, 1);
    const auto [b0, n0] = StrongBlockAt(v, 0);
    const auto [b2, n2] = StrongBlockAt(v, 2);
    // The slot that names the vault.
    const std::size_t slot = kStrongSlotAt[StoredStrongHeader(v).m_nSaveCounter % 2];
    return {
        {"a byte in the lead's flags", flip(12), 0},
        {"a byte in the header's costs", flip(slot + 4), 0},
        {"a byte in the header's salt", flip(slot + 20), 0},
        {"a byte in the header's wrapped key", flip(slot + 100), 0},
        {"a byte in the header's commitment", flip(slot + 130), 0},
        {"a byte in the header's counter", flip(slot + 152), 0},
        {"a byte in the header's catalogue offset", flip(slot + 161), 0},
        {"a byte in the catalogue's length", flip(kStrongContentStart), 0},
        {"a byte in the catalogue", flip(kStrongContentStart + 60), 0},
        {"a byte in a block's prefix", flip(b1 + 3), 1},
        {"a byte in a block's second chunk", flip(b1 + kStrongBlockPrefixBytes + kStrongSealedChunkBytes + 9), 1},
        {"a block's last tag byte", flip(b0 + n0 - 1), 0},
        {"the last byte of the file", flip(v.size() - 1), 3},
        {"one byte cut off", [](std::string& b) { b.pop_back(); }, 0},
        {"a whole sealed chunk cut out of a block",
         [b1 = b1](std::string& b) { b.erase(b1 + kStrongBlockPrefixBytes, kStrongSealedChunkBytes); }, 0},
        {"everything after the catalogue cut off", [contentStart](std::string& b) { b.resize(contentStart); }, 0},
        {"two blocks of one size swapped",
         [b0 = b0, n0 = n0, b2 = b2](std::string& b) {
             const std::string first = b.substr(b0, n0);
             b.replace(b0, n0, b.substr(b2, n0));
             b.replace(b2, n0, first);
         },
         0},
        {"a block from another vault of the same password",
         [other, b2 = b2, n2 = n2](std::string& b) { b.replace(b2, n2, other.substr(b2, n2)); }, 2},
        {"the catalogue from another vault of the same password",
         [other, contentStart](std::string& b) {
             b.replace(kStrongContentStart, contentStart - kStrongContentStart,
                       other.substr(kStrongContentStart, contentStart - kStrongContentStart));
         },
         0},
        {"the header from another vault of the same password",
         [other](std::string& b) { b.replace(0, kStrongContentStart, other.substr(0, kStrongContentStart)); }, 0},
        {"the header slot from another vault of the same password",
         [other, slot](std::string& b) { b.replace(slot, kStrongSlotBytes, other.substr(slot, kStrongSlotBytes)); }, 0},
    };
}
