// Private folders are named after the process that made them, so a later start can tell which
// ones a crashed run left behind.
#include "PrivateCopies.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const std::string kPrefix = "brellik-open-";

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    (void)::remove(path);  // what cannot be removed stays; nothing else depends on it
    return 0;
}

void RemoveTree(const std::string& path)
{
    // Physical walk: a link inside is removed, never followed.
    (void)::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool ProcessIsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }
}  // namespace

CPrivateCopies::~CPrivateCopies() { RemoveAll(); }

CString CPrivateCopies::BaseFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

CString CPrivateCopies::NewFolder()
{
    if (m_strFolder.IsEmpty()) {
        std::string pattern = BaseFolder().str() + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)  // made with mode 0700
            return CString();
        m_strFolder = CString(pattern);
    }
    const std::string folder = m_strFolder.str() + "/" + std::to_string(++m_nNext);
    if (::mkdir(folder.c_str(), 0700) != 0)
        return CString();
    return CString(folder);
}

void CPrivateCopies::Remove(const CString& folder)
{
    const std::string own = m_strFolder.str() + "/";
    if (!m_strFolder.IsEmpty() && folder.str().compare(0, own.size(), own) == 0)
        RemoveTree(folder.str());
}

void CPrivateCopies::RemoveAll()
{
    if (m_strFolder.IsEmpty())
        return;
    RemoveTree(m_strFolder.str());
    m_strFolder.Empty();
    m_nNext = 0;
}

void CPrivateCopies::RemoveStale()
{
    const std::string base = BaseFolder().str();
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, kPrefix.size(), kPrefix) != 0)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + kPrefix.size()));
        const std::string path = base + "/" + name;
        struct stat st {};
        // Only this user's own folders, never a link someone placed there.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        if (ProcessIsGone(pid))
            RemoveTree(path);
    }
    ::closedir(dir);
}

void CPrivateCopies::SetMode(const CString& path, unsigned mode) { (void)::chmod(path, static_cast<mode_t>(mode)); }
