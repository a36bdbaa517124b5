// Building and reading strong vaults in memory.
#include "StrongTestKit.h"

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
    const std::vector<ULONGLONG> offsets = image.BlockOffsets();
    for (std::size_t i = 0; i < offsets.size() && result.status == StrongStatus::ok; ++i) {
        std::string& content = result.contents.emplace_back();
        result.status = ReadStrongBlock(
            file, offsets[i], image.m_catalogue.m_blocks[i], key,
            [&](const BYTE* data, std::size_t length) { content.append(reinterpret_cast<const char*>(data), length); });
    }
    return result;
}
