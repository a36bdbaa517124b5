// Keys of a strong vault: the password key from Argon2id, the random vault key, and the subkeys
// the vault key gives for the catalogue and the content.
#pragma once

#include "StrongFormat.h"

#include <string_view>

// Initialises libsodium once per process; false when it cannot run here.
[[nodiscard]] bool StrongCryptoReady();

// 32 key bytes in guarded, locked memory that no core dump holds and that is wiped when the
// object goes away. A copy has its own.
class CStrongKey {
public:
    CStrongKey();
    CStrongKey(const CStrongKey& other);
    CStrongKey& operator=(const CStrongKey& other);
    ~CStrongKey();

    BYTE* Data() { return m_bytes; }
    const BYTE* Data() const { return m_bytes; }

    // A fresh random key.
    static CStrongKey Random();

private:
    BYTE* m_bytes;
};

// Argon2id of the password under the salt and costs. False when the memory cannot be had or the
// costs are outside the sane bounds.
[[nodiscard]] bool DeriveStrongPasswordKey(std::string_view password, const CStrongKdfParams& params, const BYTE* salt,
                                           CStrongKey& key);

// Version 5: 64 bytes of Argon2id, the first half wrapping the vault key, the second keying the
// header's commitment.
[[nodiscard]] bool DeriveStrongPasswordKeys(std::string_view password, const CStrongKdfParams& params, const BYTE* salt,
                                            CStrongKey& wrapKey, CStrongKey& macKey);

// Separate keys for separate uses of one vault key.
enum class StrongKeyPurpose { catalogue = 1, content = 2 };
CStrongKey DeriveStrongSubkey(const CStrongKey& vaultKey, StrongKeyPurpose purpose);
