// One file opened through a mount: reads served from the vault's content in whole pieces, a few
// decrypted pieces kept for the reads that follow, and pieces ahead decrypted with the ones asked
// for while the reads run on in order.
#pragma once

#include <framework/Types.h>

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class IVaultContent;

class COpenRecord {
public:
    // How many decrypted pieces one open file keeps.
    static constexpr std::size_t kCachedPieces = 8;
    // How many pieces past a sequential read are decrypted with it.
    static constexpr std::size_t kAheadPieces = 4;

    COpenRecord(std::shared_ptr<const IVaultContent> content, int record, ULONGLONG size);

    // Bytes [offset, offset + length) of the file, cut at its end, into out; false when a piece
    // of that range is damaged or cannot be read. Safe from several threads at once.
    [[nodiscard]] bool Read(ULONGLONG offset, std::size_t length, std::vector<BYTE>& out);

private:
    struct Piece {
        ULONGLONG index = 0;
        std::vector<BYTE> bytes;
    };
    std::size_t PieceLength(ULONGLONG index) const;
    const Piece* Cached(ULONGLONG index);
    void Keep(Piece piece);
    // The part of piece index that falls in [offset, end), to its place in out.
    void Copy(ULONGLONG index, const BYTE* bytes, ULONGLONG offset, ULONGLONG end, BYTE* out) const;

    std::shared_ptr<const IVaultContent> m_content;
    int m_nRecord;
    ULONGLONG m_nSize;
    std::size_t m_nPiece;
    ULONGLONG m_nPieces;

    std::mutex m_mutex;           // guards the cache and m_nNextOffset
    std::list<Piece> m_cache;     // most recently used first
    ULONGLONG m_nNextOffset = 0;  // where the last read ended, to tell a sequential one
};
