#include "EntryIndex.h"

void CEntryIndex::Build(const CFileTable& files, const CFolderTable& folders)
{
    m_files.clear();
    m_folders.clear();
    for (int i = 0; i < files.GetSize(); ++i)
        if (!files[i].m_bDeleted)
            NoteFile(files[i].m_nFolder, files[i].m_strName, i);
    for (int i = 0; i < folders.GetSize(); ++i)
        NoteFolder(folders[i].m_nParent, folders[i].m_strName, i);
}

int CEntryIndex::Find(const std::unordered_map<Key, int, KeyHash>& map, int folder, const CString& name)
{
    const auto it = map.find(Key{folder, name.str()});
    return it == map.end() ? -1 : it->second;
}

int CEntryIndex::File(int folder, const CString& name) const { return Find(m_files, folder, name); }

int CEntryIndex::Folder(int parent, const CString& name) const { return Find(m_folders, parent, name); }

// A table that already holds duplicates (a classic vault may) keeps its first one here, as a
// look-up through the records would find.
void CEntryIndex::NoteFile(int folder, const CString& name, int index)
{
    m_files.emplace(Key{folder, name.str()}, index);
}

void CEntryIndex::ForgetFile(int folder, const CString& name) { m_files.erase(Key{folder, name.str()}); }

void CEntryIndex::NoteFolder(int parent, const CString& name, int index)
{
    m_folders.emplace(Key{parent, name.str()}, index);
}
