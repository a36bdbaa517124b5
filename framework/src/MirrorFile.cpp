// The safe save: write an unnamed (or marked) file beside the target, keep the target's owner,
// group, attributes and mode, fsync, check that the target is still the file expected, rename
// over it (or link without replacing for a first save), sync the directory.
#include "framework/MirrorFile.h"

#include "FileAttributes.h"
#include "framework/Cancel.h"
#include "framework/FileLock.h"
#include "framework/HostFile.h"
#include "framework/TemporaryFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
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
        return AfxFormat(
            Brellik::Text("%s was changed by another program since it was opened, so it was not saved. Save under "
                          "another name to keep these changes."),
            file);
    case appearedMeanwhile:
        return AfxFormat(
            Brellik::Text("%s was created by another program while this one was being saved, so it was not "
                          "replaced. Save under another name to keep these changes."),
            file);
    case cannotKeepAttributes:
        return AfxFormat(
            Brellik::Text("%s was not saved: the new file could not keep the old one's %s (%s). Nothing was changed."),
            file, m_strDetail.GetString(), why.GetString());
    case danglingLink:
        return AfxFormat(
            Brellik::Text("%s is a symbolic link to %s, which does not exist, so it was not saved. Save under "
                          "another name, or remove the link."),
            file, m_strDetail.GetString());
    case cannotReplace:
        return AfxFormat(
            Brellik::Text("%s cannot be replaced (%s): it is a mount point of its own or lies on another file "
                          "system than its folder. Nothing was changed; save under another name instead."),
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
    const int dir = ::open(parts.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int err = dir < 0 ? errno : m_temp.Create(dir, CTemporaryFile::PrefixFor(parts.base), m_bDurable);
    if (dir >= 0)
        ::close(dir);
    if (err != 0) {
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(err), err, CString(fileName));
        return FALSE;
    }
    if (!m_temp.IsUnnamed())
        m_strMirrorName = parts.dir + "/" + m_temp.TemporaryName();
    const int fd = m_temp.Descriptor();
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
    Commit(replace);
    if (m_bCompletesCommand)
        AfxNoteCommitted();

    m_strMirrorName.Empty();
    m_bCreating = false;
    m_hFile = -1;
    if (m_bDurable)
        m_temp.SyncFolder();
    const int fd = m_temp.Release();
    if (m_bKeepCommitted)
        m_nCommitted = fd;
    else
        (void)::close(fd);  // flushed already where it matters; the new file is in place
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
        if (const int err = AfxSetFileMode(m_hFile, AfxDefaultFileMode()); err != 0)
            Fail(err);
        return;
    }
    CString part;
    const int err = m_bDurable ? KeepFileAttributes(from, m_hFile, part) : 0;
    if (!m_bDurable && ::fstat(from, &st) == 0)
        (void)::fchmod(m_hFile, st.st_mode & 07777);
    if (opened >= 0)
        ::close(opened);
    if (err != 0)
        Refuse(CCommitException::cannotKeepAttributes, err, part);
}

void CMirrorFile::Commit(bool replace)
{
    const std::string base = Split(m_strFileName.str()).base;
    int err = m_temp.Commit(base, replace);
    // A file system with neither an exchange-free rename nor hard links (vfat): the look just
    // made is all there is.
    if (!replace && !m_temp.IsUnnamed() && (err == EPERM || err == EOPNOTSUPP))
        err = m_temp.Commit(base, true);
    if (err == 0)
        return;
    if (err == EEXIST && !replace)
        Refuse(CCommitException::appearedMeanwhile, 0);
    if (replace && (err == EBUSY || err == EXDEV))
        Refuse(CCommitException::cannotReplace, err);
    Fail(err);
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
        if (m_bInPlace)
            ::close(m_hFile);
        m_hFile = -1;
    }
    m_temp.Abort();
    if (m_bInPlace && !m_strMirrorName.IsEmpty())
        ::unlink(m_strMirrorName.GetString());
    m_strMirrorName.Empty();
    m_bCreating = false;
    m_bInPlace = false;
}

int CMirrorFile::RemoveStaleMirrors(const char* targetPath)
{
    const SplitPath parts = Split(targetPath);
    const int dir = ::open(parts.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    const int removed = CTemporaryFile::RemoveStale(dir, CTemporaryFile::PrefixFor(parts.base));
    ::close(dir);
    return removed;
}
