// File-system status, listing and creation over POSIX, and the vault/host path conversion.
#include "framework/FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

FileStatus AfxGetFileStatus(const char* path)
{
    FileStatus status;
    struct stat st {};
    if (path == nullptr || ::stat(path, &st) != 0)
        return status;
    status.exists = true;
    status.isDirectory = S_ISDIR(st.st_mode);
    status.isRegular = S_ISREG(st.st_mode);
    status.size = static_cast<ULONGLONG>(st.st_size);
    status.device = static_cast<ULONGLONG>(st.st_dev);
    status.inode = static_cast<ULONGLONG>(st.st_ino);
    return status;
}

bool AfxListDirectory(const char* path, std::vector<DirectoryEntry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(path);
    if (dir == nullptr)
        return false;
    const std::string base = path;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        DirectoryEntry entry;
        entry.name = CString(name);
        if (e->d_type == DT_DIR) {
            entry.isDirectory = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            const std::string full = base + "/" + std::string(name);
            entry.isLink = e->d_type == DT_LNK || (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
            entry.isDirectory = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

CreateDirectoryResult AfxCreateDirectory(const char* path)
{
    if (::mkdir(path, 0777) == 0)
        return CreateDirectoryResult::created;
    if (errno == EEXIST)
        return CreateDirectoryResult::alreadyExists;
    return CreateDirectoryResult::failed;
}

CString VaultPathToHost(const CString& vaultPath)
{
    CString host = vaultPath;
    for (char& c : host.str())
        if (c == '\\')
            c = '/';
    return host;
}

CString HostPathToVault(const CString& hostPath)
{
    CString vault = hostPath;
    for (char& c : vault.str())
        if (c == '/')
            c = '\\';
    return vault;
}

CString AfxHostBaseName(const CString& hostPath)
{
    const int slash = hostPath.ReverseFind('/');
    return slash < 0 ? hostPath : hostPath.Mid(slash + 1);
}

bool AfxRemoveFile(const char* path) { return ::unlink(path) == 0 || errno == ENOENT; }
