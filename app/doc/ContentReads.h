// Positioned reads of a vault file's stored bytes, shared by the formats' random-access content.
#pragma once

#include <framework/Types.h>

#include <cstddef>

// Reads exactly length bytes at offset from fd, retrying short reads and interruptions; false
// when the file ends first or a read fails.
bool ReadFullyAt(int fd, ULONGLONG offset, BYTE* out, std::size_t length);

// Holds a descriptor for as long as the content that reads through it lives.
class CContentDescriptor {
public:
    explicit CContentDescriptor(int fd) : m_fd(fd) {}
    ~CContentDescriptor();
    CContentDescriptor(const CContentDescriptor&) = delete;
    CContentDescriptor& operator=(const CContentDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};
