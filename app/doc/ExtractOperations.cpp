// Extracting one record or the whole vault. Every output is made below a folder handle and
// appears under its name only when complete; nothing below the chosen folder is reached
// through a link.
#include "BrellikDoc.h"

#include "ExtractFolders.h"
#include "FolderPaths.h"
#include "PrintableName.h"
#include "SafePath.h"

#include <framework/Cancel.h>
#include <framework/DirectoryHandle.h>
#include <framework/FileSystem.h>
#include <framework/OutputFile.h>
#include <framework/UserInterface.h>

#include <cerrno>
#include <functional>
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

void SplitHostPath(const CString& path, CString& folder, CString& name)
{
    const int slash = path.ReverseFind('/');
    folder = slash < 0 ? CString(".") : slash == 0 ? CString("/") : path.Left(slash);
    name = slash < 0 ? path : path.Mid(slash + 1);
}

CString RefusalText(COutputFile::Refusal refusal, const CString& shown, const CFileException& error)
{
    const CString p = PrintableName(shown);
    switch (refusal) {
    case COutputFile::Refusal::folder: return AfxFormat("%s is a folder; nothing was written there.", p.GetString());
    case COutputFile::Refusal::special:
        return AfxFormat("%s is not a regular file (a FIFO, device or socket); it was not opened.", p.GetString());
    case COutputFile::Refusal::input:
        return AfxFormat("%s is a file this extraction reads; it cannot also be its output.", p.GetString());
    case COutputFile::Refusal::exists: return AfxFormat("%s already exists.", p.GetString());
    default: return PrintableName(error.GetErrorMessage());
    }
}
// A line of the report for a file that could not be extracted: a refusal names the file
// itself, other errors get its name in front.
CString FailureLine(const CString& shown, const CString& error)
{
    const CString lead = shown + " ";
    return error.Left(lead.GetLength()) == lead ? error : shown + ": " + error;
}
}  // namespace

BOOL CBrellikDoc::ExtractFile(int index, const CString& destination)
{
    m_strLastError.Empty();
    (void)m_files[index];  // an index outside the table is the caller's error
    CString folder, name;
    SplitHostPath(destination, folder, name);
    if (name.IsEmpty() || name == "." || name == "..") {
        m_strLastError = AfxFormat("%s names no file.", PrintableName(destination).GetString());
        return FALSE;
    }
    CDirectoryHandle dir;
    if (dir.OpenChosen(folder) != CDirectoryHandle::Result::opened) {
        m_strLastError =
            PrintableName(CFileException(CFileException::CauseFromErrno(dir.GetError()), dir.GetError(), destination)
                              .GetErrorMessage());
        return FALSE;
    }
    // What a killed run left there; a batch into one folder (the reader held) is not made to
    // list that folder once per file.
    if (!m_bReaderHeld)
        (void)COutputFile::RemoveStalePartials(dir);
    return ExtractInto(index, dir, name, destination, true) ? TRUE : FALSE;
}

BOOL CBrellikDoc::ExtractFileTo(int index, CFile& out, const CString& label)
{
    m_strLastError.Empty();
    const bool stored = m_files[index].m_strSourcePath.IsEmpty();
    ReaderScope scope(*this);
    if (stored && !OpenVaultReader()) {
        m_strLastError = AfxFormat("The vault %s cannot be read: %s", PrintableName(m_strPathName).GetString(),
                                   m_strReaderError.GetString());
        return FALSE;
    }
    return CopyRecordTo(index, out, label) ? TRUE : FALSE;
}

bool CBrellikDoc::ExtractInto(int index, const CDirectoryHandle& dir, const CString& name, const CString& shownPath,
                              bool replace, const std::function<bool()>& freeDescriptors)
{
    m_strLastError.Empty();
    const bool stored = m_files[index].m_strSourcePath.IsEmpty();
    std::unique_ptr<ReaderScope> scope;
    if (stored && !m_bReaderHeld) {
        scope = std::make_unique<ReaderScope>(*this);
        if (!OpenVaultReader()) {
            m_strLastError = AfxFormat("The vault %s cannot be read: %s", PrintableName(m_strPathName).GetString(),
                                       m_strReaderError.GetString());
            return false;
        }
    }
    COutputFile out;
    CFileException error;
    const auto create = [&] {
        return out.Create(dir, name, replace ? COutputFile::Existing::replace : COutputFile::Existing::refuse,
                          ExtractionInputs(index), &error);
    };
    COutputFile::Refusal refusal = create();
    if (refusal == COutputFile::Refusal::system && (error.m_lOsError == EMFILE || error.m_lOsError == ENFILE) &&
        freeDescriptors && freeDescriptors())
        refusal = create();
    if (refusal != COutputFile::Refusal::none) {
        m_strLastError = RefusalText(refusal, shownPath, error);
        return false;
    }
    if (!CopyRecordTo(index, out, shownPath))
        return false;  // the unfinished output goes with out
    out.Close();
    return true;
}

std::vector<FileIdentity> CBrellikDoc::ExtractionInputs(int index) const
{
    std::vector<FileIdentity> inputs;
    if (m_pVaultReader != nullptr)
        inputs.push_back(AfxGetFileIdentity(m_pVaultReader->GetHandle()));
    if (m_snapshot.IsOpen())
        inputs.push_back(m_snapshot.Identity());
    inputs.push_back(AfxGetPathIdentity(m_strPathName));
    const CString& source = m_files[index].m_strSourcePath;
    if (!source.IsEmpty())
        inputs.push_back(AfxGetPathIdentity(source));
    return inputs;  // an absent one matches nothing
}

LONGLONG CBrellikDoc::BlockOffsetOf(int index)
{
    if (m_bReaderHeld)
        return m_heldOffsets[static_cast<std::size_t>(index)];
    return ComputeBlockOffsets()[static_cast<std::size_t>(index)];
}

bool CBrellikDoc::CopyRecordTo(int index, CFile& out, const CString& label)
{
    const CFileData& record = m_files[index];
    if (!record.m_strSourcePath.IsEmpty()) {
        auto progress = AfxGetUserInterface().CreateProgress(PrintableName(label));
        return CopyNewRecord(index, out, *progress);
    }
    const LONGLONG offset = BlockOffsetOf(index);
    if (offset < 0) {
        m_strLastError = AfxFormat("The content of %s lies outside the vault file: the vault is damaged.",
                                   PrintableName(record.m_strName).GetString());
        return false;
    }
    auto progress = AfxGetUserInterface().CreateProgress(PrintableName(label));
    return CopyStoredRecord(index, out, offset, *progress);
}

bool CBrellikDoc::CopyStoredRecord(int index, CFile& out, LONGLONG offset, IProgressWindow& progress)
{
    if (IsStrong())
        return CopyStrongRecord(index, out, static_cast<ULONGLONG>(offset), progress);
    const CFileData& record = m_files[index];
    CBrellikFile& reader = *m_pVaultReader;
    reader.Seek(offset, CFile::begin);
    reader.Reset();
    reader.EnableEncoder(true);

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
        progress.SetProgress(done, size);
    }
    if (size == 0)
        progress.SetProgress(0);
    return true;
}

bool CBrellikDoc::CopyNewRecord(int index, CFile& out, IProgressWindow& progress)
{
    // Not yet in the vault file: its content is still the source file's.
    const CFileData& record = m_files[index];
    CFile source;
    CFileException error;
    if (!source.OpenRegularFile(record.m_strSourcePath, &error)) {
        m_strLastError = PrintableName(error.GetErrorMessage());
        return false;
    }
    const ULONGLONG total = source.GetLength();
    const UINT capacity = static_cast<UINT>(std::min<ULONGLONG>(kPiece, total + 1));
    std::unique_ptr<BYTE[]> buffer(new BYTE[capacity]);
    ULONGLONG done = 0;
    for (UINT got; (got = source.Read(buffer.get(), capacity)) != 0;) {
        out.Write(buffer.get(), got);
        done += got;
        progress.SetProgress(done, total);
    }
    if (total == 0)
        progress.SetProgress(0);
    return true;
}

BOOL CBrellikDoc::ExtractAll(const CString& targetFolder, BOOL createVaultFolder)
{
    CDirectoryHandle chosen;
    if (chosen.OpenChosen(targetFolder) != CDirectoryHandle::Result::opened)
        return FALSE;
    CString basePath = targetFolder;
    CDirectoryHandle base;
    if (createVaultFolder) {
        const int cut = m_strTitle.Find(".brl");
        CString stem = cut < 0 ? CString() : m_strTitle.Left(cut);
        // A title such as "...brl" would make the stem "..", a folder outside the target.
        if (!IsSafeEntryName(stem))
            stem.Empty();
        basePath = JoinHostPath(targetFolder, stem);
        const CDirectoryHandle::Result made =
            stem.IsEmpty() ? base.OpenBeneath(chosen, {}, false) : base.MakeChild(chosen, stem);
        if (made == CDirectoryHandle::Result::symbolicLink) {
            AfxMessageBox(AfxFormat("%s is a symbolic link; not followed", PrintableName(basePath).GetString()),
                          MB_OK | MB_ICONERROR);
            return FALSE;
        }
        if (made != CDirectoryHandle::Result::opened)
            return FALSE;
    } else {
        base = std::move(chosen);
    }
    // What a killed run left: here now, in each folder below as it is reached.
    (void)COutputFile::RemoveStalePartials(base);

    // The vault is opened before the folders take their descriptors.
    bool hasStored = false;
    for (const CFileData& f : m_files)
        hasStored = hasStored || f.m_strSourcePath.IsEmpty();
    ReaderScope scope(*this);
    if (hasStored) {
        if (!OpenVaultReader()) {
            AfxMessageBox(AfxFormat("The vault %s cannot be read: %s", PrintableName(m_strPathName).GetString(),
                                    m_strReaderError.GetString()),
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

    std::vector<CString> leftOut;
    std::vector<CString> notFollowed;
    std::vector<CString> failed;
    std::vector<CString> renamed;  // names too long for the file system, extracted shorter
    // Each folder's paths are put together once, not once per file: a folder may be thousands of
    // components deep and hold thousands of files.
    CFolderPaths paths(*this);
    int hostFolder = -1;
    CString hostPath;
    const auto hostPathOf = [&](int folder) -> const CString& {
        if (folder != hostFolder) {
            hostPath = JoinHostPath(basePath, FolderPathToHost(paths.Path(folder)));
            hostFolder = folder;
        }
        return hostPath;
    };
    const auto storedPathOf = [&](int folder, const CString& name) {
        return folder < 0 ? name : paths.Path(folder) + "\\" + name;
    };

    CExtractFolders folders(m_folders, m_nDerivedFolderPaths, base);
    for (int i = 0; i < m_folders.GetSize(); ++i) {
        switch (folders.Make(i)) {
        case CExtractFolders::Place::unsafe: leftOut.push_back("folder " + PrintableName(paths.Path(i))); break;
        case CExtractFolders::Place::link:
            notFollowed.push_back(PrintableName(hostPathOf(i)) + " is a symbolic link; not followed");
            break;
        case CExtractFolders::Place::failed:
            failed.push_back(PrintableName(hostPathOf(i)) + ": " +
                             PrintableName(CFileException(CFileException::CauseFromErrno(folders.Error(i)),
                                                          folders.Error(i), hostPathOf(i))
                                               .GetErrorMessage()));
            break;
        default: break;  // made, or below a folder already reported
        }
        // Parents tell of their own names: only the folder's own name is looked at here.
        const CFolderData& f = m_folders[i];
        if (folders.State(i) == CExtractFolders::Place::made && FitHostName(f.m_strName) != f.m_strName)
            renamed.push_back("folder " + PrintableName(paths.Path(i)) + " as " + PrintableName(hostPathOf(i)));
    }

    int extracted = 0;
    for (int i = 0; i < m_files.GetSize(); ++i) {
        const CFileData& record = m_files[i];
        const int folder = record.m_nFolder;
        const CExtractFolders::Place place = folder < 0 ? CExtractFolders::Place::made : folders.State(folder);
        if (!IsSafeEntryName(record.m_strName) || place == CExtractFolders::Place::unsafe) {
            leftOut.push_back(PrintableName(storedPathOf(folder, record.m_strName)));
            continue;
        }
        if (place != CExtractFolders::Place::made)
            continue;  // its folder is a link, or could not be made: reported above
        const CString hostName = FitHostName(record.m_strName);
        if (hostName != record.m_strName)
            renamed.push_back(PrintableName(storedPathOf(folder, record.m_strName)) + " as " + PrintableName(hostName));
        const CString path = JoinHostPath(folder < 0 ? basePath : hostPathOf(folder), hostName);
        const CDirectoryHandle* dir = folder < 0 ? &base : folders.Get(folder);
        if (dir == nullptr) {
            failed.push_back(PrintableName(path) + ": its folder can no longer be opened");
            continue;
        }
        // Replacing without a question needs no look first: the output replaces a file only once
        // it is complete, and never anything but a file or a link.
        bool replace = m_existingFilePolicy == ExistingFilePolicy::overwrite;
        if (!replace) {
            const OutputTarget there = AfxProbeOutput(*dir, hostName);
            if (there == OutputTarget::regular || there == OutputTarget::symbolicLink) {
                if (m_existingFilePolicy == ExistingFilePolicy::skip)
                    continue;
                if (AfxMessageBox(AfxFormat("The file %s already exists.\nDo you want to replace it?",
                                            PrintableName(path).GetString()),
                                  MB_YESNO) == IDNO)
                    continue;
                replace = true;
            }
        }
        // One file that cannot be written (a folder in its place, a full disk) must not end the
        // extraction of the others; the report at the end names it.
        try {
            if (ExtractInto(i, *dir, hostName, path, replace, [&] { return folders.Release(folder); }))
                ++extracted;
            else
                failed.push_back(FailureLine(PrintableName(path), m_strLastError));
        } catch (const CFileException& e) {
            failed.push_back(PrintableName(path) + ": " + PrintableName(e.GetErrorMessage()));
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

    if (!leftOut.empty() || !notFollowed.empty() || !failed.empty()) {
        CString text;
        const auto section = [&](const char* heading, const std::vector<CString>& lines) {
            if (lines.empty())
                return;
            if (!text.IsEmpty())
                text += "\n\n";
            text += heading;
            for (const CString& s : lines)
                text += "\n" + s;
        };
        section("These entries were left out because their names are not safe to write here:", leftOut);
        section("These folders were left out:", notFollowed);
        section("These files could not be extracted:", failed);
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
