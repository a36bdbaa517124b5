// One file opened through a mount: reads served from the vault's content in whole pieces, a few
// decrypted pieces kept for the reads that follow, and, while the reads run on in order, the
// pieces just ahead decrypted once the read before them has been answered.
#pragma once

#include <framework/Types.h>

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class IVaultContent;

class COpenRecord {
public:
    // How many decrypted pieces one open file keeps.
    static constexpr std::size_t kCachedPieces = 8;
    // How many pieces past a sequential read are decrypted ahead of it.
    static constexpr std::size_t kAheadPieces = 4;

    // The pieces a read leaves to be decrypted after its answer.
    struct Ahead {
        ULONGLONG first = 0;
        ULONGLONG end = 0;
    };

    COpenRecord(std::shared_ptr<const IVaultContent> content, int record, ULONGLONG size);

    // Bytes [offset, offset + length) of the file, cut at its end, into out; false when a piece
    // of that range is damaged or cannot be read. With ahead given, the pieces to read ahead are
    // left there for ReadAhead; without, they are read before it returns. Safe from several
    // threads at once.
    [[nodiscard]] bool Read(ULONGLONG offset, std::size_t length, std::vector<BYTE>& out, Ahead* ahead = nullptr);
    void ReadAhead(const Ahead& ahead);
    // Waits until no piece is being decrypted, before the record goes.
    void WaitIdle();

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
    // Decrypts pieces first .. end - 1, copying what falls in [offset, end) to out when given,
    // and keeps them; marked as loading by the caller, they are unmarked here.
    bool Load(ULONGLONG first, ULONGLONG last, ULONGLONG offset, ULONGLONG end, BYTE* out);

    std::shared_ptr<const IVaultContent> m_content;
    int m_nRecord;
    ULONGLONG m_nSize;
    std::size_t m_nPiece;
    ULONGLONG m_nPieces;

    std::mutex m_mutex;  // guards the cache, the pieces loading and m_nNextOffset
    std::condition_variable m_loaded;
    std::list<Piece> m_cache;  // most recently used first
    std::set<ULONGLONG> m_loading;
    ULONGLONG m_nNextOffset = 0;  // where the last read ended, to tell a sequential one
};
