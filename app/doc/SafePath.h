// What a vault's names may become on this system: a vault from someone else is outside input,
// and its names must never steer a write outside the folder being extracted into.
#pragma once

#include <framework/String.h>

#include <string>
#include <vector>

// A stored file name usable as one host path component: not empty, ".", "..", and without
// '/', '\' or NUL.
bool IsSafeEntryName(const CString& name);

// A stored folder path that stays inside the extraction folder: relative, no "." or ".."
// component, no '/' or NUL inside a component. Empty components (doubled backslashes) are
// ignored, and a wholly empty path is the vault's root. A ':' is an ordinary character here.
bool IsSafeFolderPath(const CString& vaultPath);

// The non-empty components of a folder path.
std::vector<std::string> FolderComponents(const CString& vaultPath);

// The host form of a safe folder path: its non-empty components joined with '/'.
CString FolderPathToHost(const CString& vaultPath);

// A file name to propose in a save dialog, made safe.
CString SafeProposedName(const CString& name);

// Joins two host path parts with one '/', leaving out an empty part.
CString JoinHostPath(const CString& a, const CString& b);
