// Looking records up by their stored path and checking a vault file end to end: logic over the
// document that every front end can use.
#pragma once

#include <BrellikDoc.h>

#include <functional>
#include <vector>

// The stored path of a file record: its folder's path, a backslash and its name; the name
// alone at the root.
CString StoredPathOf(const CBrellikDoc& doc, int index);

// The file records whose stored path is path. '/' is taken for '\', and separators at the
// start are ignored.
std::vector<int> FindFileRecords(const CBrellikDoc& doc, const CString& path);

struct VaultCheck {
    bool sound = false;
    CString problem;  // the first problem found, when not sound
};

// Reads the whole current vault file of an opened document: header, trailer, the length that
// the catalogue implies, and every content block decrypted in full, whose zero fill must come
// back as zeros. Progress goes to percent (0 to 100).
VaultCheck CheckVaultFile(CBrellikDoc& doc, const std::function<void(int)>& percent);
