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

// The longest name of one path component that Linux file systems take, in bytes.
inline constexpr int kLongestHostName = 255;

// A name that fits in kLongestHostName bytes: the name itself, or its start cut at a character
// boundary, then '~' and eight hexadecimal digits of a hash of the whole name (so that names
// with the same start stay apart), then its extension.
CString FitHostName(const CString& name);

// The host form of a safe folder path: its non-empty components, each fitted, joined with '/'.
// shortened, when given, tells whether a component had to be fitted.
CString FolderPathToHost(const CString& vaultPath, bool* shortened = nullptr);

// The non-empty components of a safe folder path, each fitted: the host folders it names.
std::vector<std::string> FolderComponents(const CString& vaultPath);

// A file name to propose in a save dialog, made safe and fitted.
CString SafeProposedName(const CString& name);

// Joins two host path parts with one '/', leaving out an empty part.
CString JoinHostPath(const CString& a, const CString& b);
