// The tree a mount shows, placed as Extract All places the vault's folders and files.
#include "MountTree.h"

#include <ExtractFolders.h>
#include <SafePath.h>
#include <VaultContent.h>

void CMountTree::Build(const CFileTable& files, const CFolderTable& folders, int derivedFolders,
                       const IVaultContent& content)
{
    m_nodes.assign(1, CMountNode{});
    m_nodes[0].m_bFolder = true;
    m_byName.clear();
    m_nFiles = 0;
    m_nBytes = 0;

    // The folder table is in pre-order, so a parent is placed (or left out) before its children.
    std::vector<long> placed(static_cast<std::size_t>(folders.GetSize()), -1);
    for (int i = 0; i < folders.GetSize(); ++i) {
        const CFolderData& f = folders[i];
        long node = -1;
        if (IsChainedFolder(folders, derivedFolders, i)) {
            if (f.m_nParent < 0)
                node = FolderChild(0, FitHostName(f.m_strName).str());
            else if (placed[static_cast<std::size_t>(f.m_nParent)] >= 0)
                node = FolderChild(static_cast<std::size_t>(placed[static_cast<std::size_t>(f.m_nParent)]),
                                   FitHostName(f.m_strName).str());
        } else if (i >= derivedFolders && IsSafeFolderPath(f.m_strPath)) {
            // Placed by its stored path from the top, as Extract All opens it.
            node = 0;
            for (const std::string& component : FolderComponents(f.m_strPath)) {
                node = FolderChild(static_cast<std::size_t>(node), component);
                if (node < 0)
                    break;
            }
        }
        placed[static_cast<std::size_t>(i)] = node;
    }

    for (int i = 0; i < files.GetSize(); ++i) {
        const CFileData& f = files[i];
        if (f.m_bDeleted || !content.HasContent(i) || !IsSafeEntryName(f.m_strName))
            continue;
        if (f.m_nFolder >= folders.GetSize())
            continue;
        const long folder = f.m_nFolder < 0 ? 0 : placed[static_cast<std::size_t>(f.m_nFolder)];
        if (folder < 0)
            continue;  // its folder was left out
        const std::string name = FitHostName(f.m_strName).str();
        const long existing = Lookup(static_cast<std::size_t>(folder), name);
        std::size_t at;
        if (existing >= 0) {
            // A later file of the same name replaces the earlier, as Extract All's replace leaves
            // it; a folder of that name stays, as no file can be written over it.
            if (m_nodes[static_cast<std::size_t>(existing)].m_bFolder)
                continue;
            at = static_cast<std::size_t>(existing);
            m_nBytes -= m_nodes[at].m_nSize;
            --m_nFiles;
        } else {
            at = AddChild(static_cast<std::size_t>(folder), name, false);
        }
        m_nodes[at].m_nRecord = i;
        m_nodes[at].m_nSize = f.m_nSize;
        m_nBytes += f.m_nSize;
        ++m_nFiles;
    }
}

long CMountTree::Lookup(std::size_t parent, const std::string& name) const
{
    const auto folder = m_byName.find(parent);
    if (folder == m_byName.end())
        return -1;
    const auto child = folder->second.find(name);
    return child == folder->second.end() ? -1 : static_cast<long>(child->second);
}

std::size_t CMountTree::AddChild(std::size_t parent, const std::string& name, bool folder)
{
    const std::size_t at = m_nodes.size();
    CMountNode node;
    node.m_name = name;
    node.m_nParent = parent;
    node.m_bFolder = folder;
    m_nodes.push_back(std::move(node));
    m_nodes[parent].m_children.push_back(at);
    m_byName[parent].emplace(name, at);
    return at;
}

long CMountTree::FolderChild(std::size_t parent, const std::string& name)
{
    const long existing = Lookup(parent, name);
    if (existing >= 0)
        return m_nodes[static_cast<std::size_t>(existing)].m_bFolder ? existing : -1;
    return static_cast<long>(AddChild(parent, name, true));
}
