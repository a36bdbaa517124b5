// The overlapped copy of a classic record to its output.
#include "ClassicExtractPipeline.h"

#include <framework/UserInterface.h>

#include <algorithm>

BYTE* CClassicExtractPipeline::Piece(int slot)
{
    std::unique_ptr<BYTE[]>& piece = m_pieces[slot];
    if (piece == nullptr)
        piece.reset(new BYTE[kPiece]);
    return piece.get();
}

void CClassicExtractPipeline::Copy(CBrellikFile& reader, ULONGLONG offset, ULONGLONG size, CFile& out,
                                   IProgressWindow& progress, const CString& vaultPath)
{
    reader.Reset();
    reader.EnableEncoder(true);
    if (size == 0) {
        progress.SetProgress(0);
        return;
    }
    if (size >= kPiece)
        out.Preallocate(size);  // small files are not worth the extra call
    const ULONGLONG padded = reader.GetPadedFileLength(size);
    m_behind.Wait();
    const CWriteBehind::CSettleGuard settle(m_behind);
    ULONGLONG read = 0;        // decrypted, in a piece written or being written
    ULONGLONG handedOver = 0;  // given to the thread: written once the next hand-over returns
    for (int slot = 0;; slot ^= 1) {
        BYTE* const piece = Piece(slot);
        // Whole blocks are read and decrypted in place, one pread each; only the file's own
        // bytes are kept.
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(kPiece, padded - read));
        if (reader.ReadBlocksAt(piece, want, offset + read) != want)
            AfxThrowFileException(CFileException::endOfFile, 0, vaultPath);
        const UINT keep = static_cast<UINT>(std::min<ULONGLONG>(want, size - read));
        read += keep;
        if (read == size) {
            // The last piece is waited for anyway: written here, a small file costs no hand-over.
            m_behind.Wait();
            out.Write(piece, keep);
            progress.SetProgress(size, size);
            return;
        }
        // Returns once the piece before is written, so its buffer can take the next one.
        m_behind.Write(out, piece, keep);
        const ULONGLONG written = handedOver;
        handedOver = read;
        if (written != 0)
            progress.SetProgress(written, size);
    }
}
