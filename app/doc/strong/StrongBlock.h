// One content block of a strong vault, sealed and opened chunk by chunk. A block is its random
// prefix followed by its sealed chunks; the nonce of chunk i is the prefix, then i with the top bit
// set on the last chunk. Nothing in it depends on where the block lies in the file, so a save
// copies stored blocks as they are; the catalogue records each block's prefix and size, so a block
// moved, swapped, cut short or taken from another vault does not open.
#pragma once

#include "StrongFormat.h"
#include "StrongKeys.h"
#include "StrongWorkers.h"

#include <atomic>

// The catalogue's entry for one block: its prefix and its plaintext size.
struct CStrongBlockRef {
    BYTE m_prefix[kStrongBlockPrefixBytes] = {};
    ULONGLONG m_nSize = 0;
};

// The entry of a new block, with a fresh random prefix. Each one is sealed once: a prefix is a
// nonce under the vault's content key.
CStrongBlockRef NewStrongBlockRef(ULONGLONG size);

// Opens chunks first .. first + count - 1 of the block ref describes, on their own and in place of
// a whole pass: sealed holds their stored bytes (from StrongChunkOffset(first) on), out receives
// their plaintext. False when any of them fails its tag (out then holds nothing to use) or the
// chunks are not in the block.
[[nodiscard]] bool OpenStrongChunks(const CStrongKey& contentKey, const CStrongBlockRef& ref, ULONGLONG first,
                                    std::size_t count, const BYTE* sealed, BYTE* out);

class CStrongBlockWriter {
public:
    // Seals the block that ref describes (from NewStrongBlockRef). contentKey is held, not copied
    // (a copy is a locked allocation per block): it must outlive the writer.
    CStrongBlockWriter(const CStrongKey& contentKey, const CStrongBlockRef& ref);

    // The first kStrongBlockPrefixBytes stored bytes, and the block's identity in the catalogue.
    const BYTE* GetPrefix() const { return m_prefix; }
    // Plaintext bytes the next Seal takes: up to maxChunks whole chunks, fewer at the end.
    std::size_t NextRunLength(std::size_t maxChunks) const;
    // Seals the next NextRunLength(n) plaintext bytes (for some n) into out, which holds their
    // sealed length; returns that length. Any other length is an invalid-argument error.
    std::size_t Seal(const BYTE* plain, std::size_t length, BYTE* out);
    // Seal in two halves: the run is sealed on the worker threads while the caller does other
    // work (it must not touch plain or out until FinishSeal, which returns the sealed length).
    // A StartSeal while a run is pending settles that run first.
    void StartSeal(const BYTE* plain, std::size_t length, BYTE* out);
    std::size_t FinishSeal();
    bool IsComplete() const { return m_nNextChunk == m_nChunks; }

private:
    const CStrongKey& m_key;
    BYTE m_prefix[kStrongBlockPrefixBytes];
    ULONGLONG m_nSize;
    ULONGLONG m_nChunks;
    ULONGLONG m_nNextChunk = 0;
    std::size_t m_nPendingLength = 0;
    ULONGLONG m_nPendingChunks = 0;
    // Last member: destroyed first, so a run still sealing is waited for.
    CStrongParallelJob m_job;
};

class CStrongBlockReader {
public:
    // Opens the block that the catalogue describes by ref. contentKey must outlive the reader.
    CStrongBlockReader(const CStrongKey& contentKey, const CStrongBlockRef& ref);

    // Whether the stored prefix is the one the catalogue recorded.
    bool PrefixMatches(const BYTE* storedPrefix) const;
    // Sealed bytes the next Open takes: up to maxChunks whole chunks, fewer at the end.
    std::size_t NextRunLength(std::size_t maxChunks) const;
    // Opens the next sealed run of NextRunLength(n) bytes (for some n) into out, which holds its
    // plaintext; plainLength is set to that. False, with the reader unmoved, when any chunk of the
    // run fails its tag: out then holds nothing that may be used. Any other length is an
    // invalid-argument error.
    [[nodiscard]] bool Open(const BYTE* sealed, std::size_t sealedLength, BYTE* out, std::size_t& plainLength);
    // Open in two halves, as StartSeal and FinishSeal. While a run is pending, NextRunLength
    // answers for the run after it.
    void StartOpen(const BYTE* sealed, std::size_t sealedLength, BYTE* out);
    // StartOpen that leaves each chunk's plaintext where its sealed bytes began (chunk k of the
    // run at k * kStrongSealedChunkBytes), so a run needs no second buffer; after a failed run
    // sealed holds nothing that may be used.
    void StartOpenInPlace(BYTE* sealed, std::size_t sealedLength);
    [[nodiscard]] bool FinishOpen(std::size_t& plainLength);
    bool IsComplete() const { return m_nNextChunk == m_nChunks; }

private:
    ULONGLONG PlanOpen(std::size_t sealedLength) const;
    // Chunk k's plaintext goes to out + k * outStride.
    void StartOpenInto(const BYTE* sealed, std::size_t sealedLength, BYTE* out, std::size_t outStride);

    const CStrongKey& m_key;
    BYTE m_prefix[kStrongBlockPrefixBytes];
    ULONGLONG m_nSize;
    ULONGLONG m_nChunks;
    ULONGLONG m_nNextChunk = 0;
    ULONGLONG m_nPendingPlain = 0;
    ULONGLONG m_nPendingChunks = 0;
    std::atomic<bool> m_bFailed{false};
    // Last member: destroyed first, so a run still opening is waited for.
    CStrongParallelJob m_job;
};
