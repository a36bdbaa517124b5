// OFD locks: one byte at offset 0 is the writer's lock. The kernel does not report an OFD
// lock's owner, so the holder also locks one byte far past any file's end at an offset that
// encodes its process id; a refused writer finds that byte and so learns who holds the file.
#include "framework/FileLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr off_t kWriterByte = 0;
constexpr off_t kHolderBase = off_t{1} << 62;
constexpr off_t kHolderSpan = off_t{1} << 32;  // wider than any process id

int SetLock(int fd, short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

}  // namespace

FileLockResult AfxLockForWriting(int fd, long& holderPid, int& error)
{
    holderPid = 0;
    error = SetLock(fd, F_WRLCK, kWriterByte, 1);
    if (error == 0) {
        // Best effort: without it a refused writer only learns that someone holds the file.
        (void)SetLock(fd, F_WRLCK, kHolderBase + ::getpid(), 1);
        return FileLockResult::locked;
    }
    if (error == EAGAIN || error == EACCES) {
        const long holder = AfxFindLockHolder(fd);
        holderPid = holder > 0 ? holder : 0;
        return FileLockResult::heldByOther;
    }
    return FileLockResult::unsupported;  // ENOLCK, EINVAL, EOPNOTSUPP, EBADF, ...
}

long AfxFindLockHolder(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kWriterByte;
    probe.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK)
        return 0;
    struct flock marker {};
    marker.l_type = F_WRLCK;
    marker.l_whence = SEEK_SET;
    marker.l_start = kHolderBase;
    marker.l_len = kHolderSpan;
    if (::fcntl(fd, F_OFD_GETLK, &marker) != 0 || marker.l_type == F_UNLCK || marker.l_start < kHolderBase)
        return -1;
    return static_cast<long>(marker.l_start - kHolderBase);
}

CString AfxDescribeProcess(long pid)
{
    std::string n;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re")) {
        char name[64] = {};
        if (std::fgets(name, sizeof name, f) != nullptr) {
            n = name;
            while (!n.empty() && (n.back() == '\n' || n.back() == '\r'))
                n.pop_back();
        }
        std::fclose(f);
    }
    // Whole patterns, so that a window names the process in the person's language.
    return n.empty() ? AfxFormat(Brellik::Text("process %ld"), pid)
                     : AfxFormat(Brellik::Text("process %ld (%s)"), pid, n.c_str());
}
