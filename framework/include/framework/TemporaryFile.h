// A new file made in its target's folder that takes the target's name only when complete: it
// is unnamed (O_TMPFILE) where the file system allows, otherwise under a hidden marked name.
// Every file that is written and then committed into place (a vault's save, an extracted
// file, a tool's output) is made through this one class.
#pragma once

#include "framework/Export.h"

#include <string>
#include <sys/types.h>

// The mode a new file gets: 0666 less the umask the process started with. The umask is read
// once, when the framework is loaded, and never changed (umask() is process-wide, and setting
// it to read it races with every thread that creates a file).
FRAMEWORK_API mode_t AfxDefaultFileMode();

class FRAMEWORK_API CTemporaryFile {
public:
    // Every temporary name carries this marker, so a leftover can never pass for a finished file.
    static constexpr const char* kMarker = ".brellik-partial-";

    // The start of the temporary names for the file named base: ".base" and the marker, base
    // cut (never inside a UTF-8 sequence) so that a process id and a unique suffix still fit.
    static std::string PrefixFor(const std::string& base);

    CTemporaryFile() = default;
    ~CTemporaryFile();  // never commits: an unfinished file is dropped
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    // Makes the file, private (0600) until the caller gives it its mode, in the folder dirFd
    // (borrowed; a duplicate is kept, unless dirOutlives says the caller keeps dirFd open until
    // the commit or the abort). A named temporary is prefix, this process's id and a unique
    // suffix; unnamed lets it be made without a name where the file system can.
    // Returns 0 or errno.
    int Create(int dirFd, const std::string& prefix, bool unnamed = true, bool dirOutlives = false);

    int Descriptor() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    bool IsUnnamed() const { return m_fd >= 0 && m_strName.empty(); }
    // The marked name in the folder while there is one, else empty.
    const std::string& TemporaryName() const { return m_strName; }

    // Gives the complete file the name target in the folder. With replace, whatever stands at
    // target is replaced (a link itself, never what it points to); without, the commit never
    // replaces and fails with EEXIST when the name is taken. Returns 0 or errno; on failure the
    // file stays uncommitted (Abort or destruction drops it).
    int Commit(const std::string& target, bool replace);
    // fsync of the folder, best effort: some file systems refuse it on directories.
    void SyncFolder() const;
    // The committed file's descriptor, now the caller's.
    int Release();
    // Closes and removes the file unless committed.
    void Abort();

    // Removes files in the folder dirFd whose names start with prefix and whose writer (the
    // process id that follows) no longer runs. Only regular files are removed. Returns the count.
    static int RemoveStale(int dirFd, const std::string& prefix);

    // For tests of the named path: with false, no file is made unnamed, as on a file system
    // without O_TMPFILE.
    static void AllowUnnamed(bool allow);

private:
    int LinkUnnamed(const std::string& name) const;
    int LinkUnderNewName();

    int m_fd = -1;
    int m_dirFd = -1;
    bool m_bOwnsDir = false;  // m_dirFd is a duplicate of the caller's, closed with the file
    std::string m_strPrefix;
    std::string m_strName;  // the marked name, when the file has one
    bool m_bCommitted = false;
};
