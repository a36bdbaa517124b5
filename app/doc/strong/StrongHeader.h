// The plain header of a strong vault: format, password hash costs and salt, the vault's identity,
// the vault key wrapped under the password key, and (version 5) the key commitment, the save
// counter and where the catalogue lies.
//
// Version 5 layout, little-endian:
//   lead, at 0, never rewritten: magic[8] "BRLKSTRG", u32 version 5, u32 flags 0.
//   two slots, at 4096 and 8192, kStrongSlotBytes each; a save writes the slot of its counter's
//   parity, so the other still names the state before it:
//     0 u32 algorithm (2, Argon2id v1.3)   4 u32 passes   8 u32 memory KiB   12 u32 lanes (1)
//     16 salt[16]   32 vault identity[16]   48 wrap nonce[24]   72 wrapped vault key[48]
//     120 commitment[32]: keyed BLAKE2b-256 of lead and slot[0,120), keyed by bytes 32..63 of
//         the 64-byte Argon2id output (bytes 0..31 wrap the vault key)
//     152 u64 save counter   160 u64 catalogue offset   168 u64 catalogue frame length
//     176 check[16]: unkeyed BLAKE2b-128 of lead and slot[0,176)
//   A slot is valid when its check holds; the valid one with the higher counter is the vault.
//   Checks on open: magic, version, slot checks (damage), algorithm, lanes and cost bounds
//   (damage, before any hashing), commitment (wrong password), key unwrap (damage).
// Version 4: one 152-byte header at 0 whose unkeyed check is its last 16 bytes; read only.
#pragma once

#include "StrongFormat.h"
#include "StrongKeys.h"

#include <string_view>
#include <vector>

struct CStrongHeader {
    DWORD m_nVersion = STRONG_VAULT_VERSION;
    CStrongKdfParams m_kdf = kStrongDefaultKdf;
    BYTE m_salt[kStrongSaltBytes] = {};
    BYTE m_vaultId[kStrongVaultIdBytes] = {};
    BYTE m_wrapNonce[kStrongNonceBytes] = {};
    BYTE m_wrappedKey[kStrongWrappedKeyBytes] = {};
    BYTE m_commitment[kStrongCommitmentBytes] = {};
    // Where the state this slot names lies (version 5).
    ULONGLONG m_nSaveCounter = 0;
    ULONGLONG m_nCatalogueOffset = 0;
    ULONGLONG m_nCatalogueLength = 0;

    // The lead, the same for every version-5 vault.
    static void EncodeLead(BYTE* out);
    // The kStrongSlotBytes of this header's slot, ending in its check.
    void EncodeSlot(BYTE* out) const;
    // What the catalogue's seal is bound to: for version 5 the lead and the slot up to its
    // catalogue offset; for version 4 the stored header.
    std::vector<BYTE> CatalogueBinding() const;

    // ok, or notStrong (other magic: a classic vault or no vault), newerVersion, damaged (short,
    // unknown flags or a version before 4); version is the stored one.
    static StrongStatus DecodeLead(const BYTE* data, std::size_t length, DWORD& version);
    // Whether the slot's check holds; header then holds its fields (unchecked costs).
    static bool DecodeSlot(const BYTE* slot, CStrongHeader& header);
    // ok, or damaged: unknown algorithm or lanes, costs outside the bounds.
    StrongStatus CheckValues() const;
    // A version-4 header: ok, notStrong, newerVersion, damaged (short, failed check, unknown
    // algorithm or flags, costs outside the bounds).
    static StrongStatus DecodeVersion4(const BYTE* data, std::size_t length, CStrongHeader& header);
    static bool HasStrongMagic(const BYTE* data, std::size_t length);

    // Version 4 only: its stored bytes, which its catalogue is bound to.
    BYTE m_version4Bytes[kStrongHeaderSize] = {};
};

// A new vault: random salt, identity and vault key, wrapped under the password. ok or outOfMemory;
// costs outside the bounds are an invalid-argument error, here and in RewrapStrongVaultKey.
StrongStatus CreateStrongHeader(std::string_view password, const CStrongKdfParams& params, CStrongHeader& header,
                                CStrongKey& vaultKey);
// ok, wrongPassword (the commitment, or for version 4 the wrap, does not hold), damaged (costs
// outside the bounds; a version-5 wrap that fails under a matching commitment), or outOfMemory.
StrongStatus UnwrapStrongVaultKey(const CStrongHeader& header, std::string_view password, CStrongKey& vaultKey);
// A new password for the same vault key and identity: new salt, costs and commitment, written as
// version 5; the content stays valid.
StrongStatus RewrapStrongVaultKey(CStrongHeader& header, const CStrongKey& vaultKey, std::string_view newPassword,
                                  const CStrongKdfParams& params);
