// The folder path rule of strong catalogues.
#include "StrongTables.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool Narrow(const CStoredText& form) { return !form.wide; }

// Narrow names carried over from a classic vault are decoded string by string: a part that
// happens to be valid UTF-8 inside a path that is not decodes differently. Their bytes agree.
bool SameNarrowBytes(const CFolderData& folder, const CFolderData* parent)
{
    const CStoredText path = StoredFormRead(folder.m_strPath, folder.m_storedPath);
    const CStoredText name = StoredFormRead(folder.m_strName, folder.m_storedName);
    if (!Narrow(path) || !Narrow(name))
        return false;
    if (parent == nullptr)
        return path.bytes == name.bytes;
    const CStoredText above = StoredFormRead(parent->m_strPath, parent->m_storedPath);
    return Narrow(above) && path.bytes == above.bytes + '\\' + name.bytes;
}

using NameKey = std::pair<LONG, std::string>;

// name with " (n)" before its extension; a folder's name, or one with no dot past its start, at
// its end.
CString Numbered(const CString& name, int n, bool isFile)
{
    const std::string& text = name.str();
    const auto dot = isFile ? text.rfind('.') : std::string::npos;
    const std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0)
        return CString((text + suffix).c_str());
    return CString((text.substr(0, dot) + suffix + text.substr(dot)).c_str());
}

// The first entry of a name keeps it; a later one gets the first numbered name that no entry of
// the folder has.
class CUniqueNames {
public:
    CUniqueNames(const CFileTable& files, const CFolderTable& folders)
    {
        for (int i = 0; i < folders.GetSize(); ++i)
            m_taken.insert({folders[i].m_nParent, folders[i].m_strName.str()});
        for (int i = 0; i < files.GetSize(); ++i)
            m_taken.insert({files[i].m_nFolder, files[i].m_strName.str()});
    }

    CString Of(LONG folder, const CString& name, bool isFile)
    {
        if (m_seen.insert({folder, name.str()}).second)
            return name;
        for (int n = 2;; ++n) {
            CString candidate = Numbered(name, n, isFile);
            if (m_taken.insert({folder, candidate.str()}).second) {
                m_seen.insert({folder, candidate.str()});
                return candidate;
            }
        }
    }

private:
    std::set<NameKey> m_taken;
    std::set<NameKey> m_seen;
};

}  // namespace

bool StrongFolderPathsFollowChain(const CFolderTable& folders)
{
    for (int i = 0; i < folders.GetSize(); ++i) {
        const CFolderData& folder = folders[i];
        const CFolderData* parent = folder.m_nParent < 0 ? nullptr : &folders[folder.m_nParent];
        const CString expected = parent == nullptr ? folder.m_strName : parent->m_strPath + "\\" + folder.m_strName;
        if (folder.m_strPath != expected && !SameNarrowBytes(folder, parent))
            return false;
    }
    return true;
}

bool StrongHasDuplicateNames(const CFileTable& files, const CFolderTable& folders)
{
    // Every open and every save asks this of all entries, so the names are looked at where they
    // lie, in a hash set: a vault of 10^5 entries costs milliseconds, not a tenth of a second.
    using NameView = std::pair<LONG, std::string_view>;
    struct NameViewHash {
        std::size_t operator()(const NameView& key) const noexcept
        {
            return std::hash<std::string_view>{}(key.second) * 31u + static_cast<std::size_t>(key.first);
        }
    };
    std::unordered_set<NameView, NameViewHash> taken;
    taken.reserve(static_cast<std::size_t>(folders.GetSize()) + static_cast<std::size_t>(files.GetSize()));
    for (int i = 0; i < folders.GetSize(); ++i)
        if (!taken.insert({folders[i].m_nParent, folders[i].m_strName.str()}).second)
            return true;
    for (int i = 0; i < files.GetSize(); ++i)
        if (!files[i].m_bDeleted && !taken.insert({files[i].m_nFolder, files[i].m_strName.str()}).second)
            return true;
    return false;
}

void RenameStrongDuplicates(CFileTable& files, CFolderTable& folders)
{
    if (!StrongHasDuplicateNames(files, folders))
        return;  // as nearly always: nothing to rename
    CUniqueNames names(files, folders);
    std::vector<bool> renamed(static_cast<std::size_t>(folders.GetSize()), false);
    // Parents come before their children, so a path is set again after its parent's.
    for (int i = 0; i < folders.GetSize(); ++i) {
        CFolderData& folder = folders[i];
        const CString name = names.Of(folder.m_nParent, folder.m_strName, false);
        const bool below = folder.m_nParent >= 0 && renamed[static_cast<std::size_t>(folder.m_nParent)];
        if (name == folder.m_strName && !below)
            continue;
        folder.m_strName = name;
        folder.m_strPath = folder.m_nParent < 0 ? name : folders[folder.m_nParent].m_strPath + "\\" + name;
        renamed[static_cast<std::size_t>(i)] = true;
    }
    for (int i = 0; i < files.GetSize(); ++i) {
        CFileData& file = files[i];
        if (!file.m_bDeleted)
            file.m_strName = names.Of(file.m_nFolder, file.m_strName, true);
    }
}
