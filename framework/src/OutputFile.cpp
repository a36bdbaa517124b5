// Complete-or-absent outputs below a folder handle: O_TMPFILE and linkat, or a marked hidden
// name where the file system has no unnamed files.
#include "framework/OutputFile.h"

#include "framework/Exceptions.h"
#include "framework/HostFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_namedTemporary{false};

mode_t DefaultMode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

std::string TemporaryName()
{
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    char text[64];
    std::snprintf(text, sizeof text, "%s%ld-%u-%08x", COutputFile::kPartialMarker, static_cast<long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned>(random()));
    return text;  // the marker starts with the dot that hides it
}

[[noreturn]] void ThrowErrno(int err, const std::string& name)
{
    AfxThrowFileException(CFileException::CauseFromErrno(err), err, CString(name));
}

}  // namespace

OutputTarget AfxProbeOutput(const CDirectoryHandle& dir, const char* name)
{
    struct stat st {};
    if (::fstatat(dir.GetDescriptor(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return OutputTarget::none;
    if (S_ISREG(st.st_mode))
        return OutputTarget::regular;
    if (S_ISLNK(st.st_mode))
        return OutputTarget::symbolicLink;
    if (S_ISDIR(st.st_mode))
        return OutputTarget::folder;
    return OutputTarget::special;
}

COutputFile::~COutputFile() { Discard(); }

COutputFile::Refusal COutputFile::Create(const CDirectoryHandle& dir, const char* name, Existing existing,
                                         const std::vector<FileIdentity>& inputs, CFileException* error)
{
    Discard();
    m_strFileName = name;
    const auto fail = [&](int err) {
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(err), err, CString(name));
        return Refusal::system;
    };
    if (!dir.IsOpen())
        return fail(EBADF);

    struct stat st {};
    m_nMode = DefaultMode();
    m_bTargetExisted = false;
    if (::fstatat(dir.GetDescriptor(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        m_bTargetExisted = true;
        if (S_ISDIR(st.st_mode))
            return Refusal::folder;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return Refusal::special;
        if (existing == Existing::refuse)
            return Refusal::exists;
        // The file itself, or what a link there leads to: replacing either must not destroy
        // what is being read.
        struct stat target {};
        const bool haveTarget = S_ISREG(st.st_mode) || ::fstatat(dir.GetDescriptor(), name, &target, 0) == 0;
        if (S_ISREG(st.st_mode))
            target = st;
        FileIdentity there;
        there.exists = haveTarget;
        there.device = static_cast<ULONGLONG>(target.st_dev);
        there.inode = static_cast<ULONGLONG>(target.st_ino);
        for (const FileIdentity& input : inputs)
            if (input.SameFile(there))
                return Refusal::input;
        if (S_ISREG(st.st_mode))
            m_nMode = st.st_mode & 0777;  // a replaced file keeps its permissions
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    m_dirFd = ::fcntl(dir.GetDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (m_dirFd < 0)
        return fail(errno);
    m_strName = name;
    m_existing = existing;
    if (!g_namedTemporary.load()) {
        m_hFile = ::openat(m_dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_hFile >= 0)
            return Refusal::none;
        // EOPNOTSUPP, EISDIR or EINVAL: no unnamed files here; fall back to a hidden name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            const int err = errno;
            Discard();
            return fail(err);
        }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = TemporaryName();
        m_hFile = ::openat(m_dirFd, temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_hFile >= 0) {
            m_strTemporary = temporary;
            return Refusal::none;
        }
        if (errno != EEXIST)
            break;
    }
    const int err = errno;
    Discard();
    return fail(err);
}

void COutputFile::LinkUnderName(const std::string& name)
{
    static std::atomic<bool> s_noEmptyPath{false};
    if (!s_noEmptyPath.load(std::memory_order_relaxed)) {
        if (::linkat(m_hFile, "", m_dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
            return;
        if (errno != ENOENT && errno != EPERM && errno != EACCES)
            ThrowErrno(errno, m_strName);
        s_noEmptyPath.store(true, std::memory_order_relaxed);  // no CAP_DAC_READ_SEARCH here
    }
    // AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH; the descriptor's /proc entry does not.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_hFile);
    if (::linkat(AT_FDCWD, self, m_dirFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        ThrowErrno(errno, m_strName);
}

void COutputFile::Close()
{
    if (m_hFile < 0 || m_dirFd < 0) {
        CFile::Close();
        return;
    }
    try {
        if (const int err = AfxSetFileMode(m_hFile, m_nMode); err != 0)
            ThrowErrno(err, m_strName);
        if (m_strTemporary.empty()) {
            // linkat never replaces: a name that appeared meanwhile stays. A new name needs no
            // temporary one, so a kill leaves nothing behind.
            bool linked = false;
            if (m_existing == Existing::refuse || !m_bTargetExisted) {
                try {
                    LinkUnderName(m_strName);
                    linked = true;
                } catch (const CFileException& e) {
                    if (m_existing == Existing::refuse || e.m_lOsError != EEXIST)
                        throw;
                }
            }
            if (!linked) {
                m_strTemporary = TemporaryName();
                LinkUnderName(m_strTemporary);
            }
        }
        if (!m_strTemporary.empty()) {
            if (m_existing == Existing::replace) {
                // renameat replaces a link itself, never what it points to.
                if (::renameat(m_dirFd, m_strTemporary.c_str(), m_dirFd, m_strName.c_str()) != 0)
                    ThrowErrno(errno, m_strName);
            } else if (::renameat2(m_dirFd, m_strTemporary.c_str(), m_dirFd, m_strName.c_str(), RENAME_NOREPLACE) !=
                       0) {
                if (errno != EINVAL && errno != ENOSYS)
                    ThrowErrno(errno, m_strName);
                // No RENAME_NOREPLACE here: a hard link refuses an existing name just as well.
                if (::linkat(m_dirFd, m_strTemporary.c_str(), m_dirFd, m_strName.c_str(), 0) != 0)
                    ThrowErrno(errno, m_strName);
                (void)::unlinkat(m_dirFd, m_strTemporary.c_str(), 0);
            }
            m_strTemporary.clear();
        }
    } catch (...) {
        Discard();
        throw;
    }
    const int fd = m_hFile;
    m_hFile = -1;
    ::close(m_dirFd);
    m_dirFd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno, m_strName);  // already in place; the data reached the page cache
}

void COutputFile::Abort() { Discard(); }

void COutputFile::Discard()
{
    if (m_hFile >= 0) {
        ::close(m_hFile);
        m_hFile = -1;
    }
    if (m_dirFd >= 0) {
        if (!m_strTemporary.empty())
            (void)::unlinkat(m_dirFd, m_strTemporary.c_str(), 0);
        ::close(m_dirFd);
        m_dirFd = -1;
    }
    m_strTemporary.clear();
}

int COutputFile::RemoveStalePartials(const CDirectoryHandle& dir)
{
    const int fd = ::openat(dir.GetDescriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return 0;
    }
    const std::string prefix = kPartialMarker;
    int removed = 0;
    while (const dirent* e = ::readdir(listing)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The writer's process id follows the marker; a live writer's file is left alone.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            struct stat st {};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                ::unlinkat(fd, name.c_str(), 0) == 0)
                ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

void COutputFile::SetUseNamedTemporary(bool named) { g_namedTemporary.store(named); }
