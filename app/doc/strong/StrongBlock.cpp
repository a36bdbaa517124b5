// Chunked sealing of content blocks with XChaCha20-Poly1305.
#include "StrongBlock.h"

#include <framework/Exceptions.h>

#include <sodium.h>

#include <algorithm>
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

CStrongBlockWriter::CStrongBlockWriter(const CStrongKey& contentKey, const CStrongBlockRef& ref)
    : m_key(contentKey), m_nSize(ref.m_nSize), m_nChunks(StrongChunkCount(ref.m_nSize))
{
    std::memcpy(m_prefix, ref.m_prefix, sizeof m_prefix);
}

std::size_t CStrongBlockWriter::NextRunLength(std::size_t maxChunks) const
{
    return static_cast<std::size_t>(RunPlainLength(m_nSize, m_nChunks, m_nNextChunk, maxChunks));
}

std::size_t CStrongBlockWriter::Seal(const BYTE* plain, std::size_t length, BYTE* out)
{
    const ULONGLONG count = RunChunkCount(m_nSize, m_nChunks, m_nNextChunk, length);
    std::size_t stored = 0;
    for (ULONGLONG k = 0; k < count; ++k) {
        const ULONGLONG index = m_nNextChunk + k;
        const std::size_t n = ChunkPlainLength(m_nSize, m_nChunks, index);
        BYTE nonce[kStrongNonceBytes];
        ChunkNonce(m_prefix, index, index + 1 == m_nChunks, nonce);
        (void)crypto_aead_xchacha20poly1305_ietf_encrypt(out + stored, nullptr, plain + k * kStrongChunkBytes, n,
                                                         nullptr, 0, nullptr, nonce, m_key.Data());
        stored += n + kStrongTagBytes;
    }
    m_nNextChunk += count;
    return stored;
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
    const ULONGLONG plain = RunPlainLength(m_nSize, m_nChunks, m_nNextChunk, maxChunks);
    if (IsComplete())
        return 0;
    const ULONGLONG chunks = RunChunkCount(m_nSize, m_nChunks, m_nNextChunk, plain);
    return static_cast<std::size_t>(plain + chunks * kStrongTagBytes);
}

bool CStrongBlockReader::Open(const BYTE* sealed, std::size_t sealedLength, BYTE* out, std::size_t& plainLength)
{
    // Every run but the last is whole sealed chunks; the last is the block's rest.
    const ULONGLONG rest = m_nSize - m_nNextChunk * kStrongChunkBytes;
    const ULONGLONG restChunks = m_nChunks - m_nNextChunk;
    const ULONGLONG restSealed = rest + restChunks * kStrongTagBytes;
    ULONGLONG plain = 0;
    if (m_nNextChunk < m_nChunks && sealedLength == restSealed)
        plain = rest;
    else if (m_nNextChunk < m_nChunks && sealedLength != 0 && sealedLength < restSealed &&
             sealedLength % kStrongSealedChunkBytes == 0)
        plain = sealedLength / kStrongSealedChunkBytes * kStrongChunkBytes;
    else
        AfxThrowInvalidArgException();
    const ULONGLONG count = RunChunkCount(m_nSize, m_nChunks, m_nNextChunk, plain);
    std::size_t read = 0;
    for (ULONGLONG k = 0; k < count; ++k) {
        const ULONGLONG index = m_nNextChunk + k;
        const std::size_t n = ChunkPlainLength(m_nSize, m_nChunks, index);
        BYTE nonce[kStrongNonceBytes];
        ChunkNonce(m_prefix, index, index + 1 == m_nChunks, nonce);
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(out + k * kStrongChunkBytes, nullptr, nullptr, sealed + read,
                                                       n + kStrongTagBytes, nullptr, 0, nonce, m_key.Data()) != 0)
            return false;
        read += n + kStrongTagBytes;
    }
    m_nNextChunk += count;
    plainLength = static_cast<std::size_t>(plain);
    return true;
}
