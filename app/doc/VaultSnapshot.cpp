// Opening a vault: for changing (read-write, locked, in a folder that can take the new file)
// or, where that cannot be, read-only with the reason.
#include "VaultSnapshot.h"

#include <framework/Exceptions.h>
#include <framework/FileLock.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const CString& path)
{
    std::string resolved = path.str();
    if (char* real = ::realpath(path, nullptr)) {
        resolved = real;
        std::free(real);
    }
    const auto slash = resolved.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : resolved.substr(0, slash);
}

// Why this process may not replace the vault although it could open it for writing; empty
// when it may. The folder takes the new file, and root ignores permissions that a vault's
// owner set on purpose.
CString WhyNotReplaceable(const CString& path, int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && ::geteuid() == 0 && (st.st_mode & 0222) == 0)
        return AfxProgramText(Brellik::Text("its permissions do not allow writing"));
    if (::faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EROFS ? AfxProgramText(Brellik::Text("the medium is read-only"))
                              : AfxProgramText(Brellik::Text("its folder may not be written"));
    return CString();
}

}  // namespace

CVaultSnapshot::OpenResult CVaultSnapshot::Open(const CString& path, bool forChange)
{
    Close();
    m_strPath = path;
    // A lock taken on a file that was renamed away in the meantime guards nothing: then again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        CString reason = forChange ? CString() : AfxProgramText(Brellik::Text("it was opened for reading only"));
        // Non-blocking, so a FIFO at the path cannot hang the open; it is refused below.
        constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        int fd = forChange ? ::open(path, O_RDWR | kFlags) : -1;
        if (forChange && fd < 0) {
            if (errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY) {
                m_nError = errno;
                return OpenResult::failed;
            }
            reason = errno == EROFS ? AfxProgramText(Brellik::Text("the medium is read-only"))
                                    : AfxProgramText(Brellik::Text("you may not write to it"));
        }
        if (fd < 0)
            fd = ::open(path, O_RDONLY | kFlags);
        if (fd < 0) {
            m_nError = errno;
            return OpenResult::failed;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            m_nError = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? errno : EINVAL;
            ::close(fd);
            return OpenResult::failed;
        }
        if (reason.IsEmpty())
            reason = WhyNotReplaceable(path, fd);
        if (reason.IsEmpty()) {
            long holder = 0;
            int err = 0;
            const FileLockResult lock = AfxLockForWriting(fd, holder, err);
            if (lock == FileLockResult::heldByOther) {
                ::close(fd);
                m_nHolder = holder;
                return OpenResult::inUse;
            }
            if (lock == FileLockResult::unsupported)
                reason = AfxProgramText(Brellik::Text("its file system offers no locks"));
            else if (!AfxGetPathIdentity(path).SameFile(AfxGetFileIdentity(fd))) {
                ::close(fd);
                continue;
            }
        }
        m_fd = fd;
        m_identity = AfxGetFileIdentity(fd);
        m_bReadOnly = !reason.IsEmpty();
        m_strReadOnlyReason = reason;
        return m_bReadOnly ? OpenResult::readOnly : OpenResult::writable;
    }
    m_nError = EAGAIN;
    return OpenResult::failed;
}

void CVaultSnapshot::Adopt(int fd, const CString& path, bool locked)
{
    Close();
    m_fd = fd;
    m_strPath = path;
    m_identity = AfxGetFileIdentity(fd);
    m_bReadOnly = !locked;
    m_strReadOnlyReason = locked ? CString() : AfxProgramText(Brellik::Text("its file system offers no locks"));
}

void CVaultSnapshot::Swap(CVaultSnapshot& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    std::swap(m_strPath, other.m_strPath);
    std::swap(m_identity, other.m_identity);
    std::swap(m_bReadOnly, other.m_bReadOnly);
    std::swap(m_strReadOnlyReason, other.m_strReadOnlyReason);
    std::swap(m_nHolder, other.m_nHolder);
    std::swap(m_nError, other.m_nError);
}

CVaultSnapshot::OpenResult CVaultSnapshot::Share(const CVaultSnapshot& other, const CString& path)
{
    Close();
    m_fd = ::fcntl(other.m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0) {
        m_nError = errno;
        return OpenResult::failed;
    }
    m_strPath = path;
    m_identity = other.m_identity;
    m_bReadOnly = other.m_bReadOnly;
    m_strReadOnlyReason = other.m_strReadOnlyReason;
    return m_bReadOnly ? OpenResult::readOnly : OpenResult::writable;
}

void CVaultSnapshot::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_strPath.Empty();
    m_identity = FileIdentity();
    m_bReadOnly = true;
    m_strReadOnlyReason.Empty();
    m_nHolder = 0;
    m_nError = 0;
}

bool CVaultSnapshot::WasRewritten() const { return IsOpen() && !AfxGetFileIdentity(m_fd).SameBytes(m_identity); }

void CVaultSnapshot::NoteOwnWrite()
{
    if (IsOpen())
        m_identity = AfxGetFileIdentity(m_fd);
}

int CVaultSnapshot::Duplicate() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, m_strPath);
    return fd;
}
