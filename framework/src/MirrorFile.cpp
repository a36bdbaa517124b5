// The safe save: write an unnamed (or marked) file beside the target, keep the target's owner,
// group, attributes and mode, fsync, check that the target is still the file expected, rename
// over it (or link without replacing for a first save), sync the directory.
#include "framework/MirrorFile.h"

#include "FileAttributes.h"
#include "framework/Cancel.h"
#include "framework/FileLock.h"
#include "framework/HostFile.h"
#include "framework/UnnamedFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SplitPath {
    std::string dir;
    std::string base;
};

SplitPath Split(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The target a save replaces: a symbolic link's destination, so the link itself survives. A
// link that leads nowhere cannot be saved through.
std::string ResolveTarget(const char* fileName)
{
    struct stat st {};
    if (::lstat(fileName, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(fileName, resolved) != nullptr)
            return resolved;
        if (errno == ENOENT) {
            char to[PATH_MAX];
            const ssize_t n = ::readlink(fileName, to, sizeof to - 1);
            to[n < 0 ? 0 : n] = '\0';
            throw CCommitException(CCommitException::danglingLink, ENOENT, CString(fileName), CString(to));
        }
    }
    return fileName;
}

mode_t DefaultMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void SyncDirectory(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);  // best effort: some file systems refuse fsync on directories
        ::close(fd);
    }
}

// ".NAME.brellik-partial-": the name is cut so that the marker, a process id and a unique
// suffix still fit in a 255-byte file name, never inside a UTF-8 sequence.
std::string MirrorPrefix(const std::string& base)
{
    constexpr std::size_t kNameMax = 255;
    constexpr std::size_t kTail = 10 + 1 + 6;  // process id, '-', unique suffix
    const std::size_t room = kNameMax - 1 - std::strlen(CMirrorFile::kMirrorMarker) - kTail;
    std::size_t keep = base.size();
    if (keep > room) {
        keep = room;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return "." + base.substr(0, keep) + CMirrorFile::kMirrorMarker;
}

std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned x = static_cast<unsigned>(now.tv_nsec) ^ (counter.fetch_add(1) * 2654435761u);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s += kChars[x % 62];
        x = x / 62 + 0x9E3779B9u * static_cast<unsigned>(i + 1);
    }
    return s;
}

}  // namespace

CCommitException::CCommitException(Reason reason, int error, const CString& fileName, const CString& detail)
    : CFileException(reason == cannotKeepAttributes ? accessDenied : sharingViolation, 0, fileName), m_reason(reason),
      m_nCommitError(error), m_strDetail(detail)
{
}

CString CCommitException::GetErrorMessage() const
{
    const char* file = m_strFileName.GetString();
    const CString why = m_nCommitError != 0 ? CString(std::strerror(m_nCommitError)) : CString();
    switch (m_reason) {
    case changedMeanwhile:
        return AfxFormat("%s was changed by another program since it was opened, so it was not saved. Save under "
                         "another name to keep these changes.",
                         file);
    case appearedMeanwhile:
        return AfxFormat("%s was created by another program while this one was being saved, so it was not "
                         "replaced. Save under another name to keep these changes.",
                         file);
    case cannotKeepAttributes:
        return AfxFormat("%s was not saved: the new file could not keep the old one's %s (%s). Nothing was changed.",
                         file, m_strDetail.GetString(), why.GetString());
    case danglingLink:
        return AfxFormat("%s is a symbolic link to %s, which does not exist, so it was not saved. Save under "
                         "another name, or remove the link.",
                         file, m_strDetail.GetString());
    case cannotReplace:
        return AfxFormat("%s cannot be replaced (%s): it is a mount point of its own or lies on another file "
                         "system than its folder. Nothing was changed; save under another name instead.",
                         file, why.GetString());
    }
    return CFileException::GetErrorMessage();
}

CMirrorFile::~CMirrorFile()
{
    DiscardMirror();
    if (m_nCommitted >= 0)
        ::close(m_nCommitted);
}

BOOL CMirrorFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    DiscardMirror();
    if (!(openFlags & modeCreate) || (openFlags & modeNoTruncate))
        return CFile::Open(fileName, openFlags, error);

    if (fileName == nullptr || *fileName == '\0') {
        if (error)
            *error = CFileException(CFileException::badPath, ENOENT, CString());
        return FALSE;
    }
    // A copy that replaces nothing needs no temporary file: it is made under its own name, and
    // removed again unless it is completed. (O_EXCL also refuses a link, which takes the path
    // below.)
    if (!m_bDurable) {
        const int direct = ::open(fileName, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (direct >= 0) {
            m_hFile = direct;
            m_strFileName = fileName;
            m_strMirrorName = fileName;
            m_bCreating = true;
            m_bInPlace = true;
            return TRUE;
        }
        if (errno != EEXIST) {
            if (error)
                *error = CFileException(CFileException::CauseFromErrno(errno), errno, CString(fileName));
            return FALSE;
        }
    }
    const std::string target = ResolveTarget(fileName);
    const SplitPath parts = Split(target);

    // Unnamed, a save that is killed leaves nothing; private (0600) until it gets its
    // permissions at Close.
    int fd = m_bDurable ? AfxOpenUnnamedFile(parts.dir.c_str(), 0600) : -1;
    if (fd >= 0) {
        m_bUnnamed = true;
    } else if (!m_bDurable || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        std::string pattern = parts.dir + "/" + MirrorPrefix(parts.base) + std::to_string(::getpid()) + "-XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            m_strMirrorName = pattern;
    }
    if (fd < 0) {
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(errno), errno, CString(fileName));
        return FALSE;
    }
    m_hFile = fd;
    m_strFileName = target;
    m_bCreating = true;
    m_bWriteBehind = m_bDurable;
    return TRUE;
}

void CMirrorFile::Abort()
{
    DiscardMirror();
    CFile::Abort();
}

void CMirrorFile::Fail(int err)
{
    DiscardMirror();
    AfxThrowFileException(CFileException::CauseFromErrno(err), err, m_strFileName);
}

void CMirrorFile::Refuse(CCommitException::Reason reason, int err, const CString& detail)
{
    DiscardMirror();
    throw CCommitException(reason, err, m_strFileName, detail);
}

void CMirrorFile::Close()
{
    if (!m_bCreating) {
        CFile::Close();
        return;
    }
    if (m_bInPlace) {
        const int fd = m_hFile;
        m_hFile = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            const int err = errno;
            DiscardMirror();
            AfxThrowFileException(CFileException::CauseFromErrno(err), err, m_strFileName);
        }
        m_strMirrorName.Empty();
        m_bCreating = false;
        m_bInPlace = false;
        return;
    }
    const std::string target = m_strFileName.str();
    KeepAttributes();
    if (m_bDurable && ::fsync(m_hFile) != 0)
        Fail(errno);
    if (m_bKeepCommitted) {
        long holder = 0;
        int err = 0;
        m_bCommittedLocked = AfxLockForWriting(m_hFile, holder, err) == FileLockResult::locked;
    }

    // A cancel asked for until now still stops the command; from the rename on it is done.
    if (m_bCompletesCommand && AfxIsCancelRequested()) {
        DiscardMirror();
        AfxThrowUserException();
    }
    // The last look before the rename: the kernel has no rename that compares first, so a
    // program that replaces the file in the instant between is not seen.
    const bool replace = !m_bHasExpected || m_expected.exists;
    if (m_bHasExpected && !AfxGetPathIdentity(target.c_str()).SameState(m_expected))
        Refuse(m_expected.exists ? CCommitException::changedMeanwhile : CCommitException::appearedMeanwhile, 0);
    if (m_bUnnamed)
        CommitUnnamed(replace);
    else
        CommitNamed(replace);
    if (m_bCompletesCommand)
        AfxNoteCommitted();

    m_strMirrorName.Empty();
    m_bCreating = false;
    m_bUnnamed = false;
    const int fd = m_hFile;
    m_hFile = -1;
    if (m_bKeepCommitted)
        m_nCommitted = fd;
    else
        (void)::close(fd);  // flushed already where it matters; the new file is in place
    if (m_bDurable)
        SyncDirectory(Split(target).dir);
}

void CMirrorFile::KeepAttributes()
{
    const std::string target = m_strFileName.str();
    int from = m_nAttributesFrom;
    int opened = -1;
    struct stat st {};
    if (from < 0 && ::stat(target.c_str(), &st) == 0) {
        opened = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        from = opened;
        if (from < 0 || !m_bDurable) {
            // A file this process may replace but not read, or a plain copy: its mode only.
            if (opened >= 0)
                ::close(opened);
            if (const int err = AfxSetFileMode(m_hFile, st.st_mode & 07777); err != 0)
                Fail(err);
            return;
        }
    }
    if (from < 0) {
        if (const int err = AfxSetFileMode(m_hFile, DefaultMode()); err != 0)
            Fail(err);
        return;
    }
    std::string part;
    const int err = m_bDurable ? KeepFileAttributes(from, m_hFile, part) : 0;
    if (!m_bDurable && ::fstat(from, &st) == 0)
        (void)::fchmod(m_hFile, st.st_mode & 07777);
    if (opened >= 0)
        ::close(opened);
    if (err != 0)
        Refuse(CCommitException::cannotKeepAttributes, err, CString(part));
}

void CMirrorFile::CommitUnnamed(bool replace)
{
    const std::string target = m_strFileName.str();
    if (!replace) {
        if (!AfxLinkUnnamedFile(m_hFile, target.c_str())) {
            if (errno == EEXIST)
                Refuse(CCommitException::appearedMeanwhile, 0);
            Fail(errno);
        }
        return;
    }
    // A link cannot replace: the file gets a marked name first, which the rename then moves.
    const SplitPath parts = Split(target);
    std::string named;
    for (int attempt = 0;; ++attempt) {
        named = parts.dir + "/" + MirrorPrefix(parts.base) + std::to_string(::getpid()) + "-" + UniqueSuffix();
        if (AfxLinkUnnamedFile(m_hFile, named.c_str()))
            break;
        if (errno != EEXIST || attempt == 16)
            Fail(errno);
    }
    if (::rename(named.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(named.c_str());
        if (err == EBUSY || err == EXDEV)
            Refuse(CCommitException::cannotReplace, err);
        Fail(err);
    }
}

void CMirrorFile::CommitNamed(bool replace)
{
    const std::string target = m_strFileName.str();
    const std::string mirror = m_strMirrorName.str();
    if (replace) {
        if (::rename(mirror.c_str(), target.c_str()) != 0) {
            const int err = errno;
            if (err == EBUSY || err == EXDEV)
                Refuse(CCommitException::cannotReplace, err);
            Fail(err);
        }
        return;
    }
    if (::renameat2(AT_FDCWD, mirror.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        Refuse(CCommitException::appearedMeanwhile, 0);
    if (errno != EINVAL && errno != ENOSYS)
        Fail(errno);
    // No exchange-free rename here: a hard link never replaces either.
    if (::link(mirror.c_str(), target.c_str()) == 0) {
        ::unlink(mirror.c_str());
        return;
    }
    if (errno == EEXIST)
        Refuse(CCommitException::appearedMeanwhile, 0);
    if (errno != EPERM && errno != EOPNOTSUPP)
        Fail(errno);
    // A file system with neither (vfat): the look just made is all there is.
    if (::rename(mirror.c_str(), target.c_str()) != 0)
        Fail(errno);
}

int CMirrorFile::TakeCommittedHandle()
{
    const int fd = m_nCommitted;
    m_nCommitted = -1;
    return fd;
}

void CMirrorFile::DiscardMirror()
{
    if (m_hFile >= 0 && m_bCreating) {
        ::close(m_hFile);
        m_hFile = -1;
    }
    if (!m_strMirrorName.IsEmpty()) {
        ::unlink(m_strMirrorName.GetString());
        m_strMirrorName.Empty();
    }
    m_bCreating = false;
    m_bUnnamed = false;
    m_bInPlace = false;
}

int CMirrorFile::RemoveStaleMirrors(const char* targetPath)
{
    const SplitPath parts = Split(targetPath);
    const std::string prefix = MirrorPrefix(parts.base);
    DIR* dir = ::opendir(parts.dir.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The writer's process id follows the marker; a live writer's file is left alone.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            if (::unlink((parts.dir + "/" + name).c_str()) == 0)
                ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}
