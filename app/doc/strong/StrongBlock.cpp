// Chunked sealing of content blocks with XChaCha20-Poly1305.
#include "StrongBlock.h"

#include "StrongWorkers.h"

#include <framework/Exceptions.h>

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr ULONGLONG kLastChunkFlag = ULONGLONG(1) << 63;

void ChunkNonce(const BYTE* prefix, ULONGLONG index, bool last, BYTE* nonce)
{
    std::memcpy(nonce, prefix, kStrongBlockPrefixBytes);
    const ULONGLONG counter = index | (last ? kLastChunkFlag : 0);
    for (std::size_t i = 0; i < 8; ++i)
        nonce[kStrongBlockPrefixBytes + i] = static_cast<BYTE>(counter >> (8 * i));
}

// Plaintext bytes of chunk index of a block of size bytes.
std::size_t ChunkPlainLength(ULONGLONG size, ULONGLONG chunks, ULONGLONG index)
{
    if (index + 1 < chunks)
        return kStrongChunkBytes;
    return static_cast<std::size_t>(size - index * kStrongChunkBytes);
}

// Plaintext bytes of the run of up to maxChunks chunks from next on.
ULONGLONG RunPlainLength(ULONGLONG size, ULONGLONG chunks, ULONGLONG next, std::size_t maxChunks)
{
    const ULONGLONG end = std::min<ULONGLONG>(chunks, next + std::max<std::size_t>(maxChunks, 1));
    if (end == next)
        return 0;
    return (end - next - 1) * kStrongChunkBytes + ChunkPlainLength(size, chunks, end - 1);
}

ULONGLONG RunChunkCount(ULONGLONG size, ULONGLONG chunks, ULONGLONG next, ULONGLONG plainLength)
{
    // A run ends at a chunk boundary or at the block's end; anything else is the caller's mistake.
    const ULONGLONG rest = size - next * kStrongChunkBytes;
    if (next >= chunks || plainLength > rest)
        AfxThrowInvalidArgException();
    if (plainLength == rest)
        return chunks - next;
    if (plainLength == 0 || plainLength % kStrongChunkBytes != 0)
        AfxThrowInvalidArgException();
    return plainLength / kStrongChunkBytes;
}

}  // namespace

CStrongBlockRef NewStrongBlockRef(ULONGLONG size)
{
    CStrongBlockRef ref;
    randombytes_buf(ref.m_prefix, sizeof ref.m_prefix);
    ref.m_nSize = size;
    return ref;
}

bool OpenStrongChunks(const CStrongKey& contentKey, const CStrongBlockRef& ref, ULONGLONG first, std::size_t count,
                      const BYTE* sealed, BYTE* out)
{
    const ULONGLONG chunks = StrongChunkCount(ref.m_nSize);
    if (count == 0 || first >= chunks || count > chunks - first)
        return false;
    std::atomic<bool> failed{false};
    const auto open = [&](std::size_t k) {
        const ULONGLONG index = first + k;
        const std::size_t n = ChunkPlainLength(ref.m_nSize, chunks, index);
        BYTE nonce[kStrongNonceBytes];
        ChunkNonce(ref.m_prefix, index, index + 1 == chunks, nonce);
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(out + k * kStrongChunkBytes, nullptr, nullptr,
                                                       sealed + k * kStrongSealedChunkBytes, n + kStrongTagBytes,
                                                       nullptr, 0, nonce, contentKey.Data()) != 0)
            failed.store(true);
    };
    // Several chunks side by side on the workers, as a whole pass opens them.
    if (count == 1)
        open(0);
    else
        StrongParallelFor(count, open);
    return !failed.load();
}

CStrongBlockWriter::CStrongBlockWriter(const CStrongKey& contentKey, const CStrongBlockRef& ref)
    : m_key(contentKey), m_nSize(ref.m_nSize), m_nChunks(StrongChunkCount(ref.m_nSize))
{
    std::memcpy(m_prefix, ref.m_prefix, sizeof m_prefix);
}

std::size_t CStrongBlockWriter::NextRunLength(std::size_t maxChunks) const
{
    return static_cast<std::size_t>(RunPlainLength(m_nSize, m_nChunks, m_nNextChunk + m_nPendingChunks, maxChunks));
}

std::size_t CStrongBlockWriter::Seal(const BYTE* plain, std::size_t length, BYTE* out)
{
    StartSeal(plain, length, out);
    return FinishSeal();
}

void CStrongBlockWriter::StartSeal(const BYTE* plain, std::size_t length, BYTE* out)
{
    (void)FinishSeal();
    const ULONGLONG count = RunChunkCount(m_nSize, m_nChunks, m_nNextChunk, length);
    const ULONGLONG first = m_nNextChunk;
    // Every chunk of a run but its last is whole, so each one's place is known in advance.
    m_job.Start(static_cast<std::size_t>(count), [this, first, plain, out](std::size_t k) {
        const ULONGLONG index = first + k;
        const std::size_t n = ChunkPlainLength(m_nSize, m_nChunks, index);
        BYTE nonce[kStrongNonceBytes];
        ChunkNonce(m_prefix, index, index + 1 == m_nChunks, nonce);
        (void)crypto_aead_xchacha20poly1305_ietf_encrypt(out + k * kStrongSealedChunkBytes, nullptr,
                                                         plain + k * kStrongChunkBytes, n, nullptr, 0, nullptr, nonce,
                                                         m_key.Data());
    });
    m_nPendingChunks = count;
    m_nPendingLength = static_cast<std::size_t>(length + count * kStrongTagBytes);
}

std::size_t CStrongBlockWriter::FinishSeal()
{
    m_job.Wait();
    const std::size_t sealed = m_nPendingLength;
    m_nNextChunk += m_nPendingChunks;
    m_nPendingChunks = 0;
    m_nPendingLength = 0;
    return sealed;
}

CStrongBlockReader::CStrongBlockReader(const CStrongKey& contentKey, const CStrongBlockRef& ref)
    : m_key(contentKey), m_nSize(ref.m_nSize), m_nChunks(StrongChunkCount(ref.m_nSize))
{
    std::memcpy(m_prefix, ref.m_prefix, sizeof m_prefix);
}

bool CStrongBlockReader::PrefixMatches(const BYTE* storedPrefix) const
{
    return std::memcmp(storedPrefix, m_prefix, sizeof m_prefix) == 0;
}

std::size_t CStrongBlockReader::NextRunLength(std::size_t maxChunks) const
{
    const ULONGLONG next = m_nNextChunk + m_nPendingChunks;
    if (next == m_nChunks)
        return 0;
    const ULONGLONG plain = RunPlainLength(m_nSize, m_nChunks, next, maxChunks);
    const ULONGLONG chunks = RunChunkCount(m_nSize, m_nChunks, next, plain);
    return static_cast<std::size_t>(plain + chunks * kStrongTagBytes);
}

ULONGLONG CStrongBlockReader::PlanOpen(std::size_t sealedLength) const
{
    // Every run but the last is whole sealed chunks; the last is the block's rest.
    const ULONGLONG next = m_nNextChunk + m_nPendingChunks;
    if (next >= m_nChunks)
        AfxThrowInvalidArgException();
    const ULONGLONG rest = m_nSize - next * kStrongChunkBytes;
    const ULONGLONG restSealed = rest + (m_nChunks - next) * kStrongTagBytes;
    if (sealedLength == restSealed)
        return rest;
    if (sealedLength == 0 || sealedLength > restSealed || sealedLength % kStrongSealedChunkBytes != 0)
        AfxThrowInvalidArgException();
    return sealedLength / kStrongSealedChunkBytes * kStrongChunkBytes;
}

bool CStrongBlockReader::Open(const BYTE* sealed, std::size_t sealedLength, BYTE* out, std::size_t& plainLength)
{
    StartOpen(sealed, sealedLength, out);
    return FinishOpen(plainLength);
}

void CStrongBlockReader::StartOpen(const BYTE* sealed, std::size_t sealedLength, BYTE* out)
{
    StartOpenInto(sealed, sealedLength, out, kStrongChunkBytes);
}

void CStrongBlockReader::StartOpenInPlace(BYTE* sealed, std::size_t sealedLength)
{
    // The tag is checked over the whole sealed chunk before any byte of it is decrypted over
    // itself, so opening in place is safe.
    StartOpenInto(sealed, sealedLength, sealed, kStrongSealedChunkBytes);
}

void CStrongBlockReader::StartOpenInto(const BYTE* sealed, std::size_t sealedLength, BYTE* out, std::size_t outStride)
{
    // Only one run may be pending; opening the next one settles the one before.
    if (m_nPendingChunks != 0)
        AfxThrowInvalidArgException();
    const ULONGLONG plain = PlanOpen(sealedLength);
    const ULONGLONG first = m_nNextChunk;
    const ULONGLONG count = RunChunkCount(m_nSize, m_nChunks, first, plain);
    m_bFailed.store(false);
    m_nPendingPlain = plain;
    m_nPendingChunks = count;
    m_job.Start(static_cast<std::size_t>(count), [this, first, sealed, out, outStride](std::size_t k) {
        const ULONGLONG index = first + k;
        const std::size_t n = ChunkPlainLength(m_nSize, m_nChunks, index);
        BYTE nonce[kStrongNonceBytes];
        ChunkNonce(m_prefix, index, index + 1 == m_nChunks, nonce);
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(out + k * outStride, nullptr, nullptr,
                                                       sealed + k * kStrongSealedChunkBytes, n + kStrongTagBytes,
                                                       nullptr, 0, nonce, m_key.Data()) != 0)
            m_bFailed.store(true);
    });
}

bool CStrongBlockReader::FinishOpen(std::size_t& plainLength)
{
    m_job.Wait();
    const ULONGLONG count = m_nPendingChunks;
    const ULONGLONG plain = m_nPendingPlain;
    m_nPendingChunks = 0;
    m_nPendingPlain = 0;
    if (count == 0 || m_bFailed.load())
        return false;
    m_nNextChunk += count;
    plainLength = static_cast<std::size_t>(plain);
    return true;
}
