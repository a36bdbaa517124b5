// The safe-save file: a file opened for creation is written beside its target and replaces it
// only on Close; Abort, a failure or destruction without Close leave the target as it was.
#pragma once

#include "framework/Exceptions.h"
#include "framework/File.h"
#include "framework/FileIdentity.h"
#include "framework/TemporaryFile.h"

// Why a commit refused to replace its target; nothing was changed.
class FRAMEWORK_API CCommitException : public CFileException {
public:
    enum Reason {
        changedMeanwhile,      // the target is no longer the file that was opened, or was rewritten
        appearedMeanwhile,     // a first save found a file at its name
        cannotKeepAttributes,  // owner, group, an extended attribute or the mode could not be kept
        cannotReplace,         // the target cannot be renamed over (a mount point, another file system)
        danglingLink,          // the target is a symbolic link to nothing (the detail: where it points)
    };
    CCommitException(Reason reason, int error, const CString& fileName, const CString& detail = CString());
    CString GetErrorMessage() const override;
    // Each sentence starts with the file's name, so none is left out.
    CString GetErrorReason() const override { return GetErrorMessage(); }

    Reason m_reason;
    int m_nCommitError;  // errno of the refused step, 0 when none
    CString m_strDetail;
};

class FRAMEWORK_API CMirrorFile : public CFile {
public:
    CMirrorFile() = default;
    ~CMirrorFile() override;

    // A creation whose name is a symbolic link pointing nowhere is refused at once with a
    // CCommitException (danglingLink): neither the link nor a file at its destination is made.
    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
    void Abort() override;
    void Close() override;

    // A durable file (the default) is flushed to disk, and its directory synced, before it
    // replaces the target; it is written unnamed where the file system allows, and it keeps
    // the owner, group, extended attributes and mode of the file it replaces or refuses to
    // commit. Extracted copies need only the atomic replacement, and one that replaces nothing
    // is written under its own name (removed again unless completed).
    void SetDurable(bool durable) { m_bDurable = durable; }

    // The state the target must still be in at the commit (the file opened earlier, unchanged),
    // or an identity that does not exist: then the commit never replaces a file that appeared
    // meanwhile. Without it the commit replaces whatever is there.
    void ExpectTarget(const FileIdentity& expected)
    {
        m_expected = expected;
        m_bHasExpected = true;
    }
    // Where the kept attributes come from (an open descriptor, not owned), instead of the file
    // that is at the target's path at the commit.
    void KeepAttributesOf(int fd) { m_nAttributesFrom = fd; }
    // Takes the writer's lock (framework/FileLock.h) on the new file before it gets its name,
    // and keeps it open after Close for TakeCommittedHandle.
    void LockAndKeepCommitted(bool keep) { m_bKeepCommitted = keep; }
    // The file is what the command running makes (a vault's save): a cancel asked for before the
    // rename still drops it, and the rename notes the command's change as made (framework/Cancel.h).
    void SetCompletesCommand(bool completes) { m_bCompletesCommand = completes; }
    // The committed file's descriptor, now the caller's; -1 when there is none.
    int TakeCommittedHandle();
    bool CommittedLocked() const { return m_bCommittedLocked; }

    // The temporary file's path while a creation is in progress, else empty. An unnamed
    // temporary file has none.
    const CString& GetMirrorPath() const { return m_strMirrorName; }
    bool IsUnnamed() const { return m_temp.IsUnnamed(); }

    // Every temporary file the safe save names carries this marker in its name, so a leftover
    // one can never be taken for a finished file.
    static constexpr const char* kMirrorMarker = CTemporaryFile::kMarker;

    // Removes leftover temporary files of the given target (from a crash) that no live process
    // is writing. Returns the count removed. It lists the target's directory, so callers use it
    // before a save, not before each of many extracted files.
    static int RemoveStaleMirrors(const char* targetPath);

private:
    void DiscardMirror();
    void KeepAttributes();
    void Commit(bool replace);
    [[noreturn]] void Fail(int err);
    [[noreturn]] void Refuse(CCommitException::Reason reason, int err, const CString& detail = CString());

    CTemporaryFile m_temp;
    CString m_strMirrorName;
    bool m_bCreating = false;
    bool m_bDurable = true;
    bool m_bInPlace = false;  // created under the target's name: nothing to rename
    FileIdentity m_expected;
    bool m_bHasExpected = false;
    int m_nAttributesFrom = -1;
    bool m_bKeepCommitted = false;
    bool m_bCompletesCommand = false;
    bool m_bCommittedLocked = false;
    int m_nCommitted = -1;
};
