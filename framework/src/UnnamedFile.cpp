// O_TMPFILE and the link that names the finished file.
#include "framework/UnnamedFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
std::atomic<bool> g_allowed{true};
}

void AfxAllowUnnamedFiles(bool allow) { g_allowed.store(allow); }

int AfxOpenUnnamedFile(const char* directory, mode_t mode)
{
    if (!g_allowed.load()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

bool AfxLinkUnnamedFile(int fd, const char* path)
{
    // Linking a descriptor by itself needs CAP_DAC_READ_SEARCH; the /proc form needs only /proc.
    if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}
