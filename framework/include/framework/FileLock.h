// The writer's lock on an open file. It belongs to the open file description (an OFD lock), so
// it dies with the last descriptor of that open, and with the process, and needs no lock file;
// a second open of the same file, in this process or another, cannot take it.
#pragma once

#include "framework/Export.h"
#include "framework/String.h"

enum class FileLockResult {
    locked,       // this open now holds the writer's lock
    heldByOther,  // another open holds it
    unsupported,  // the file system offers no such locks (or the descriptor is not writable)
};

// Tries once, without waiting, to take the writer's lock on fd, which must be open for writing.
// With heldByOther, holderPid is the holding process when it says who it is, else 0.
FRAMEWORK_API FileLockResult AfxLockForWriting(int fd, long& holderPid, int& error);

// The process holding the writer's lock on fd's file: its id, 0 when nobody holds it, -1 when
// someone does who does not say who.
FRAMEWORK_API long AfxFindLockHolder(int fd);

// "process 123 (name)" or "process 123", for messages naming a holder.
FRAMEWORK_API CString AfxDescribeProcess(long pid);
