// Positioned reads of a vault file's stored bytes.
#include "ContentReads.h"

#include <cerrno>
#include <unistd.h>

bool ReadFullyAt(int fd, ULONGLONG offset, BYTE* out, std::size_t length)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, out, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<ULONGLONG>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

CContentDescriptor::~CContentDescriptor()
{
    if (m_fd >= 0)
        (void)::close(m_fd);  // read-only: nothing to lose
}
