// Key handling of the strong format on libsodium.
#include "StrongKeys.h"

#include "SecretMemory.h"

#include <sodium.h>

#include <cstring>

bool StrongCryptoReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

CStrongKey::CStrongKey() : m_bytes(static_cast<BYTE*>(AllocateSecret(kStrongKeyBytes)))
{
    sodium_memzero(m_bytes, kStrongKeyBytes);
}

CStrongKey::CStrongKey(const CStrongKey& other) : CStrongKey() { std::memcpy(m_bytes, other.m_bytes, kStrongKeyBytes); }

CStrongKey& CStrongKey::operator=(const CStrongKey& other)
{
    if (this != &other)
        std::memcpy(m_bytes, other.m_bytes, kStrongKeyBytes);
    return *this;
}

CStrongKey::~CStrongKey() { FreeSecret(m_bytes); }

CStrongKey CStrongKey::Random()
{
    CStrongKey key;
    randombytes_buf(key.m_bytes, kStrongKeyBytes);
    return key;
}

bool DeriveStrongPasswordKey(std::string_view password, const CStrongKdfParams& params, const BYTE* salt,
                             CStrongKey& key)
{
    static_assert(kStrongSaltBytes == crypto_pwhash_SALTBYTES);
    if (!StrongCryptoReady() || !StrongKdfParamsSane(params))
        return false;
    return crypto_pwhash(key.Data(), kStrongKeyBytes, password.data(), password.size(), salt, params.m_nOpsLimit,
                         static_cast<std::size_t>(params.m_nMemKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool DeriveStrongPasswordKeys(std::string_view password, const CStrongKdfParams& params, const BYTE* salt,
                              CStrongKey& wrapKey, CStrongKey& macKey)
{
    if (!StrongCryptoReady() || !StrongKdfParamsSane(params))
        return false;
    BYTE* both = static_cast<BYTE*>(AllocateSecret(2 * kStrongKeyBytes));
    const bool derived =
        crypto_pwhash(both, 2 * kStrongKeyBytes, password.data(), password.size(), salt, params.m_nOpsLimit,
                      static_cast<std::size_t>(params.m_nMemKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
    if (derived) {
        std::memcpy(wrapKey.Data(), both, kStrongKeyBytes);
        std::memcpy(macKey.Data(), both + kStrongKeyBytes, kStrongKeyBytes);
    }
    FreeSecret(both);
    return derived;
}

CStrongKey DeriveStrongSubkey(const CStrongKey& vaultKey, StrongKeyPurpose purpose)
{
    static_assert(kStrongKeyBytes == crypto_kdf_KEYBYTES);
    static const char context[crypto_kdf_CONTEXTBYTES] = {'B', 'r', 'l', 'k', 'V', 'l', 't', '4'};
    CStrongKey subkey;
    // Cannot fail with these fixed sizes.
    (void)crypto_kdf_derive_from_key(subkey.Data(), kStrongKeyBytes, static_cast<std::uint64_t>(purpose), context,
                                     vaultKey.Data());
    return subkey;
}
