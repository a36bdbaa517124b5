// The live entries of a vault by folder and name, for the length of one add: a tree of many
// files looks each of its names up at once instead of through every record.
#pragma once

#include "VaultRecords.h"

#include <string>
#include <unordered_map>

class CEntryIndex {
public:
    void Build(const CFileTable& files, const CFolderTable& folders);
    // The index of the live file or the folder of that name, or -1.
    int File(int folder, const CString& name) const;
    int Folder(int parent, const CString& name) const;
    void NoteFile(int folder, const CString& name, int index);
    void ForgetFile(int folder, const CString& name);
    void NoteFolder(int parent, const CString& name, int index);

private:
    struct Key {
        int folder;
        std::string name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept
        {
            return std::hash<std::string>()(key.name) ^ (std::hash<int>()(key.folder) * 0x9E3779B97F4A7C15ULL);
        }
    };
    static int Find(const std::unordered_map<Key, int, KeyHash>& map, int folder, const CString& name);
    std::unordered_map<Key, int, KeyHash> m_files;
    std::unordered_map<Key, int, KeyHash> m_folders;
};
