// Sealing and opening of the strong vault's catalogue.
#include "StrongCatalogue.h"

#include <framework/Exceptions.h>

#include <sodium.h>

#include <cstring>

namespace {

constexpr std::size_t kLengthFieldBytes = 4;
constexpr std::size_t kFrameFixedBytes = kLengthFieldBytes + kStrongNonceBytes + kStrongTagBytes;
constexpr std::size_t kV4EntryBytes = kStrongBlockPrefixBytes + 8;
constexpr std::size_t kEntryBytes = kStrongBlockPrefixBytes + 16;
constexpr std::size_t kSmallestBucket = 1024;
// Keeps file offsets far from overflowing.
constexpr ULONGLONG kLargestContentLength = ULONGLONG(1) << 62;

void PutLE(BYTE* at, ULONGLONG value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

ULONGLONG GetLE(const BYTE* at, std::size_t bytes)
{
    ULONGLONG value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value |= ULONGLONG(at[i]) << (8 * i);
    return value;
}

std::size_t UnpaddedLength(const CStrongCatalogue& catalogue)
{
    return 8 + 4 + catalogue.m_blocks.size() * kEntryBytes + 4 + catalogue.m_records.size();
}

std::size_t PaddedLength(std::size_t length)
{
    std::size_t bucket = kSmallestBucket;
    while (bucket < length)
        bucket *= 2;
    return bucket;
}

// What the catalogue's tag covers besides its plaintext.
std::vector<BYTE> Binding(const std::vector<BYTE>& binding, const BYTE* lengthField)
{
    std::vector<BYTE> all(binding);
    all.insert(all.end(), lengthField, lengthField + kLengthFieldBytes);
    return all;
}

bool SizeFits(ULONGLONG size, ULONGLONG& content)
{
    if (size > kLargestContentLength || StrongBlockLength(size) > kLargestContentLength - content)
        return false;
    content += StrongBlockLength(size);
    return true;
}

// Authentic, so only our own writer made it; the checks guard against a writer's fault.
bool ParseVersion4(const CPlainBytes& plain, CStrongCatalogue& opened)
{
    if (plain.size() < 4)
        return false;
    const ULONGLONG count = GetLE(plain.data(), 4);
    if (count > (plain.size() - 4) / kV4EntryBytes)
        return false;
    opened.m_blocks.resize(static_cast<std::size_t>(count));
    const BYTE* at = plain.data() + 4;
    ULONGLONG content = 0;
    for (CStrongBlockRef& block : opened.m_blocks) {
        std::memcpy(block.m_prefix, at, kStrongBlockPrefixBytes);
        block.m_nSize = GetLE(at + kStrongBlockPrefixBytes, 8);
        if (!SizeFits(block.m_nSize, content))
            return false;
        at += kV4EntryBytes;
    }
    opened.m_records.assign(at, plain.data() + plain.size());
    return true;
}

bool ParseVersion5(const CPlainBytes& plain, CStrongCatalogue& opened)
{
    if (plain.size() < 12 || plain.size() != PaddedLength(plain.size()))
        return false;
    opened.m_nSaveCounter = GetLE(plain.data(), 8);
    const ULONGLONG count = GetLE(plain.data() + 8, 4);
    std::size_t left = plain.size() - 12;
    if (count > left / kEntryBytes)
        return false;
    left -= static_cast<std::size_t>(count) * kEntryBytes;
    opened.m_blocks.resize(static_cast<std::size_t>(count));
    opened.m_offsets.resize(static_cast<std::size_t>(count));
    const BYTE* at = plain.data() + 12;
    ULONGLONG content = 0;
    for (std::size_t i = 0; i < opened.m_blocks.size(); ++i) {
        CStrongBlockRef& block = opened.m_blocks[i];
        std::memcpy(block.m_prefix, at, kStrongBlockPrefixBytes);
        block.m_nSize = GetLE(at + kStrongBlockPrefixBytes, 8);
        opened.m_offsets[i] = GetLE(at + kStrongBlockPrefixBytes + 8, 8);
        if (!SizeFits(block.m_nSize, content) || opened.m_offsets[i] > kLargestContentLength)
            return false;
        at += kEntryBytes;
    }
    if (left < 4)
        return false;
    const ULONGLONG records = GetLE(at, 4);
    at += 4;
    left -= 4;
    if (records > left)
        return false;
    opened.m_records.assign(at, at + records);
    // Only zeros pad the tables.
    for (const BYTE* pad = at + records; pad != plain.data() + plain.size(); ++pad)
        if (*pad != 0)
            return false;
    return true;
}

}  // namespace

ULONGLONG CStrongCatalogue::ContentLength() const
{
    ULONGLONG total = 0;
    for (const CStrongBlockRef& block : m_blocks)
        total += StrongBlockLength(block.m_nSize);
    return total;
}

ULONGLONG StrongCatalogueFrameLength(const BYTE* lengthField)
{
    const ULONGLONG plain = GetLE(lengthField, kLengthFieldBytes);
    if (plain > kStrongMaxCatalogueBytes)
        return 0;
    return kFrameFixedBytes + plain;
}

ULONGLONG StrongCatalogueSealedLength(const CStrongCatalogue& catalogue)
{
    return kFrameFixedBytes + PaddedLength(UnpaddedLength(catalogue));
}

std::vector<BYTE> SealStrongCatalogue(const CStrongKey& vaultKey, const std::vector<BYTE>& binding,
                                      const CStrongCatalogue& catalogue)
{
    if (catalogue.m_offsets.size() != catalogue.m_blocks.size() ||
        PaddedLength(UnpaddedLength(catalogue)) > kStrongMaxCatalogueBytes)
        AfxThrowInvalidArgException();
    CPlainBytes plain(PaddedLength(UnpaddedLength(catalogue)), 0);
    PutLE(plain.data(), catalogue.m_nSaveCounter, 8);
    PutLE(plain.data() + 8, catalogue.m_blocks.size(), 4);
    BYTE* at = plain.data() + 12;
    for (std::size_t i = 0; i < catalogue.m_blocks.size(); ++i) {
        const CStrongBlockRef& block = catalogue.m_blocks[i];
        std::memcpy(at, block.m_prefix, kStrongBlockPrefixBytes);
        PutLE(at + kStrongBlockPrefixBytes, block.m_nSize, 8);
        PutLE(at + kStrongBlockPrefixBytes + 8, catalogue.m_offsets[i], 8);
        at += kEntryBytes;
    }
    PutLE(at, catalogue.m_records.size(), 4);
    if (!catalogue.m_records.empty())
        std::memcpy(at + 4, catalogue.m_records.data(), catalogue.m_records.size());

    std::vector<BYTE> frame(kFrameFixedBytes + plain.size());
    PutLE(frame.data(), plain.size(), kLengthFieldBytes);
    BYTE* nonce = frame.data() + kLengthFieldBytes;
    randombytes_buf(nonce, kStrongNonceBytes);
    const std::vector<BYTE> bound = Binding(binding, frame.data());
    const CStrongKey key = DeriveStrongSubkey(vaultKey, StrongKeyPurpose::catalogue);
    (void)crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kStrongNonceBytes, nullptr, plain.data(), plain.size(),
                                                     bound.data(), bound.size(), nullptr, nonce, key.Data());
    return frame;
}

StrongStatus OpenStrongCatalogue(DWORD version, const CStrongKey& vaultKey, const std::vector<BYTE>& binding,
                                 const BYTE* frame, std::size_t frameLength, CStrongCatalogue& catalogue)
{
    if (frameLength < kLengthFieldBytes || StrongCatalogueFrameLength(frame) != frameLength)
        return StrongStatus::damaged;
    const std::size_t plainLength = frameLength - kFrameFixedBytes;
    CPlainBytes plain(plainLength);  // wiped when freed, whichever way the open ends
    const BYTE* nonce = frame + kLengthFieldBytes;
    const std::vector<BYTE> bound = Binding(binding, frame);
    const CStrongKey key = DeriveStrongSubkey(vaultKey, StrongKeyPurpose::catalogue);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, nonce + kStrongNonceBytes,
                                                   plainLength + kStrongTagBytes, bound.data(), bound.size(), nonce,
                                                   key.Data()) != 0)
        return StrongStatus::damaged;
    CStrongCatalogue opened;
    if (!(version == STRONG_VAULT_VERSION_4 ? ParseVersion4(plain, opened) : ParseVersion5(plain, opened)))
        return StrongStatus::damaged;
    catalogue = std::move(opened);
    return StrongStatus::ok;
}
