// fstat and stat reduced to what identifies a file and its last change.
#include "framework/FileIdentity.h"

#include <sys/stat.h>

namespace {
FileIdentity FromStat(const struct stat& st)
{
    FileIdentity id;
    id.exists = true;
    id.device = static_cast<ULONGLONG>(st.st_dev);
    id.inode = static_cast<ULONGLONG>(st.st_ino);
    id.size = static_cast<ULONGLONG>(st.st_size);
    id.mtimeSeconds = static_cast<LONGLONG>(st.st_mtim.tv_sec);
    id.mtimeNanoseconds = st.st_mtim.tv_nsec;
    id.ctimeSeconds = static_cast<LONGLONG>(st.st_ctim.tv_sec);
    id.ctimeNanoseconds = st.st_ctim.tv_nsec;
    id.links = static_cast<ULONGLONG>(st.st_nlink);
    return id;
}
}  // namespace

FileIdentity AfxGetFileIdentity(int fd)
{
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 ? FromStat(st) : FileIdentity();
}

FileIdentity AfxGetPathIdentity(const char* path)
{
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 ? FromStat(st) : FileIdentity();
}
