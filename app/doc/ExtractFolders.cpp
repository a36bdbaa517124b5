// Making and reopening Extract All's folders below the base folder's handle.
#include "ExtractFolders.h"

#include "SafePath.h"

#include <framework/OutputFile.h>

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>

namespace {
bool OutOfDescriptors(int err) { return err == EMFILE || err == ENFILE; }
}  // namespace

CExtractFolders::CExtractFolders(const CFolderTable& folders, int derived, const CDirectoryHandle& base)
    : m_folders(folders), m_nDerived(derived), m_base(base), m_nBudget(HandleBudget()),
      m_place(static_cast<std::size_t>(folders.GetSize()), Place::pending),
      m_error(static_cast<std::size_t>(folders.GetSize()), 0)
{
}

std::size_t CExtractFolders::HandleBudget()
{
    constexpr std::size_t kMost = 64;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMost;
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) / 4, 1, kMost);
}

bool CExtractFolders::Release(int keep)
{
    bool released = false;
    for (auto it = m_recent.begin(); it != m_recent.end();) {
        if (*it == keep) {
            ++it;
            continue;
        }
        m_open.erase(*it);
        it = m_recent.erase(it);
        released = true;
    }
    return released;
}

bool IsChainedFolder(const CFolderTable& folders, int derived, int index)
{
    const CFolderData& f = folders[index];
    if (!IsSafeEntryName(f.m_strName))
        return false;
    if (index < derived)
        return true;
    // A stored path that is the parent's path and the name: the same folder as the chain gives.
    const std::string& path = f.m_strPath.str();
    const std::string& name = f.m_strName.str();
    if (f.m_nParent < 0)
        return path == name;
    if (f.m_nParent < derived)
        return false;
    const std::string& parent = folders[f.m_nParent].m_strPath.str();
    return path.size() == parent.size() + 1 + name.size() && path.compare(0, parent.size(), parent) == 0 &&
           path[parent.size()] == '\\' && path.compare(parent.size() + 1, name.size(), name) == 0;
}

bool CExtractFolders::Chained(int index) const { return IsChainedFolder(m_folders, m_nDerived, index); }

CExtractFolders::Place CExtractFolders::Make(int index)
{
    const auto at = static_cast<std::size_t>(index);
    const CFolderData& f = m_folders[index];
    CDirectoryHandle handle;
    CDirectoryHandle::Result result;
    if (Chained(index)) {
        if (f.m_nParent >= 0 && State(f.m_nParent) != Place::made)
            return m_place[at] = Place::below;
        const CDirectoryHandle* parent = f.m_nParent < 0 ? &m_base : Get(f.m_nParent);
        if (parent == nullptr) {
            m_error[at] = ENOENT;
            return m_place[at] = Place::failed;
        }
        result = handle.MakeChild(*parent, FitHostName(f.m_strName));
        if (result == CDirectoryHandle::Result::failed && OutOfDescriptors(handle.GetError()) && Release(f.m_nParent))
            result = handle.MakeChild(*parent, FitHostName(f.m_strName));
    } else {
        const CString path = index < m_nDerived ? CString() : f.m_strPath;
        if (index < m_nDerived || !IsSafeFolderPath(path))
            return m_place[at] = Place::unsafe;
        result = handle.OpenBeneath(m_base, FolderComponents(path), true);
        if (result == CDirectoryHandle::Result::failed && OutOfDescriptors(handle.GetError()) && Release(-1))
            result = handle.OpenBeneath(m_base, FolderComponents(path), true);
    }
    switch (result) {
    case CDirectoryHandle::Result::opened:
        (void)COutputFile::RemoveStalePartials(handle);  // what a killed run left there
        Keep(index, std::move(handle));
        return m_place[at] = Place::made;
    case CDirectoryHandle::Result::symbolicLink: return m_place[at] = Place::link;
    default: m_error[at] = handle.GetError(); return m_place[at] = Place::failed;
    }
}

const CDirectoryHandle* CExtractFolders::Cached(int index)
{
    const auto it = m_open.find(index);
    if (it == m_open.end())
        return nullptr;
    m_recent.splice(m_recent.begin(), m_recent, it->second.second);
    return &it->second.first;
}

void CExtractFolders::Keep(int index, CDirectoryHandle&& handle)
{
    if (const auto it = m_open.find(index); it != m_open.end()) {
        it->second.first = std::move(handle);
        m_recent.splice(m_recent.begin(), m_recent, it->second.second);
        return;
    }
    while (!m_open.empty() && m_open.size() >= m_nBudget) {
        m_open.erase(m_recent.back());
        m_recent.pop_back();
    }
    m_recent.push_front(index);
    m_open.emplace(index, std::make_pair(std::move(handle), m_recent.begin()));
}

const CDirectoryHandle* CExtractFolders::Get(int index)
{
    if (State(index) != Place::made)
        return nullptr;
    if (const CDirectoryHandle* open = Cached(index))
        return open;
    if (!Reopen(index) && !(OutOfDescriptors(errno) && Release(-1) && Reopen(index)))
        return nullptr;
    return Cached(index);
}

bool CExtractFolders::Reopen(int index)
{
    // Up the chain to an open ancestor (or the base, or a folder placed by its stored path),
    // then down again by name.
    std::vector<int> chain;
    const CDirectoryHandle* from = nullptr;
    for (int i = index;;) {
        if (const CDirectoryHandle* open = Cached(i)) {
            from = open;
            break;
        }
        chain.push_back(i);
        if (!Chained(i))
            break;
        if (m_folders[i].m_nParent < 0) {
            from = &m_base;
            break;
        }
        i = m_folders[i].m_nParent;
    }
    CDirectoryHandle here;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        CDirectoryHandle next;
        const CFolderData& f = m_folders[*it];
        const CDirectoryHandle::Result r =
            it == chain.rbegin() && from == nullptr
                ? next.OpenBeneath(m_base, FolderComponents(f.m_strPath), false)
                : next.OpenChild(it == chain.rbegin() ? *from : here, FitHostName(f.m_strName));
        if (r != CDirectoryHandle::Result::opened) {
            errno = next.GetError();
            return false;
        }
        here = std::move(next);
    }
    Keep(index, std::move(here));
    return true;
}
