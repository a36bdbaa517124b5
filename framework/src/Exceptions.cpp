// The framework's exceptions and the messages the standard error box shows for them.
#include "framework/Exceptions.h"

#include <cerrno>
#include <cstring>

CException::~CException() = default;

int CFileException::CauseFromErrno(int err)
{
    switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case EIO: return hardIO;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    default: return genericException;
    }
}

CString CFileException::GetErrorMessage() const
{
    const char* what = "An unexpected error occurred while accessing";
    switch (m_cause) {
    case fileNotFound: what = "File not found:"; break;
    case badPath: what = "Invalid path:"; break;
    case tooManyOpenFiles: what = "Too many open files while accessing"; break;
    case accessDenied: what = "Access denied:"; break;
    case invalidFile: what = "Not a usable file:"; break;
    case directoryFull: what = "The directory is full:"; break;
    case badSeek: what = "A seek failed on"; break;
    case hardIO: what = "A hardware I/O error occurred while accessing"; break;
    case sharingViolation: what = "A sharing violation occurred while accessing"; break;
    case lockViolation: what = "A locking violation occurred while accessing"; break;
    case diskFull:
        // EFBIG: the file system's or the process's largest file size, not free space.
        what = m_lOsError == EFBIG ? "The file size limit was reached while writing" : "The disk is full while writing";
        break;
    case endOfFile: what = "An attempt was made to access beyond the end of"; break;
    default: break;
    }
    CString msg = what;
    msg += " ";
    msg += m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
    if (m_lOsError != 0) {
        msg += " (";
        msg += std::strerror(m_lOsError);
        msg += ")";
    }
    msg += ".";
    return msg;
}

CString CMemoryException::GetErrorMessage() const { return "Out of memory."; }

CString CInvalidArgException::GetErrorMessage() const { return "Invalid argument."; }

CString CArchiveException::GetErrorMessage() const
{
    CString msg;
    switch (m_cause) {
    case endOfFile: msg = "Unexpected end of data (the file is damaged or truncated)"; break;
    case readOnly: msg = "Tried to write to an archive opened for loading"; break;
    case writeOnly: msg = "Tried to read from an archive opened for storing"; break;
    case badIndex:
    case badClass:
    case badSchema: msg = "The file's contents are damaged"; break;
    default: msg = "An unexpected error occurred while reading or writing an archive"; break;
    }
    if (!m_strFileName.IsEmpty())
        msg += ": " + m_strFileName;
    msg += ".";
    return msg;
}

CString CUserException::GetErrorMessage() const { return "The operation was cancelled."; }

void AfxThrowFileException(int cause, int osError, const CString& fileName)
{
    throw CFileException(cause, osError, fileName);
}

void AfxThrowMemoryException() { throw CMemoryException(); }

void AfxThrowInvalidArgException() { throw CInvalidArgException(); }

void AfxThrowArchiveException(int cause, const CString& fileName) { throw CArchiveException(cause, fileName); }

void AfxThrowUserException() { throw CUserException(); }
