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
    // The inode's change time: any write, truncate or attribute change sets it to now, and no
    // program can set it back, as one can the mtime.
    LONGLONG ctimeSeconds = 0;
    long ctimeNanoseconds = 0;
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
        return SameContent(other) && SameChangeTime(other);
    }
    // The same bytes as far as a look can tell, for a file held open whose name may since have
    // gone to another: losing a name (the unlink of a replaced file) sets the change time too,
    // so that is looked at only while the count of names is what it was.
    bool SameBytes(const FileIdentity& other) const
    {
        return SameContent(other) && (links != other.links || SameChangeTime(other));
    }

private:
    bool SameContent(const FileIdentity& other) const
    {
        return SameFile(other) && size == other.size && mtimeSeconds == other.mtimeSeconds &&
               mtimeNanoseconds == other.mtimeNanoseconds;
    }
    bool SameChangeTime(const FileIdentity& other) const
    {
        return ctimeSeconds == other.ctimeSeconds && ctimeNanoseconds == other.ctimeNanoseconds;
    }
};

FRAMEWORK_API FileIdentity AfxGetFileIdentity(int fd);
// Follows symbolic links, as opening the path would.
FRAMEWORK_API FileIdentity AfxGetPathIdentity(const char* path);
