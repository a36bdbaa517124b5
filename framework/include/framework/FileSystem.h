// File-system helpers: status, directory listing and creation, and the one place where a path
// inside a vault (backslash-separated) meets a host path (slash-separated).
#pragma once

#include "framework/String.h"
#include "framework/Types.h"

#include <functional>
#include <vector>

struct FileStatus {
    bool exists = false;
    bool isDirectory = false;
    bool isRegular = false;
    ULONGLONG size = 0;
    ULONGLONG device = 0;
    ULONGLONG inode = 0;
};

// Follows symbolic links, as opening the path would.
FRAMEWORK_API FileStatus AfxGetFileStatus(const char* path);

struct DirectoryEntry {
    CString name;
    bool isDirectory = false;  // a link to a folder counts as a folder here
    bool isLink = false;       // a symbolic link, whatever it leads to
};

// Lists a directory's entries (without "." and ".."), in the order the file system gives them.
// Returns false when the directory cannot be opened.
FRAMEWORK_API bool AfxListDirectory(const char* path, std::vector<DirectoryEntry>& entries);

enum class CreateDirectoryResult { created, alreadyExists, failed };
FRAMEWORK_API CreateDirectoryResult AfxCreateDirectory(const char* path);

// Vault paths use '\' as separator; host paths use '/'.
FRAMEWORK_API CString VaultPathToHost(const CString& vaultPath);
FRAMEWORK_API CString HostPathToVault(const CString& hostPath);

// The last component of a host path (after the last '/'), the whole path when it has none.
FRAMEWORK_API CString AfxHostBaseName(const CString& hostPath);

// Removes a file; true when it is gone afterwards.
FRAMEWORK_API bool AfxRemoveFile(const char* path);
