// The one open file a vault's catalogue was read from. Every later read of the vault (content
// blocks, the stored blocks a save copies) goes through it, so a program that replaces the
// path meanwhile can never mix two vaults' bytes. A vault opened for changing also holds the
// writer's lock on it, from the open until the document lets it go.
#pragma once

#include <framework/FileIdentity.h>
#include <framework/String.h>

#include <utility>

class CVaultSnapshot {
public:
    enum class OpenResult {
        writable,  // open, and this process is the vault's one writer
        readOnly,  // open for reading; ReadOnlyReason says why no change is possible
        inUse,     // another open holds the writer's lock; Holder names it
        failed,    // Error holds the errno
    };

    CVaultSnapshot() = default;
    ~CVaultSnapshot() { Close(); }
    CVaultSnapshot(const CVaultSnapshot&) = delete;
    CVaultSnapshot& operator=(const CVaultSnapshot&) = delete;

    OpenResult Open(const CString& path, bool forChange);
    // After a save, the committed file (its descriptor, now owned) is the vault.
    void Adopt(int fd, const CString& path, bool locked);
    void Close();
    // Trades open files (and locks) with other, for a document that sets its vault aside.
    void Swap(CVaultSnapshot& other) noexcept;
    // Opens the file other holds once more, under path: the same open file, so the same lock,
    // which stays while either holds it. For opening again the vault that is open.
    OpenResult Share(const CVaultSnapshot& other, const CString& path);

    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }
    const CString& Path() const { return m_strPath; }
    // The file and its state when it was opened or committed.
    const FileIdentity& Identity() const { return m_identity; }
    // Whether the open file itself was written to since, by another program: this one's own
    // saves in place are noted.
    bool WasRewritten() const;
    // This process has just changed the open file itself (a save in place, under the lock).
    void NoteOwnWrite();
    bool IsReadOnly() const { return m_bReadOnly; }
    const CString& ReadOnlyReason() const { return m_strReadOnlyReason; }
    long Holder() const { return m_nHolder; }
    // Why the vault, open read-only, cannot be changed, when the caller knows better.
    void SetReadOnlyReason(const CString& reason) { m_strReadOnlyReason = reason; }
    int Error() const { return m_nError; }
    // A new descriptor on the same open file, for one reader; throws CFileException.
    int Duplicate() const;

private:
    int m_fd = -1;
    CString m_strPath;
    FileIdentity m_identity;
    bool m_bReadOnly = true;
    CString m_strReadOnlyReason;
    long m_nHolder = 0;
    int m_nError = 0;
};
