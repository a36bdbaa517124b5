// The classic format's load, reader, block offsets, record copy, store, read-back and password
// change.
#include "ClassicFormat.h"

#include "BrellikDoc.h"
#include "ClassicAddPipeline.h"
#include "ClassicExtractPipeline.h"
#include "ClassicLayout.h"
#include "RetiredDescriptor.h"

#include <framework/UserInterface.h>

namespace {

DWORD LoadLE32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

ULONGLONG LoadLE64(const BYTE* p)
{
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

[[noreturn]] void RefuseDamaged(const CString& path) { AfxThrowArchiveException(CArchiveException::badIndex, path); }

}  // namespace

CClassicFormat::CClassicFormat(CBrellikDoc& doc) : m_doc(doc) {}

CClassicFormat::~CClassicFormat() { CloseReader(); }

// ---- load ---------------------------------------------------------------------------------

void CClassicFormat::Load(CArchive& ar)
{
    const CString path = ar.GetFile()->GetFilePath();
    BYTE header[kVaultHeaderSize];
    if (ar.Read(header, kVaultHeaderSize) != kVaultHeaderSize)
        AfxThrowArchiveException(CArchiveException::endOfFile, path);
    if (LoadLE32(header) != VAULT_SIGNATURE) {
        AfxReportOutcome(
            AfxOutcome(OutcomeKind::notOpened, OutcomeSubject::vault, path, kInvalidSignatureMessage).Styled(MB_OK));
        AfxThrowUserException();
    }
    const DWORD version = LoadLE32(header + 4);
    if (version > VAULT_VERSION) {
        AfxReportOutcome(
            AfxOutcome(OutcomeKind::notOpened, OutcomeSubject::vault, path, kNewerVersionMessage).Styled(MB_OK));
        AfxThrowUserException();
    }
    g_nFormatVersion = version;
    g_strVaultCodePage = m_doc.m_strCodePage;
    ReadTables(ar, path, version, m_doc.m_files, m_doc.m_folders);
    m_doc.CheckLoadedTables(path, version);
    const ULONGLONG length = ar.GetFile()->GetLength();
    const ULONGLONG unread = ar.GetRemainingBound();
    m_nRecordsEnd = length > unread ? (length - unread + 15) & ~ULONGLONG(15) : 0;
}

void CClassicFormat::ReadTables(CArchive& ar, const CString& path, DWORD version, CFileTable& files,
                                CFolderTable& folders)
{
    try {
        SerializeFileTable(files, ar);
        if (version > 1)
            SerializeFolderTable(folders, ar);
    } catch (const CInvalidArgException&) {
        RefuseDamaged(path);  // a count of 2^31 or more: no writer makes such a table
    }
}

// ---- password -----------------------------------------------------------------------------

CClassicFormat::KeyCheck CClassicFormat::KeyOpens(const CBrellikAESEncoder& encoder, const CString& vaultPath,
                                                  const CVaultSnapshot& snapshot)
{
    auto* copy = new CBrellikAESEncoder;
    *copy = encoder;
    CBrellikFile file(copy);
    if (snapshot.IsOpen() && snapshot.Path() == vaultPath) {
        file.Attach(snapshot.Duplicate(), vaultPath);
        file.SeekToBegin();
    } else if (!file.Open(vaultPath, CFile::modeRead | CFile::shareDenyNone)) {
        return KeyCheck::nothingToCheck;  // the open that follows reports the failure
    }
    if (file.GetLength() < kVaultHeaderSize)
        return KeyCheck::nothingToCheck;  // an empty file opens as an empty vault; a short one fails its load
    BYTE header[kVaultHeaderSize];
    if (file.Read(header, kVaultHeaderSize) != kVaultHeaderSize)
        return KeyCheck::fails;
    return LoadLE32(header) == VAULT_SIGNATURE ? KeyCheck::opens : KeyCheck::fails;
}

// ---- reader -------------------------------------------------------------------------------

bool CClassicFormat::OpenReader(CString& error)
{
    CloseReader();
    CVaultSnapshot& snapshot = m_doc.m_snapshot;
    auto reader = std::make_unique<CBrellikFile>(m_doc.CreateEncoder());
    CFileException openError;
    if (snapshot.IsOpen()) {
        // The file the catalogue came from, whatever the path names by now.
        if (snapshot.WasRewritten()) {
            error = AfxProgramText(Brellik::Text("Another program has written to the vault file since it was opened."));
            return false;
        }
        reader->Attach(snapshot.Duplicate(), snapshot.Path());
        reader->SeekToBegin();
    } else if (!reader->Open(m_doc.m_strPathName, CFile::modeRead | CFile::shareDenyNone, &openError)) {
        error = m_doc.m_strPathName.IsEmpty() ? AfxProgramText(Brellik::Text("The vault has not been saved yet."))
                                              : openError.GetErrorMessage();
        return false;
    }
    const ULONGLONG length = reader->GetLength();
    if (length < kVaultSmallestRecordArea + kVaultTrailerSize) {
        error = AfxProgramText(Brellik::Text("The vault file is too short to be a vault."));
        return false;
    }
    BYTE header[kVaultHeaderSize];
    if (reader->Read(header, kVaultHeaderSize) != kVaultHeaderSize || LoadLE32(header) != VAULT_SIGNATURE) {
        error = AfxProgramText(kInvalidSignatureMessage);
        return false;
    }
    if (LoadLE32(header + 4) > VAULT_VERSION) {
        error = AfxProgramText(kNewerVersionMessage);
        return false;
    }
    g_nFormatVersion = LoadLE32(header + 4);

    reader->Seek(static_cast<LONGLONG>(length - kVaultTrailerSize), CFile::begin);
    reader->Reset();
    BYTE trailer[kVaultTrailerSize];
    if (reader->Read(trailer, kVaultTrailerSize) != kVaultTrailerSize) {
        error = AfxProgramText(Brellik::Text("The vault's trailer cannot be read."));
        return false;
    }
    // The content area must start on a block boundary past the header and end at the trailer.
    const ULONGLONG contentBegin = LoadLE64(trailer);
    if (contentBegin % 16 != 0 || contentBegin < kVaultSmallestRecordArea || contentBegin < m_nRecordsEnd ||
        contentBegin > length - kVaultTrailerSize) {
        error = AfxProgramText(Brellik::Text("The vault's trailer is damaged."));
        return false;
    }
    m_nContentBegin = contentBegin;
    m_nContentEnd = length - kVaultTrailerSize;
    m_nVaultLength = length;
    reader->Seek(static_cast<LONGLONG>(contentBegin), CFile::begin);
    reader->Reset();
    reader->EnableEncoder(true);
    m_pReader = std::move(reader);
    return true;
}

void CClassicFormat::CloseReader()
{
    if (m_pReader == nullptr)
        return;
    m_pExtract.reset();  // its thread and pieces serve one reader's records
    const std::unique_ptr<CBrellikFile> reader = std::move(m_pReader);
    reader->Abort();  // read-only: nothing to commit, and closing must not throw here
}

void CClassicFormat::RetireReader()
{
    if (m_pReader == nullptr)
        return;
    const std::unique_ptr<CBrellikFile> reader = std::move(m_pReader);
    CloseReadOnlyDescriptorLater(reader->ReleaseHandle());
    reader->Abort();
}

std::vector<LONGLONG> CClassicFormat::BlockOffsets() const
{
    const CFileTable& files = m_doc.m_files;
    std::vector<LONGLONG> offsets(static_cast<std::size_t>(files.GetSize()), -1);
    ULONGLONG next = m_nContentBegin;
    bool pastEnd = false;  // once a block overruns the content area, none after it can be found
    for (int i = 0; i < files.GetSize(); ++i) {
        const CFileData& f = files[i];
        if (!f.m_strSourcePath.IsEmpty() || pastEnd)
            continue;  // a new record has no block in the file
        const ULONGLONG room = m_nContentEnd - next;
        if (f.m_nSize > room || ((f.m_nSize + 15) & ~ULONGLONG(15)) > room) {
            pastEnd = true;
            continue;
        }
        offsets[static_cast<std::size_t>(i)] = static_cast<LONGLONG>(next);
        next += (f.m_nSize + 15) & ~ULONGLONG(15);
    }
    return offsets;
}

bool CClassicFormat::StoredContentAddsUp() const
{
    ULONGLONG expected = m_nContentBegin + kVaultTrailerSize;
    for (const CFileData& f : m_doc.m_files)
        if (f.m_strSourcePath.IsEmpty())
            expected += m_pReader->GetPadedFileLength(f.m_nSize);
    return expected == m_nVaultLength;
}

CFile& CClassicFormat::ContentAt(LONGLONG offset)
{
    if (m_pReader == nullptr || offset < 0)
        AfxThrowArchiveException(CArchiveException::badIndex, m_doc.m_strPathName);
    m_pReader->Seek(offset, CFile::begin);
    m_pReader->Reset();
    m_pReader->EnableEncoder(true);
    return *m_pReader;
}

bool CClassicFormat::CopyRecord(int index, CFile& out, ULONGLONG offset, IProgressWindow& progress)
{
    if (m_pExtract == nullptr)
        m_pExtract = std::make_unique<CClassicExtractPipeline>();
    m_pExtract->Copy(*m_pReader, offset, m_doc.m_files[index].m_nSize, out, progress, m_doc.m_strPathName);
    return true;
}

// ---- store --------------------------------------------------------------------------------

void CClassicFormat::Store(CArchive& ar)
{
    auto* stream = dynamic_cast<CBrellikFile*>(ar.GetFile());
    if (stream == nullptr)
        AfxThrowInvalidArgException();

    BYTE header[kVaultHeaderSize] = {};
    header[0] = BYTE(VAULT_SIGNATURE);
    header[1] = BYTE(VAULT_SIGNATURE >> 8);
    header[2] = BYTE(VAULT_SIGNATURE >> 16);
    header[3] = BYTE(VAULT_SIGNATURE >> 24);
    header[4] = BYTE(VAULT_VERSION);
    ar.Write(header, kVaultHeaderSize);

    m_doc.CollectPendingFiles();
    SerializeFileTable(m_doc.m_pendingFiles, ar);
    m_doc.MaterialiseFolderPaths();  // the current format stores every folder's path
    SerializeFolderTable(m_doc.m_folders, ar);
    ar.Flush();

    const CFileTable& files = m_doc.m_files;
    const ULONGLONG recordArea = stream->GetLength();
    ULONGLONG finalLength = recordArea + kVaultTrailerSize;
    for (const CFileData& record : files)
        if (!record.m_bDeleted)
            finalLength += stream->GetPadedFileLength(record.m_nSize);
    stream->Preallocate(finalLength);
    std::unique_ptr<CClassicAddPipeline> pipeline;  // its threads end with the store, however it ends
    for (int i = 0; i < files.GetSize();) {
        if (!files[i].m_strSourcePath.IsEmpty()) {
            i = StoreNewRun(i, ar, pipeline);
            continue;
        }
        if (IsStoredCopy(i)) {
            i = CopyStoredRun(i, ar);
            continue;
        }
        if (!WriteContentBlock(i++, ar)) {
            const CString& source = files[i - 1].m_strSourcePath;
            AfxReportOutcome(
                AfxOutcome(OutcomeKind::failed, OutcomeSubject::entry, source,
                           AfxFormat(Brellik::Text("The file %s cannot be opened, so the vault was not saved."),
                                     source.GetString())));
            AfxThrowUserException();
        }
    }

    ar.Flush();
    stream->Reset();
    stream->EnableEncoder(true);
    BYTE trailer[kVaultTrailerSize] = {};
    for (int i = 0; i < 8; ++i)
        trailer[i] = BYTE(recordArea >> (8 * i));
    ar.Write(trailer, kVaultTrailerSize);
}

void CClassicFormat::SwapWritingKey(std::unique_ptr<CBrellikAESEncoder>& key)
{
    // A password change writes under the new key what the reader decrypts under the old one.
    if (m_pReencryptTo)
        key.swap(m_pReencryptTo);
}

bool CClassicFormat::ReadsBack(CBrellikFile& stream)
{
    CBrellikFile reader(m_doc.CreateEncoder());  // the key the file was written under
    AttachToWritten(reader, stream);
    const CString path = stream.GetFilePath();
    const ULONGLONG length = reader.GetLength();
    if (length < kVaultSmallestRecordArea + kVaultTrailerSize)
        return false;

    CFileTable files;
    CFolderTable folders;
    ULONGLONG recordsEnd = 0;
    {
        CArchive ar(&reader, CArchive::load);
        BYTE header[kVaultHeaderSize];
        if (ar.Read(header, kVaultHeaderSize) != kVaultHeaderSize || LoadLE32(header) != VAULT_SIGNATURE ||
            LoadLE32(header + 4) != VAULT_VERSION)
            return false;
        ReadTables(ar, path, VAULT_VERSION, files, folders);
        const ULONGLONG unread = ar.GetRemainingBound();
        recordsEnd = length > unread ? (length - unread + 15) & ~ULONGLONG(15) : 0;
    }
    if (!m_doc.TablesAreThoseMeant(files, folders))
        return false;

    // The trailer names the end of the tables, and the blocks the records describe fill the rest.
    reader.Seek(static_cast<LONGLONG>(length - kVaultTrailerSize), CFile::begin);
    reader.Reset();
    reader.EnableEncoder(true);
    BYTE trailer[kVaultTrailerSize];
    if (reader.Read(trailer, kVaultTrailerSize) != kVaultTrailerSize || LoadLE64(trailer) != recordsEnd)
        return false;
    ULONGLONG expected = recordsEnd + kVaultTrailerSize;
    for (const CFileData& f : files)
        expected += reader.GetPadedFileLength(f.m_nSize);
    return expected == length;
}

// ---- password -----------------------------------------------------------------------------

BOOL CClassicFormat::ChangePassword(const CString&, std::unique_ptr<CBrellikAESEncoder> encoder, bool)
{
    // Every stored block is encrypted again block by block under the new key.
    m_pReencryptTo = std::make_unique<CBrellikAESEncoder>();
    *m_pReencryptTo = *encoder;
    const BOOL changed = m_doc.SaveWithNewPassword(std::move(encoder));
    m_pReencryptTo.reset();
    return changed;
}
