// The folders of an Extract All, each made once below its parent's handle. Handles of recent
// folders stay open (a few, not one per folder, and fewer under a low limit of open files); one
// that was let go is opened again from its nearest open ancestor, never through a link.
#pragma once

#include "VaultRecords.h"

#include <framework/DirectoryHandle.h>

#include <list>
#include <unordered_map>
#include <vector>

// Whether folder index is where its parent's chain puts it: a safe name, and a stored path (if
// any) that is the parent's path and the name. One that is not is placed by its stored path.
bool IsChainedFolder(const CFolderTable& folders, int derived, int index);

class CExtractFolders {
public:
    enum class Place : unsigned char {
        pending,
        made,
        unsafe,  // its stored path could leave the target folder
        link,    // a symbolic link stands where it goes: not followed
        failed,  // it could not be made
        below,   // below a folder that is one of the three above
    };

    // derived: how many leading records have no stored path (version 2), only the chain.
    CExtractFolders(const CFolderTable& folders, int derived, const CDirectoryHandle& base);

    // Makes folder index, whose parent was made before it (the table is in pre-order).
    Place Make(int index);
    Place State(int index) const { return m_place[static_cast<std::size_t>(index)]; }
    int Error(int index) const { return m_error[static_cast<std::size_t>(index)]; }
    // The handle of a made folder; nullptr when it can no longer be opened.
    const CDirectoryHandle* Get(int index);
    // Closes the kept handles but that of folder keep (-1: all), so that others can be opened
    // when the process has run out of descriptors; false when there was none to close.
    bool Release(int keep);

    // How many handles are kept open at most: a quarter of the process's limit of open files,
    // and never more than 64, so the vault, the outputs and the walks have room.
    static std::size_t HandleBudget();

private:
    // Whether the folder goes by name below its parent; otherwise its stored path is walked
    // from the base.
    bool Chained(int index) const;
    void Keep(int index, CDirectoryHandle&& handle);
    const CDirectoryHandle* Cached(int index);
    bool Reopen(int index);

    const CFolderTable& m_folders;
    int m_nDerived;
    const CDirectoryHandle& m_base;
    std::size_t m_nBudget;
    std::vector<Place> m_place;
    std::vector<int> m_error;
    std::list<int> m_recent;  // most recently used first
    std::unordered_map<int, std::pair<CDirectoryHandle, std::list<int>::iterator>> m_open;
};
