// Folder descriptors and the walk below them.
#include "framework/DirectoryHandle.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// openat2 came with Linux 5.6; older kernels (and some sandboxes) answer ENOSYS.
int OpenBeneathOnce(int dirFd, const std::string& path)
{
#ifdef SYS_openat2
    static std::atomic<bool> s_missing{false};
    if (!s_missing.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<__u64>(O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return static_cast<int>(fd);
        s_missing.store(true, std::memory_order_relaxed);
    }
#endif
    (void)dirFd;
    (void)path;
    errno = ENOSYS;
    return -1;
}

}  // namespace

CDirectoryHandle::~CDirectoryHandle() { Close(); }

CDirectoryHandle::CDirectoryHandle(CDirectoryHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_nError(other.m_nError)
{
}

CDirectoryHandle& CDirectoryHandle::operator=(CDirectoryHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_nError = other.m_nError;
    }
    return *this;
}

void CDirectoryHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

CDirectoryHandle::Result CDirectoryHandle::Classify(int parentFd, const char* name, int err)
{
    m_nError = err;
    if (err == ENOENT)
        return Result::missing;
    struct stat st {};
    if (parentFd >= 0 && ::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return Result::symbolicLink;
        if (!S_ISDIR(st.st_mode))
            return Result::notFolder;
    }
    return err == ENOTDIR ? Result::notFolder : Result::failed;
}

CDirectoryHandle::Result CDirectoryHandle::OpenChosen(const char* path)
{
    Close();
    m_fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0)
        return Result::opened;
    m_nError = errno;
    return m_nError == ENOENT ? Result::missing : m_nError == ENOTDIR ? Result::notFolder : Result::failed;
}

CDirectoryHandle::Result CDirectoryHandle::OpenChild(const CDirectoryHandle& parent, const char* name)
{
    Close();
    m_fd = ::openat(parent.m_fd, name, kFolderFlags);
    if (m_fd >= 0)
        return Result::opened;
    return Classify(parent.m_fd, name, errno);
}

CDirectoryHandle::Result CDirectoryHandle::MakeChild(const CDirectoryHandle& parent, const char* name)
{
    Close();
    // mkdirat never follows a link at name: an existing link answers EEXIST and the open
    // below refuses it.
    if (::mkdirat(parent.m_fd, name, 0777) != 0 && errno != EEXIST)
        return Classify(parent.m_fd, name, errno);
    return OpenChild(parent, name);
}

CDirectoryHandle::Result CDirectoryHandle::OpenBeneath(const CDirectoryHandle& parent,
                                                       const std::vector<std::string>& components, bool create)
{
    Close();
    if (components.empty()) {
        m_fd = ::fcntl(parent.m_fd, F_DUPFD_CLOEXEC, 0);
        m_nError = m_fd < 0 ? errno : 0;
        return m_fd < 0 ? Result::failed : Result::opened;
    }
    if (!create) {
        std::string joined;
        for (const std::string& c : components)
            joined += (joined.empty() ? "" : "/") + c;
        m_fd = OpenBeneathOnce(parent.m_fd, joined);
        if (m_fd >= 0)
            return Result::opened;
        // ELOOP, ENOENT and the like: the walk below tells which component is at fault.
    }
    CDirectoryHandle here;
    here.m_fd = ::fcntl(parent.m_fd, F_DUPFD_CLOEXEC, 0);
    if (here.m_fd < 0) {
        m_nError = errno;  // EMFILE above all: the caller may free descriptors and try again
        return Result::failed;
    }
    for (const std::string& c : components) {
        CDirectoryHandle next;
        const Result r = create ? next.MakeChild(here, c.c_str()) : next.OpenChild(here, c.c_str());
        if (r != Result::opened) {
            m_nError = next.m_nError;
            return r;
        }
        here = std::move(next);
    }
    *this = std::move(here);
    return Result::opened;
}
