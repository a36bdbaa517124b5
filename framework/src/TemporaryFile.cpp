// Temporary files in the target's folder: O_TMPFILE and linkat, or a marked hidden name where
// the file system has no unnamed files; the commit by link or rename, and the sweep of leftovers.
#include "framework/TemporaryFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_unnamedAllowed{true};

// /proc/self/status shows the umask without changing it; only where it does not is the umask
// set and put back, which is safe solely while one thread runs.
mode_t ReadUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t StartUmask()
{
    static const mode_t mask = ReadUmask();
    return mask;
}

// Read while the framework is loaded, before the program starts a thread.
[[maybe_unused]] const mode_t g_umaskAtLoad = StartUmask();

std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    unsigned x = static_cast<unsigned>(random()) ^ (counter.fetch_add(1) * 2654435761u);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s += kChars[x % 62];
        x /= 62;
    }
    return s;
}

std::string NewName(const std::string& prefix) { return prefix + std::to_string(::getpid()) + "-" + UniqueSuffix(); }

}  // namespace

mode_t AfxDefaultFileMode() { return 0666 & ~StartUmask(); }

void CTemporaryFile::AllowUnnamed(bool allow) { g_unnamedAllowed.store(allow); }

std::string CTemporaryFile::PrefixFor(const std::string& base)
{
    constexpr std::size_t kNameMax = 255;
    constexpr std::size_t kTail = 10 + 1 + 6;  // process id, '-', unique suffix
    const std::size_t room = kNameMax - 1 - std::strlen(kMarker) - kTail;
    std::size_t keep = base.size();
    if (keep > room) {
        keep = room;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return "." + base.substr(0, keep) + kMarker;
}

CTemporaryFile::~CTemporaryFile() { Abort(); }

int CTemporaryFile::Create(int dirFd, const std::string& prefix, bool unnamed, bool dirOutlives)
{
    Abort();
    m_dirFd = dirOutlives ? dirFd : ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (m_dirFd < 0)
        return dirOutlives ? EBADF : errno;
    m_bOwnsDir = !dirOutlives;
    m_strPrefix = prefix;
    int err = 0;
    if (unnamed && g_unnamedAllowed.load()) {
        m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            return 0;
        err = errno;
    }
    // EOPNOTSUPP, EISDIR or EINVAL: no unnamed files here; anything else: none can be made.
    if (err == 0 || err == EOPNOTSUPP || err == EISDIR || err == EINVAL) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string name = NewName(prefix);
            m_fd = ::openat(m_dirFd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd >= 0) {
                m_strName = name;
                return 0;
            }
            err = errno;
            if (err != EEXIST)
                break;
        }
    }
    Abort();
    return err;
}

int CTemporaryFile::LinkUnnamed(const std::string& name) const
{
    static std::atomic<bool> s_noEmptyPath{false};
    if (!s_noEmptyPath.load(std::memory_order_relaxed)) {
        if (::linkat(m_fd, "", m_dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM && errno != EACCES)
            return errno;
        s_noEmptyPath.store(true, std::memory_order_relaxed);
    }
    // Linking a descriptor by itself needs CAP_DAC_READ_SEARCH; its /proc entry needs only /proc.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    return ::linkat(AT_FDCWD, self, m_dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int CTemporaryFile::LinkUnderNewName()
{
    for (int attempt = 0;; ++attempt) {
        const std::string name = NewName(m_strPrefix);
        const int err = LinkUnnamed(name);
        if (err == 0) {
            m_strName = name;
            return 0;
        }
        if (err != EEXIST || attempt == 16)
            return err;
    }
}

int CTemporaryFile::Commit(const std::string& target, bool replace)
{
    if (m_fd < 0 || m_bCommitted)
        return EBADF;
    if (m_strName.empty()) {
        // A link never replaces: a free name needs no temporary one, so a kill leaves nothing.
        const int err = LinkUnnamed(target);
        if (err == 0 || !replace || err != EEXIST) {
            m_bCommitted = err == 0;
            return err;
        }
        // Taken: the file gets a marked name first, which the rename then moves over it.
        if (const int linked = LinkUnderNewName(); linked != 0)
            return linked;
    }
    const char* from = m_strName.c_str();
    if (replace) {
        if (::renameat(m_dirFd, from, m_dirFd, target.c_str()) != 0)
            return errno;
    } else if (::renameat2(m_dirFd, from, m_dirFd, target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // No RENAME_NOREPLACE here: a hard link refuses an existing name just as well.
        if (::linkat(m_dirFd, from, m_dirFd, target.c_str(), 0) != 0)
            return errno;
        (void)::unlinkat(m_dirFd, from, 0);
    }
    m_strName.clear();
    m_bCommitted = true;
    return 0;
}

void CTemporaryFile::SyncFolder() const
{
    const int fd = ::openat(m_dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);  // best effort: some file systems refuse fsync on directories
        ::close(fd);
    }
}

int CTemporaryFile::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    Abort();
    return fd;
}

void CTemporaryFile::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_dirFd >= 0) {
        if (!m_strName.empty() && !m_bCommitted)
            (void)::unlinkat(m_dirFd, m_strName.c_str(), 0);
        if (m_bOwnsDir)
            ::close(m_dirFd);
        m_dirFd = -1;
    }
    m_strName.clear();
    m_bCommitted = false;
}

int CTemporaryFile::RemoveStale(int dirFd, const std::string& prefix)
{
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return 0;
    }
    int removed = 0;
    while (const dirent* e = ::readdir(listing)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The writer's process id follows the prefix; a live writer's file is left alone.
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
