// A file written below a folder handle that appears under its name only when complete: it is
// written unnamed (O_TMPFILE) and linked in by Close, so a crash, a kill or an error leaves
// either the old file or nothing, never a part. Nothing but a regular file or a symbolic link
// (the link itself, never its target) is ever replaced.
#pragma once

#include "framework/DirectoryHandle.h"
#include "framework/File.h"
#include "framework/FileIdentity.h"
#include "framework/TemporaryFile.h"

#include <vector>

// What stands at an output's name, looked at without following a link.
enum class OutputTarget { none, regular, symbolicLink, folder, special };

FRAMEWORK_API OutputTarget AfxProbeOutput(const CDirectoryHandle& dir, const char* name);

class FRAMEWORK_API COutputFile : public CFile {
public:
    // expectAbsent: Create does not look at the name (the caller found or expects nothing
    // there); Close then fails with EEXIST if anything stands there, leaving it as it was.
    enum class Existing { refuse, replace, expectAbsent };
    // Why Create refused; system errors carry errno in the exception.
    enum class Refusal { none, exists, folder, special, input, system };

    COutputFile() = default;
    ~COutputFile() override;

    // Starts the output name in dir. An existing regular file or link is replaced on Close when
    // existing is replace; with refuse, Close fails if the name exists by then. A folder, FIFO,
    // device or socket at the name, or a file that is one of inputs (however it is reached), is
    // refused and never opened.
    Refusal Create(const CDirectoryHandle& dir, const char* name, Existing existing,
                   const std::vector<FileIdentity>& inputs, CFileException* error);

    // Links the complete file in under its name; throws CFileException on failure, leaving the
    // name as it was.
    void Close() override;
    // Drops the unfinished file.
    void Abort() override;
    // The folder handle given to Create stays open until Close or Abort, so no duplicate of it
    // is made: one system call less per file of a batch into one folder.
    void SetFolderOutlives(bool outlives) { m_bFolderOutlives = outlives; }

    // Every temporary name carries this marker, so a leftover can never pass for a finished file.
    static constexpr const char* kPartialMarker = CTemporaryFile::kMarker;
    // Removes temporary names in dir left by processes that no longer run; returns how many.
    // A writer calls it once per folder it writes into, before its first output there.
    static int RemoveStalePartials(const CDirectoryHandle& dir);

private:
    void Discard();

    CTemporaryFile m_temp;
    std::string m_strName;
    Existing m_existing = Existing::refuse;
    unsigned m_nMode = 0;
    bool m_bFolderOutlives = false;
};
