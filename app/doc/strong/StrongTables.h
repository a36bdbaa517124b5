// What a strong catalogue's record tables must be beyond what every vault's tables must be: only
// this program writes them, so what its writer never makes is damage.
#pragma once

#include "VaultRecords.h"

// Whether every folder's stored path is its parent's path, a backslash and its name (its name
// alone at the top). Parents come before their children, which the caller has checked.
bool StrongFolderPathsFollowChain(const CFolderTable& folders);
