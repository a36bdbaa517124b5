// The encrypting stream: every write is padded to whole cipher blocks and encrypted, every
// read decrypts, on top of the safe-save file.
#pragma once

#include "brellik/BrellikEncoder.h"
#include "brellik/Export.h"

#include <framework/MirrorFile.h>

class BRELLIKLIB_API CBrellikFile : public CMirrorFile {
public:
    // Takes ownership of the encoder, which must not be null.
    explicit CBrellikFile(CBrellikEncoder* encoder);
    ~CBrellikFile() override;

    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
    UINT Read(void* buf, UINT count) override;
    void Write(const void* buf, UINT count) override;

    // Slots 23 and 24.
    virtual void Reset();
    virtual ULONGLONG GetPadedFileLength(ULONGLONG length);

    void EnableEncoder(bool enable) { m_bEncode = enable; }
    bool IsEncoderEnabled() const { return m_bEncode; }

    // Stores count bytes, a multiple of 16, encrypting them in place in the caller's buffer
    // when encoding is on: the large-piece path for content, with no private copy.
    void WriteBlocksInPlace(BYTE* buf, UINT count);
    // The same in two steps, so a caller can encrypt one piece while the previous is written:
    // the chain moves on in EncryptBlocks; WriteStoredBlocks writes bytes as they are.
    void EncryptBlocks(BYTE* buf, UINT count);
    void WriteStoredBlocks(const BYTE* buf, UINT count);
    // Reads count bytes, a multiple of 16, at offset without a seek, decrypting them when
    // encoding is on as the chain moves on; returns the bytes read (fewer at the end of the
    // file, where a torn tail stays as stored).
    UINT ReadBlocksAt(BYTE* buf, UINT count, ULONGLONG offset);
    // Decrypts count bytes, a multiple of 16, in place when encoding is on.
    void DecryptBlocks(BYTE* buf, UINT count);

private:
    CBrellikEncoder* m_pEncoder;
    bool m_bEncode = true;
};
