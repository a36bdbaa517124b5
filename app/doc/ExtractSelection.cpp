// Extracting chosen records into one folder, and opening one through a private copy.
#include "BrellikDoc.h"

#include "SafePath.h"

#include <framework/FileSystem.h>
#include <framework/UserInterface.h>

int CBrellikDoc::ExtractFiles(const std::vector<int>& indexes, const CString& folder)
{
    int extracted = 0;
    std::vector<CString> leftOut;
    std::vector<CString> failed;
    bool hasStored = false;
    for (int index : indexes)
        hasStored = hasStored || m_files[index].m_strSourcePath.IsEmpty();

    // One reader for all the files, as Extract All keeps it.
    struct HeldReader {
        CBrellikDoc& doc;
        ~HeldReader()
        {
            doc.m_bReaderHeld = false;
            doc.CloseVaultReader();
        }
    } held{*this};
    if (hasStored) {
        if (!OpenVaultReader()) {
            AfxMessageBox(
                AfxFormat("The vault %s cannot be read: %s", m_strPathName.GetString(), m_strReaderError.GetString()),
                MB_OK | MB_ICONERROR);
            return 0;
        }
        m_heldOffsets = ComputeBlockOffsets();
        m_bReaderHeld = true;
    }

    bool replaceAll = false;
    for (int index : indexes) {
        const CString& name = m_files[index].m_strName;
        if (!IsSafeEntryName(name)) {
            leftOut.push_back(name);
            continue;
        }
        const CString path = JoinHostPath(folder, name);
        if (!replaceAll && AfxGetFileStatus(path).exists) {
            const int answer =
                AfxMessageBox(AfxFormat("The file %s already exists.\nDo you want to replace it?", path.GetString()),
                              MB_YESALLNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                break;
            if (answer == IDNO)
                continue;
            replaceAll = answer == IDYESALL;
        }
        // One file that cannot be written must not stop the others; the report names it.
        try {
            if (ExtractFile(index, path))
                ++extracted;
            else
                failed.push_back(path + ": " + m_strLastError);
        } catch (const CFileException& e) {
            failed.push_back(path + ": " + e.GetErrorMessage());
        }
    }

    if (!leftOut.empty() || !failed.empty()) {
        CString text;
        if (!leftOut.empty()) {
            text = "These entries were left out because their names are not safe to write here:";
            for (const CString& s : leftOut)
                text += "\n" + s;
        }
        if (!failed.empty()) {
            if (!text.IsEmpty())
                text += "\n\n";
            text += "These files could not be extracted:";
            for (const CString& s : failed)
                text += "\n" + s;
        }
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }
    return extracted;
}

CString CBrellikDoc::MakePrivateCopy(int index, bool readOnly)
{
    m_strLastError.Empty();
    const CString folder = m_privateCopies.NewFolder();
    if (folder.IsEmpty()) {
        m_strLastError = AfxFormat("No private folder could be made in %s.", CPrivateCopies::BaseFolder().GetString());
        return CString();
    }
    // The copy keeps the stored name, so the desktop picks the application by its extension.
    CString path = JoinHostPath(folder, SafeProposedName(m_files[index].m_strName));
    if (!ExtractFile(index, path)) {
        m_privateCopies.Remove(folder);
        return CString();
    }
    // Not executable, so a hostile name such as a launcher or a script is only ever shown; an
    // opened copy is read-only, as changes made in the viewer do not go back into the vault.
    CPrivateCopies::SetMode(path, readOnly ? 0400 : 0600);
    return path;
}

BOOL CBrellikDoc::OpenEntry(int index)
{
    const CString path = MakePrivateCopy(index, true);
    if (path.IsEmpty()) {
        AfxMessageBox(m_strLastError, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (!AfxGetUserInterface().OpenWithDefaultApplication(path)) {
        // Nothing will read the copy: the plaintext does not wait for the vault to close.
        m_privateCopies.Remove(CString(path.str().substr(0, path.str().rfind('/'))));
        AfxMessageBox(AfxFormat("No application could be found to open %s.", m_files[index].m_strName.GetString()),
                      MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    return TRUE;
}
