// The framework's exceptions: file, memory, invalid-argument, archive and user (cancel).
#pragma once

#include "framework/Object.h"
#include "framework/String.h"

class FRAMEWORK_API CException : public CObject {
public:
    ~CException() override;
    // A sentence for the person, as the standard error box shows it.
    virtual CString GetErrorMessage() const = 0;
    // The same without the file it names, for a front end that shows that name itself before
    // it; the whole sentence when it names none.
    virtual CString GetErrorReason() const { return GetErrorMessage(); }
};

class FRAMEWORK_API CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(int cause = none, int osError = 0, const CString& fileName = CString())
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }

    CString GetErrorMessage() const override;
    CString GetErrorReason() const override;
    static int CauseFromErrno(int err);

    int m_cause;
    int m_lOsError;  // errno
    CString m_strFileName;
};

class FRAMEWORK_API CMemoryException : public CException {
public:
    CString GetErrorMessage() const override;
};

class FRAMEWORK_API CInvalidArgException : public CException {
public:
    CString GetErrorMessage() const override;
};

class FRAMEWORK_API CArchiveException : public CException {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    explicit CArchiveException(int cause = none, const CString& fileName = CString())
        : m_cause(cause), m_strFileName(fileName)
    {
    }
    CString GetErrorMessage() const override;
    CString GetErrorReason() const override;

    int m_cause;
    CString m_strFileName;
};

// Ends an operation after the person has already been told why (or cancelled it).
class FRAMEWORK_API CUserException : public CException {
public:
    CString GetErrorMessage() const override;
};

[[noreturn]] FRAMEWORK_API void AfxThrowFileException(int cause, int osError = 0, const CString& fileName = CString());
[[noreturn]] FRAMEWORK_API void AfxThrowMemoryException();
[[noreturn]] FRAMEWORK_API void AfxThrowInvalidArgException();
[[noreturn]] FRAMEWORK_API void AfxThrowArchiveException(int cause, const CString& fileName = CString());
[[noreturn]] FRAMEWORK_API void AfxThrowUserException();
