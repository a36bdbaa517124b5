// Fixed values of the strong vault format (version 4): sizes, the password hash's bounds, and the
// stored length of a content block.
#pragma once

#include <framework/Types.h>

#include <cstddef>

inline constexpr DWORD STRONG_VAULT_VERSION = 4;

// The first bytes of every strong vault, stored in plain so that a reader tells the two formats
// apart before it asks for a password.
inline constexpr BYTE kStrongMagic[8] = {'B', 'R', 'L', 'K', 'S', 'T', 'R', 'G'};

inline constexpr std::size_t kStrongKeyBytes = 32;
inline constexpr std::size_t kStrongSaltBytes = 16;
inline constexpr std::size_t kStrongVaultIdBytes = 16;
inline constexpr std::size_t kStrongNonceBytes = 24;
inline constexpr std::size_t kStrongTagBytes = 16;
inline constexpr std::size_t kStrongWrappedKeyBytes = kStrongKeyBytes + kStrongTagBytes;
inline constexpr std::size_t kStrongHeaderCheckBytes = 16;
inline constexpr std::size_t kStrongHeaderSize = 152;

// Content blocks: a random prefix (the block's identity and the first part of every chunk's
// nonce), then chunks of kStrongChunkBytes plaintext each (the last one shorter), each sealed
// with its own tag.
inline constexpr std::size_t kStrongBlockPrefixBytes = 16;
inline constexpr std::size_t kStrongChunkBytes = 64 * 1024;
inline constexpr std::size_t kStrongSealedChunkBytes = kStrongChunkBytes + kStrongTagBytes;

// The catalogue's plaintext may not exceed this; a larger stated length is damage.
inline constexpr DWORD kStrongMaxCatalogueBytes = 1u << 30;

// Argon2id costs. New vaults use the defaults. A reader refuses stored values outside the bounds
// as damage before it hashes anything: the upper ones allow about twice the default open in
// memory and in work (passes times memory), so a hostile header cannot make an open take minutes
// or all memory.
struct CStrongKdfParams {
    DWORD m_nOpsLimit = 0;
    DWORD m_nMemKiB = 0;
};
inline constexpr CStrongKdfParams kStrongDefaultKdf{6, 256 * 1024};
inline constexpr DWORD kStrongMinOpsLimit = 1;
inline constexpr DWORD kStrongMaxOpsLimit = 32;
inline constexpr DWORD kStrongMinMemKiB = 8 * 1024;
inline constexpr DWORD kStrongMaxMemKiB = 2 * kStrongDefaultKdf.m_nMemKiB;
inline constexpr ULONGLONG kStrongMaxKdfWork =
    2 * ULONGLONG(kStrongDefaultKdf.m_nOpsLimit) * kStrongDefaultKdf.m_nMemKiB;
// The only algorithm and lane count stored so far (Argon2id v1.3, one lane).
inline constexpr DWORD kStrongKdfArgon2id = 2;
inline constexpr DWORD kStrongKdfLanes = 1;

inline constexpr bool StrongKdfParamsSane(const CStrongKdfParams& p)
{
    return p.m_nOpsLimit >= kStrongMinOpsLimit && p.m_nOpsLimit <= kStrongMaxOpsLimit &&
           p.m_nMemKiB >= kStrongMinMemKiB && p.m_nMemKiB <= kStrongMaxMemKiB &&
           ULONGLONG(p.m_nOpsLimit) * p.m_nMemKiB <= kStrongMaxKdfWork;
}

// Whether costs are below these in passes or in memory: such a vault opens, with a warning, and
// its next password is hashed at the program's own costs.
inline constexpr bool StrongKdfCheaperThan(const CStrongKdfParams& p, const CStrongKdfParams& own)
{
    return p.m_nOpsLimit < own.m_nOpsLimit || p.m_nMemKiB < own.m_nMemKiB;
}

// Number of chunks of a block of size plaintext bytes: an empty file still has one (empty) final
// chunk, so its block carries a tag.
inline constexpr ULONGLONG StrongChunkCount(ULONGLONG size)
{
    return size == 0 ? 1 : (size + kStrongChunkBytes - 1) / kStrongChunkBytes;
}

// Stored length of the block of a file of size bytes; depends on nothing else, so offsets follow
// from the catalogue alone.
inline constexpr ULONGLONG StrongBlockLength(ULONGLONG size)
{
    return kStrongBlockPrefixBytes + size + StrongChunkCount(size) * kStrongTagBytes;
}

// Where chunk index of a block starts, from the block's start: chunks before it are all whole.
inline constexpr ULONGLONG StrongChunkOffset(ULONGLONG index)
{
    return kStrongBlockPrefixBytes + index * kStrongSealedChunkBytes;
}

// Why a strong vault could not be read. Damage never passes as a wrong password where the two can
// be told apart.
enum class StrongStatus { ok, notStrong, newerVersion, damaged, wrongPassword, outOfMemory };
