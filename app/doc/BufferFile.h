// A file held in memory: the strong format keeps the record tables sealed in its catalogue, and
// the tables' archive encoding is written to and read from one of these, in memory kept out of
// core dumps.
#pragma once

#include "SecretMemory.h"

#include <framework/File.h>

#include <vector>

class CBufferFile : public CFile {
public:
    CBufferFile() = default;
    explicit CBufferFile(CPlainBytes bytes) : m_bytes(std::move(bytes)) {}

    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_bytes.size(); }
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    UINT Read(void* buf, UINT count) override;
    void Write(const void* buf, UINT count) override;
    void Flush() override {}
    void Close() override {}
    void Abort() override {}
    CString GetFilePath() const override { return m_strPath; }

    const CPlainBytes& Bytes() const { return m_bytes; }
    void SetPath(const CString& path) { m_strPath = path; }

private:
    CPlainBytes m_bytes;
    std::size_t m_nPosition = 0;
    CString m_strPath;
};
