// Fuzzes the catalogue readers: the input is the plain record area after the header, read
// through the archive and the document's table readers under the format version its first
// byte picks.
#include "FuzzKit.h"

#include <BrellikDoc.h>
#include <MemoryFile.h>
#include <SafePath.h>
#include <ScriptedUserInterface.h>
#include <classic/ClassicLayout.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

std::string RecordArea(const std::uint8_t* data, std::size_t size)
{
    std::string plain(kVaultHeaderSize, '\0');
    plain[0] = char(VAULT_SIGNATURE & 0xFF);
    plain[1] = char((VAULT_SIGNATURE >> 8) & 0xFF);
    plain[2] = char((VAULT_SIGNATURE >> 16) & 0xFF);
    plain[3] = char((VAULT_SIGNATURE >> 24) & 0xFF);
    plain[4] = char(data[0] % (VAULT_VERSION + 1));
    plain.append(reinterpret_cast<const char*>(data + 1), size - 1);
    return plain;
}

// What a successful load promises the rest of the program.
void CheckCatalogue(const CBrellikDoc& doc)
{
    const int folders = doc.m_folders.GetSize();
    for (int i = 0; i < folders; ++i) {
        const CFolderData& folder = doc.m_folders[i];
        if (folder.m_nParent < -1 || folder.m_nParent >= i)
            FuzzFail("a folder's parent is not before it", folder.m_strName.str());
        const CString path = doc.GetFolderPath(i);
        if (path.GetLength() > CBrellikDoc::kLongestFolderPath * 4)
            FuzzFail("a folder path longer than any the Windows program makes", folder.m_strName.str());
        if (IsSafeFolderPath(path)) {
            // Its host form must be plain relative components, each one a safe name.
            const std::string host = FolderPathToHost(path).str();
            std::size_t start = 0;
            while (!host.empty() && start <= host.size()) {
                const std::size_t cut = std::min(host.find('/', start), host.size());
                if (!IsSafeEntryName(CString(host.substr(start, cut - start))))
                    FuzzFail("a safe folder path has an unsafe component:", host);
                start = cut + 1;
            }
        }
    }
    for (const CFileData& file : doc.m_files) {
        if (file.m_nFolder < -1 || file.m_nFolder >= folders)
            FuzzFail("a file's folder index is out of range", file.m_strName.str());
        if (!file.m_strSourcePath.IsEmpty())
            FuzzFail("a loaded record claims a source file", file.m_strSourcePath.str());
        if (IsSafeEntryName(file.m_strName) && file.m_strName.str().find_first_of("/\\") != std::string::npos)
            FuzzFail("a name with a separator counts as safe", file.m_strName.str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ScriptedUserInterface ui;
    PaddingMemoryFile file(RecordArea(data, size));
    CBrellikDoc doc;
    CArchive ar(&file, CArchive::load);
    bool loaded = false;
    try {
        doc.Serialize(ar);
        loaded = true;
    } catch (const CException&) {
        // Refused as damaged or invalid: what a hostile catalogue must get.
    }
    ar.Abort();
    if (loaded)
        CheckCatalogue(doc);
    return 0;
}
