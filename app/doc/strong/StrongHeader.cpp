// Encoding and checks of the strong vault header, and the wrap of the vault key.
#include "StrongHeader.h"

#include <framework/Exceptions.h>

#include <sodium.h>

#include <cstring>

namespace {

// Field offsets; the wrap covers everything before the nonce.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kFlagsAt = 12;
constexpr std::size_t kAlgorithmAt = 16;
constexpr std::size_t kOpsAt = 20;
constexpr std::size_t kMemAt = 24;
constexpr std::size_t kLanesAt = 28;
constexpr std::size_t kSaltAt = 32;
constexpr std::size_t kVaultIdAt = kSaltAt + kStrongSaltBytes;
constexpr std::size_t kNonceAt = kVaultIdAt + kStrongVaultIdBytes;
constexpr std::size_t kWrappedAt = kNonceAt + kStrongNonceBytes;
constexpr std::size_t kCheckAt = kWrappedAt + kStrongWrappedKeyBytes;
static_assert(kCheckAt + kStrongHeaderCheckBytes == kStrongHeaderSize);
static_assert(kStrongNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kStrongTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);

void PutU32(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD GetU32(const BYTE* at) { return DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24; }

void HeaderCheck(const BYTE* header, BYTE* check)
{
    (void)crypto_generichash(check, kStrongHeaderCheckBytes, header, kCheckAt, nullptr, 0);
}

// The bytes the key wrap is bound to.
void WrapBinding(const CStrongHeader& header, BYTE* out)
{
    BYTE all[kStrongHeaderSize];
    header.Encode(all);
    std::memcpy(out, all, kNonceAt);
}

}  // namespace

void CStrongHeader::Encode(BYTE* out) const
{
    std::memset(out, 0, kStrongHeaderSize);
    std::memcpy(out, kStrongMagic, sizeof kStrongMagic);
    PutU32(out + kVersionAt, STRONG_VAULT_VERSION);
    PutU32(out + kFlagsAt, 0);
    PutU32(out + kAlgorithmAt, kStrongKdfArgon2id);
    PutU32(out + kOpsAt, m_kdf.m_nOpsLimit);
    PutU32(out + kMemAt, m_kdf.m_nMemKiB);
    PutU32(out + kLanesAt, kStrongKdfLanes);
    std::memcpy(out + kSaltAt, m_salt, kStrongSaltBytes);
    std::memcpy(out + kVaultIdAt, m_vaultId, kStrongVaultIdBytes);
    std::memcpy(out + kNonceAt, m_wrapNonce, kStrongNonceBytes);
    std::memcpy(out + kWrappedAt, m_wrappedKey, kStrongWrappedKeyBytes);
    HeaderCheck(out, out + kCheckAt);
}

bool CStrongHeader::HasStrongMagic(const BYTE* data, std::size_t length)
{
    return length >= sizeof kStrongMagic && std::memcmp(data, kStrongMagic, sizeof kStrongMagic) == 0;
}

StrongStatus CStrongHeader::Decode(const BYTE* data, std::size_t length, CStrongHeader& header)
{
    if (!HasStrongMagic(data, length))
        return StrongStatus::notStrong;
    // A later version may lay its header out differently, so the version is read before the check.
    if (length >= kVersionAt + 4 && GetU32(data + kVersionAt) > STRONG_VAULT_VERSION)
        return StrongStatus::newerVersion;
    if (length < kStrongHeaderSize || !StrongCryptoReady())
        return StrongStatus::damaged;
    BYTE check[kStrongHeaderCheckBytes];
    HeaderCheck(data, check);
    if (sodium_memcmp(check, data + kCheckAt, kStrongHeaderCheckBytes) != 0)
        return StrongStatus::damaged;
    if (GetU32(data + kVersionAt) != STRONG_VAULT_VERSION || GetU32(data + kFlagsAt) != 0 ||
        GetU32(data + kAlgorithmAt) != kStrongKdfArgon2id || GetU32(data + kLanesAt) != kStrongKdfLanes)
        return StrongStatus::damaged;
    CStrongHeader decoded;
    decoded.m_kdf.m_nOpsLimit = GetU32(data + kOpsAt);
    decoded.m_kdf.m_nMemKiB = GetU32(data + kMemAt);
    if (!StrongKdfParamsSane(decoded.m_kdf))
        return StrongStatus::damaged;
    std::memcpy(decoded.m_salt, data + kSaltAt, kStrongSaltBytes);
    std::memcpy(decoded.m_vaultId, data + kVaultIdAt, kStrongVaultIdBytes);
    std::memcpy(decoded.m_wrapNonce, data + kNonceAt, kStrongNonceBytes);
    std::memcpy(decoded.m_wrappedKey, data + kWrappedAt, kStrongWrappedKeyBytes);
    header = decoded;
    return StrongStatus::ok;
}

void SealStrongVaultKey(CStrongHeader& header, const CStrongKey& passwordKey, const CStrongKey& vaultKey)
{
    randombytes_buf(header.m_wrapNonce, kStrongNonceBytes);
    BYTE binding[kNonceAt];
    WrapBinding(header, binding);
    (void)crypto_aead_xchacha20poly1305_ietf_encrypt(header.m_wrappedKey, nullptr, vaultKey.Data(), kStrongKeyBytes,
                                                     binding, sizeof binding, nullptr, header.m_wrapNonce,
                                                     passwordKey.Data());
}

bool OpenStrongVaultKey(const CStrongHeader& header, const CStrongKey& passwordKey, CStrongKey& vaultKey)
{
    BYTE binding[kNonceAt];
    WrapBinding(header, binding);
    CStrongKey opened;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened.Data(), nullptr, nullptr, header.m_wrappedKey,
                                                   kStrongWrappedKeyBytes, binding, sizeof binding, header.m_wrapNonce,
                                                   passwordKey.Data()) != 0)
        return false;
    vaultKey = opened;
    return true;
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
    if (!StrongKdfParamsSane(header.m_kdf))
        return StrongStatus::damaged;
    CStrongKey passwordKey;
    if (!DeriveStrongPasswordKey(password, header.m_kdf, header.m_salt, passwordKey))
        return StrongStatus::outOfMemory;
    return OpenStrongVaultKey(header, passwordKey, vaultKey) ? StrongStatus::ok : StrongStatus::wrongPassword;
}

StrongStatus RewrapStrongVaultKey(CStrongHeader& header, const CStrongKey& vaultKey, std::string_view newPassword,
                                  const CStrongKdfParams& params)
{
    if (!StrongKdfParamsSane(params))
        AfxThrowInvalidArgException();
    CStrongHeader rewrapped = header;
    rewrapped.m_kdf = params;
    randombytes_buf(rewrapped.m_salt, kStrongSaltBytes);
    CStrongKey passwordKey;
    if (!DeriveStrongPasswordKey(newPassword, params, rewrapped.m_salt, passwordKey))
        return StrongStatus::outOfMemory;
    SealStrongVaultKey(rewrapped, passwordKey, vaultKey);
    header = rewrapped;
    return StrongStatus::ok;
}
