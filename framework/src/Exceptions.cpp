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
    case CFileException::fileNotFound: return Brellik::Text("File not found:");
    case CFileException::badPath: return Brellik::Text("Invalid path:");
    case CFileException::tooManyOpenFiles: return Brellik::Text("Too many open files while accessing");
    case CFileException::accessDenied: return Brellik::Text("Access denied:");
    case CFileException::invalidFile: return Brellik::Text("Not a usable file:");
    case CFileException::directoryFull: return Brellik::Text("The directory is full:");
    case CFileException::badSeek: return Brellik::Text("A seek failed on");
    case CFileException::hardIO: return Brellik::Text("A hardware I/O error occurred while accessing");
    case CFileException::sharingViolation: return Brellik::Text("A sharing violation occurred while accessing");
    case CFileException::lockViolation: return Brellik::Text("A locking violation occurred while accessing");
    case CFileException::diskFull:
        // EFBIG: the file system's or the process's largest file size, not free space.
        return osError == EFBIG ? Brellik::Text("The file size limit was reached while writing")
                                : Brellik::Text("The disk is full while writing");
    case CFileException::endOfFile: return Brellik::Text("An attempt was made to access beyond the end of");
    default: return Brellik::Text("An unexpected error occurred while accessing");
    }
}

const char* ArchiveCauseText(int cause)
{
    switch (cause) {
    case CArchiveException::endOfFile:
        return Brellik::Text("Unexpected end of data (the file is damaged or truncated)");
    case CArchiveException::readOnly: return Brellik::Text("Tried to write to an archive opened for loading");
    case CArchiveException::writeOnly: return Brellik::Text("Tried to read from an archive opened for storing");
    case CArchiveException::badIndex:
    case CArchiveException::badClass:
    case CArchiveException::badSchema: return Brellik::Text("The file's contents are damaged");
    default: return Brellik::Text("An unexpected error occurred while reading or writing an archive");
    }
}

}  // namespace

CString CFileException::GetErrorMessage() const
{
    // Whole patterns, so that a window can translate them; the cause translates as an argument.
    const CString cause = AfxProgramText(FileCauseText(m_cause, m_lOsError));
    const CString name = m_strFileName.IsEmpty() ? AfxProgramText(Brellik::Text("an unnamed file")) : m_strFileName;
    if (m_lOsError != 0)
        return AfxFormat(Brellik::Text("%s %s (%s)."), cause.GetString(), name.GetString(), std::strerror(m_lOsError));
    return AfxFormat(Brellik::Text("%s %s."), cause.GetString(), name.GetString());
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

CString CMemoryException::GetErrorMessage() const { return AfxProgramText(Brellik::Text("Out of memory.")); }

CString CInvalidArgException::GetErrorMessage() const { return AfxProgramText(Brellik::Text("Invalid argument.")); }

CString CArchiveException::GetErrorMessage() const
{
    if (!m_strFileName.IsEmpty())
        return AfxFormat(Brellik::Text("%s: %s."), AfxProgramText(ArchiveCauseText(m_cause)).GetString(),
                         m_strFileName.GetString());
    return AfxFormat(Brellik::Text("%s."), AfxProgramText(ArchiveCauseText(m_cause)).GetString());
}

CString CArchiveException::GetErrorReason() const
{
    return m_strFileName.IsEmpty() ? GetErrorMessage() : CString(ArchiveCauseText(m_cause));
}

CString CUserException::GetErrorMessage() const
{
    return AfxProgramText(Brellik::Text("The operation was cancelled."));
}

void AfxThrowFileException(int cause, int osError, const CString& fileName)
{
    throw CFileException(cause, osError, fileName);
}

void AfxThrowMemoryException() { throw CMemoryException(); }

void AfxThrowInvalidArgException() { throw CInvalidArgException(); }

void AfxThrowArchiveException(int cause, const CString& fileName) { throw CArchiveException(cause, fileName); }

void AfxThrowUserException() { throw CUserException(); }
