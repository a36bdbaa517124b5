// The tree a mount shows: the vault's folders and files under the host names Extract All gives
// them, without what Extract All leaves out for safety. Built once; read from many threads.
#pragma once

#include <VaultRecords.h>

#include <framework/Types.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class IVaultContent;

struct CMountNode {
    std::string m_name;  // the host name; empty for the root
    std::size_t m_nParent = 0;
    bool m_bFolder = false;
    int m_nRecord = -1;  // a file's record in the vault's file table
    ULONGLONG m_nSize = 0;
    std::vector<std::size_t> m_children;  // in the order the vault lists them
};

class CMountTree {
public:
    // Node 0 is the root. Only records whose content the vault file holds are shown.
    void Build(const CFileTable& files, const CFolderTable& folders, int derivedFolders, const IVaultContent& content);

    std::size_t Count() const { return m_nodes.size(); }
    const CMountNode& Node(std::size_t at) const { return m_nodes[at]; }
    // The child of folder parent named name, or -1.
    long Lookup(std::size_t parent, const std::string& name) const;

    std::size_t FileCount() const { return m_nFiles; }
    ULONGLONG TotalBytes() const { return m_nBytes; }

private:
    std::size_t AddChild(std::size_t parent, const std::string& name, bool folder);
    // The folder name names in parent, made when there is none; -1 when a file holds the name.
    long FolderChild(std::size_t parent, const std::string& name);

    std::vector<CMountNode> m_nodes;
    // Children by name, one map per folder node.
    std::unordered_map<std::size_t, std::unordered_map<std::string, std::size_t>> m_byName;
    std::size_t m_nFiles = 0;
    ULONGLONG m_nBytes = 0;
};
