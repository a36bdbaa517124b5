// Sealing and opening of the strong vault's catalogue.
#include "StrongCatalogue.h"

#include <sodium.h>

#include <array>
#include <cstring>

namespace {

constexpr std::size_t kLengthFieldBytes = 4;
constexpr std::size_t kEntryBytes = kStrongBlockPrefixBytes + 8;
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

// What the catalogue's tag covers besides its plaintext.
std::array<BYTE, kStrongHeaderSize + kLengthFieldBytes> Binding(const BYTE* headerBytes, const BYTE* lengthField)
{
    std::array<BYTE, kStrongHeaderSize + kLengthFieldBytes> binding;
    std::memcpy(binding.data(), headerBytes, kStrongHeaderSize);
    std::memcpy(binding.data() + kStrongHeaderSize, lengthField, kLengthFieldBytes);
    return binding;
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
    return kLengthFieldBytes + kStrongNonceBytes + plain + kStrongTagBytes;
}

std::vector<BYTE> SealStrongCatalogue(const CStrongKey& vaultKey, const BYTE* headerBytes,
                                      const CStrongCatalogue& catalogue)
{
    CPlainBytes plain(4 + catalogue.m_blocks.size() * kEntryBytes);
    PutLE(plain.data(), catalogue.m_blocks.size(), 4);
    BYTE* at = plain.data() + 4;
    for (const CStrongBlockRef& block : catalogue.m_blocks) {
        std::memcpy(at, block.m_prefix, kStrongBlockPrefixBytes);
        PutLE(at + kStrongBlockPrefixBytes, block.m_nSize, 8);
        at += kEntryBytes;
    }
    plain.insert(plain.end(), catalogue.m_records.begin(), catalogue.m_records.end());

    std::vector<BYTE> frame(kLengthFieldBytes + kStrongNonceBytes + plain.size() + kStrongTagBytes);
    PutLE(frame.data(), plain.size(), kLengthFieldBytes);
    BYTE* nonce = frame.data() + kLengthFieldBytes;
    randombytes_buf(nonce, kStrongNonceBytes);
    const auto binding = Binding(headerBytes, frame.data());
    const CStrongKey key = DeriveStrongSubkey(vaultKey, StrongKeyPurpose::catalogue);
    (void)crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kStrongNonceBytes, nullptr, plain.data(), plain.size(),
                                                     binding.data(), binding.size(), nullptr, nonce, key.Data());
    sodium_memzero(plain.data(), plain.size());
    return frame;
}

StrongStatus OpenStrongCatalogue(const CStrongKey& vaultKey, const BYTE* headerBytes, const BYTE* frame,
                                 std::size_t frameLength, CStrongCatalogue& catalogue)
{
    if (frameLength < kLengthFieldBytes || StrongCatalogueFrameLength(frame) != frameLength)
        return StrongStatus::damaged;
    const std::size_t plainLength = frameLength - kLengthFieldBytes - kStrongNonceBytes - kStrongTagBytes;
    CPlainBytes plain(plainLength);  // wiped when freed, whichever way the open ends
    const BYTE* nonce = frame + kLengthFieldBytes;
    const auto binding = Binding(headerBytes, frame);
    const CStrongKey key = DeriveStrongSubkey(vaultKey, StrongKeyPurpose::catalogue);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, nonce + kStrongNonceBytes,
                                                   plainLength + kStrongTagBytes, binding.data(), binding.size(), nonce,
                                                   key.Data()) != 0)
        return StrongStatus::damaged;
    // Authentic, so only our own writer made it; the checks guard against a writer's fault.
    if (plainLength < 4)
        return StrongStatus::damaged;
    const ULONGLONG count = GetLE(plain.data(), 4);
    if (count > (plainLength - 4) / kEntryBytes)
        return StrongStatus::damaged;
    CStrongCatalogue opened;
    opened.m_blocks.resize(static_cast<std::size_t>(count));
    const BYTE* at = plain.data() + 4;
    ULONGLONG content = 0;
    for (CStrongBlockRef& block : opened.m_blocks) {
        std::memcpy(block.m_prefix, at, kStrongBlockPrefixBytes);
        block.m_nSize = GetLE(at + kStrongBlockPrefixBytes, 8);
        if (block.m_nSize > kLargestContentLength || StrongBlockLength(block.m_nSize) > kLargestContentLength - content)
            return StrongStatus::damaged;
        content += StrongBlockLength(block.m_nSize);
        at += kEntryBytes;
    }
    opened.m_records.assign(at, static_cast<const BYTE*>(plain.data() + plainLength));
    sodium_memzero(plain.data(), plain.size());
    catalogue = std::move(opened);
    return StrongStatus::ok;
}
