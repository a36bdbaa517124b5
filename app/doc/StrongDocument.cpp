// The vault document on a strong vault: open, save, extract and check, under the same lock,
// snapshot and commit as a classic vault.
#include "BrellikDoc.h"

#include "BufferFile.h"
#include "FolderPaths.h"
#include "PasswordText.h"
#include "StrongVaultState.h"
#include "VaultFormat.h"
#include "VaultInspection.h"

#include <framework/Cancel.h>
#include <framework/FileSystem.h>
#include <framework/HostFile.h>
#include <framework/MirrorFile.h>
#include <framework/UserInterface.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>
#include <unistd.h>

namespace {

constexpr ULONGLONG kLargeFile = 1u << 20;

int Percent(ULONGLONG done, ULONGLONG total)
{
    return total == 0 ? 0 : static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

[[noreturn]] void RefuseDamagedStrong(const CString& path)
{
    AfxThrowArchiveException(CArchiveException::badIndex, path);
}

void ShowStrongFailure(StrongStatus status, const CString& path)
{
    const auto tell = [&](OutcomeKind kind, const CString& message, UINT style) {
        AfxReportOutcome(AfxOutcome(kind, OutcomeSubject::vault, path, message).Styled(style));
    };
    switch (status) {
    case StrongStatus::wrongPassword: tell(OutcomeKind::notOpened, kInvalidSignatureMessage, MB_OK); break;
    case StrongStatus::newerVersion: tell(OutcomeKind::notOpened, kNewerVersionMessage, MB_OK); break;
    case StrongStatus::outOfMemory:
        tell(OutcomeKind::failed, "There is not enough memory for the vault's password hash.", MB_OK | MB_ICONERROR);
        break;
    default:
        tell(OutcomeKind::damaged,
             AfxFormat("The vault %s is damaged: its header or catalogue does not verify.", path.GetString()),
             MB_OK | MB_ICONERROR);
        break;
    }
}

}  // namespace

bool CBrellikDoc::SnapshotIsStrong() const
{
    BYTE magic[sizeof kStrongMagic];
    const ssize_t got = ::pread(m_snapshot.Handle(), magic, sizeof magic, 0);
    return got == static_cast<ssize_t>(sizeof magic) && CStrongHeader::HasStrongMagic(magic, sizeof magic);
}

BOOL CBrellikDoc::OpenStrongDocument(const char* path)
{
    CString text;
    if (!AfxGetUserInterface().AskPassword(PasswordPurpose::openVault, AfxHostBaseName(path), text)) {
        DeleteContents();
        return FALSE;  // cancelled
    }
    if (RefusePasswordText(text)) {
        text.SecureEmpty();
        DeleteContents();
        return FALSE;
    }
    auto state = std::make_unique<CStrongVaultState>();
    StrongStatus status = StrongStatus::damaged;
    std::unique_ptr<CBrellikAESEncoder> encoder;
    try {
        CFile file;
        file.Attach(m_snapshot.Duplicate(), path);
        {
            CWaitCursor wait;  // the password hash takes most of a second
            status = OpenStrongVaultFile(file, text.str(), state->m_image, state->m_fileKey);
        }
        if (status == StrongStatus::ok) {
            // The tool commands encrypt single files under the vault's password as classic
            // files do, in the form a new password takes.
            const std::optional<CPasswordForm> form = NewPasswordForm(text.str(), m_strCodePage, m_passwordEncoding);
            const std::string& bytes = form ? form->bytes : text.str();
            encoder = std::make_unique<CBrellikAESEncoder>();
            if (bytes.find('\0') != std::string::npos || !encoder->Init(bytes.c_str()))
                encoder.reset();
            m_strPasswordEncoding = form ? form->encoding : std::string(kUtf8Encoding);
        }
    } catch (const CException& e) {
        text.SecureEmpty();
        ReportSaveLoadException(e);
        DeleteContents();
        return FALSE;
    }
    text.SecureEmpty();
    if (status != StrongStatus::ok) {
        ShowStrongFailure(status, path);
        DeleteContents();
        return FALSE;
    }
    state->m_header = state->m_image.m_header;
    state->m_key = state->m_fileKey;
    state->m_bHasFile = true;

    m_bOpening = true;
    DeleteContents();
    m_bOpening = false;
    m_pStrong = std::move(state);
    try {
        LoadStrongTables(path);
    } catch (const CException& e) {
        ReportSaveLoadException(e);
        DeleteContents();
        return FALSE;
    }
    m_pEncoder = std::move(encoder);  // none for a password too long for single files
    m_strPasswordEncodingVault = path;
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CBrellikDoc::LoadStrongTables(const CString& path)
{
    const CStrongCatalogue& catalogue = m_pStrong->m_image.m_catalogue;
    g_nFormatVersion = VAULT_VERSION;
    g_strVaultCodePage = m_strCodePage;
    ReadStrongTables(catalogue, path, m_files, m_folders);
    CheckLoadedTables(path, VAULT_VERSION);
    if (catalogue.m_blocks.size() != static_cast<std::size_t>(m_files.GetSize()))
        RefuseDamagedStrong(path);
    for (int i = 0; i < m_files.GetSize(); ++i) {
        if (m_files[i].m_nSize != catalogue.m_blocks[static_cast<std::size_t>(i)].m_nSize)
            RefuseDamagedStrong(path);
    }
    m_nRecordsEnd = 0;
}

void CBrellikDoc::ReadStrongTables(const CStrongCatalogue& catalogue, const CString& path, CFileTable& files,
                                   CFolderTable& folders)
{
    CBufferFile records(catalogue.m_records);
    records.SetPath(path);
    CArchive ar(&records, CArchive::load);
    try {
        SerializeFileTable(files, ar);
        SerializeFolderTable(folders, ar);
    } catch (const CInvalidArgException&) {
        RefuseDamagedStrong(path);  // a count of 2^31 or more
    }
    ar.Close();
}

void CBrellikDoc::CreateStrongTarget(const CString& password)
{
    auto state = std::make_unique<CStrongVaultState>();
    StrongStatus status = StrongStatus::outOfMemory;
    {
        CWaitCursor wait;
        status = CreateStrongHeader(password.str(), m_strongKdf, state->m_header, state->m_key);
    }
    if (status != StrongStatus::ok) {
        ShowStrongFailure(status, m_strPathName);
        AfxThrowUserException();
    }
    m_pStrong = std::move(state);
}

// ---- save ---------------------------------------------------------------------------------

void CBrellikDoc::StoreStrongVault(CArchive& ar)
{
    auto* stream = dynamic_cast<CBrellikFile*>(ar.GetFile());
    if (stream == nullptr)
        AfxThrowInvalidArgException();
    // The strong format is written as it is: a plain descriptor on the same file and position,
    // so the commit is the stream's own.
    std::unique_ptr<CFile> out(stream->CFile::Duplicate());

    CollectPendingFiles();
    CStrongCatalogue catalogue;
    std::vector<int> sources;  // the record each block comes from
    for (int i = 0; i < m_files.GetSize(); ++i) {
        const CFileData& record = m_files[i];
        if (record.m_bDeleted)
            continue;
        const bool copied = record.m_strSourcePath.IsEmpty() && m_pStrong->m_bHasFile;
        catalogue.m_blocks.push_back(copied ? m_pStrong->m_image.m_catalogue.m_blocks.at(static_cast<std::size_t>(i))
                                            : NewStrongBlockRef(record.m_nSize));
        sources.push_back(i);
    }
    CBufferFile records;
    {
        CArchive tables(&records, CArchive::store);
        SerializeFileTable(m_pendingFiles, tables);
        MaterialiseFolderPaths();  // a converted version-2 vault gets its paths stored
        SerializeFolderTable(m_folders, tables);
        tables.Close();
    }
    catalogue.m_records = records.Bytes();

    WriteStrongPrologue(*out, m_pStrong->m_header, m_pStrong->m_key, catalogue);
    const ULONGLONG contentStart = out->GetPosition();
    out->Preallocate(contentStart + catalogue.ContentLength());
    const std::vector<ULONGLONG> storedOffsets =
        m_pStrong->m_bHasFile ? m_pStrong->m_image.BlockOffsets() : std::vector<ULONGLONG>();
    const std::vector<LONGLONG> classicOffsets =
        m_pStrong->m_bHasFile ? std::vector<LONGLONG>() : ComputeBlockOffsets();
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const int index = sources[k];
        const CFileData& record = m_files[index];
        const CStrongBlockRef& ref = catalogue.m_blocks[k];
        if (!record.m_strSourcePath.IsEmpty()) {
            WriteStrongContent(index, ref, *out);
        } else if (m_pStrong->m_bHasFile) {
            CopyStoredBlock(*m_pStrong->m_pReader, storedOffsets.at(static_cast<std::size_t>(index)),
                            StrongBlockLength(record.m_nSize), *out);
        } else {
            // A classic vault becoming strong: each block decrypted and sealed anew.
            const LONGLONG offset = classicOffsets.at(static_cast<std::size_t>(index));
            if (m_pVaultReader == nullptr || offset < 0)
                AfxThrowArchiveException(CArchiveException::badIndex, m_strPathName);
            m_pVaultReader->Seek(offset, CFile::begin);
            m_pVaultReader->Reset();
            m_pVaultReader->EnableEncoder(true);
            auto progress = AfxGetUserInterface().CreateProgress(record.m_strName);
            if (!WriteStrongBlock(*m_pVaultReader, ref, m_pStrong->m_key, *out,
                                  [&](ULONGLONG done) { progress->SetProgress(done, record.m_nSize); }))
                AfxThrowFileException(CFileException::endOfFile, 0, m_strPathName);
        }
    }
    CStrongVaultImage& written = m_pStrong->m_written;
    written.m_header = m_pStrong->m_header;
    m_pStrong->m_header.Encode(written.m_headerBytes);
    written.m_catalogue = std::move(catalogue);
    written.m_nContentStart = contentStart;
}

void CBrellikDoc::WriteStrongContent(int index, const CStrongBlockRef& ref, CFile& out)
{
    const CFileData& record = m_files[index];
    CFile source;
    OpenSourceForSave(source, record.m_strSourcePath);
    auto progress = AfxGetUserInterface().CreateProgress(record.m_strSourcePath);
    if (!WriteStrongBlock(source, ref, m_pStrong->m_key, out,
                          [&](ULONGLONG done) { progress->SetProgress(Percent(done, record.m_nSize)); }))
        FailChangedFile(record.m_strSourcePath);
}

void CBrellikDoc::CopyStoredBlock(CFile& from, ULONGLONG offset, ULONGLONG length, CFile& out)
{
    // In slices, so a large copy still stops when asked.
    constexpr ULONGLONG kSlice = 32ull << 20;
    for (ULONGLONG done = 0; done < length;) {
        AfxCheckCancel();
        // Blocks of a file that another program has written to are no longer this vault's.
        if (m_snapshot.WasRewritten())
            throw CCommitException(CCommitException::changedMeanwhile, 0, m_snapshot.Path());
        const ULONGLONG slice = std::min(length - done, kSlice);
        const int err = AfxCopyFileRange(from.GetHandle(), offset + done, out.GetHandle(), out.GetPosition(), slice);
        if (err == ENODATA)
            AfxThrowFileException(CFileException::endOfFile, 0, from.GetFilePath());
        if (err != 0)
            AfxThrowFileException(CFileException::CauseFromErrno(err), err, out.GetFilePath());
        out.Seek(static_cast<LONGLONG>(slice), CFile::current);
        done += slice;
    }
}

void CBrellikDoc::AdoptWrittenStrongVault()
{
    m_pStrong->m_image = std::move(m_pStrong->m_written);
    m_pStrong->m_written = CStrongVaultImage();
    m_pStrong->m_fileKey = m_pStrong->m_key;
    m_pStrong->m_bHasFile = true;
}

// ---- reading ------------------------------------------------------------------------------

bool CBrellikDoc::OpenStrongReader()
{
    if (!m_snapshot.IsOpen()) {
        m_strReaderError = "The vault file is not open.";
        return false;
    }
    if (m_snapshot.WasRewritten()) {
        m_strReaderError = "Another program has written to the vault file since it was opened.";
        return false;
    }
    auto reader = std::make_unique<CFile>();
    reader->Attach(m_snapshot.Duplicate(), m_snapshot.Path());
    m_pStrong->m_pReader = std::move(reader);
    return true;
}

bool CBrellikDoc::CopyStrongRecord(int index, CFile& out, ULONGLONG offset, IProgressWindow& progress)
{
    const CFileData& record = m_files[index];
    CFile* reader = m_pStrong->m_pReader.get();
    const auto& blocks = m_pStrong->m_image.m_catalogue.m_blocks;
    if (reader == nullptr || index < 0 || static_cast<std::size_t>(index) >= blocks.size()) {
        return Fail(AfxOutcome(OutcomeKind::damaged, OutcomeSubject::vault, m_strPathName,
                               AfxFormat("The content of %s is not in the vault file.", record.m_strName.GetString())));
    }
    const std::size_t block = static_cast<std::size_t>(index);
    const ULONGLONG size = record.m_nSize;
    if (size >= kLargeFile)
        out.Preallocate(size);
    ULONGLONG done = 0;
    // Only runs whose every chunk verified reach the output, which the caller names only once
    // the whole block has.
    const StrongStatus status = ReadStrongBlock(*reader, offset, blocks[block], m_pStrong->m_fileKey,
                                                [&](const BYTE* data, std::size_t length) {
                                                    out.Write(data, static_cast<UINT>(length));
                                                    done += length;
                                                    progress.SetProgress(Percent(done, size));
                                                });
    if (status != StrongStatus::ok) {
        return Fail(AfxOutcome(OutcomeKind::damaged, OutcomeSubject::vault, m_strPathName,
                               AfxFormat("The content of %s is damaged, so it was not extracted.",
                                         StoredPathOf(*this, index).GetString())));
    }
    if (size == 0)
        progress.SetProgress(0);
    return true;
}

VaultCheck CBrellikDoc::CheckStrongVaultFile(const std::function<void(int)>& percent)
{
    VaultCheck check;
    if (!m_pStrong->m_bHasFile) {
        check.problem = "The vault has not been saved yet.";
        return check;
    }
    struct ReaderClose {
        CBrellikDoc& doc;
        ~ReaderClose() { doc.CloseVaultReader(); }
    } close{*this};
    if (!OpenVaultReader()) {
        check.problem = m_strReaderError;
        return check;
    }
    percent(0);
    const std::vector<std::size_t> damaged = FindDamagedStrongBlocks(
        *m_pStrong->m_pReader, m_pStrong->m_image, m_pStrong->m_fileKey, [&](ULONGLONG done, ULONGLONG total) {
            AfxCheckCancel();
            percent(total == 0 ? 100 : Percent(done, total));
        });
    if (!damaged.empty()) {
        // One pass over the records, each folder's path put together once.
        const std::unordered_set<std::size_t> blocks(damaged.begin(), damaged.end());
        CFolderPaths paths(*this);
        CString names;
        for (int i = 0; i < m_files.GetSize(); ++i) {
            const CFileData& f = m_files[i];
            if (!f.m_strSourcePath.IsEmpty() || blocks.count(static_cast<std::size_t>(i)) == 0)
                continue;
            names += (names.IsEmpty() ? "" : ", ") +
                     (f.m_nFolder < 0 ? f.m_strName : paths.Path(f.m_nFolder) + "\\" + f.m_strName);
        }
        check.problem = AfxFormat("the content of %s is damaged", names.GetString());
        return check;
    }
    check.sound = true;
    return check;
}

// ---- password -----------------------------------------------------------------------------

BOOL CBrellikDoc::ChangePassword(const CString& newPassword, bool toStrong)
{
    if (RefuseChange())
        return FALSE;
    if (!m_snapshot.IsOpen()) {
        AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::vault, m_strPathName,
                                    "The vault has not been saved yet: it is saved under the password it was "
                                    "given."));
        return FALSE;
    }
    // A new password meets the rules of every other: one with a NUL would key a strong vault
    // that no prompt could open again, and a classic one with the part before it.
    if (RefusePasswordText(newPassword))
        return FALSE;
    const std::string previousEncoding = m_strPasswordEncoding;
    std::unique_ptr<CBrellikAESEncoder> encoder;
    try {
        encoder = EncoderForNewPassword(newPassword);
    } catch (const CUserException&) {
        m_strPasswordEncoding = previousEncoding;
        return FALSE;
    }
    BOOL changed = FALSE;
    if (m_pStrong) {
        const CStrongHeader previous = m_pStrong->m_header;
        StrongStatus status = StrongStatus::outOfMemory;
        {
            CWaitCursor wait;
            status = RewrapStrongVaultKey(m_pStrong->m_header, m_pStrong->m_key, newPassword.str(), m_strongKdf);
        }
        if (status != StrongStatus::ok) {
            m_pStrong->m_header = previous;
            ShowStrongFailure(status, m_strPathName);
        } else {
            changed = SaveWithNewPassword(std::move(encoder));
            if (!changed)
                m_pStrong->m_header = previous;
        }
    } else if (toStrong) {
        try {
            CreateStrongTarget(newPassword);
            changed = SaveWithNewPassword(std::move(encoder));
        } catch (const CUserException&) {
        }
        if (!changed)
            m_pStrong.reset();
    } else {
        m_pReencryptTo = std::make_unique<CBrellikAESEncoder>();
        *m_pReencryptTo = *encoder;
        changed = SaveWithNewPassword(std::move(encoder));
        m_pReencryptTo.reset();
    }
    if (!changed)
        m_strPasswordEncoding = previousEncoding;
    UpdateAllViews(nullptr);
    return changed;
}

BOOL CBrellikDoc::SaveWithNewPassword(std::unique_ptr<CBrellikAESEncoder> encoder)
{
    const BOOL wasModified = IsModified();
    SetModifiedFlag(TRUE);
    if (!OnSaveDocument(m_strPathName)) {
        SetModifiedFlag(wasModified);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    m_pEncoder = std::move(encoder);
    m_strPasswordEncodingVault = m_strPathName;
    return TRUE;
}
