// What a strong catalogue's record tables must be beyond what every vault's tables must be: only
// this program writes them, so what its writer never makes is damage.
#pragma once

#include "VaultRecords.h"

// Whether every folder's stored path is its parent's path, a backslash and its name (its name
// alone at the top). Parents come before their children, which the caller has checked.
bool StrongFolderPathsFollowChain(const CFolderTable& folders);

// Whether two entries (files or folders) of one folder have the same name.
bool StrongHasDuplicateNames(const CFileTable& files, const CFolderTable& folders);
// Renames the later of any entries that share a name in one folder "name (2)", "name (3)" and so
// on (before a file's extension), the paths below a renamed folder with it, so a vault that may
// hold such entries becomes one a strong catalogue can.
void RenameStrongDuplicates(CFileTable& files, CFolderTable& folders);
