// The three-piece pipeline behind new vault content and ".Enc" files.
#include "EncryptPieces.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>

namespace {
constexpr UINT kPiece = 1u << 20;  // a multiple of the cipher block and of the archive buffer
}

ULONGLONG EncryptPieces(CFile& source, CBrellikFile& stream, ULONGLONG expectedSize, ULONGLONG limit,
                        const std::function<void(ULONGLONG)>& progress,
                        const std::function<void(const BYTE*, UINT)>& writeTail)
{
    // The first buffer holds the whole file when it is small (one byte more, to see the end);
    // only a file that fills it gets the pipeline's full-size buffers.
    const UINT first = static_cast<UINT>(std::min<ULONGLONG>(kPiece, (expectedSize + 1 + 4095) & ~ULONGLONG(4095)));
    std::unique_ptr<BYTE[]> small(new BYTE[first]);
    UINT got = source.Read(small.get(), first);
    if (got < first) {
        // One piece: nothing to overlap, so no second thread for the many small files of a tree.
        const UINT whole = got & ~15u;
        stream.WriteBlocksInPlace(small.get(), whole);
        if (got != whole)
            writeTail(small.get() + whole, got - whole);
        progress(got);
        return got;
    }
    std::unique_ptr<BYTE[]> pieces[3] = {std::unique_ptr<BYTE[]>(new BYTE[kPiece]),
                                         std::unique_ptr<BYTE[]>(new BYTE[kPiece]),
                                         std::unique_ptr<BYTE[]>(new BYTE[kPiece])};
    std::memcpy(pieces[0].get(), small.get(), got);
    small.reset();
    if (got < kPiece)
        got += source.Read(pieces[0].get() + got, kPiece - got);
    ULONGLONG done = 0;
    // Three pieces in turn: while piece k-1 is written by a second thread, piece k is encrypted
    // and piece k+1 read here, so the cipher chain and the file system's writing work side by
    // side. Reads stay on this thread, whose cache the data is about to pass through.
    UINT pendingWrite = 0;  // whole blocks of the previous piece still to be written
    for (int k = 0;; ++k) {
        BYTE* current = pieces[k % 3].get();
        BYTE* previous = pieces[(k + 2) % 3].get();
        BYTE* next = pieces[(k + 1) % 3].get();
        const bool more = got == kPiece;
        const UINT toWrite = pendingWrite;
        std::future<void> io = std::async(std::launch::async, [&stream, previous, toWrite] {
            if (toWrite != 0)
                stream.WriteStoredBlocks(previous, toWrite);
        });
        const UINT whole = got & ~15u;
        stream.EncryptBlocks(current, whole);
        done += got;
        const UINT nextGot = more && done <= limit ? source.Read(next, kPiece) : 0u;
        io.get();
        progress(done);
        if (!more || done > limit) {
            stream.WriteStoredBlocks(current, whole);
            if (got != whole)
                writeTail(current + whole, got - whole);
            return done;
        }
        pendingWrite = whole;
        got = nextGot;
    }
}
