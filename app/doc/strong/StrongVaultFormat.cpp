// The strong format's open, store, read-back, reader, record copy, check and password change,
// under the same lock, snapshot and commit as a classic vault.
#include "StrongVaultFormat.h"

#include "BrellikDoc.h"
#include "BufferFile.h"
#include "FolderPaths.h"
#include "PasswordText.h"
#include "RetiredDescriptor.h"
#include "StrongBlockSource.h"
#include "StrongTables.h"
#include "VaultInspection.h"
#include "classic/ClassicLayout.h"

#include <framework/Cancel.h>
#include <framework/FileSystem.h>
#include <framework/HostFile.h>
#include <framework/UserInterface.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
        tell(OutcomeKind::failed, Brellik::Text("There is not enough memory for the vault's password hash."),
             MB_OK | MB_ICONERROR);
        break;
    default:
        tell(OutcomeKind::damaged,
             AfxFormat(Brellik::Text("The vault %s is damaged: its header or catalogue does not verify."),
                       path.GetString()),
             MB_OK | MB_ICONERROR);
        break;
    }
}

const char* const kCheapPasswordHashMessage =
    Brellik::Text("The password of this vault is hashed at lower costs than this program uses, so a guess at it "
                  "costs less. Changing the password raises them.");

bool SameBlocks(const std::vector<CStrongBlockRef>& a, const std::vector<CStrongBlockRef>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].m_nSize != b[i].m_nSize || std::memcmp(a[i].m_prefix, b[i].m_prefix, sizeof a[i].m_prefix) != 0)
            return false;
    return true;
}

}  // namespace

bool CStrongVaultFormat::Recognises(const CVaultSnapshot& snapshot)
{
    BYTE magic[sizeof kStrongMagic];
    const ssize_t got = ::pread(snapshot.Handle(), magic, sizeof magic, 0);
    return got == static_cast<ssize_t>(sizeof magic) && CStrongHeader::HasStrongMagic(magic, sizeof magic);
}

BOOL CStrongVaultFormat::OpenDocument(CBrellikDoc& doc, const char* path)
{
    CString text;
    if (!AfxGetUserInterface().AskPassword(PasswordPurpose::openVault, AfxHostBaseName(path), text)) {
        doc.DeleteContents();
        return FALSE;  // cancelled
    }
    if (RefusePasswordText(text)) {
        text.SecureEmpty();
        doc.DeleteContents();
        return FALSE;
    }
    auto format = std::make_unique<CStrongVaultFormat>(doc, nullptr);
    CStrongVaultState& state = format->m_state;
    StrongStatus status = StrongStatus::damaged;
    // A wrong password is asked for again as often as the front end tries; damage is told at once.
    for (int tried = 1;; ++tried) {
        try {
            CFile file;
            file.Attach(doc.m_snapshot.Duplicate(), path);
            CWaitCursor wait;  // the password hash takes most of a second
            status = OpenStrongVaultFile(file, text.str(), state.m_image, state.m_fileKey);
        } catch (const CException& e) {
            text.SecureEmpty();
            doc.ReportSaveLoadException(e);
            doc.DeleteContents();
            return FALSE;
        }
        IUserInterface& ui = AfxGetUserInterface();
        if (status != StrongStatus::wrongPassword || tried >= ui.PasswordTries())
            break;
        const CString name = AfxHostBaseName(path);
        if (!ui.AskPasswordAgain(name, WrongPasswordProblem(name), text) || RefusePasswordText(text)) {
            text.SecureEmpty();
            doc.DeleteContents();
            return FALSE;  // cancelled
        }
    }
    state.m_header = state.m_image.m_header;
    state.m_key = state.m_fileKey;
    // A version-4 header has no commitment, which only the password gives: its next save is
    // written as version 5 under a header made now, at the same costs.
    if (status == StrongStatus::ok && state.m_header.m_nVersion == STRONG_VAULT_VERSION_4) {
        CWaitCursor wait;
        status = RewrapStrongVaultKey(state.m_header, state.m_key, text.str(), state.m_header.m_kdf);
    }
    text.SecureEmpty();
    if (status != StrongStatus::ok) {
        ShowStrongFailure(status, path);
        doc.DeleteContents();
        return FALSE;
    }
    state.m_bHasFile = true;

    doc.m_bOpening = true;
    doc.DeleteContents();
    doc.m_bOpening = false;
    CStrongVaultFormat& opened = *format;
    doc.m_pFormat = std::move(format);
    try {
        opened.LoadTables(path);
    } catch (const CException& e) {
        doc.ReportSaveLoadException(e);
        doc.DeleteContents();
        return FALSE;
    }
    // No classic key is made from the password: a single file encrypted under it would test
    // guesses at it without the password hash. The tool commands ask for their own.
    doc.m_pEncoder.reset();
    doc.m_strPasswordEncodingVault = path;
    doc.SetModifiedFlag(FALSE);
    if (StrongKdfCheaperThan(opened.m_state.m_header.m_kdf, doc.m_strongKdf)) {
        AfxReportOutcome(AfxOutcome(OutcomeKind::done, OutcomeSubject::vault, path, kCheapPasswordHashMessage)
                             .Styled(MB_OK | MB_ICONINFORMATION));
    }
    return TRUE;
}

void CStrongVaultFormat::LoadTables(const CString& path)
{
    const CStrongCatalogue& catalogue = m_state.m_image.m_catalogue;
    g_nFormatVersion = VAULT_VERSION;
    g_strVaultCodePage = m_doc.m_strCodePage;
    ReadTables(catalogue, path, m_doc.m_files, m_doc.m_folders);
    m_doc.CheckLoadedTables(path, VAULT_VERSION);
    // Its writer builds every path from the chain; extraction goes by the stored path.
    if (!StrongFolderPathsFollowChain(m_doc.m_folders))
        RefuseDamagedStrong(path);
    // Its writer never puts two entries of one name in one folder.
    if (m_state.m_image.m_header.m_nVersion != STRONG_VAULT_VERSION_4 &&
        StrongHasDuplicateNames(m_doc.m_files, m_doc.m_folders))
        RefuseDamagedStrong(path);
    const CFileTable& files = m_doc.m_files;
    if (catalogue.m_blocks.size() != static_cast<std::size_t>(files.GetSize()))
        RefuseDamagedStrong(path);
    for (int i = 0; i < files.GetSize(); ++i) {
        if (files[i].m_nSize != catalogue.m_blocks[static_cast<std::size_t>(i)].m_nSize)
            RefuseDamagedStrong(path);
    }
}

void CStrongVaultFormat::ReadTables(const CStrongCatalogue& catalogue, const CString& path, CFileTable& files,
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
    // The tables are the catalogue's last field and nothing pads them.
    const bool trailing = ar.GetRemainingBound() != 0;
    ar.Close();
    if (trailing)
        RefuseDamagedStrong(path);
}

std::unique_ptr<CStrongVaultFormat> CStrongVaultFormat::Create(CBrellikDoc& doc, const CString& password,
                                                               std::unique_ptr<CClassicFormat> from)
{
    auto format = std::make_unique<CStrongVaultFormat>(doc, std::move(from));
    CStrongVaultState& state = format->m_state;
    StrongStatus status = StrongStatus::outOfMemory;
    {
        CWaitCursor wait;
        status = CreateStrongHeader(password.str(), doc.m_strongKdf, state.m_header, state.m_key);
    }
    if (status != StrongStatus::ok) {
        ShowStrongFailure(status, doc.m_strPathName);
        AfxThrowUserException();
    }
    return format;
}

unsigned CStrongVaultFormat::FileVersion() const
{
    return m_state.m_bHasFile ? m_state.m_image.m_header.m_nVersion : STRONG_VAULT_VERSION;
}

std::optional<CVaultGeneration> CStrongVaultFormat::Generation() const
{
    if (!m_state.m_bHasFile)
        return std::nullopt;
    CVaultGeneration generation{};
    static_assert(sizeof generation.identity == kStrongVaultIdBytes);
    std::memcpy(generation.identity.data(), m_state.m_image.m_header.m_vaultId, kStrongVaultIdBytes);
    generation.nSaveCounter = m_state.m_image.m_nSaveCounter;
    return generation;
}

// ---- save ---------------------------------------------------------------------------------

CStrongCatalogue CStrongVaultFormat::PendingCatalogue(std::vector<int>& sources)
{
    m_doc.CollectPendingFiles();
    // What a classic vault may hold and a strong one may not: two entries of one name in one
    // folder. The later ones are renamed, so nothing is lost.
    RenameStrongDuplicates(m_doc.m_pendingFiles, m_doc.m_folders);
    const CFileTable& files = m_doc.m_files;
    CStrongCatalogue catalogue;
    sources.clear();
    for (int i = 0; i < files.GetSize(); ++i) {
        const CFileData& record = files[i];
        if (record.m_bDeleted)
            continue;
        // A new vault key seals each stored block again, under a new prefix, from where it is.
        const bool stored = record.m_strSourcePath.IsEmpty() && m_state.m_bHasFile;
        const bool copied = stored && !m_bResealing;
        const auto index = static_cast<std::size_t>(i);
        catalogue.m_blocks.push_back(copied ? m_state.m_image.m_catalogue.m_blocks.at(index)
                                            : NewStrongBlockRef(record.m_nSize));
        catalogue.m_offsets.push_back(stored ? m_state.m_image.m_catalogue.m_offsets.at(index) : 0);
        sources.push_back(i);
    }
    CBufferFile records;
    {
        CArchive tables(&records, CArchive::store);
        SerializeFileTable(m_doc.m_pendingFiles, tables);
        m_doc.MaterialiseFolderPaths();  // a converted version-2 vault gets its paths stored
        SerializeFolderTable(m_doc.m_folders, tables);
        tables.Close();
    }
    catalogue.m_records = records.Bytes();
    catalogue.m_nSaveCounter = (m_state.m_bHasFile ? m_state.m_image.m_nSaveCounter : 0) + 1;
    return catalogue;
}

void CStrongVaultFormat::Store(CArchive& ar)
{
    auto* stream = dynamic_cast<CBrellikFile*>(ar.GetFile());
    if (stream == nullptr)
        AfxThrowInvalidArgException();
    // The strong format is written as it is: a plain descriptor on the same file and position,
    // so the commit is the stream's own.
    std::unique_ptr<CFile> out(stream->CFile::Duplicate());

    std::vector<int> sources;  // the record each block comes from
    CStrongCatalogue catalogue = PendingCatalogue(sources);
    // Where stored blocks are read: this file's, or those of the classic vault being converted.
    std::vector<ULONGLONG> storedOffsets = catalogue.m_offsets;
    if (!m_state.m_bHasFile) {
        const std::vector<LONGLONG> classic = BlockOffsets();
        for (std::size_t k = 0; k < sources.size(); ++k)
            storedOffsets[k] = static_cast<ULONGLONG>(classic.at(static_cast<std::size_t>(sources[k])));
    }
    CStrongHeader header = m_state.m_header;
    header.m_nSaveCounter = catalogue.m_nSaveCounter;
    WriteStrongPrologue(*out, header, m_state.m_key, catalogue);
    out->Preallocate(out->GetPosition() + catalogue.ContentLength());
    const CFileTable& files = m_doc.m_files;
    CStrongBlockIo io(m_state.m_key);  // one key set-up and one set of buffers for every block
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const int index = sources[k];
        if (files[index].m_strSourcePath.IsEmpty())
            WriteStoredContent(index, catalogue.m_blocks[k], storedOffsets[k], io, *out);
        else
            WriteNewContent(index, catalogue.m_blocks[k], io, *out);
    }
    CStrongVaultImage& written = m_state.m_written;
    written.m_header = header;
    header.EncodeSlot(written.m_slotBytes);
    written.m_nSlot = static_cast<int>(header.m_nSaveCounter % 2);
    written.m_nSaveCounter = header.m_nSaveCounter;
    written.m_nContentStart = kStrongContentStart;
    written.m_nCommittedEnd = out->GetPosition();
    written.m_catalogue = std::move(catalogue);
}

void CStrongVaultFormat::WriteNewContent(int index, const CStrongBlockRef& ref, CStrongBlockIo& io, CFile& out)
{
    const CFileData& record = m_doc.m_files[index];
    CFile source;
    m_doc.OpenSourceForSave(source, record.m_strSourcePath);
    auto progress = AfxGetUserInterface().CreateProgress(record.m_strSourcePath);
    if (!WriteStrongBlock(source, ref, io, out,
                          [&](ULONGLONG done) { progress->SetProgress(Percent(done, record.m_nSize)); }))
        m_doc.FailChangedFile(record.m_strSourcePath);
}

void CStrongVaultFormat::WriteStoredContent(int index, const CStrongBlockRef& ref, ULONGLONG storedAt,
                                            CStrongBlockIo& io, CFile& out)
{
    const CFileData& record = m_doc.m_files[index];
    if (m_state.m_bHasFile && !m_bResealing) {
        CopyStoredBlock(*m_state.m_pReader, storedAt, StrongBlockLength(record.m_nSize), out);
        return;
    }
    if (m_state.m_bHasFile) {
        // Opened under the key it was sealed with and sealed under the new one; a block that
        // does not verify stops the save, so damage is never sealed as sound.
        if (m_state.m_pReader == nullptr)
            RefuseDamagedStrong(m_doc.m_strPathName);
        CStrongBlockSource from(*m_state.m_pReader, storedAt,
                                m_state.m_image.m_catalogue.m_blocks.at(static_cast<std::size_t>(index)),
                                m_state.m_fileKey);
        auto progress = AfxGetUserInterface().CreateProgress(record.m_strName);
        if (!WriteStrongBlock(from, ref, io, out, [&](ULONGLONG done) { progress->SetProgress(done, record.m_nSize); }))
            RefuseDamagedStrong(m_doc.m_strPathName);
        from.CheckRest();
        return;
    }
    // A classic vault becoming strong: each block decrypted and sealed anew.
    if (m_pConvertFrom == nullptr)
        AfxThrowArchiveException(CArchiveException::badIndex, m_doc.m_strPathName);
    CFile& from = m_pConvertFrom->ContentAt(static_cast<LONGLONG>(storedAt));
    auto progress = AfxGetUserInterface().CreateProgress(record.m_strName);
    if (!WriteStrongBlock(from, ref, io, out, [&](ULONGLONG done) { progress->SetProgress(done, record.m_nSize); }))
        AfxThrowFileException(CFileException::endOfFile, 0, m_doc.m_strPathName);
}

void CStrongVaultFormat::CopyStoredBlock(CFile& from, ULONGLONG offset, ULONGLONG length, CFile& out)
{
    // In slices, so a large copy still stops when asked.
    constexpr ULONGLONG kSlice = 32ull << 20;
    const CVaultSnapshot& snapshot = m_doc.m_snapshot;
    for (ULONGLONG done = 0; done < length;) {
        AfxCheckCancel();
        // Blocks of a file that another program has written to are no longer this vault's.
        if (snapshot.WasRewritten())
            throw CCommitException(CCommitException::changedMeanwhile, 0, snapshot.Path());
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

bool CStrongVaultFormat::ReadsBack(CBrellikFile& stream)
{
    CFile reader;
    AttachToWritten(reader, stream);
    return ReadsBackFrom(reader, stream.GetFilePath());
}

bool CStrongVaultFormat::ReadsBackFrom(CFile& reader, const CString& path)
{
    const CStrongVaultImage& meant = m_state.m_written;
    CStrongVaultImage image;
    // The slot as written, naming the vault, and a catalogue that opens beside it under the
    // vault key with every block inside the file.
    if (ReadStrongHeader(reader, image) != StrongStatus::ok || image.m_nSlot != meant.m_nSlot ||
        std::memcmp(image.m_slotBytes, meant.m_slotBytes, sizeof image.m_slotBytes) != 0 ||
        ReadStrongCatalogue(reader, m_state.m_key, image) != StrongStatus::ok)
        return false;
    if (image.m_nCommittedEnd != meant.m_nCommittedEnd ||
        image.m_catalogue.m_nSaveCounter != meant.m_catalogue.m_nSaveCounter ||
        !SameBlocks(image.m_catalogue.m_blocks, meant.m_catalogue.m_blocks) ||
        image.m_catalogue.m_offsets != meant.m_catalogue.m_offsets ||
        image.m_catalogue.m_records != meant.m_catalogue.m_records)
        return false;
    CFileTable files;
    CFolderTable folders;
    ReadTables(image.m_catalogue, path, files, folders);
    if (!m_doc.TablesAreThoseMeant(files, folders) ||
        image.m_catalogue.m_blocks.size() != static_cast<std::size_t>(files.GetSize()) ||
        StrongHasDuplicateNames(files, folders))
        return false;
    for (int i = 0; i < files.GetSize(); ++i)
        if (files[i].m_nSize != image.m_catalogue.m_blocks[static_cast<std::size_t>(i)].m_nSize)
            return false;
    return true;
}

void CStrongVaultFormat::AdoptWritten()
{
    m_state.m_image = std::move(m_state.m_written);
    m_state.m_written = CStrongVaultImage();
    m_state.m_fileKey = m_state.m_key;
    m_state.m_bHasFile = true;
    m_state.m_header = m_state.m_image.m_header;
    m_bRewriteNext = false;
    m_pConvertFrom.reset();  // its blocks are this file's now
}

// ---- reading ------------------------------------------------------------------------------

bool CStrongVaultFormat::OpenReader(CString& error)
{
    CloseReader();
    if (!m_state.m_bHasFile) {
        if (m_pConvertFrom != nullptr)
            return m_pConvertFrom->OpenReader(error);
        error = AfxProgramText(Brellik::Text("The vault has not been saved yet."));
        return false;
    }
    const CVaultSnapshot& snapshot = m_doc.m_snapshot;
    if (!snapshot.IsOpen()) {
        error = AfxProgramText(Brellik::Text("The vault file is not open."));
        return false;
    }
    if (snapshot.WasRewritten()) {
        error = AfxProgramText(Brellik::Text("Another program has written to the vault file since it was opened."));
        return false;
    }
    auto reader = std::make_unique<CFile>();
    reader->Attach(snapshot.Duplicate(), snapshot.Path());
    m_state.m_pReader = std::move(reader);
    m_state.m_pReadIo = std::make_unique<CStrongBlockIo>(m_state.m_fileKey);
    return true;
}

void CStrongVaultFormat::CloseReader()
{
    m_state.m_pReader.reset();
    m_state.m_pReadIo.reset();
    if (m_pConvertFrom != nullptr)
        m_pConvertFrom->CloseReader();
}

void CStrongVaultFormat::RetireReader()
{
    if (m_state.m_pReader != nullptr)
        CloseReadOnlyDescriptorLater(m_state.m_pReader->ReleaseHandle());
    m_state.m_pReader.reset();
    m_state.m_pReadIo.reset();
    if (m_pConvertFrom != nullptr)
        m_pConvertFrom->RetireReader();
}

const CFile* CStrongVaultFormat::Reader() const
{
    if (!m_state.m_bHasFile && m_pConvertFrom != nullptr)
        return m_pConvertFrom->Reader();
    return m_state.m_pReader.get();
}

std::vector<LONGLONG> CStrongVaultFormat::BlockOffsets() const
{
    if (!m_state.m_bHasFile && m_pConvertFrom != nullptr)
        return m_pConvertFrom->BlockOffsets();
    const CFileTable& files = m_doc.m_files;
    std::vector<LONGLONG> offsets(static_cast<std::size_t>(files.GetSize()), -1);
    if (!m_state.m_bHasFile)
        return offsets;
    const std::vector<ULONGLONG>& blocks = m_state.m_image.BlockOffsets();
    for (int i = 0; i < files.GetSize(); ++i) {
        const CFileData& f = files[i];
        if (f.m_strSourcePath.IsEmpty() && static_cast<std::size_t>(i) < blocks.size())
            offsets[static_cast<std::size_t>(i)] = static_cast<LONGLONG>(blocks[static_cast<std::size_t>(i)]);
    }
    return offsets;
}

bool CStrongVaultFormat::StoredContentAddsUp() const
{
    // A strong vault's length was checked against its catalogue when it was opened.
    if (!m_state.m_bHasFile && m_pConvertFrom != nullptr)
        return m_pConvertFrom->StoredContentAddsUp();
    return true;
}

bool CStrongVaultFormat::CopyRecord(int index, CFile& out, ULONGLONG offset, IProgressWindow& progress)
{
    if (!m_state.m_bHasFile && m_pConvertFrom != nullptr)
        return m_pConvertFrom->CopyRecord(index, out, offset, progress);
    const CFileData& record = m_doc.m_files[index];
    CFile* reader = m_state.m_pReader.get();
    CStrongBlockIo* io = m_state.m_pReadIo.get();
    const auto& blocks = m_state.m_image.m_catalogue.m_blocks;
    if (reader == nullptr || io == nullptr || index < 0 || static_cast<std::size_t>(index) >= blocks.size()) {
        return m_doc.Fail(AfxOutcome(
            OutcomeKind::damaged, OutcomeSubject::vault, m_doc.m_strPathName,
            AfxFormat(Brellik::Text("The content of %s is not in the vault file."), record.m_strName.GetString())));
    }
    const std::size_t block = static_cast<std::size_t>(index);
    const ULONGLONG size = record.m_nSize;
    if (size >= kLargeFile)
        out.Preallocate(size);
    // Only runs whose every chunk verified reach the output, which the caller names only once
    // the whole block has.
    const StrongStatus status = ReadStrongBlock(*reader, offset, blocks[block], *io, out,
                                                [&](ULONGLONG done) { progress.SetProgress(Percent(done, size)); });
    if (status != StrongStatus::ok) {
        return m_doc.Fail(AfxOutcome(OutcomeKind::damaged, OutcomeSubject::vault, m_doc.m_strPathName,
                                     AfxFormat(Brellik::Text("The content of %s is damaged, so it was not extracted."),
                                               StoredPathOf(m_doc, index).GetString())));
    }
    if (size == 0)
        progress.SetProgress(0);
    return true;
}

VaultCheck CStrongVaultFormat::Check(const std::function<void(int)>& percent)
{
    VaultCheck check;
    if (!m_state.m_bHasFile) {
        check.problem = Brellik::Text("The vault has not been saved yet.");
        return check;
    }
    struct ReaderClose {
        CBrellikDoc& doc;
        ~ReaderClose() { doc.CloseVaultReader(); }
    } close{m_doc};
    if (!m_doc.OpenVaultReader()) {
        check.problem = m_doc.GetVaultReaderError();
        return check;
    }
    percent(0);
    const std::vector<std::size_t> damaged = FindDamagedStrongBlocks(
        *m_state.m_pReader, m_state.m_image, m_state.m_fileKey, [&](ULONGLONG done, ULONGLONG total) {
            AfxCheckCancel();
            percent(total == 0 ? 100 : Percent(done, total));
        });
    if (!damaged.empty()) {
        // One pass over the records, each folder's path put together once.
        const std::unordered_set<std::size_t> blocks(damaged.begin(), damaged.end());
        CFolderPaths paths(m_doc);
        CString names;
        for (int i = 0; i < m_doc.m_files.GetSize(); ++i) {
            const CFileData& f = m_doc.m_files[i];
            if (!f.m_strSourcePath.IsEmpty() || blocks.count(static_cast<std::size_t>(i)) == 0)
                continue;
            names += (names.IsEmpty() ? "" : ", ") +
                     (f.m_nFolder < 0 ? f.m_strName : paths.Path(f.m_nFolder) + "\\" + f.m_strName);
        }
        check.problem = AfxFormat(Brellik::Text("the content of %s is damaged"), names.GetString());
        return check;
    }
    // The vault still opens from its sound slot, but the save the other named may be lost.
    if (m_state.m_image.m_bOtherSlotDamaged) {
        check.problem = "one of its two header slots is damaged: it opens as an earlier save left it, and a "
                        "later save may be lost";
        return check;
    }
    check.sound = true;
    return check;
}

// ---- password -----------------------------------------------------------------------------

BOOL CStrongVaultFormat::ChangePassword(const CString& newPassword, std::unique_ptr<CBrellikAESEncoder>,
                                        bool newVaultKey)
{
    // A plain change keeps the content and wraps the same vault key anew. A new vault key keeps
    // the vault's identity, so its rollback record still applies, and reseals every block.
    const CStrongHeader previous = m_state.m_header;
    const CStrongKey previousKey = m_state.m_key;
    const auto restore = [&] {
        m_state.m_header = previous;
        m_state.m_key = previousKey;
        m_bResealing = false;
    };
    if (newVaultKey) {
        if (!m_state.m_bHasFile)
            AfxThrowInvalidArgException();  // the document changes only saved vaults' passwords
        m_state.m_key = CStrongKey::Random();
        m_bResealing = true;
    }
    StrongStatus status = StrongStatus::outOfMemory;
    {
        CWaitCursor wait;
        status = RewrapStrongVaultKey(m_state.m_header, m_state.m_key, newPassword.str(), m_doc.m_strongKdf);
    }
    if (status != StrongStatus::ok) {
        restore();
        ShowStrongFailure(status, m_doc.m_strPathName);
        return FALSE;
    }
    BOOL changed = FALSE;
    try {
        changed = m_doc.SaveWithNewPassword(nullptr);  // no classic key from the new password
    } catch (...) {
        restore();
        throw;
    }
    if (!changed)
        restore();
    m_bResealing = false;
    return changed;
}
