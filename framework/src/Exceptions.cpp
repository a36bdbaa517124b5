// The framework's exceptions and the messages the standard error box shows for them.
#include "framework/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <string>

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

namespace {

// What befell a file of this cause, in the words that come before its name.
const char* FileCauseText(int cause, int osError)
{
    switch (cause) {
    case CFileException::fileNotFound: return "File not found:";
    case CFileException::badPath: return "Invalid path:";
    case CFileException::tooManyOpenFiles: return "Too many open files while accessing";
    case CFileException::accessDenied: return "Access denied:";
    case CFileException::invalidFile: return "Not a usable file:";
    case CFileException::directoryFull: return "The directory is full:";
    case CFileException::badSeek: return "A seek failed on";
    case CFileException::hardIO: return "A hardware I/O error occurred while accessing";
    case CFileException::sharingViolation: return "A sharing violation occurred while accessing";
    case CFileException::lockViolation: return "A locking violation occurred while accessing";
    case CFileException::diskFull:
        // EFBIG: the file system's or the process's largest file size, not free space.
        return osError == EFBIG ? "The file size limit was reached while writing" : "The disk is full while writing";
    case CFileException::endOfFile: return "An attempt was made to access beyond the end of";
    default: return "An unexpected error occurred while accessing";
    }
}

const char* ArchiveCauseText(int cause)
{
    switch (cause) {
    case CArchiveException::endOfFile: return "Unexpected end of data (the file is damaged or truncated)";
    case CArchiveException::readOnly: return "Tried to write to an archive opened for loading";
    case CArchiveException::writeOnly: return "Tried to read from an archive opened for storing";
    case CArchiveException::badIndex:
    case CArchiveException::badClass:
    case CArchiveException::badSchema: return "The file's contents are damaged";
    default: return "An unexpected error occurred while reading or writing an archive";
    }
}

}  // namespace

CString CFileException::GetErrorMessage() const
{
    CString msg = FileCauseText(m_cause, m_lOsError);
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

CString CFileException::GetErrorReason() const
{
    if (m_strFileName.IsEmpty())
        return GetErrorMessage();
    std::string what = FileCauseText(m_cause, m_lOsError);
    if (what.back() == ':')
        what.pop_back();
    if (m_lOsError != 0)
        what += std::string(" (") + std::strerror(m_lOsError) + ")";
    return CString(what);
}

CString CMemoryException::GetErrorMessage() const { return "Out of memory."; }

CString CInvalidArgException::GetErrorMessage() const { return "Invalid argument."; }

CString CArchiveException::GetErrorMessage() const
{
    CString msg = ArchiveCauseText(m_cause);
    if (!m_strFileName.IsEmpty())
        msg += ": " + m_strFileName;
    msg += ".";
    return msg;
}

CString CArchiveException::GetErrorReason() const
{
    return m_strFileName.IsEmpty() ? GetErrorMessage() : CString(ArchiveCauseText(m_cause));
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
