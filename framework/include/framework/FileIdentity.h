// Which file a path or descriptor is, and in which state: a save compares these to find out
// whether anyone replaced or rewrote its file since it was opened.
#pragma once

#include "framework/Export.h"
#include "framework/Types.h"

struct FileIdentity {
    bool exists = false;
    ULONGLONG device = 0;
    ULONGLONG inode = 0;
    ULONGLONG size = 0;
    LONGLONG mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    ULONGLONG links = 0;

    bool SameFile(const FileIdentity& other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    // The same file, unchanged; two absent files are the same state too.
    bool SameState(const FileIdentity& other) const
    {
        if (!exists || !other.exists)
            return exists == other.exists;
        return SameFile(other) && size == other.size && mtimeSeconds == other.mtimeSeconds &&
               mtimeNanoseconds == other.mtimeNanoseconds;
    }
};

FRAMEWORK_API FileIdentity AfxGetFileIdentity(int fd);
// Follows symbolic links, as opening the path would.
FRAMEWORK_API FileIdentity AfxGetPathIdentity(const char* path);
