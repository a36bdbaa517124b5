// A stored block of a strong vault read as its plaintext, so that a new vault key can seal it
// again the way new content is sealed.
#pragma once

#include "StrongBlock.h"

#include <framework/Exceptions.h>
#include <framework/File.h>

#include <vector>

class CStrongBlockSource : public CFile {
public:
    // The block that ref describes, at offset in file, sealed under vaultKey's content subkey.
    // file is read from offset on and must outlive this object.
    CStrongBlockSource(CFile& file, ULONGLONG offset, const CStrongBlockRef& ref, const CStrongKey& vaultKey);

    // Plaintext, handed on only from runs whose every chunk verified; a prefix, tag or length
    // that does not verify is an archive error naming the file.
    UINT Read(void* buf, UINT count) override;
    void Write(const void*, UINT) override { AfxThrowInvalidArgException(); }
    ULONGLONG GetPosition() const override { return m_nDelivered; }
    ULONGLONG GetLength() const override { return m_nSize; }
    CString GetFilePath() const override { return m_file.GetFilePath(); }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}
    // Verifies what the reads have not reached (an empty block's one chunk): an archive error
    // when it does not.
    void CheckRest();

private:
    [[noreturn]] void Damaged() const;
    void OpenNextRun();

    CFile& m_file;
    ULONGLONG m_nNext;  // where the next sealed run starts in m_file
    ULONGLONG m_nSize;
    ULONGLONG m_nDelivered = 0;
    bool m_bPrefixChecked = false;
    std::vector<BYTE> m_sealed;
    std::vector<BYTE> m_plain;
    std::size_t m_nPlainLength = 0;
    std::size_t m_nPlainRead = 0;
    CStrongKey m_contentKey;  // the reader holds it by reference: declared first, it outlives it
    CStrongBlockReader m_reader;
};
