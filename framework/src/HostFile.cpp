// Descriptor reads and writes, with EINTR retried and the test-only fault seam consulted.
#include "framework/HostFile.h"

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<FileFaultHook> g_hook{nullptr};
void* g_hookContext = nullptr;

bool Injected(FileOperation op, int fd, std::size_t count)
{
    const FileFaultHook hook = g_hook.load(std::memory_order_acquire);
    if (hook == nullptr)
        return false;
    const int err = hook(op, fd, count, g_hookContext);
    if (err == 0)
        return false;
    errno = err;
    return true;
}
}  // namespace

void AfxSetFileFaultHook(FileFaultHook hook, void* context)
{
    g_hookContext = context;
    g_hook.store(hook, std::memory_order_release);
}

ssize_t AfxHostRead(int fd, void* buf, std::size_t count)
{
    if (Injected(FileOperation::read, fd, count))
        return -1;
    for (;;) {
        const ssize_t n = ::read(fd, buf, count);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

ssize_t AfxHostReadAt(int fd, void* buf, std::size_t count, unsigned long long offset)
{
    if (Injected(FileOperation::read, fd, count))
        return -1;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

ssize_t AfxHostWrite(int fd, const void* buf, std::size_t count)
{
    if (Injected(FileOperation::write, fd, count))
        return -1;
    for (;;) {
        const ssize_t n = ::write(fd, buf, count);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

int AfxSetFileMode(int fd, unsigned mode)
{
    const int err = Injected(FileOperation::chmod, fd, mode)       ? errno
                    : ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0
                                                                   : errno;
    if (err != ENOSYS && err != EOPNOTSUPP)
        return err;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == (mode & 07777) ? 0 : err;
}

int AfxCopyFileRange(int in, unsigned long long inOffset, int out, unsigned long long outOffset,
                     unsigned long long count)
{
    if (Injected(FileOperation::read, in, count) || Injected(FileOperation::write, out, count))
        return errno;
    auto inPos = static_cast<off_t>(inOffset);
    auto outPos = static_cast<off_t>(outOffset);
    bool kernelCopy = true;
    std::vector<char> buffer;
    while (count > 0) {
        const std::size_t piece = count > (1u << 30) ? (1u << 30) : static_cast<std::size_t>(count);
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, &inPos, out, &outPos, piece, 0);
            if (n > 0) {
                count -= static_cast<unsigned long long>(n);
                continue;
            }
            if (n == 0)
                return ENODATA;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
                return errno;
            kernelCopy = false;  // not supported between these files: copy through user space
            buffer.resize(1u << 20);
        }
        const std::size_t chunk = piece < buffer.size() ? piece : buffer.size();
        const ssize_t got = ::pread(in, buffer.data(), chunk, inPos);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return ENODATA;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::pwrite(out, buffer.data() + done, static_cast<std::size_t>(got - done), outPos + done);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
        inPos += got;
        outPos += got;
        count -= static_cast<unsigned long long>(got);
    }
    return 0;
}
