// Extracting one record or the whole vault. Every output is made below a folder handle and
// appears under its name only when complete; nothing below the chosen folder is reached
// through a link.
#include "BrellikDoc.h"

#include "PrintableName.h"
#include "SafePath.h"
#include "VaultFormat.h"

#include <framework/DirectoryHandle.h>
#include <framework/OutputFile.h>
#include <framework/UserInterface.h>

#include <cerrno>
#include <cstring>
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

// Why an output was not made, naming it: a refusal reads on from its name.
COutcome Refused(COutputFile::Refusal refusal, const CString& shown, const CFileException& error)
{
    const CString p = PrintableName(shown);
    // The window's message is a pattern of its own, so that it translates whole.
    const auto refused = [&](const CString& message, const char* detail) {
        return AfxOutcome(OutcomeKind::refused, OutcomeSubject::destination, shown, message, CString(detail));
    };
    switch (refusal) {
    case COutputFile::Refusal::folder:
        return refused(AfxFormat(Brellik::Text("%s is a folder; nothing was written there."), p.GetString()),
                       "is a folder; nothing was written there.");
    case COutputFile::Refusal::special:
        return refused(
            AfxFormat(Brellik::Text("%s is not a regular file (a FIFO, device or socket); it was not opened."),
                      p.GetString()),
            "is not a regular file (a FIFO, device or socket); it was not opened.");
    case COutputFile::Refusal::input:
        return refused(AfxFormat(Brellik::Text("%s is a file this extraction reads; it cannot also be its output."),
                                 p.GetString()),
                       "is a file this extraction reads; it cannot also be its output.");
    case COutputFile::Refusal::exists:
        return refused(AfxFormat(Brellik::Text("%s already exists."), p.GetString()), "already exists.");
    default:
        return AfxOutcome(OutcomeKind::outputFailed, OutcomeSubject::destination, shown,
                          PrintableName(error.GetErrorMessage()), CString(std::strerror(error.m_lOsError)));
    }
}
}  // namespace

bool CBrellikDoc::Fail(COutcome outcome)
{
    m_lastOutcome = std::move(outcome);
    return false;
}

COutcome CBrellikDoc::VaultUnreadable() const
{
    return AfxOutcome(OutcomeKind::notOpened, OutcomeSubject::vault, m_strPathName,
                      AfxFormat(Brellik::Text("The vault %s cannot be read: %s"),
                                PrintableName(m_strPathName).GetString(), m_strReaderError.GetString()),
                      m_strReaderError);
}

BOOL CBrellikDoc::ExtractFile(int index, const CString& destination)
{
    m_lastOutcome = COutcome();
    (void)m_files[index];  // an index outside the table is the caller's error
    CString folder, name;
    SplitHostPath(destination, folder, name);
    if (name.IsEmpty() || name == "." || name == "..") {
        Fail(AfxOutcome(OutcomeKind::refused, OutcomeSubject::destination, destination,
                        AfxFormat(Brellik::Text("%s names no file."), PrintableName(destination).GetString()),
                        "names no file"));
        return FALSE;
    }
    CDirectoryHandle dir;
    if (dir.OpenChosen(folder) != CDirectoryHandle::Result::opened) {
        const int err = dir.GetError();
        Fail(AfxOutcome(
            OutcomeKind::outputFailed, OutcomeSubject::destination, destination,
            PrintableName(CFileException(CFileException::CauseFromErrno(err), err, destination).GetErrorMessage()),
            CString(std::strerror(err))));
        return FALSE;
    }
    // What a killed run left there; a batch into one folder (the reader held) is not made to
    // list that folder once per file.
    if (!m_bReaderHeld)
        (void)COutputFile::RemoveStalePartials(dir);
    return ExtractInto(index, dir, name, destination, COutputFile::Existing::replace) ? TRUE : FALSE;
}

BOOL CBrellikDoc::ExtractFileTo(int index, CFile& out, const CString& label)
{
    m_lastOutcome = COutcome();
    const bool stored = m_files[index].m_strSourcePath.IsEmpty();
    ReaderScope scope(*this);
    if (stored && !OpenVaultReader()) {
        Fail(VaultUnreadable());
        return FALSE;
    }
    return CopyRecordTo(index, out, label) ? TRUE : FALSE;
}

bool CBrellikDoc::ExtractInto(int index, const CDirectoryHandle& dir, const CString& name, const CString& shownPath,
                              COutputFile::Existing existing, const std::function<bool()>& freeDescriptors)
{
    m_lastOutcome = COutcome();
    const bool stored = m_files[index].m_strSourcePath.IsEmpty();
    std::unique_ptr<ReaderScope> scope;
    if (stored && !m_bReaderHeld) {
        scope = std::make_unique<ReaderScope>(*this);
        if (!OpenVaultReader())
            return Fail(VaultUnreadable());
    }
    COutputFile out;
    out.SetFolderOutlives(true);  // dir is the caller's, open until out is closed
    CFileException error;
    const auto create = [&] { return out.Create(dir, name, existing, ExtractionInputs(index), &error); };
    COutputFile::Refusal refusal = create();
    if (refusal == COutputFile::Refusal::system && (error.m_lOsError == EMFILE || error.m_lOsError == ENFILE) &&
        freeDescriptors && freeDescriptors())
        refusal = create();
    if (refusal != COutputFile::Refusal::none)
        return Fail(Refused(refusal, shownPath, error));
    if (!CopyRecordTo(index, out, shownPath))
        return false;  // the unfinished output goes with out
    out.Close();
    return true;
}

bool CBrellikDoc::HoldVaultReader()
{
    if (!OpenVaultReader())
        return Fail(VaultUnreadable());
    m_heldOffsets = ComputeBlockOffsets();
    m_heldInputs = VaultInputs();
    m_bReaderHeld = true;
    return true;
}

void CBrellikDoc::ReleaseHeldReader()
{
    m_bReaderHeld = false;
    CloseVaultReader();
}

std::vector<FileIdentity> CBrellikDoc::VaultInputs() const
{
    std::vector<FileIdentity> inputs;
    if (const CFile* reader = GetVaultReader())
        inputs.push_back(AfxGetFileIdentity(reader->GetHandle()));
    if (m_snapshot.IsOpen())
        inputs.push_back(m_snapshot.Identity());
    inputs.push_back(AfxGetPathIdentity(m_strPathName));
    return inputs;
}

std::vector<FileIdentity> CBrellikDoc::ExtractionInputs(int index) const
{
    // A batch looks at the vault's files once, when it takes the reader.
    std::vector<FileIdentity> inputs = m_bReaderHeld ? m_heldInputs : VaultInputs();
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
    if (offset < 0)
        return Fail(
            AfxOutcome(OutcomeKind::damaged, OutcomeSubject::vault, m_strPathName,
                       AfxFormat(Brellik::Text("The content of %s lies outside the vault file: the vault is damaged."),
                                 PrintableName(record.m_strName).GetString())));
    auto progress = AfxGetUserInterface().CreateProgress(PrintableName(label));
    return m_pFormat->CopyRecord(index, out, static_cast<ULONGLONG>(offset), *progress);
}

bool CBrellikDoc::CopyNewRecord(int index, CFile& out, IProgressWindow& progress)
{
    // Not yet in the vault file: its content is still the source file's.
    const CFileData& record = m_files[index];
    CFile source;
    CFileException error;
    if (!source.OpenRegularFile(record.m_strSourcePath, &error))
        return Fail(AfxOutcome(OutcomeKind::failed, OutcomeSubject::entry, record.m_strSourcePath,
                               PrintableName(error.GetErrorMessage()), CString(std::strerror(error.m_lOsError))));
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
