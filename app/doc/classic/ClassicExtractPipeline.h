// Classic records copied out of the vault with reading and decrypting overlapping writing: the
// caller reads and decrypts one piece while the write-behind thread writes the one before. A
// reader's pipeline serves every record of the command, so its two pieces and its thread are
// made once, not per file.
#pragma once

#include "WriteBehind.h"

#include <brellik/BrellikFile.h>
#include <framework/File.h>
#include <framework/String.h>

#include <memory>

class IProgressWindow;

class CClassicExtractPipeline {
public:
    // Reads and writes this much at a time: a file no larger is one read and one write, on the
    // calling thread.
    static constexpr UINT kPiece = 1u << 20;

    // Writes the size bytes of the record whose blocks start at offset to out, reader's chain
    // started afresh; progress counts the bytes written. Whatever it throws, no write is left in
    // flight, and a failed write is thrown here as the caller's own.
    void Copy(CBrellikFile& reader, ULONGLONG offset, ULONGLONG size, CFile& out, IProgressWindow& progress,
              const CString& vaultPath);

private:
    // The piece buffer of slot (0 or 1), made at its first use; a new one is not cleared, since
    // every byte written out is first decrypted into it.
    BYTE* Piece(int slot);

    std::unique_ptr<BYTE[]> m_pieces[2];
    // After the pieces: a write still in flight ends before they go.
    CWriteBehind m_behind;
};
