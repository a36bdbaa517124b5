// Folder paths for work that goes through many records (listing, extracting, sorting): each is
// put together once per folder, not once per record. Paths that the vault stores are handed out
// as they are; a version-2 path is built from its nearest kept ancestor. Only a few built paths
// are kept, so a deep chain costs time in proportion to what is asked, never a copy per folder.
#pragma once

#include "VaultRecords.h"

#include <framework/String.h>

#include <utility>
#include <vector>

class CBrellikDoc;

class CFolderPaths {
public:
    explicit CFolderPaths(const CBrellikDoc& doc);
    // derivedCount: how many leading folders store no path (version 2), only the chain.
    CFolderPaths(const CFolderTable& folders, int derivedCount);

    // The stored path of folder index (backslashes); valid until the next call.
    const CString& Path(int index);

private:
    static constexpr std::size_t kKept = 8;

    const CString* Kept(int index);

    const CFolderTable& m_folders;
    int m_nDerived;
    std::vector<std::pair<int, CString>> m_kept;  // most recently built last
};
