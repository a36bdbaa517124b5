// In-memory files for archive tests: a plain one, and one that pads every hand-over to 16
// bytes the way the encrypting stream does (without encrypting), recording each write.
#pragma once

#include <framework/File.h>

#include <string>
#include <vector>

class MemoryFile : public CFile {
public:
    MemoryFile() = default;
    explicit MemoryFile(std::string bytes) : data(std::move(bytes)) {}

    ULONGLONG GetPosition() const override { return pos; }
    ULONGLONG GetLength() const override { return data.size(); }
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    UINT Read(void* buf, UINT count) override;
    UINT ReadAt(void* buf, UINT count, ULONGLONG offset) override;
    void Write(const void* buf, UINT count) override;
    CString GetFilePath() const override { return "memory"; }

    std::string data;
    std::size_t pos = 0;
    std::vector<UINT> writeCounts;
};

class PaddingMemoryFile : public MemoryFile {
public:
    PaddingMemoryFile() { m_nWritePadding = 16; }
    explicit PaddingMemoryFile(std::string bytes) : MemoryFile(std::move(bytes)) { m_nWritePadding = 16; }
    UINT Read(void* buf, UINT count) override;
    void Write(const void* buf, UINT count) override;
};
