// Files with no name until they are complete (O_TMPFILE): a process killed while writing one
// leaves nothing behind. Where the file system has none, callers fall back to a named file.
#pragma once

#include "framework/Export.h"

#include <sys/types.h>

// Opens a new unnamed regular file in directory for reading and writing, created with mode.
// -1 with errno when that cannot be done (EOPNOTSUPP, EISDIR or EINVAL: the file system has no
// unnamed files; anything else: the directory refuses new files).
FRAMEWORK_API int AfxOpenUnnamedFile(const char* directory, mode_t mode);

// Gives an unnamed file the name path. Never replaces: false with EEXIST when something is
// there already, or with another errno.
FRAMEWORK_API bool AfxLinkUnnamedFile(int fd, const char* path);

// For tests of the fallback: with false, AfxOpenUnnamedFile fails as on a file system that has
// no unnamed files.
FRAMEWORK_API void AfxAllowUnnamedFiles(bool allow);
