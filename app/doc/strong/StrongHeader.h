// The plain header of a strong vault: format, password hash costs and salt, the vault's identity,
// and the vault key wrapped under the password key.
#pragma once

#include "StrongFormat.h"
#include "StrongKeys.h"

#include <string_view>

struct CStrongHeader {
    CStrongKdfParams m_kdf = kStrongDefaultKdf;
    BYTE m_salt[kStrongSaltBytes] = {};
    BYTE m_vaultId[kStrongVaultIdBytes] = {};
    BYTE m_wrapNonce[kStrongNonceBytes] = {};
    BYTE m_wrappedKey[kStrongWrappedKeyBytes] = {};

    // The kStrongHeaderSize stored bytes, ending in the check of the rest.
    void Encode(BYTE* out) const;
    // ok, or notStrong (other magic: a classic vault or no vault), newerVersion, damaged (short,
    // failed check, unknown algorithm or flags, costs outside the bounds).
    static StrongStatus Decode(const BYTE* data, std::size_t length, CStrongHeader& header);
    static bool HasStrongMagic(const BYTE* data, std::size_t length);
};

// Wraps vaultKey under passwordKey with a fresh nonce; the costs, salt and identity already in the
// header are bound to the wrap.
void SealStrongVaultKey(CStrongHeader& header, const CStrongKey& passwordKey, const CStrongKey& vaultKey);
// False when the wrap does not open under passwordKey (a wrong password).
[[nodiscard]] bool OpenStrongVaultKey(const CStrongHeader& header, const CStrongKey& passwordKey, CStrongKey& vaultKey);

// A new vault: random salt, identity and vault key, wrapped under the password. ok or outOfMemory;
// costs outside the bounds are an invalid-argument error, here and in RewrapStrongVaultKey.
StrongStatus CreateStrongHeader(std::string_view password, const CStrongKdfParams& params, CStrongHeader& header,
                                CStrongKey& vaultKey);
// ok, wrongPassword, damaged (costs outside the bounds), or outOfMemory when the password hash
// cannot have its memory.
StrongStatus UnwrapStrongVaultKey(const CStrongHeader& header, std::string_view password, CStrongKey& vaultKey);
// A new password for the same vault key and identity: new salt and costs, the content stays valid.
StrongStatus RewrapStrongVaultKey(CStrongHeader& header, const CStrongKey& vaultKey, std::string_view newPassword,
                                  const CStrongKdfParams& params);
