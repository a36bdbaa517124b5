// Putting folder paths together once per folder.
#include "FolderPaths.h"

#include "BrellikDoc.h"

#include <algorithm>

CFolderPaths::CFolderPaths(const CBrellikDoc& doc) : CFolderPaths(doc.m_folders, doc.GetDerivedFolderPathCount()) {}

CFolderPaths::CFolderPaths(const CFolderTable& folders, int derivedCount) : m_folders(folders), m_nDerived(derivedCount)
{
}

const CString* CFolderPaths::Kept(int index)
{
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it)
        if (it->first == index)
            return &it->second;
    return nullptr;
}

const CString& CFolderPaths::Path(int index)
{
    const CFolderData& folder = m_folders[index];
    if (index >= m_nDerived)
        return folder.m_strPath;
    if (const CString* kept = Kept(index))
        return *kept;
    // Up the chain to the top or to a path already built (the parent, when folders are taken in
    // table order), then the names from there down.
    std::vector<int> chain;
    const CString* from = nullptr;
    for (int i = index; i >= 0; i = m_folders[i].m_nParent) {
        if (i != index && (from = Kept(i)) != nullptr)
            break;
        chain.push_back(i);
    }
    std::size_t length = from == nullptr ? 0 : from->str().size();
    for (int i : chain)
        length += m_folders[i].m_strName.str().size() + 1;
    std::string path;
    path.reserve(length);
    if (from != nullptr)
        path = from->str();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (from != nullptr || it != chain.rbegin())
            path += '\\';
        path += m_folders[*it].m_strName.str();
    }
    if (m_kept.size() >= kKept)
        m_kept.erase(m_kept.begin());
    m_kept.emplace_back(index, CString(std::move(path)));
    return m_kept.back().second;
}
