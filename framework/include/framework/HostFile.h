// Where the framework meets the test-only fault seam: every descriptor read, write and mode
// change of the file classes passes through here.
#pragma once

#include "framework/Export.h"

#include <cstddef>
#include <sys/types.h>

enum class FileOperation { read, write, chmod };

// A test installs a hook to make chosen reads, writes or mode changes fail (for chmod, count is
// the mode). The hook returns 0 to let the operation run, or an errno value (ENOSPC, EIO, ...)
// to fail it. Production never installs one.
using FileFaultHook = int (*)(FileOperation op, int fd, std::size_t count, void* context);
FRAMEWORK_API void AfxSetFileFaultHook(FileFaultHook hook, void* context);

// read()/write() with EINTR retried and the fault seam consulted; -1 with errno on failure.
FRAMEWORK_API ssize_t AfxHostRead(int fd, void* buf, std::size_t count);
FRAMEWORK_API ssize_t AfxHostWrite(int fd, const void* buf, std::size_t count);
// pread(), the same way: the descriptor's position does not move.
FRAMEWORK_API ssize_t AfxHostReadAt(int fd, void* buf, std::size_t count, unsigned long long offset);

// fchmod with the fault seam consulted; 0 or an errno value. A file system that has no modes to
// change (ENOSYS, EOPNOTSUPP: FAT reached through FUSE) is no failure when the file's mode is
// already mode.
FRAMEWORK_API int AfxSetFileMode(int fd, unsigned mode);

// Copies count bytes from in at inOffset to out at outOffset, in the kernel where it can and
// with large reads and writes where it cannot. Returns 0, or an errno value (ENODATA when in
// ends early). The fault seam sees the copy as one read and one write.
FRAMEWORK_API int AfxCopyFileRange(int in, unsigned long long inOffset, int out, unsigned long long outOffset,
                                   unsigned long long count);
