// The plain binary file over a POSIX descriptor.
#include "framework/File.h"

#include "framework/Exceptions.h"
#include "framework/HostFile.h"
#include "WriteBackStarter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::CFile() = default;

CFile::CFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile()
{
    if (m_hFile >= 0)
        CloseDescriptor(false);
}

ULONGLONG CFile::GetPosition() const
{
    const off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

CString CFile::GetFileName() const
{
    const int slash = m_strFileName.ReverseFind('/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot <= 0 ? name : name.Left(dot);
}

CString CFile::GetFilePath() const { return m_strFileName; }

void CFile::SetFilePath(const char* newName) { m_strFileName = newName; }

bool CFile::OpenDescriptor(const char* fileName, UINT openFlags, CFileException* error, int extraFlags, int mode)
{
    m_strFileName = fileName ? fileName : "";
    int flags = O_CLOEXEC | extraFlags;
    switch (openFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    default: flags |= O_RDWR; break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    const int fd = fileName && *fileName ? ::open(fileName, flags, mode) : (errno = ENOENT, -1);
    if (fd < 0) {
        if (error) {
            error->m_cause = CFileException::CauseFromErrno(errno);
            error->m_lOsError = errno;
            error->m_strFileName = m_strFileName;
        }
        return false;
    }
    // A directory opens read-only on POSIX; it is never a file this system can use.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error) {
            error->m_cause = CFileException::accessDenied;
            error->m_lOsError = EISDIR;
            error->m_strFileName = m_strFileName;
        }
        return false;
    }
    m_hFile = fd;
    return true;
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    if (m_hFile >= 0)
        CloseDescriptor(false);
    return OpenDescriptor(fileName, openFlags, error, 0, 0666) ? TRUE : FALSE;
}

BOOL CFile::OpenRegularFile(const char* fileName, CFileException* error)
{
    if (m_hFile >= 0)
        CloseDescriptor(false);
    if (!OpenDescriptor(fileName, modeRead, error, O_NONBLOCK | O_NOCTTY, 0))
        return FALSE;
    struct stat st {};
    const bool looked = ::fstat(m_hFile, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode)) {
        const int err = looked ? 0 : errno;
        CloseDescriptor(false);
        if (error)
            *error = CFileException(looked ? CFileException::invalidFile : CFileException::CauseFromErrno(err), err,
                                    m_strFileName);
        return FALSE;
    }
    // Reads of a regular file never wait anyway; a clear flag is what every later user expects.
    (void)::fcntl(m_hFile, F_SETFL, ::fcntl(m_hFile, F_GETFL) & ~O_NONBLOCK);
    return TRUE;
}

void CFile::Attach(int fd, const char* fileName)
{
    if (m_hFile >= 0)
        CloseDescriptor(false);
    m_hFile = fd;
    m_strFileName = fileName ? fileName : "";
}

CFile* CFile::Duplicate() const
{
    const int fd = ::fcntl(m_hFile, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, m_strFileName);
    auto* copy = new CFile;
    copy->m_hFile = fd;
    copy->m_strFileName = m_strFileName;
    copy->m_bWriteBehind = m_bWriteBehind;  // writes through the copy are as durable
    return copy;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

void CFile::SetLength(ULONGLONG newLen)
{
    if (::ftruncate(m_hFile, static_cast<off_t>(newLen)) != 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, m_strFileName);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st {};
    if (::fstat(m_hFile, &st) != 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, m_strFileName);
    return static_cast<ULONGLONG>(st.st_size);
}

namespace {

// Reads count bytes with readSome(into, count, done so far), fewer only at the end of the file:
// short reads happen only there, but a pipe or a signal may split a read.
template <class ReadSome> UINT ReadUntilEnd(int fd, const CString& name, void* buf, UINT count, ReadSome readSome)
{
    if (fd < 0)
        AfxThrowFileException(CFileException::invalidFile, EBADF, name);
    auto* p = static_cast<unsigned char*>(buf);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = readSome(p + done, count - done, done);
        if (n < 0)
            AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, name);
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

}  // namespace

UINT CFile::Read(void* buf, UINT count)
{
    return ReadUntilEnd(m_hFile, m_strFileName, buf, count,
                        [this](unsigned char* p, UINT n, UINT) { return AfxHostRead(m_hFile, p, n); });
}

UINT CFile::ReadAt(void* buf, UINT count, ULONGLONG offset)
{
    return ReadUntilEnd(m_hFile, m_strFileName, buf, count, [this, offset](unsigned char* p, UINT n, UINT done) {
        return AfxHostReadAt(m_hFile, p, n, offset + done);
    });
}

void CFile::Write(const void* buf, UINT count)
{
    if (m_hFile < 0)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    const auto* p = static_cast<const unsigned char*>(buf);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = AfxHostWrite(m_hFile, p + done, count - done);
        if (n < 0)
            AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, m_strFileName);
        if (n == 0)
            AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
        done += static_cast<UINT>(n);
    }
    NoteWritten(count);
}

void CFile::NoteWritten(ULONGLONG count)
{
    if (!m_bWriteBehind)
        return;
    m_nWrittenSinceWriteBehind += count;
    if (m_nWrittenSinceWriteBehind >= kWriteBehindStep)
        StartWriteBehind();
}

void CFile::StartWriteBehind()
{
    m_nWrittenSinceWriteBehind = 0;
    AfxStartWriteBackLater(m_hFile);
}

void CFile::Preallocate(ULONGLONG length)
{
    if (length != 0)
        (void)::fallocate(m_hFile, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
}

void CFile::LockRange(ULONGLONG, ULONGLONG) {}

void CFile::UnlockRange(ULONGLONG, ULONGLONG) {}

void CFile::Abort()
{
    if (m_hFile >= 0)
        CloseDescriptor(false);
}

void CFile::Flush()
{
    if (m_hFile >= 0 && ::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, m_strFileName);
}

void CFile::Close()
{
    if (m_hFile >= 0)
        CloseDescriptor(true);
}

UINT CFile::GetBufferPtr(UINT, UINT, void**, void**) { return 0; }

void CFile::CloseDescriptor(bool reportErrors)
{
    const int fd = m_hFile;
    m_hFile = -1;
    if (::close(fd) != 0 && reportErrors && errno != EINTR)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, m_strFileName);
}
