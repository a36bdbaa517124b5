// The folder path rule of strong catalogues.
#include "StrongTables.h"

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
