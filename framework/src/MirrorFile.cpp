// The safe save: write beside the target, fsync, rename over it on Close, sync the directory.
#include "framework/MirrorFile.h"

#include "framework/Exceptions.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// The target a save replaces: a symbolic link's destination, so the link itself survives.
std::string ResolveTarget(const char* fileName)
{
    struct stat st {};
    if (::lstat(fileName, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(fileName, resolved) != nullptr)
            return resolved;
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

std::string MirrorPrefix(const std::string& base) { return "." + base + CMirrorFile::kMirrorMarker; }

}  // namespace

CMirrorFile::~CMirrorFile() { DiscardMirror(); }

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

    std::string pattern = parts.dir + "/" + MirrorPrefix(parts.base) + std::to_string(::getpid()) + "-XXXXXX";
    // mkostemp creates the file private (0600); it gets its final permissions at Close.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(errno), errno, CString(fileName));
        return FALSE;
    }
    m_hFile = fd;
    m_strFileName = target;
    m_strMirrorName = pattern;
    m_bWriteBehind = m_bDurable;
    return TRUE;
}

void CMirrorFile::Abort()
{
    DiscardMirror();
    CFile::Abort();
}

void CMirrorFile::Close()
{
    if (m_strMirrorName.IsEmpty()) {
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
        m_bInPlace = false;
        return;
    }
    const std::string target = m_strFileName.str();
    const std::string mirror = m_strMirrorName.str();
    auto fail = [&](int err) {
        DiscardMirror();
        AfxThrowFileException(CFileException::CauseFromErrno(err), err, m_strFileName);
    };

    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : DefaultMode();
    if (::fchmod(m_hFile, mode) != 0)
        fail(errno);
    if (m_bDurable && ::fsync(m_hFile) != 0)
        fail(errno);
    const int fd = m_hFile;
    m_hFile = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(errno);
    if (::rename(mirror.c_str(), target.c_str()) != 0)
        fail(errno);
    m_strMirrorName.Empty();
    if (m_bDurable)
        SyncDirectory(Split(target).dir);
}

void CMirrorFile::DiscardMirror()
{
    if (m_hFile >= 0 && !m_strMirrorName.IsEmpty()) {
        ::close(m_hFile);
        m_hFile = -1;
    }
    if (!m_strMirrorName.IsEmpty()) {
        ::unlink(m_strMirrorName.GetString());
        m_strMirrorName.Empty();
    }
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
