// The safe-save file: a file opened for creation is written beside its target and replaces it
// only on Close; Abort, a failure or destruction without Close leave the target as it was.
#pragma once

#include "framework/File.h"

class FRAMEWORK_API CMirrorFile : public CFile {
public:
    CMirrorFile() = default;
    ~CMirrorFile() override;

    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
    void Abort() override;
    void Close() override;

    // A durable file (the default) is flushed to disk, and its directory synced, before it
    // replaces the target. Extracted copies need only the atomic replacement, and one that
    // replaces nothing is written under its own name (removed again unless completed).
    void SetDurable(bool durable) { m_bDurable = durable; }

    // The temporary file's path while a creation is in progress, else empty.
    const CString& GetMirrorPath() const { return m_strMirrorName; }

    // Every temporary file the safe save makes carries this marker in its name, so a leftover
    // one can never be taken for a finished file.
    static constexpr const char* kMirrorMarker = ".brellik-partial-";

    // Removes leftover temporary files of the given target (from a crash) that no live process
    // is writing. Returns the count removed. It lists the target's directory, so callers use it
    // before a save, not before each of many extracted files.
    static int RemoveStaleMirrors(const char* targetPath);

private:
    void DiscardMirror();

    CString m_strMirrorName;
    bool m_bDurable = true;
    bool m_bInPlace = false;  // created under the target's name: nothing to rename
};
