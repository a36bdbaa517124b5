// Extracting one record or the whole vault. Output goes to a temporary file beside its final
// name and is renamed into place only when complete.
#include "BrellikDoc.h"

#include "SafePath.h"

#include <framework/Cancel.h>
#include <framework/FileSystem.h>
#include <framework/UserInterface.h>

#include <memory>

namespace {
constexpr UINT kPiece = 1u << 20;

// Keeps the vault reader open for a scope and closes it on every way out.
class ReaderScope {
public:
    explicit ReaderScope(CBrellikDoc& doc) : m_doc(doc) {}
    ~ReaderScope() { m_doc.CloseVaultReader(); }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

private:
    CBrellikDoc& m_doc;
};
}  // namespace

BOOL CBrellikDoc::ExtractFile(int index, const CString& destination)
{
    m_strLastError.Empty();
    const CFileData& record = m_files[index];
    if (!record.m_strSourcePath.IsEmpty())
        return ExtractNewRecord(index, destination) ? TRUE : FALSE;

    if (m_bReaderHeld)
        return ExtractStoredRecord(index, destination, m_heldOffsets[static_cast<std::size_t>(index)]) ? TRUE : FALSE;

    ReaderScope scope(*this);
    if (!OpenVaultReader()) {
        m_strLastError =
            AfxFormat("The vault %s cannot be read: %s", m_strPathName.GetString(), m_strReaderError.GetString());
        return FALSE;
    }
    const std::vector<LONGLONG> offsets = ComputeBlockOffsets();
    return ExtractStoredRecord(index, destination, offsets[static_cast<std::size_t>(index)]) ? TRUE : FALSE;
}

bool CBrellikDoc::ExtractStoredRecord(int index, const CString& destination, LONGLONG offset)
{
    const CFileData& record = m_files[index];
    if (offset < 0) {
        m_strLastError = AfxFormat("The content of %s lies outside the vault file: the vault is damaged.",
                                   record.m_strName.GetString());
        return false;
    }
    CBrellikFile& reader = *m_pVaultReader;
    reader.Seek(offset, CFile::begin);
    reader.Reset();
    reader.EnableEncoder(true);

    CMirrorFile out;
    out.SetDurable(false);
    CFileException error;
    if (!out.Open(destination, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
        m_strLastError = error.GetErrorMessage();
        return false;
    }
    auto progress = AfxGetUserInterface().CreateProgress(destination);
    const ULONGLONG size = record.m_nSize;
    if (size >= kPiece)
        out.Preallocate(size);  // small files are not worth the extra call
    const ULONGLONG padded = reader.GetPadedFileLength(size);
    // A buffer no larger than the block: Extract All of many small files stays cheap.
    const UINT capacity = static_cast<UINT>(std::min<ULONGLONG>(kPiece, padded));
    std::unique_ptr<BYTE[]> buffer(new BYTE[capacity == 0 ? 16 : capacity]);
    ULONGLONG done = 0;
    while (done < size) {
        // Whole blocks are read and decrypted in place; only the file's own bytes are kept.
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(capacity, padded - done));
        const UINT got = reader.Read(buffer.get(), want);
        if (got != want)
            AfxThrowFileException(CFileException::endOfFile, 0, m_strPathName);
        const UINT keep = static_cast<UINT>(std::min<ULONGLONG>(got, size - done));
        out.Write(buffer.get(), keep);
        done += keep;
        progress->SetProgress(done, size);
    }
    if (size == 0)
        progress->SetProgress(0);
    out.Close();
    return true;
}

bool CBrellikDoc::ExtractNewRecord(int index, const CString& destination)
{
    // Not yet in the vault file: its content is still the source file's.
    const CFileData& record = m_files[index];
    CFile source;
    CFileException error;
    if (!source.Open(record.m_strSourcePath, CFile::modeRead | CFile::typeBinary, &error)) {
        m_strLastError = error.GetErrorMessage();
        return false;
    }
    CMirrorFile out;
    out.SetDurable(false);
    if (!out.Open(destination, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
        m_strLastError = error.GetErrorMessage();
        return false;
    }
    auto progress = AfxGetUserInterface().CreateProgress(destination);
    const ULONGLONG total = source.GetLength();
    const UINT capacity = static_cast<UINT>(std::min<ULONGLONG>(kPiece, total + 1));
    std::unique_ptr<BYTE[]> buffer(new BYTE[capacity]);
    ULONGLONG done = 0;
    for (UINT got; (got = source.Read(buffer.get(), capacity)) != 0;) {
        out.Write(buffer.get(), got);
        done += got;
        progress->SetProgress(done, total);
    }
    out.Close();
    return true;
}

BOOL CBrellikDoc::ExtractAll(const CString& targetFolder, BOOL createVaultFolder)
{
    CString base = targetFolder;
    if (createVaultFolder) {
        const int cut = m_strTitle.Find(".brl");
        CString stem = cut < 0 ? CString() : m_strTitle.Left(cut);
        // A title such as "...brl" would make the stem "..", a folder outside the target.
        if (!IsSafeEntryName(stem))
            stem.Empty();
        base = JoinHostPath(targetFolder, stem);
        if (AfxCreateDirectory(base) == CreateDirectoryResult::failed)
            return FALSE;
    }

    std::vector<CString> leftOut;
    std::vector<CString> failed;
    std::vector<CString> renamed;  // names too long for the file system, extracted shorter
    std::vector<bool> folderSafe(static_cast<std::size_t>(m_folders.GetSize()));
    for (int i = 0; i < m_folders.GetSize(); ++i) {
        const CFolderData& folder = m_folders[i];
        folderSafe[static_cast<std::size_t>(i)] = IsSafeFolderPath(folder.m_strPath);
        if (!folderSafe[static_cast<std::size_t>(i)]) {
            leftOut.push_back("folder " + folder.m_strPath);
            continue;
        }
        bool shortened = false;
        const CString hostPath = FolderPathToHost(folder.m_strPath, &shortened);
        if (shortened)
            renamed.push_back("folder " + folder.m_strPath + " as " + hostPath);
        CreateDirectories(base, hostPath);
    }

    bool hasStored = false;
    for (const CFileData& f : m_files)
        hasStored = hasStored || f.m_strSourcePath.IsEmpty();
    ReaderScope scope(*this);
    if (hasStored) {
        if (!OpenVaultReader()) {
            AfxMessageBox(
                AfxFormat("The vault %s cannot be read: %s", m_strPathName.GetString(), m_strReaderError.GetString()),
                MB_OK | MB_ICONERROR);
            return FALSE;
        }
        m_heldOffsets = ComputeBlockOffsets();
        m_bReaderHeld = true;
    }
    struct HeldReset {
        bool& held;
        ~HeldReset() { held = false; }
    } heldReset{m_bReaderHeld};

    int extracted = 0;
    for (int i = 0; i < m_files.GetSize(); ++i) {
        const CFileData& record = m_files[i];
        const bool inFolder = record.m_nFolder >= 0;
        const CString folderPath = inFolder ? m_folders[record.m_nFolder].m_strPath : CString();
        if (!IsSafeEntryName(record.m_strName) ||
            (inFolder && !folderSafe[static_cast<std::size_t>(record.m_nFolder)])) {
            leftOut.push_back(folderPath.IsEmpty() ? record.m_strName : folderPath + "\\" + record.m_strName);
            continue;
        }
        const CString hostName = FitHostName(record.m_strName);
        if (hostName.GetLength() != record.m_strName.GetLength())
            renamed.push_back((folderPath.IsEmpty() ? record.m_strName : folderPath + "\\" + record.m_strName) +
                              " as " + hostName);
        const CString path = JoinHostPath(JoinHostPath(base, FolderPathToHost(folderPath)), hostName);
        // Replacing without a question needs no look first: the copy replaces a file only once
        // it is complete.
        if (m_existingFilePolicy != ExistingFilePolicy::overwrite && AfxGetFileStatus(path).exists) {
            if (m_existingFilePolicy == ExistingFilePolicy::skip)
                continue;
            if (m_existingFilePolicy == ExistingFilePolicy::ask &&
                AfxMessageBox(AfxFormat("The file %s already exists.\nDo you want to replace it?", path.GetString()),
                              MB_YESNO) == IDNO)
                continue;
        }
        // One file that cannot be written (a directory in its place, a full disk) must not
        // end the extraction of the others; the report at the end names it.
        try {
            if (ExtractFile(i, path))
                ++extracted;
            else
                failed.push_back(path + ": " + m_strLastError);
        } catch (const CFileException& e) {
            failed.push_back(path + ": " + e.GetErrorMessage());
        } catch (const CUserException&) {
            if (!AfxIsCancelRequested())
                throw;
            // Cancelled: the file being written is gone, the complete ones stay.
            AfxMessageBox(AfxFormat(extracted == 1 ? "Extract All was cancelled: %d file was extracted."
                                                   : "Extract All was cancelled: %d files were extracted.",
                                    extracted),
                          MB_OK | MB_ICONINFORMATION);
            throw;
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
    if (!renamed.empty()) {
        CString text = "These names are too long for the file system and were extracted under shorter names:";
        for (const CString& s : renamed)
            text += "\n" + s;
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
    return TRUE;
}

void CBrellikDoc::CreateDirectories(const CString& base, const CString& relative)
{
    // Each component in turn, so a folder whose parent record is missing still gets made.
    CString path = base;
    int start = 0;
    while (start <= relative.GetLength() && !relative.IsEmpty()) {
        int cut = relative.Find('/', start);
        if (cut < 0)
            cut = relative.GetLength();
        path = JoinHostPath(path, relative.Mid(start, cut - start));
        (void)AfxCreateDirectory(path);  // an existing directory is fine; a failure shows in its files
        start = cut + 1;
    }
}
