// Reads of one opened file through its cache of decrypted pieces.
#include "OpenRecord.h"

#include <VaultContent.h>

#include <algorithm>
#include <cstring>

COpenRecord::COpenRecord(std::shared_ptr<const IVaultContent> content, int record, ULONGLONG size)
    : m_content(std::move(content)), m_nRecord(record), m_nSize(size), m_nPiece(m_content->PieceBytes()),
      m_nPieces((size + m_nPiece - 1) / m_nPiece)
{
}

std::size_t COpenRecord::PieceLength(ULONGLONG index) const
{
    return static_cast<std::size_t>(std::min<ULONGLONG>(m_nPiece, m_nSize - index * m_nPiece));
}

const COpenRecord::Piece* COpenRecord::Cached(ULONGLONG index)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->index == index) {
            m_cache.splice(m_cache.begin(), m_cache, it);
            return &m_cache.front();
        }
    }
    return nullptr;
}

void COpenRecord::Keep(Piece piece)
{
    m_cache.push_front(std::move(piece));
    if (m_cache.size() > kCachedPieces)
        m_cache.pop_back();
}

void COpenRecord::Copy(ULONGLONG index, const BYTE* bytes, ULONGLONG offset, ULONGLONG end, BYTE* out) const
{
    const ULONGLONG pieceStart = index * m_nPiece;
    const ULONGLONG from = std::max(offset, pieceStart);
    const ULONGLONG to = std::min<ULONGLONG>(end, pieceStart + PieceLength(index));
    std::memcpy(out + (from - offset), bytes + (from - pieceStart), static_cast<std::size_t>(to - from));
}

bool COpenRecord::Read(ULONGLONG offset, std::size_t length, std::vector<BYTE>& out)
{
    out.clear();
    if (offset >= m_nSize || length == 0)
        return true;
    const ULONGLONG end = std::min<ULONGLONG>(m_nSize, offset + length);
    out.resize(static_cast<std::size_t>(end - offset));
    const ULONGLONG first = offset / m_nPiece;
    const ULONGLONG last = (end - 1) / m_nPiece;

    // The cache is looked at and filled under the lock; pieces are decrypted outside it, so the
    // kernel's parallel reads of one file decrypt in parallel too.
    std::vector<bool> have(static_cast<std::size_t>(last - first + 1), false);
    bool sequential = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        sequential = offset == m_nNextOffset && offset != 0;
        m_nNextOffset = end;
        for (ULONGLONG index = first; index <= last; ++index) {
            if (const Piece* piece = Cached(index)) {
                Copy(index, piece->bytes.data(), offset, end, out.data());
                have[static_cast<std::size_t>(index - first)] = true;
            }
        }
    }
    std::vector<Piece> fresh;
    std::vector<BYTE> plain;
    const auto keep = [&](ULONGLONG index, const BYTE* bytes) {
        Piece piece;
        piece.index = index;
        piece.bytes.assign(bytes, bytes + PieceLength(index));
        fresh.push_back(std::move(piece));
    };
    for (ULONGLONG index = first; index <= last;) {
        if (have[static_cast<std::size_t>(index - first)]) {
            ++index;
            continue;
        }
        // The run of pieces not cached, in one read of the vault file.
        ULONGLONG runEnd = index + 1;
        while (runEnd <= last && !have[static_cast<std::size_t>(runEnd - first)])
            ++runEnd;
        const auto count = static_cast<std::size_t>(runEnd - index);
        plain.resize(count * m_nPiece);
        if (!m_content->ReadPieces(m_nRecord, index, count, plain.data()))
            return false;
        for (std::size_t k = 0; k < count; ++k) {
            Copy(index + k, plain.data() + k * m_nPiece, offset, end, out.data());
            if (count - k <= kCachedPieces)
                keep(index + k, plain.data() + k * m_nPiece);
        }
        index = runEnd;
    }
    if (sequential && last + 1 < m_nPieces) {
        // The pieces just ahead, for the reads that follow; damage there is for the read that
        // asks for them.
        const auto count = static_cast<std::size_t>(std::min<ULONGLONG>(kAheadPieces, m_nPieces - (last + 1)));
        plain.resize(count * m_nPiece);
        if (m_content->ReadPieces(m_nRecord, last + 1, count, plain.data()))
            for (std::size_t k = 0; k < count; ++k)
                keep(last + 1 + k, plain.data() + k * m_nPiece);
    }
    if (!fresh.empty()) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (Piece& piece : fresh)
            if (Cached(piece.index) == nullptr)
                Keep(std::move(piece));
    }
    return true;
}
