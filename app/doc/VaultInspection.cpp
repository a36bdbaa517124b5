// Record look-up by stored path, and the end-to-end check of a vault file by its format.
#include "VaultInspection.h"

#include "FolderPaths.h"

#include <algorithm>

namespace {

CString Normalise(const CString& path)
{
    std::string s = path.str();
    std::replace(s.begin(), s.end(), '/', '\\');
    const std::size_t first = s.find_first_not_of('\\');
    return CString(first == std::string::npos ? std::string() : s.substr(first));
}

}  // namespace

CString StoredPathOf(const CBrellikDoc& doc, int index)
{
    const CFileData& f = doc.m_files[index];
    if (f.m_nFolder < 0)
        return f.m_strName;
    return doc.GetFolderPath(f.m_nFolder) + "\\" + f.m_strName;
}

std::vector<int> FindFileRecords(const CBrellikDoc& doc, const CString& path)
{
    const CString wanted = Normalise(path);
    const std::string& w = wanted.str();
    std::vector<int> found;
    // The name first: only records whose name ends the path have their folder looked at, and
    // each folder's path is put together once for the records that follow in it.
    CFolderPaths paths(doc);
    int lastFolder = -1;
    std::string folderPath;
    for (int i = 0; i < doc.m_files.GetSize(); ++i) {
        const CFileData& f = doc.m_files[i];
        std::string name = f.m_strName.str();
        std::replace(name.begin(), name.end(), '/', '\\');
        if (name.size() > w.size() || w.compare(w.size() - name.size(), name.size(), name) != 0)
            continue;
        if (f.m_nFolder < 0) {
            if (Normalise(f.m_strName) == wanted)
                found.push_back(i);
            continue;
        }
        if (f.m_nFolder != lastFolder) {
            folderPath = Normalise(paths.Path(f.m_nFolder)).str();
            lastFolder = f.m_nFolder;
        }
        // A folder path that normalises to nothing leaves the name to stand alone.
        const std::string whole = folderPath.empty() ? Normalise(f.m_strName).str() : folderPath + "\\" + name;
        if (whole == w)
            found.push_back(i);
    }
    return found;
}

VaultCheck CheckVaultFile(CBrellikDoc& doc, const std::function<void(int)>& percent)
{
    return doc.CheckVaultFile(percent);
}
