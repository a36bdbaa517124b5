// Complete-or-absent outputs below a folder handle: what may be replaced is decided here, the
// temporary file and its commit are CTemporaryFile's.
#include "framework/OutputFile.h"

#include "framework/Exceptions.h"
#include "framework/HostFile.h"
#include "framework/TemporaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowErrno(int err, const std::string& name)
{
    AfxThrowFileException(CFileException::CauseFromErrno(err), err, CString(name));
}

}  // namespace

OutputTarget AfxProbeOutput(const CDirectoryHandle& dir, const char* name)
{
    struct stat st {};
    if (::fstatat(dir.GetDescriptor(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return OutputTarget::none;
    if (S_ISREG(st.st_mode))
        return OutputTarget::regular;
    if (S_ISLNK(st.st_mode))
        return OutputTarget::symbolicLink;
    if (S_ISDIR(st.st_mode))
        return OutputTarget::folder;
    return OutputTarget::special;
}

COutputFile::~COutputFile() { Discard(); }

COutputFile::Refusal COutputFile::Create(const CDirectoryHandle& dir, const char* name, Existing existing,
                                         const std::vector<FileIdentity>& inputs, CFileException* error)
{
    Discard();
    m_strFileName = name;
    const auto fail = [&](int err) {
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(err), err, CString(name));
        return Refusal::system;
    };
    if (!dir.IsOpen())
        return fail(EBADF);

    struct stat st {};
    m_nMode = AfxDefaultFileMode();
    if (existing == Existing::expectAbsent) {
        // Nothing to refuse or keep: the commit never replaces, so whatever is there stays.
    } else if (::fstatat(dir.GetDescriptor(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
            return Refusal::folder;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return Refusal::special;
        if (existing == Existing::refuse)
            return Refusal::exists;
        // The file itself, or what a link there leads to: replacing either must not destroy
        // what is being read.
        struct stat target {};
        const bool haveTarget = S_ISREG(st.st_mode) || ::fstatat(dir.GetDescriptor(), name, &target, 0) == 0;
        if (S_ISREG(st.st_mode))
            target = st;
        FileIdentity there;
        there.exists = haveTarget;
        there.device = static_cast<ULONGLONG>(target.st_dev);
        there.inode = static_cast<ULONGLONG>(target.st_ino);
        for (const FileIdentity& input : inputs)
            if (input.SameFile(there))
                return Refusal::input;
        if (S_ISREG(st.st_mode))
            m_nMode = st.st_mode & 0777;  // a replaced file keeps its permissions
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    m_strName = name;
    m_existing = existing;
    if (const int err = m_temp.Create(dir.GetDescriptor(), kPartialMarker, true, m_bFolderOutlives); err != 0)
        return fail(err);
    m_hFile = m_temp.Descriptor();
    return Refusal::none;
}

void COutputFile::Close()
{
    if (!m_temp.IsOpen()) {
        CFile::Close();
        return;
    }
    try {
        if (const int err = AfxSetFileMode(m_hFile, m_nMode); err != 0)
            ThrowErrno(err, m_strName);
        if (const int err = m_temp.Commit(m_strName, m_existing == Existing::replace); err != 0)
            ThrowErrno(err, m_strName);
    } catch (...) {
        Discard();
        throw;
    }
    m_hFile = -1;
    if (::close(m_temp.Release()) != 0 && errno != EINTR)
        ThrowErrno(errno, m_strName);  // already in place; the data reached the page cache
}

void COutputFile::Abort() { Discard(); }

void COutputFile::Discard()
{
    m_hFile = -1;
    m_temp.Abort();
}

int COutputFile::RemoveStalePartials(const CDirectoryHandle& dir)
{
    return CTemporaryFile::RemoveStale(dir.GetDescriptor(), kPartialMarker);
}
