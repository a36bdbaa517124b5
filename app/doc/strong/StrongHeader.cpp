// Encoding and checks of the strong vault header, the key commitment and the wrap of the vault
// key.
#include "StrongHeader.h"

#include <framework/Exceptions.h>

#include <sodium.h>

#include <cstring>

namespace {

// Lead.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kFlagsAt = 12;

// Version 5 slot.
constexpr std::size_t kSlotAlgorithmAt = 0;
constexpr std::size_t kSlotOpsAt = 4;
constexpr std::size_t kSlotMemAt = 8;
constexpr std::size_t kSlotLanesAt = 12;
constexpr std::size_t kSlotSaltAt = 16;
constexpr std::size_t kSlotVaultIdAt = kSlotSaltAt + kStrongSaltBytes;
constexpr std::size_t kSlotNonceAt = kSlotVaultIdAt + kStrongVaultIdBytes;
constexpr std::size_t kSlotWrappedAt = kSlotNonceAt + kStrongNonceBytes;
constexpr std::size_t kSlotCommitmentAt = kSlotWrappedAt + kStrongWrappedKeyBytes;
constexpr std::size_t kSlotCounterAt = kSlotCommitmentAt + kStrongCommitmentBytes;
constexpr std::size_t kSlotCatalogueAt = kSlotCounterAt + 8;
constexpr std::size_t kSlotCatalogueLengthAt = kSlotCatalogueAt + 8;
constexpr std::size_t kSlotCheckAt = kSlotCatalogueLengthAt + 8;
static_assert(kSlotCheckAt + kStrongHeaderCheckBytes == kStrongSlotBytes);
static_assert(kStrongSlotAt[0] + kStrongSlotBytes <= kStrongSlotAt[1] && kStrongSlotAt[1] < kStrongContentStart);

// Version 4 header.
constexpr std::size_t kV4AlgorithmAt = 16;
constexpr std::size_t kV4OpsAt = 20;
constexpr std::size_t kV4MemAt = 24;
constexpr std::size_t kV4LanesAt = 28;
constexpr std::size_t kV4SaltAt = 32;
constexpr std::size_t kV4VaultIdAt = kV4SaltAt + kStrongSaltBytes;
constexpr std::size_t kV4NonceAt = kV4VaultIdAt + kStrongVaultIdBytes;
constexpr std::size_t kV4WrappedAt = kV4NonceAt + kStrongNonceBytes;
constexpr std::size_t kV4CheckAt = kV4WrappedAt + kStrongWrappedKeyBytes;
static_assert(kV4CheckAt + kStrongHeaderCheckBytes == kStrongHeaderSize);
static_assert(kStrongNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kStrongTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kStrongCommitmentBytes == crypto_generichash_BYTES && kStrongKeyBytes == crypto_generichash_KEYBYTES);

void PutU32(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

void PutU64(BYTE* at, ULONGLONG value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD GetU32(const BYTE* at) { return DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24; }

ULONGLONG GetU64(const BYTE* at) { return ULONGLONG(GetU32(at)) | ULONGLONG(GetU32(at + 4)) << 32; }

// The lead followed by the first length bytes of the slot.
std::vector<BYTE> LeadAndSlot(const CStrongHeader& header, std::size_t length)
{
    std::vector<BYTE> bytes(kStrongLeadBytes + kStrongSlotBytes);
    CStrongHeader::EncodeLead(bytes.data());
    header.EncodeSlot(bytes.data() + kStrongLeadBytes);
    bytes.resize(kStrongLeadBytes + length);
    return bytes;
}

void Commitment(const CStrongHeader& header, const CStrongKey& macKey, BYTE* out)
{
    const std::vector<BYTE> covered = LeadAndSlot(header, kSlotCommitmentAt);
    (void)crypto_generichash(out, kStrongCommitmentBytes, covered.data(), covered.size(), macKey.Data(),
                             kStrongKeyBytes);
}

// The bytes the key wrap is bound to: everything before the wrap's nonce.
std::vector<BYTE> WrapBinding(const CStrongHeader& header)
{
    if (header.m_nVersion == STRONG_VAULT_VERSION_4)
        return std::vector<BYTE>(header.m_version4Bytes, header.m_version4Bytes + kV4NonceAt);
    return LeadAndSlot(header, kSlotNonceAt);
}

void SealVaultKey(CStrongHeader& header, const CStrongKey& passwordKey, const CStrongKey& vaultKey)
{
    randombytes_buf(header.m_wrapNonce, kStrongNonceBytes);
    const std::vector<BYTE> binding = WrapBinding(header);
    (void)crypto_aead_xchacha20poly1305_ietf_encrypt(header.m_wrappedKey, nullptr, vaultKey.Data(), kStrongKeyBytes,
                                                     binding.data(), binding.size(), nullptr, header.m_wrapNonce,
                                                     passwordKey.Data());
}

bool OpenVaultKey(const CStrongHeader& header, const CStrongKey& passwordKey, CStrongKey& vaultKey)
{
    const std::vector<BYTE> binding = WrapBinding(header);
    CStrongKey opened;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened.Data(), nullptr, nullptr, header.m_wrappedKey,
                                                   kStrongWrappedKeyBytes, binding.data(), binding.size(),
                                                   header.m_wrapNonce, passwordKey.Data()) != 0)
        return false;
    vaultKey = opened;
    return true;
}

}  // namespace

void CStrongHeader::EncodeLead(BYTE* out)
{
    std::memset(out, 0, kStrongLeadBytes);
    std::memcpy(out, kStrongMagic, sizeof kStrongMagic);
    PutU32(out + kVersionAt, STRONG_VAULT_VERSION);
    PutU32(out + kFlagsAt, 0);
}

void CStrongHeader::EncodeSlot(BYTE* out) const
{
    std::memset(out, 0, kStrongSlotBytes);
    PutU32(out + kSlotAlgorithmAt, kStrongKdfArgon2id);
    PutU32(out + kSlotOpsAt, m_kdf.m_nOpsLimit);
    PutU32(out + kSlotMemAt, m_kdf.m_nMemKiB);
    PutU32(out + kSlotLanesAt, kStrongKdfLanes);
    std::memcpy(out + kSlotSaltAt, m_salt, kStrongSaltBytes);
    std::memcpy(out + kSlotVaultIdAt, m_vaultId, kStrongVaultIdBytes);
    std::memcpy(out + kSlotNonceAt, m_wrapNonce, kStrongNonceBytes);
    std::memcpy(out + kSlotWrappedAt, m_wrappedKey, kStrongWrappedKeyBytes);
    std::memcpy(out + kSlotCommitmentAt, m_commitment, kStrongCommitmentBytes);
    PutU64(out + kSlotCounterAt, m_nSaveCounter);
    PutU64(out + kSlotCatalogueAt, m_nCatalogueOffset);
    PutU64(out + kSlotCatalogueLengthAt, m_nCatalogueLength);
    BYTE lead[kStrongLeadBytes];
    EncodeLead(lead);
    crypto_generichash_state state;
    (void)crypto_generichash_init(&state, nullptr, 0, kStrongHeaderCheckBytes);
    (void)crypto_generichash_update(&state, lead, sizeof lead);
    (void)crypto_generichash_update(&state, out, kSlotCheckAt);
    (void)crypto_generichash_final(&state, out + kSlotCheckAt, kStrongHeaderCheckBytes);
}

std::vector<BYTE> CStrongHeader::CatalogueBinding() const
{
    if (m_nVersion == STRONG_VAULT_VERSION_4)
        return std::vector<BYTE>(m_version4Bytes, m_version4Bytes + kStrongHeaderSize);
    return LeadAndSlot(*this, kSlotCatalogueLengthAt);
}

bool CStrongHeader::HasStrongMagic(const BYTE* data, std::size_t length)
{
    return length >= sizeof kStrongMagic && std::memcmp(data, kStrongMagic, sizeof kStrongMagic) == 0;
}

StrongStatus CStrongHeader::DecodeLead(const BYTE* data, std::size_t length, DWORD& version)
{
    if (!HasStrongMagic(data, length))
        return StrongStatus::notStrong;
    // A later version may lay its header out differently, so the version is read before any check.
    if (length < kVersionAt + 4)
        return StrongStatus::damaged;
    version = GetU32(data + kVersionAt);
    if (version > STRONG_VAULT_VERSION)
        return StrongStatus::newerVersion;
    if (version < STRONG_VAULT_VERSION_4 || length < kStrongLeadBytes || GetU32(data + kFlagsAt) != 0 ||
        !StrongCryptoReady())
        return StrongStatus::damaged;
    return StrongStatus::ok;
}

bool CStrongHeader::DecodeSlot(const BYTE* slot, CStrongHeader& header)
{
    CStrongHeader decoded;
    decoded.m_kdf.m_nOpsLimit = GetU32(slot + kSlotOpsAt);
    decoded.m_kdf.m_nMemKiB = GetU32(slot + kSlotMemAt);
    std::memcpy(decoded.m_salt, slot + kSlotSaltAt, kStrongSaltBytes);
    std::memcpy(decoded.m_vaultId, slot + kSlotVaultIdAt, kStrongVaultIdBytes);
    std::memcpy(decoded.m_wrapNonce, slot + kSlotNonceAt, kStrongNonceBytes);
    std::memcpy(decoded.m_wrappedKey, slot + kSlotWrappedAt, kStrongWrappedKeyBytes);
    std::memcpy(decoded.m_commitment, slot + kSlotCommitmentAt, kStrongCommitmentBytes);
    decoded.m_nSaveCounter = GetU64(slot + kSlotCounterAt);
    decoded.m_nCatalogueOffset = GetU64(slot + kSlotCatalogueAt);
    decoded.m_nCatalogueLength = GetU64(slot + kSlotCatalogueLengthAt);
    // Fields this program never writes otherwise make the slot's encoding differ, and so its check.
    if (GetU32(slot + kSlotAlgorithmAt) != kStrongKdfArgon2id || GetU32(slot + kSlotLanesAt) != kStrongKdfLanes)
        return false;
    BYTE again[kStrongSlotBytes];
    decoded.EncodeSlot(again);
    if (sodium_memcmp(again, slot, kStrongSlotBytes) != 0)
        return false;
    header = decoded;
    return true;
}

StrongStatus CStrongHeader::CheckValues() const
{
    return StrongKdfParamsSane(m_kdf) ? StrongStatus::ok : StrongStatus::damaged;
}

StrongStatus CStrongHeader::DecodeVersion4(const BYTE* data, std::size_t length, CStrongHeader& header)
{
    DWORD version = 0;
    const StrongStatus lead = DecodeLead(data, length, version);
    if (lead != StrongStatus::ok)
        return lead;
    if (length < kStrongHeaderSize || version != STRONG_VAULT_VERSION_4)
        return StrongStatus::damaged;
    BYTE check[kStrongHeaderCheckBytes];
    (void)crypto_generichash(check, kStrongHeaderCheckBytes, data, kV4CheckAt, nullptr, 0);
    if (sodium_memcmp(check, data + kV4CheckAt, kStrongHeaderCheckBytes) != 0)
        return StrongStatus::damaged;
    if (GetU32(data + kV4AlgorithmAt) != kStrongKdfArgon2id || GetU32(data + kV4LanesAt) != kStrongKdfLanes)
        return StrongStatus::damaged;
    CStrongHeader decoded;
    decoded.m_nVersion = STRONG_VAULT_VERSION_4;
    decoded.m_kdf.m_nOpsLimit = GetU32(data + kV4OpsAt);
    decoded.m_kdf.m_nMemKiB = GetU32(data + kV4MemAt);
    if (!StrongKdfParamsSane(decoded.m_kdf))
        return StrongStatus::damaged;
    std::memcpy(decoded.m_salt, data + kV4SaltAt, kStrongSaltBytes);
    std::memcpy(decoded.m_vaultId, data + kV4VaultIdAt, kStrongVaultIdBytes);
    std::memcpy(decoded.m_wrapNonce, data + kV4NonceAt, kStrongNonceBytes);
    std::memcpy(decoded.m_wrappedKey, data + kV4WrappedAt, kStrongWrappedKeyBytes);
    std::memcpy(decoded.m_version4Bytes, data, kStrongHeaderSize);
    header = decoded;
    return StrongStatus::ok;
}

StrongStatus CreateStrongHeader(std::string_view password, const CStrongKdfParams& params, CStrongHeader& header,
                                CStrongKey& vaultKey)
{
    if (!StrongCryptoReady())
        return StrongStatus::outOfMemory;
    CStrongHeader created;
    randombytes_buf(created.m_vaultId, kStrongVaultIdBytes);
    const CStrongKey key = CStrongKey::Random();
    const StrongStatus status = RewrapStrongVaultKey(created, key, password, params);
    if (status != StrongStatus::ok)
        return status;
    header = created;
    vaultKey = key;
    return StrongStatus::ok;
}

StrongStatus UnwrapStrongVaultKey(const CStrongHeader& header, std::string_view password, CStrongKey& vaultKey)
{
    if (header.CheckValues() != StrongStatus::ok)
        return StrongStatus::damaged;
    CStrongKey wrapKey;
    if (header.m_nVersion == STRONG_VAULT_VERSION_4) {
        if (!DeriveStrongPasswordKey(password, header.m_kdf, header.m_salt, wrapKey))
            return StrongStatus::outOfMemory;
        return OpenVaultKey(header, wrapKey, vaultKey) ? StrongStatus::ok : StrongStatus::wrongPassword;
    }
    CStrongKey macKey;
    if (!DeriveStrongPasswordKeys(password, header.m_kdf, header.m_salt, wrapKey, macKey))
        return StrongStatus::outOfMemory;
    BYTE expected[kStrongCommitmentBytes];
    Commitment(header, macKey, expected);
    if (sodium_memcmp(expected, header.m_commitment, kStrongCommitmentBytes) != 0)
        return StrongStatus::wrongPassword;
    // The password is the one the header was made with, so a wrap that fails is damage.
    return OpenVaultKey(header, wrapKey, vaultKey) ? StrongStatus::ok : StrongStatus::damaged;
}

StrongStatus RewrapStrongVaultKey(CStrongHeader& header, const CStrongKey& vaultKey, std::string_view newPassword,
                                  const CStrongKdfParams& params)
{
    if (!StrongKdfParamsSane(params))
        AfxThrowInvalidArgException();
    CStrongHeader rewrapped = header;
    rewrapped.m_nVersion = STRONG_VAULT_VERSION;
    rewrapped.m_kdf = params;
    randombytes_buf(rewrapped.m_salt, kStrongSaltBytes);
    CStrongKey wrapKey;
    CStrongKey macKey;
    if (!DeriveStrongPasswordKeys(newPassword, params, rewrapped.m_salt, wrapKey, macKey))
        return StrongStatus::outOfMemory;
    SealVaultKey(rewrapped, wrapKey, vaultKey);
    Commitment(rewrapped, macKey, rewrapped.m_commitment);
    header = rewrapped;
    return StrongStatus::ok;
}
