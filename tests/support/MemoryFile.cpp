// In-memory files for archive tests.
#include "MemoryFile.h"

#include <algorithm>
#include <cstring>

ULONGLONG MemoryFile::Seek(LONGLONG offset, UINT from)
{
    const LONGLONG base = from == begin     ? 0
                          : from == current ? static_cast<LONGLONG>(pos)
                                            : static_cast<LONGLONG>(data.size());
    pos = static_cast<std::size_t>(std::max<LONGLONG>(0, base + offset));
    return pos;
}

UINT MemoryFile::Read(void* buf, UINT count)
{
    const std::size_t n = pos >= data.size() ? 0 : std::min<std::size_t>(count, data.size() - pos);
    std::memcpy(buf, data.data() + pos, n);
    pos += n;
    return static_cast<UINT>(n);
}

UINT MemoryFile::ReadAt(void* buf, UINT count, ULONGLONG offset)
{
    const std::size_t n = offset >= data.size() ? 0 : std::min<std::size_t>(count, data.size() - offset);
    std::memcpy(buf, data.data() + offset, n);
    return static_cast<UINT>(n);
}

void MemoryFile::Write(const void* buf, UINT count)
{
    writeCounts.push_back(count);
    if (data.size() < pos + count)
        data.resize(pos + count);
    std::memcpy(data.data() + pos, buf, count);
    pos += count;
}

void PaddingMemoryFile::Write(const void* buf, UINT count)
{
    std::string padded(static_cast<const char*>(buf), count);
    padded.resize((count + 15u) & ~15u, '\0');
    MemoryFile::Write(padded.data(), static_cast<UINT>(padded.size()));
    writeCounts.back() = count;
}

UINT PaddingMemoryFile::Read(void* buf, UINT count)
{
    std::string padded((count + 15u) & ~15u, '\0');
    const UINT got = MemoryFile::Read(padded.data(), static_cast<UINT>(padded.size()));
    const UINT delivered = std::min(got, count);
    std::memcpy(buf, padded.data(), delivered);
    return delivered;
}
