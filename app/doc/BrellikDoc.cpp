// The vault document's cycle: open, the contents kept across an open, the catalogue's checks, the
// vault reader its format opens.
#include "BrellikDoc.h"

#include "VaultInspection.h"
#include "VaultSave.h"
#include "classic/ClassicFormat.h"
#include "strong/StrongVaultFormat.h"

#include <Resource.h>
#include <framework/Cancel.h>
#include <framework/FileLock.h>
#include <framework/FileSystem.h>
#include <framework/MirrorFile.h>
#include <framework/UserInterface.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {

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

CBrellikDoc::CBrellikDoc() : m_pFormat(std::make_unique<CClassicFormat>(*this)) {}

CBrellikDoc::~CBrellikDoc() { CloseVaultReader(); }

BOOL CBrellikDoc::IsModified() { return m_bModified; }

void CBrellikDoc::SetModifiedFlag(BOOL modified) { m_bModified = modified; }

void CBrellikDoc::DeleteContents()
{
    m_files.RemoveAll();
    m_folders.RemoveAll();
    m_pendingFiles.RemoveAll();
    m_nDerivedFolderPaths = 0;
    CloseVaultReader();
    // An open that follows reads the file with the format it finds there.
    m_pFormat = std::make_unique<CClassicFormat>(*this);
    if (!m_bOpening) {
        // The vault closes: copies opened from it go with it.
        if (!m_bContentsDetached)
            m_privateCopies.RemoveAll();
        m_pEncoder.reset();
        m_snapshot.Close();  // the lock goes with the vault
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
    CVaultSnapshot snapshot;               // with the writer's lock, which moves along with the open file
    std::unique_ptr<IVaultFormat> format;  // with what it knows of the vault file
    UINT formatVersion = 0;
    int derivedFolderPaths = 0;
    std::string passwordEncoding;
    CString passwordEncodingVault;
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
    CloseVaultReader();
    contents->format = std::exchange(m_pFormat, std::make_unique<CClassicFormat>(*this));
    contents->formatVersion = g_nFormatVersion;
    contents->derivedFolderPaths = m_nDerivedFolderPaths;
    contents->passwordEncoding = m_strPasswordEncoding;
    contents->passwordEncodingVault = m_strPasswordEncodingVault;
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
    m_pFormat = std::move(vault->format);
    g_nFormatVersion = vault->formatVersion;
    m_nDerivedFolderPaths = vault->derivedFolderPaths;
    m_strPasswordEncoding = vault->passwordEncoding;
    m_strPasswordEncodingVault = vault->passwordEncodingVault;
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
    // A strong vault's key is the format's; it has no classic one.
    if (m_pEncoder == nullptr && !IsStrong()) {
        m_bAskingForVaultFile = creating;
        try {
            AskPasswordFor(m_strPathName, path);
        } catch (...) {
            m_bAskingForVaultFile = false;
            throw;
        }
        m_bAskingForVaultFile = false;
    }
    // The strong format writes and reads through the stream's descriptor, never its cipher.
    auto stream = std::make_unique<CBrellikFile>(IsStrong() ? new CBrellikAESEncoder() : CreateEncoder());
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
    if (m_pEncoder != nullptr)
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
    m_bOlderThanSeen = false;
    DeleteContents();
    // The vault that is open, opened again: it shares the open file and its lock, which a
    // second open would find held (by this very process).
    const bool again = m_pDetachedSnapshot != nullptr && m_pDetachedSnapshot->IsOpen() &&
                       AfxGetPathIdentity(path).SameFile(AfxGetFileIdentity(m_pDetachedSnapshot->Handle()));
    CVaultSnapshot::OpenResult result =
        again ? m_snapshot.Share(*m_pDetachedSnapshot, path) : m_snapshot.Open(path, m_bOpenForChange);
    if (result == CVaultSnapshot::OpenResult::inUse && m_bReadOnlyWhenInUse && !m_bChangeRequired) {
        const long holder = m_snapshot.Holder();
        result = m_snapshot.Open(path, false);
        if (result == CVaultSnapshot::OpenResult::readOnly)
            m_snapshot.SetReadOnlyReason(
                AfxFormat(Brellik::Text("it is in use by %s"),
                          (holder > 0 ? AfxDescribeProcess(holder) : AfxProgramText(Brellik::Text("another program")))
                              .GetString()));
    }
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
        if (CStrongVaultFormat::Recognises(m_snapshot)) {
            if (!CStrongVaultFormat::OpenDocument(*this, path))
                return FALSE;
            if (!CheckSeenGeneration(path)) {
                DeleteContents();
                return FALSE;
            }
            return TRUE;
        }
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
    if (ar.IsStoring()) {
        m_pFormat->Store(ar);
        return;
    }
    // A vault read through an archive is a classic one: a strong vault opens by its header.
    auto format = std::make_unique<CClassicFormat>(*this);
    format->Load(ar);
    m_pFormat = std::move(format);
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
    return m_pFormat->OpenReader(m_strReaderError);
}

void CBrellikDoc::CloseVaultReader() { m_pFormat->CloseReader(); }

std::shared_ptr<const IVaultContent> CBrellikDoc::ShareStoredContent()
{
    // The reader checks the file as every extraction does; the content keeps its own descriptor.
    const bool held = m_bReaderHeld && GetVaultReader() != nullptr;
    if (!held && !OpenVaultReader())
        return nullptr;
    std::shared_ptr<const IVaultContent> content = m_pFormat->ShareContent(m_strReaderError);
    if (!held)
        CloseVaultReader();
    return content;
}

std::vector<LONGLONG> CBrellikDoc::ComputeBlockOffsets() const { return m_pFormat->BlockOffsets(); }

bool CBrellikDoc::IsStrong() const { return m_pFormat->IsStrong(); }

unsigned CBrellikDoc::FileVersion() const { return m_pFormat->FileVersion(); }

std::optional<CVaultGeneration> CBrellikDoc::VaultGeneration() const { return m_pFormat->Generation(); }

const CFile* CBrellikDoc::GetVaultReader() const { return m_pFormat->Reader(); }

VaultCheck CBrellikDoc::CheckVaultFile(const std::function<void(int)>& percent) { return m_pFormat->Check(percent); }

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
