// The strong fuzz target's forms of input, written from the format's description.
#include "StrongFuzzKit.h"

#include "FuzzKit.h"

#include <MemoryFile.h>
#include <strong/StrongCatalogue.h>
#include <strong/StrongVaultFile.h>

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kCheckAt = kStrongHeaderSize - kStrongHeaderCheckBytes;
constexpr std::size_t kFrameFixed = 4 + kStrongNonceBytes + kStrongTagBytes;

std::uint32_t Le32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint32_t VersionOf(const std::string& s) { return s.size() >= 12 ? Le32(s, 8) : 0; }

// The slot that names the vault, as the reader picks it; -1 when neither is valid.
int NamingSlot(const std::string& file, CStrongHeader& header)
{
    int chosen = -1;
    for (int slot = 0; slot < 2; ++slot) {
        CStrongHeader decoded;
        if (!CStrongHeader::DecodeSlot(reinterpret_cast<const BYTE*>(file.data()) + kStrongSlotAt[slot], decoded))
            continue;
        if (chosen >= 0 && decoded.m_nSaveCounter <= header.m_nSaveCounter)
            continue;
        chosen = slot;
        header = decoded;
    }
    return chosen;
}

std::string Version5FromInput(std::string rest)
{
    if (rest.size() < kStrongContentStart)
        return rest;
    auto* bytes = reinterpret_cast<BYTE*>(rest.data());
    for (const std::size_t at : kStrongSlotAt) {
        // An empty slot (a vault saved once) stays empty.
        if (std::all_of(bytes + at, bytes + at + kStrongSlotBytes, [](BYTE b) { return b == 0; }))
            continue;
        crypto_generichash_state state;
        (void)crypto_generichash_init(&state, nullptr, 0, kStrongHeaderCheckBytes);
        (void)crypto_generichash_update(&state, bytes, kStrongLeadBytes);
        (void)crypto_generichash_update(&state, bytes + at, kStrongSlotBytes - kStrongHeaderCheckBytes);
        (void)crypto_generichash_final(&state, bytes + at + kStrongSlotBytes - kStrongHeaderCheckBytes,
                                       kStrongHeaderCheckBytes);
    }
    CStrongHeader header;
    const int slot = NamingSlot(rest, header);
    const ULONGLONG at = header.m_nCatalogueOffset;
    if (slot < 0 || at < kStrongContentStart || at > rest.size() || rest.size() - at < kFrameFixed)
        return rest;
    const std::size_t offset = static_cast<std::size_t>(at);
    const std::size_t plainLength = static_cast<std::size_t>(
        std::min<ULONGLONG>(header.m_nCatalogueLength < kFrameFixed ? 0 : header.m_nCatalogueLength - kFrameFixed,
                            std::min<ULONGLONG>(rest.size() - offset - kFrameFixed, kStrongMaxCatalogueBytes)));
    header.m_nCatalogueLength = kFrameFixed + plainLength;
    header.EncodeSlot(bytes + kStrongSlotAt[slot]);
    BYTE* f = bytes + offset;
    for (int i = 0; i < 4; ++i)
        f[i] = static_cast<BYTE>(plainLength >> (8 * i));
    std::vector<BYTE> binding = header.CatalogueBinding();
    binding.insert(binding.end(), f, f + 4);
    const std::string plain = rest.substr(offset + 4 + kStrongNonceBytes, plainLength);
    const CStrongKey key = DeriveStrongSubkey(StrongFuzzVaultKey(), StrongKeyPurpose::catalogue);
    (void)crypto_aead_xchacha20poly1305_ietf_encrypt(f + 4 + kStrongNonceBytes, nullptr,
                                                     reinterpret_cast<const BYTE*>(plain.data()), plain.size(),
                                                     binding.data(), binding.size(), nullptr, f + 4, key.Data());
    return rest;
}

}  // namespace

const CStrongKey& StrongFuzzVaultKey()
{
    static const CStrongKey key = [] {
        if (!StrongCryptoReady())
            FuzzFail("libsodium does not start");
        CStrongKey k;
        for (std::size_t i = 0; i < kStrongKeyBytes; ++i)
            k.Data()[i] = static_cast<BYTE>(0xA0 + i);
        return k;
    }();
    return key;
}

std::string StrongFileFromInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return std::string();
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::size_t kPlainAt = kStrongHeaderSize + 4 + kStrongNonceBytes;
    if ((data[0] & 1) == 0)
        return rest;
    if (VersionOf(rest) != STRONG_VAULT_VERSION_4)
        return Version5FromInput(std::move(rest));
    if (rest.size() < kPlainAt)
        return rest;
    auto* header = reinterpret_cast<BYTE*>(rest.data());
    (void)crypto_generichash(header + kCheckAt, kStrongHeaderCheckBytes, header, kCheckAt, nullptr, 0);
    const std::uint32_t plainLength =
        std::min<std::uint32_t>(Le32(rest, kStrongHeaderSize), static_cast<std::uint32_t>(rest.size() - kPlainAt));
    const std::string plain = rest.substr(kPlainAt, plainLength);
    // The frame: the length as it will be stored, the given nonce, the sealed plaintext.
    std::string frame = rest.substr(kStrongHeaderSize, kPlainAt - kStrongHeaderSize);
    frame.resize(kFrameFixed + plainLength);
    auto* f = reinterpret_cast<BYTE*>(frame.data());
    for (int i = 0; i < 4; ++i)
        f[i] = static_cast<BYTE>(plainLength >> (8 * i));
    BYTE binding[kStrongHeaderSize + 4];
    std::memcpy(binding, header, kStrongHeaderSize);
    std::memcpy(binding + kStrongHeaderSize, f, 4);
    const CStrongKey key = DeriveStrongSubkey(StrongFuzzVaultKey(), StrongKeyPurpose::catalogue);
    (void)crypto_aead_xchacha20poly1305_ietf_encrypt(f + 4 + kStrongNonceBytes, nullptr,
                                                     reinterpret_cast<const BYTE*>(plain.data()), plain.size(), binding,
                                                     sizeof binding, nullptr, f + 4, key.Data());
    return rest.substr(0, kStrongHeaderSize) + frame + rest.substr(kPlainAt + plainLength);
}

std::string PlainFormOfStrongVault(const std::string& stored)
{
    if (VersionOf(stored) == STRONG_VAULT_VERSION) {
        MemoryFile file(stored);
        CStrongVaultImage image;
        if (ReadStrongHeader(file, image) != StrongStatus::ok ||
            ReadStrongCatalogue(file, StrongFuzzVaultKey(), image) != StrongStatus::ok)
            FuzzFail("the seed does not open under the fuzz key");
        const std::size_t at = static_cast<std::size_t>(image.m_header.m_nCatalogueOffset);
        const std::size_t plainLength = static_cast<std::size_t>(image.m_header.m_nCatalogueLength) - kFrameFixed;
        std::vector<BYTE> binding = image.m_header.CatalogueBinding();
        binding.insert(binding.end(), stored.data() + at, stored.data() + at + 4);
        std::string plain(plainLength, '\0');
        const auto* f = reinterpret_cast<const BYTE*>(stored.data()) + at;
        const CStrongKey key = DeriveStrongSubkey(StrongFuzzVaultKey(), StrongKeyPurpose::catalogue);
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<BYTE*>(plain.data()), nullptr, nullptr,
                                                       f + 4 + kStrongNonceBytes, plainLength + kStrongTagBytes,
                                                       binding.data(), binding.size(), f + 4, key.Data()) != 0)
            FuzzFail("the seed's catalogue does not open under the fuzz key");
        std::string out = stored;
        out.replace(at + 4 + kStrongNonceBytes, plainLength, plain);
        return out;
    }
    if (stored.size() < kStrongHeaderSize + 4)
        FuzzFail("not a strong vault");
    const ULONGLONG frameLength =
        StrongCatalogueFrameLength(reinterpret_cast<const BYTE*>(stored.data()) + kStrongHeaderSize);
    if (frameLength < kFrameFixed || frameLength > stored.size() - kStrongHeaderSize)
        FuzzFail("not a strong vault");
    const std::size_t plainLength = static_cast<std::size_t>(frameLength - kFrameFixed);
    std::string plain(plainLength, '\0');
    BYTE binding[kStrongHeaderSize + 4];
    std::memcpy(binding, stored.data(), sizeof binding);
    const auto* f = reinterpret_cast<const BYTE*>(stored.data()) + kStrongHeaderSize;
    const CStrongKey key = DeriveStrongSubkey(StrongFuzzVaultKey(), StrongKeyPurpose::catalogue);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<BYTE*>(plain.data()), nullptr, nullptr,
                                                   f + 4 + kStrongNonceBytes, plainLength + kStrongTagBytes, binding,
                                                   sizeof binding, f + 4, key.Data()) != 0)
        FuzzFail("the seed's catalogue does not open under the fuzz key");
    return stored.substr(0, kStrongHeaderSize + 4 + kStrongNonceBytes) + plain +
           stored.substr(kStrongHeaderSize + static_cast<std::size_t>(frameLength));
}
