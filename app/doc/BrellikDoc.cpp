// The vault document's cycle: password, open, save with its safety checks, the vault reader.
#include "BrellikDoc.h"

#include "PasswordText.h"
#include "ScopeExit.h"
#include "VaultSave.h"
#include "StrongVaultState.h"
#include "VaultFormat.h"

#include <Resource.h>
#include <framework/Cancel.h>
#include <framework/FileLock.h>
#include <framework/FileSystem.h>
#include <framework/MirrorFile.h>
#include <framework/UserInterface.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

DWORD LoadLE32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

ULONGLONG LoadLE64(const BYTE* p)
{
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool FileExists(const CString& path) { return !path.IsEmpty() && AfxGetFileStatus(path).exists; }

[[noreturn]] void RefuseDamaged(const CString& path) { AfxThrowArchiveException(CArchiveException::badIndex, path); }

// Length in the UTF-16 units the Windows program counts: UTF-8 continuation bytes add nothing.
long long WindowsLength(const CString& text)
{
    long long n = 0;
    for (const unsigned char c : text.str())
        n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

CBrellikDoc::CBrellikDoc() = default;

CBrellikDoc::~CBrellikDoc() { CloseVaultReader(); }

BOOL CBrellikDoc::IsModified() { return m_bModified; }

void CBrellikDoc::SetModifiedFlag(BOOL modified) { m_bModified = modified; }

void CBrellikDoc::DeleteContents()
{
    m_files.RemoveAll();
    m_folders.RemoveAll();
    m_pendingFiles.RemoveAll();
    m_nRecordsEnd = 0;
    m_nDerivedFolderPaths = 0;
    CloseVaultReader();
    if (!m_bOpening) {
        // The vault closes: copies opened from it go with it.
        if (!m_bContentsDetached)
            m_privateCopies.RemoveAll();
        m_pEncoder.reset();
        m_snapshot.Close();  // the lock goes with the vault
        m_pStrong.reset();
        m_bNewVaultStrong = false;
    }
    CDocument::DeleteContents();
}

BOOL CBrellikDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

// ---- contents kept across a failed open ----------------------------------------------------

namespace {
struct CVaultContents : CDocument::CContents {
    ~CVaultContents() override
    {
        if (dropped)
            dropped();
    }
    CFileTable files;
    CFolderTable folders;
    std::unique_ptr<CBrellikAESEncoder> encoder;
    CVaultSnapshot snapshot;  // with the writer's lock, which moves along with the open file
    ULONGLONG recordsEnd = 0;
    UINT formatVersion = 0;
    int derivedFolderPaths = 0;
    std::string passwordEncoding;
    CString passwordEncodingVault;
    std::unique_ptr<CStrongVaultState> strong;
    // Runs when the contents are not put back: the vault they belong to is closed for good.
    std::function<void()> dropped;
};
}  // namespace

std::unique_ptr<CDocument::CContents> CBrellikDoc::DetachContents()
{
    auto contents = std::make_unique<CVaultContents>();
    contents->files = m_files;
    contents->folders = m_folders;
    contents->encoder = std::move(m_pEncoder);
    contents->snapshot.Swap(m_snapshot);
    contents->recordsEnd = m_nRecordsEnd;
    contents->formatVersion = g_nFormatVersion;
    contents->derivedFolderPaths = m_nDerivedFolderPaths;
    contents->passwordEncoding = m_strPasswordEncoding;
    contents->passwordEncodingVault = m_strPasswordEncodingVault;
    contents->strong = std::move(m_pStrong);
    // The copies opened from the vault stay while the open that may replace it runs.
    m_bContentsDetached = true;
    m_pDetachedSnapshot = &contents->snapshot;
    contents->dropped = [this] {
        if (!m_bContentsDetached)
            return;
        m_bContentsDetached = false;
        m_pDetachedSnapshot = nullptr;
        m_privateCopies.RemoveAll();
    };
    DeleteContents();
    return contents;
}

void CBrellikDoc::AttachContents(std::unique_ptr<CContents> contents)
{
    auto* vault = dynamic_cast<CVaultContents*>(contents.get());
    if (vault == nullptr)
        return;
    DeleteContents();
    m_bContentsDetached = false;
    m_pDetachedSnapshot = nullptr;
    m_files = vault->files;
    m_folders = vault->folders;
    m_pEncoder = std::move(vault->encoder);
    m_snapshot.Swap(vault->snapshot);
    m_nRecordsEnd = vault->recordsEnd;
    g_nFormatVersion = vault->formatVersion;
    m_nDerivedFolderPaths = vault->derivedFolderPaths;
    m_strPasswordEncoding = vault->passwordEncoding;
    m_strPasswordEncodingVault = vault->passwordEncodingVault;
    m_pStrong = std::move(vault->strong);
}

// ---- cancellable commands ------------------------------------------------------------------

void CBrellikDoc::TakeCheckpoint()
{
    m_checkpointFiles = m_files;
    m_checkpointFolders = m_folders;
    m_bCheckpointModified = m_bModified;
}

void CBrellikDoc::BeginCancellableCommand()
{
    TakeCheckpoint();
    m_bCheckpointHeld = true;
}

bool CBrellikDoc::EndCancellableCommand() noexcept
{
    if (!m_bCheckpointHeld)
        return false;
    m_bCheckpointHeld = false;
    const bool restore = AfxIsCancelRequested();
    if (restore) {
        m_files = m_checkpointFiles;
        m_folders = m_checkpointFolders;
        m_bModified = m_bCheckpointModified;
    }
    m_checkpointFiles.RemoveAll();
    m_checkpointFolders.RemoveAll();
    if (restore) {
        try {
            UpdateAllViews(nullptr);
        } catch (...) {
            // a view that cannot refill now does at the next change
        }
    }
    return restore;
}

// ---- password -----------------------------------------------------------------------------

void CBrellikDoc::AskPassword() { AskPasswordFor(m_strPathName, m_strPathName); }

void CBrellikDoc::AskPasswordFor(const CString& vaultPath, const CString& shownPath)
{
    const bool exists = (m_snapshot.IsOpen() && m_snapshot.Path() == vaultPath) || FileExists(vaultPath);
    const PasswordPurpose purpose = exists ? PasswordPurpose::openVault : PasswordPurpose::createVault;
    const CString name = shownPath.IsEmpty() ? m_strTitle : AfxHostBaseName(shownPath);
    // The prompt of a vault's first save may offer the strong format, unless it was chosen.
    bool strong = m_bNewVaultStrong;
    CString text;
    if (purpose == PasswordPurpose::createVault && m_bAskingForVaultFile && !strong && !m_pStrong) {
        NewVaultPassword answer;
        const bool given = AfxGetUserInterface().AskNewVaultPassword(name, answer);
        text = answer.password;
        answer.password.SecureEmpty();
        if (!given)
            AfxThrowUserException();  // cancelled: the command ends, nothing changed
        strong = answer.strong;
    } else if (!AfxGetUserInterface().AskPassword(purpose, name, text)) {
        AfxThrowUserException();  // cancelled: the command ends, nothing changed
    }
    if (RefusePasswordText(text)) {
        text.SecureEmpty();
        AfxThrowUserException();
    }
    std::unique_ptr<CBrellikAESEncoder> encoder;
    try {
        encoder =
            purpose == PasswordPurpose::openVault ? EncoderOpeningVault(text, vaultPath) : EncoderForNewPassword(text);
    } catch (...) {
        text.SecureEmpty();
        throw;
    }
    if (purpose == PasswordPurpose::createVault && strong && !m_pStrong) {
        try {
            CreateStrongTarget(text);
        } catch (...) {
            text.SecureEmpty();
            throw;
        }
    }
    text.SecureEmpty();
    m_strPasswordEncodingVault = vaultPath;
    m_pEncoder = std::move(encoder);
}

namespace {

[[noreturn]] void RefuseLongPassword()
{
    AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::none, CString(),
                                AfxFormat("The password is too long: a password may have at most %u bytes.",
                                          CBrellikEncoder::kMaxPasswordLength)));
    AfxThrowUserException();
}

// The key derivation reads zero-terminated text: bytes with a NUL would key the vault with the
// part before it, so no key is made from them.
bool HoldsNul(const CPasswordForm& form) { return form.bytes.find('\0') != std::string::npos; }

std::unique_ptr<CBrellikAESEncoder> EncoderOf(const CPasswordForm& form)
{
    if (HoldsNul(form))
        return nullptr;
    auto encoder = std::make_unique<CBrellikAESEncoder>();
    if (!encoder->Init(form.bytes.c_str()))
        return nullptr;
    return encoder;
}

}  // namespace

std::unique_ptr<CBrellikAESEncoder> CBrellikDoc::EncoderForNewPassword(const CString& typed)
{
    // A vault or .Enc file made elsewhere with an empty password still opens; a new one is never
    // made with it.
    if (typed.IsEmpty() && !m_bPasswordOnlyReads) {
        AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::none, CString(),
                                    "The password is empty: an empty password protects nothing."));
        AfxThrowUserException();
    }
    const std::optional<CPasswordForm> form = NewPasswordForm(typed.str(), m_strCodePage, m_passwordEncoding);
    if (!form) {
        AfxReportOutcome(AfxOutcome(
            OutcomeKind::refused, OutcomeSubject::none, CString(),
            AfxFormat("The password has characters that the code page %s cannot hold.", m_strCodePage.c_str())));
        AfxThrowUserException();
    }
    auto encoder = EncoderOf(*form);
    if (!encoder && HoldsNul(*form)) {
        AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::none, CString(),
                                    CString(PasswordTextProblem(PasswordTextFault::holdsNul))));
        AfxThrowUserException();
    }
    if (!encoder)
        RefuseLongPassword();
    m_strPasswordEncoding = form->encoding;
    return encoder;
}

std::unique_ptr<CBrellikAESEncoder> CBrellikDoc::EncoderOpeningVault(const CString& typed, const CString& vaultPath)
{
    // A password for a vault that exists must open it: a vault is never written under two keys.
    // The Windows program derived the key from its code page's bytes, earlier builds here from
    // UTF-8; a later prompt for the same vault tries the form that opened it first.
    const std::string preferred = vaultPath == m_strPasswordEncodingVault ? m_strPasswordEncoding : std::string();
    bool anyFits = false;
    for (const CPasswordForm& form : PasswordFormsToTry(typed.str(), m_strCodePage, preferred)) {
        auto encoder = EncoderOf(form);
        if (!encoder)
            continue;
        anyFits = true;
        switch (PasswordOpensVault(*encoder, vaultPath)) {
        case HeaderCheck::opens: m_strPasswordEncoding = form.encoding; return encoder;
        case HeaderCheck::nothingToCheck: return EncoderForNewPassword(typed);  // an empty file is a new vault
        case HeaderCheck::fails: break;
        }
    }
    if (!anyFits)
        RefuseLongPassword();
    AfxReportOutcome(
        AfxOutcome(OutcomeKind::notOpened, OutcomeSubject::vault, vaultPath, kInvalidSignatureMessage).Styled(MB_OK));
    AfxThrowUserException();
}

CBrellikDoc::HeaderCheck CBrellikDoc::PasswordOpensVault(const CBrellikAESEncoder& encoder,
                                                         const CString& vaultPath) const
{
    auto* copy = new CBrellikAESEncoder;
    *copy = encoder;
    CBrellikFile file(copy);
    if (m_snapshot.IsOpen() && m_snapshot.Path() == vaultPath) {
        file.Attach(m_snapshot.Duplicate(), vaultPath);
        file.SeekToBegin();
    } else if (!file.Open(vaultPath, CFile::modeRead | CFile::shareDenyNone)) {
        return HeaderCheck::nothingToCheck;  // the open that follows reports the failure
    }
    if (file.GetLength() < kVaultHeaderSize)
        return HeaderCheck::nothingToCheck;  // an empty file opens as an empty vault; a short one fails its load
    BYTE header[kVaultHeaderSize];
    if (file.Read(header, kVaultHeaderSize) != kVaultHeaderSize)
        return HeaderCheck::fails;
    return LoadLE32(header) == VAULT_SIGNATURE ? HeaderCheck::opens : HeaderCheck::fails;
}

bool CBrellikDoc::SetCodePage(const std::string& name)
{
    // A page whose bytes may hold a NUL (UTF-16 and the like) would cut passwords.
    const std::optional<std::string> page = AfxWindowsCodePage(name);
    if (!page)
        return false;
    const std::string& codePage = *page;
    m_strCodePage = codePage;
    const auto redecode = [&](CString& text, CStoredText& stored) {
        if (stored.held && stored.text == text) {
            text = DecodeStoredText(stored, codePage);
            stored.text = text;
        }
    };
    for (CFileData& file : m_files)
        redecode(file.m_strName, file.m_storedName);
    for (int i = 0; i < m_folders.GetSize(); ++i) {
        CFolderData& folder = m_folders[i];
        redecode(folder.m_strName, folder.m_storedName);
        redecode(folder.m_strPath, folder.m_storedPath);
        // Paths built from the names follow them: those of version 2 are put together when asked
        // for; a folder added since holds its parent's path and its name.
        if (m_nDerivedFolderPaths > 0 && i >= m_nDerivedFolderPaths)
            folder.m_strPath =
                folder.m_nParent < 0 ? folder.m_strName : GetFolderPath(folder.m_nParent) + "\\" + folder.m_strName;
    }
    UpdateAllViews(nullptr);
    return true;
}

CBrellikAESEncoder* CBrellikDoc::CreateEncoder()
{
    if (m_pEncoder == nullptr)
        AskPassword();
    // Assigned, not copy-constructed: the encoder's copy is its assignment.
    auto encoder = std::make_unique<CBrellikAESEncoder>();
    *encoder = *m_pEncoder;
    return encoder.release();  // the stream it is given to owns it
}

CFile* CBrellikDoc::GetFile(const char* path, UINT flags, CFileException* error)
{
    const bool creating = (flags & CFile::modeCreate) != 0;
    if (creating)
        (void)CMirrorFile::RemoveStaleMirrors(path);  // leftovers of a save that was killed
    // A first save asks for the password under the name the vault is about to get, and may offer
    // the format with it.
    if (m_pEncoder == nullptr) {
        m_bAskingForVaultFile = creating;
        try {
            AskPasswordFor(m_strPathName, path);
        } catch (...) {
            m_bAskingForVaultFile = false;
            throw;
        }
        m_bAskingForVaultFile = false;
    }
    auto stream = std::make_unique<CBrellikFile>(CreateEncoder());
    if (!creating && m_snapshot.IsOpen() && m_snapshot.Path() == path) {
        // The load reads the file that was opened and locked, not whatever the path names now.
        stream->Attach(m_snapshot.Duplicate(), path);
        stream->SeekToBegin();
    } else {
        if (creating && m_pSave && path == m_pSave->Path()) {
            stream->ExpectTarget(m_pSave->Expected());
            stream->KeepAttributesOf(m_pSave->AttributesFrom());
            stream->LockAndKeepCommitted(m_bOpenForChange);
            stream->SetCompletesCommand(true);
            m_pSave->SetStream(stream.get());
        }
        if (!stream->Open(path, flags, error))
            return nullptr;
    }
    m_pEncoder->Reset();
    return stream.release();
}

void CBrellikDoc::ReleaseFile(CFile* file, BOOL abort)
{
    // A new vault replaces the old one only once its catalogue reads back as it was meant to be.
    const bool saving = m_pSave && m_pSave->IsStream(file);
    if (!abort && saving)
        ReadBackSavedVault(*static_cast<CBrellikFile*>(file));
    CDocument::ReleaseFile(file, abort);
    if (abort || !saving)
        return;
    // The file just committed is the vault from now on: its catalogue is the one in memory.
    auto* stream = static_cast<CBrellikFile*>(file);
    const int fd = stream->TakeCommittedHandle();
    if (fd >= 0)
        m_snapshot.Adopt(fd, m_pSave->Path(), stream->CommittedLocked());
}

// ---- open ---------------------------------------------------------------------------------

BOOL CBrellikDoc::OnOpenDocument(const char* path)
{
    // The lock comes first: a vault that another program is changing is refused before any
    // question is asked.
    m_bOpening = false;
    DeleteContents();
    // The vault that is open, opened again: it shares the open file and its lock, which a
    // second open would find held (by this very process).
    const bool again = m_pDetachedSnapshot != nullptr && m_pDetachedSnapshot->IsOpen() &&
                       AfxGetPathIdentity(path).SameFile(AfxGetFileIdentity(m_pDetachedSnapshot->Handle()));
    const CVaultSnapshot::OpenResult result =
        again ? m_snapshot.Share(*m_pDetachedSnapshot, path) : m_snapshot.Open(path, m_bOpenForChange);
    if (result == CVaultSnapshot::OpenResult::inUse || result == CVaultSnapshot::OpenResult::failed) {
        if (result == CVaultSnapshot::OpenResult::inUse)
            ShowVaultInUse(path, m_snapshot.Holder());
        else
            ReportSaveLoadException(
                CFileException(CFileException::CauseFromErrno(m_snapshot.Error()), m_snapshot.Error(), path));
        DeleteContents();
        return FALSE;
    }
    if (result == CVaultSnapshot::OpenResult::readOnly && m_bChangeRequired) {
        (void)RefuseChange();
        DeleteContents();
        return FALSE;
    }
    if (result == CVaultSnapshot::OpenResult::writable)
        (void)CMirrorFile::RemoveStaleMirrors(path);  // leftovers of a save that was killed
    try {
        if (SnapshotIsStrong())
            return OpenStrongDocument(path);
        AskPasswordFor(path, path);
    } catch (const CUserException&) {
        DeleteContents();
        return FALSE;
    }
    // The encoder of the password that opened the vault stays: later saves, extractions and
    // tool runs use it instead of asking again. So does the open file.
    m_bOpening = true;
    const BOOL opened = CDocument::OnOpenDocument(path);
    m_bOpening = false;
    if (!opened)
        DeleteContents();
    return opened;
}

void CBrellikDoc::LoadVault(CArchive& ar)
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
    g_strVaultCodePage = m_strCodePage;
    ReadVaultTables(ar, path, version, m_files, m_folders);
    CheckLoadedTables(path, version);
    const ULONGLONG length = ar.GetFile()->GetLength();
    const ULONGLONG unread = ar.GetRemainingBound();
    m_nRecordsEnd = length > unread ? (length - unread + 15) & ~ULONGLONG(15) : 0;
}

void CBrellikDoc::ReadVaultTables(CArchive& ar, const CString& path, DWORD version, CFileTable& files,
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

void CBrellikDoc::CheckLoadedTables(const CString& path, DWORD version)
{
    // Folders come in pre-order: a parent always has a lower index than its children. Version 2
    // stores no paths: GetFolderPath puts them together from the parent chain, and only their
    // lengths are worked out here.
    std::vector<int> pathLength(static_cast<std::size_t>(m_folders.GetSize()));
    for (int i = 0; i < m_folders.GetSize(); ++i) {
        const CFolderData& folder = m_folders[i];
        if (folder.m_nParent < -1 || folder.m_nParent >= i)
            RefuseDamaged(path);
        const long long length =
            version < 3 ? (folder.m_nParent < 0 ? 0 : pathLength[static_cast<std::size_t>(folder.m_nParent)] + 1LL) +
                              WindowsLength(folder.m_strName)
                        : WindowsLength(folder.m_strPath);
        if (length > kLongestFolderPath)
            RefuseDamaged(path);
        pathLength[static_cast<std::size_t>(i)] = static_cast<int>(length);
    }
    if (version < 3)
        m_nDerivedFolderPaths = m_folders.GetSize();
    for (const CFileData& file : m_files) {
        if (file.m_nFolder < -1 || file.m_nFolder >= m_folders.GetSize())
            RefuseDamaged(path);
        // Its block would be the size rounded up to 16, which wraps to nothing.
        if (file.m_nSize > ~ULONGLONG(0) - 15)
            RefuseDamaged(path);
    }
}

void CBrellikDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring() && m_pStrong)
        StoreStrongVault(ar);
    else if (ar.IsStoring())
        StoreVault(ar);
    else
        LoadVault(ar);
}

// ---- save ---------------------------------------------------------------------------------

bool CBrellikDoc::RefuseChange()
{
    if (!IsReadOnly())
        return false;
    AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::vault, m_snapshot.Path(),
                                AfxFormat("The vault %s is open read-only: %s. Nothing was changed.",
                                          m_snapshot.Path().GetString(), m_snapshot.ReadOnlyReason().GetString())));
    return true;
}

BOOL CBrellikDoc::OnSaveDocument(const char* path)
{
    // The save's state lives from here to the commit or the abort, and goes on every way out.
    m_pSave = CVaultSave::Prepare(path, m_strPathName, m_snapshot);
    if (!m_pSave)
        return FALSE;
    const CScopeExit endSave([this] { m_pSave.reset(); });
    // Stored blocks can only come from the previous vault file, and only when it adds up.
    bool hasStored = false;
    for (const CFileData& f : m_files)
        hasStored = hasStored || f.m_strSourcePath.IsEmpty();
    try {
        if (hasStored) {
            if (!OpenVaultReader()) {
                AfxReportOutcome(
                    AfxOutcome(OutcomeKind::notOpened, OutcomeSubject::vault, m_strPathName,
                               AfxFormat("The vault %s cannot be read, so the files stored in it cannot be copied. "
                                         "Nothing was saved.\n%s",
                                         m_strPathName.GetString(), m_strReaderError.GetString())));
                CloseVaultReader();
                return FALSE;
            }
            // A strong vault's length was checked against its catalogue when it was opened.
            const bool strongFile = m_pStrong && m_pStrong->m_bHasFile;
            ULONGLONG expected = m_nContentBegin + kVaultTrailerSize;
            for (const CFileData& f : m_files)
                if (f.m_strSourcePath.IsEmpty() && !strongFile)
                    expected += m_pVaultReader->GetPadedFileLength(f.m_nSize);
            if (!strongFile && expected != m_nVaultLength) {
                AfxReportOutcome(
                    AfxOutcome(OutcomeKind::damaged, OutcomeSubject::vault, m_strPathName,
                               AfxFormat("The vault %s is damaged: its contents do not match its catalogue, so it "
                                         "cannot be saved. Extract its files and add them to a new vault.",
                                         m_strPathName.GetString())));
                CloseVaultReader();
                return FALSE;
            }
        }
    } catch (const CException& e) {
        CloseVaultReader();
        ReportSaveLoadException(e);
        return FALSE;
    }

    // A password change writes under the new key what the reader decrypts under the old one.
    BOOL saved = FALSE;
    {
        const bool reencrypt = m_pReencryptTo != nullptr;
        if (reencrypt)
            m_pEncoder.swap(m_pReencryptTo);
        const CScopeExit swapBack([&] {
            if (reencrypt)
                m_pEncoder.swap(m_pReencryptTo);
        });
        saved = CDocument::OnSaveDocument(path);
    }
    CloseVaultReader();
    if (saved) {
        // Only now that the new file is committed do deleted records go and new ones count as
        // stored.
        m_files.Copy(m_pendingFiles);
        if (m_pStrong)
            AdoptWrittenStrongVault();
        g_nFormatVersion = VAULT_VERSION;
        m_nRecordsEnd = 0;  // the file just written is the one the tables describe
        if (m_bCheckpointHeld)
            TakeCheckpoint();  // what is committed stays, whatever a later cancel undoes
    }
    m_pendingFiles.RemoveAll();
    return saved;
}

void CBrellikDoc::CollectPendingFiles()
{
    // New files are measured again now, so the records always match the blocks that follow.
    m_pendingFiles.RemoveAll();
    for (int i = 0; i < m_files.GetSize(); ++i) {
        CFileData& record = m_files[i];
        if (record.m_bDeleted)
            continue;
        if (!record.m_strSourcePath.IsEmpty()) {
            const FileStatus status = AfxGetFileStatus(record.m_strSourcePath);
            if (!status.exists || !status.isRegular) {
                AfxReportOutcome(AfxOutcome(OutcomeKind::failed, OutcomeSubject::entry, record.m_strSourcePath,
                                            AfxFormat("The file %s cannot be read any more, so the vault was not "
                                                      "saved.",
                                                      record.m_strSourcePath.GetString())));
                AfxThrowUserException();
            }
            record.m_nSize = status.size;
        }
        CFileData stored = record;
        stored.m_strSourcePath.Empty();
        m_pendingFiles.Add(stored);
    }
}

void CBrellikDoc::StoreVault(CArchive& ar)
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

    CollectPendingFiles();
    SerializeFileTable(m_pendingFiles, ar);
    MaterialiseFolderPaths();  // the current format stores every folder's path
    SerializeFolderTable(m_folders, ar);
    ar.Flush();

    const ULONGLONG recordArea = stream->GetLength();
    ULONGLONG finalLength = recordArea + kVaultTrailerSize;
    for (const CFileData& record : m_files)
        if (!record.m_bDeleted)
            finalLength += stream->GetPadedFileLength(record.m_nSize);
    stream->Preallocate(finalLength);
    for (int i = 0; i < m_files.GetSize(); ++i) {
        if (!WriteContentBlock(i, ar)) {
            AfxReportOutcome(AfxOutcome(OutcomeKind::failed, OutcomeSubject::entry, m_files[i].m_strSourcePath,
                                        AfxFormat("The file %s cannot be opened, so the vault was not saved.",
                                                  m_files[i].m_strSourcePath.GetString())));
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

// ---- folder paths -------------------------------------------------------------------------

CString CBrellikDoc::GetFolderPath(int index) const { return FolderPathIn(m_folders, m_nDerivedFolderPaths, index); }

CString CBrellikDoc::FolderPathIn(const CFolderTable& folders, int derivedCount, int index)
{
    const CFolderData& folder = folders[index];
    if (index >= derivedCount)
        return folder.m_strPath;
    // The chain up to the top, then the names from the top down: linear in the path's length.
    std::vector<const CString*> names;
    std::size_t length = 0;
    for (int i = index; i >= 0; i = folders[i].m_nParent) {
        names.push_back(&folders[i].m_strName);
        length += folders[i].m_strName.str().size() + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty() || it != names.rbegin())
            path += '\\';
        path += (*it)->str();
    }
    return CString(std::move(path));
}

void CBrellikDoc::MaterialiseFolderPaths()
{
    // Parents first: each path is its parent's, already set, and one more name.
    for (int i = 0; i < m_nDerivedFolderPaths; ++i) {
        CFolderData& folder = m_folders[i];
        folder.m_strPath =
            folder.m_nParent < 0 ? folder.m_strName : m_folders[folder.m_nParent].m_strPath + "\\" + folder.m_strName;
    }
    m_nDerivedFolderPaths = 0;
}

// ---- vault reader -------------------------------------------------------------------------

bool CBrellikDoc::OpenVaultReader()
{
    CloseVaultReader();
    m_strReaderError.Empty();
    if (m_pStrong && m_pStrong->m_bHasFile)
        return OpenStrongReader();
    auto reader = std::make_unique<CBrellikFile>(CreateEncoder());
    CFileException error;
    if (m_snapshot.IsOpen()) {
        // The file the catalogue came from, whatever the path names by now.
        if (m_snapshot.WasRewritten()) {
            m_strReaderError = "Another program has written to the vault file since it was opened.";
            return false;
        }
        reader->Attach(m_snapshot.Duplicate(), m_snapshot.Path());
        reader->SeekToBegin();
    } else if (!reader->Open(m_strPathName, CFile::modeRead | CFile::shareDenyNone, &error)) {
        m_strReaderError =
            m_strPathName.IsEmpty() ? CString("The vault has not been saved yet.") : error.GetErrorMessage();
        return false;
    }
    const ULONGLONG length = reader->GetLength();
    if (length < kVaultSmallestRecordArea + kVaultTrailerSize) {
        m_strReaderError = "The vault file is too short to be a vault.";
        return false;
    }
    BYTE header[kVaultHeaderSize];
    if (reader->Read(header, kVaultHeaderSize) != kVaultHeaderSize || LoadLE32(header) != VAULT_SIGNATURE) {
        m_strReaderError = kInvalidSignatureMessage;
        return false;
    }
    if (LoadLE32(header + 4) > VAULT_VERSION) {
        m_strReaderError = kNewerVersionMessage;
        return false;
    }
    g_nFormatVersion = LoadLE32(header + 4);

    reader->Seek(static_cast<LONGLONG>(length - kVaultTrailerSize), CFile::begin);
    reader->Reset();
    BYTE trailer[kVaultTrailerSize];
    if (reader->Read(trailer, kVaultTrailerSize) != kVaultTrailerSize) {
        m_strReaderError = "The vault's trailer cannot be read.";
        return false;
    }
    // The content area must start on a block boundary past the header and end at the trailer.
    const ULONGLONG contentBegin = LoadLE64(trailer);
    if (contentBegin % 16 != 0 || contentBegin < kVaultSmallestRecordArea || contentBegin < m_nRecordsEnd ||
        contentBegin > length - kVaultTrailerSize) {
        m_strReaderError = "The vault's trailer is damaged.";
        return false;
    }
    m_nContentBegin = contentBegin;
    m_nContentEnd = length - kVaultTrailerSize;
    m_nVaultLength = length;
    reader->Seek(static_cast<LONGLONG>(contentBegin), CFile::begin);
    reader->Reset();
    reader->EnableEncoder(true);
    m_pVaultReader = reader.release();
    return true;
}

void CBrellikDoc::CloseVaultReader()
{
    if (m_pStrong)
        m_pStrong->m_pReader.reset();
    if (m_pVaultReader == nullptr)
        return;
    std::unique_ptr<CBrellikFile> reader(m_pVaultReader);
    m_pVaultReader = nullptr;
    reader->Abort();  // read-only: nothing to commit, and closing must not throw here
}

std::vector<LONGLONG> CBrellikDoc::ComputeBlockOffsets() const
{
    std::vector<LONGLONG> offsets(static_cast<std::size_t>(m_files.GetSize()), -1);
    if (m_pStrong && m_pStrong->m_bHasFile) {
        const std::vector<ULONGLONG> blocks = m_pStrong->m_image.BlockOffsets();
        for (int i = 0; i < m_files.GetSize(); ++i) {
            const CFileData& f = m_files[i];
            if (f.m_strSourcePath.IsEmpty() && static_cast<std::size_t>(i) < blocks.size())
                offsets[static_cast<std::size_t>(i)] = static_cast<LONGLONG>(blocks[static_cast<std::size_t>(i)]);
        }
        return offsets;
    }
    ULONGLONG next = m_nContentBegin;
    bool pastEnd = false;  // once a block overruns the content area, none after it can be found
    for (int i = 0; i < m_files.GetSize(); ++i) {
        const CFileData& f = m_files[i];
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

// ---- commands -----------------------------------------------------------------------------

bool CBrellikDoc::OnCmdMsg(UINT id)
{
    switch (id) {
    case ID_TOOLS_FILE_HASH: OnToolsFileHash(); return true;
    case ID_TOOLS_ENCRYPT_FILE: OnToolsEncryptFile(); return true;
    case ID_TOOLS_DECRYPT_FILE: OnToolsDecryptFile(); return true;
    default: return CDocument::OnCmdMsg(id);
    }
}
