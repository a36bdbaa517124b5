// The vault document: the catalogue of one vault, its password encoder, and the vault format.
#pragma once

#include "EntryIndex.h"
#include "PasswordForms.h"
#include "PrivateCopies.h"
#include "VaultRecords.h"
#include "VaultGeneration.h"
#include "VaultSnapshot.h"
#include "strong/StrongFormat.h"

#include <brellik/BrellikEncoder.h>
#include <brellik/BrellikFile.h>
#include <framework/CodePage.h>
#include <framework/Document.h>
#include <framework/Outcome.h>
#include <framework/OutputFile.h>
#include <framework/UserInterface.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CDirectoryHandle;
class COutputFile;
class CClassicFormat;
class CStrongVaultFormat;
class CVaultSave;
class IVaultContent;
class IVaultFormat;
class IProgressWindow;
struct FileIdentity;
struct VaultCheck;

class CBrellikDoc : public CDocument {
    // The two formats read and write the catalogue, the snapshot and the save's table.
    friend class CClassicFormat;
    friend class CStrongVaultFormat;

public:
    CBrellikDoc();
    ~CBrellikDoc() override;

    void Serialize(CArchive& ar) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const char* path) override;
    BOOL OnSaveDocument(const char* path) override;
    CFile* GetFile(const char* path, UINT flags, CFileException* error) override;
    void ReleaseFile(CFile* file, BOOL abort) override;
    std::unique_ptr<CContents> DetachContents() override;
    void AttachContents(std::unique_ptr<CContents> contents) override;

    // A command the person may cancel (adds, deletes, saves) brackets its work with these: a
    // cancel puts the catalogue back as it was at the start of the command, or after its last
    // committed save, since the vault file is left as it was then. End returns true when it did.
    void BeginCancellableCommand();
    bool EndCancellableCommand() noexcept;

    // The document's own virtual operations, in this order.
    virtual void CloseVaultReader();
    virtual CBrellikAESEncoder* CreateEncoder();
    virtual BOOL ExtractFile(int index, const CString& destination);
    virtual BOOL DeleteEntry(int index);
    virtual BOOL ExtractAll(const CString& targetFolder, BOOL createVaultFolder);

    // Operations on the open vault. Host paths use '/'.
    BOOL AddFile(const CString& path, int folder);
    BOOL AddFolder(const CString& path, int parent);
    // One action on several items ends in one save; the vault written is the one the same
    // single adds (or deletes, highest index first) would leave. TRUE when every item went in.
    BOOL AddFiles(const std::vector<CString>& paths);
    BOOL DeleteEntries(std::vector<int> indexes);
    // Writes the given records into one folder under their stored names, asking before a file
    // is replaced (Yes, Yes to All, No, Cancel); what was left out is reported at the end.
    // Returns how many files were written.
    int ExtractFiles(const std::vector<int>& indexes, const CString& folder);
    // Opens a record with the desktop's default application through a private copy.
    BOOL OpenEntry(int index);
    // A copy of a record in this process's private folder, never executable, read-only when it
    // is to be opened; empty (GetLastError says why) when it cannot be made.
    CString MakePrivateCopy(int index, bool readOnly);
    CPrivateCopies& GetPrivateCopies() { return m_privateCopies; }

    bool OpenVaultReader();
    void AskPassword();

    // The tool commands of the document's command table.
    bool OnCmdMsg(UINT id) override;
    void OnToolsFileHash();
    void OnToolsEncryptFile();
    void OnToolsDecryptFile();

    // For a front end that offers the choice: whether Extract All and the tool commands ask
    // before replacing an existing file, replace it, or keep it.
    enum class ExistingFilePolicy { ask, overwrite, skip };
    ExistingFilePolicy m_existingFilePolicy = ExistingFilePolicy::ask;

    // For a front end that decides beforehand: whether an added entry whose folder already holds
    // one of its name is asked about, replaces it, goes in beside it under a free name, or is
    // left out.
    enum class DuplicatePolicy { ask, replace, keepBoth, skip };
    DuplicatePolicy m_duplicatePolicy = DuplicatePolicy::ask;

    // Where Encrypt File and Decrypt File write; empty for the source's ".Enc" or ".Dec" sibling.
    CString m_strToolOutput;

    // Extracts one record into an open file (standard output, say) instead of a named one.
    BOOL ExtractFileTo(int index, CFile& out, const CString& label);

    // A folder's path inside the vault. Version-2 vaults store none: theirs are put together from
    // the parent chain when asked for, so a deep chain costs no more than its own length.
    CString GetFolderPath(int index) const;
    // The same from a copy of the folder table (the list keeps one): the first derivedCount
    // folders have their paths put together from the chain.
    static CString FolderPathIn(const CFolderTable& folders, int derivedCount, int index);
    int GetDerivedFolderPathCount() const { return m_nDerivedFolderPaths; }
    // The longest folder path the Windows program can make; a longer one is damage.
    static constexpr int kLongestFolderPath = 32767;

    // Where each record's content block starts in the current vault file, or -1 when the
    // record has none there (new since the last save, or outside the file's content area).
    std::vector<LONGLONG> ComputeBlockOffsets() const;

    // Whether the next open takes the vault for changing (the default: the window, add and
    // delete) or only reads it (list, extract, verify), needing no lock.
    void SetOpenForChange(bool forChange) { m_bOpenForChange = forChange; }
    // Whether the strong vault that is open is in an older state than one this user has opened
    // or saved of it before (an earlier copy put back), not accepted as its current one.
    bool IsOlderThanSeen() const { return m_bOlderThanSeen; }
    // Whether an open takes an older state as the vault's current one without asking: a restore
    // that was meant.
    void SetAcceptOlderState(bool accept) { m_bAcceptOlderState = accept; }
    // For a command that exists only to change the vault (the CLI's add and delete): a vault
    // that can only be read is refused at the open, before the password is asked.
    void SetChangeRequired(bool required) { m_bChangeRequired = required; }
    // For the window: a vault another program is changing opens read-only (list, extract,
    // hash) instead of being refused.
    void SetReadOnlyWhenInUse(bool readOnly) { m_bReadOnlyWhenInUse = readOnly; }
    // A vault open read-only refuses every change, saying why.
    bool IsReadOnly() const { return m_snapshot.IsOpen() && m_snapshot.IsReadOnly(); }
    // Shows why the vault cannot be changed and returns true when it is read-only; a command
    // calls it before its own questions, so none is asked in vain.
    bool RefuseChange();
    const CString& GetReadOnlyReason() const { return m_snapshot.ReadOnlyReason(); }
    // The Windows code page of vaults' narrow text that is not UTF-8 and of passwords typed for
    // them (CP1252 and the like, named as AfxWindowsCodePage takes them). Changing it decodes
    // the names read from the vault again. False, and nothing changes, for any other name.
    bool SetCodePage(const std::string& codePage);
    const std::string& GetCodePage() const { return m_strCodePage; }
    // The form of a new password (a new vault, the tool commands of an untitled one).
    PasswordEncoding m_passwordEncoding = PasswordEncoding::automatic;
    // The form of the password last accepted: kUtf8Encoding or a code page's name.
    const std::string& GetPasswordEncoding() const { return m_strPasswordEncoding; }

    // The vault's format: classic (the Windows program's) or strong, and the version of the
    // file that is open (a version-4 strong file is written as version 5 at its next save).
    bool IsStrong() const;
    unsigned FileVersion() const;
    // The identity and save counter of the strong vault file that is open (counter 0 for a
    // version-4 file, which has none); empty for a classic vault or one not yet saved.
    std::optional<CVaultGeneration> VaultGeneration() const;
    // For a vault that has no file yet: whether its first save writes the strong format. The
    // choice is taken when the new password is asked for.
    void SetNewVaultStrong(bool strong) { m_bNewVaultStrong = strong; }
    bool IsNewVaultStrong() const { return m_bNewVaultStrong; }
    // The password hash costs of the strong vaults and passwords this document makes.
    void SetStrongKdf(const CStrongKdfParams& params) { m_strongKdf = params; }
    // Gives the saved vault a new password and saves it, toStrong converting a classic vault
    // to the strong format. A classic vault is encrypted again block by block; a strong one
    // keeps its content and wraps its key anew, or with newVaultKey seals every block again
    // under a fresh vault key. Failed, the vault file stays as it was.
    BOOL ChangePassword(const CString& newPassword, bool toStrong, bool newVaultKey = false);
    // Writes a saved strong vault anew without the space that earlier saves left behind;
    // refused (told) for any other vault.
    BOOL Compact();
    // Checks every block of the saved vault file, as its format does; the first problem found,
    // or sound.
    VaultCheck CheckVaultFile(const std::function<void(int)>& percent);

    // Random access to the saved vault's stored content, for readers on other threads (a mount)
    // that outlive what the document does next; null, GetVaultReaderError saying why, when the
    // vault file cannot be read.
    std::shared_ptr<const IVaultContent> ShareStoredContent();
    // The vault file that is open, as it was when opened or last committed.
    const FileIdentity& GetVaultIdentity() const { return m_snapshot.Identity(); }

    // Why the last OpenVaultReader failed, for the message the caller shows.
    const CString& GetVaultReaderError() const { return m_strReaderError; }
    bool HasEncoder() const { return m_pEncoder != nullptr; }
    // The vault file's reader while one is open, else null.
    const CFile* GetVaultReader() const;

    std::unique_ptr<CBrellikAESEncoder> m_pEncoder;
    CFileTable m_files;
    CFolderTable m_folders;

    // What the last ExtractFile, ExtractFileTo or private copy came to: done, or why not.
    const COutcome& GetLastOutcome() const { return m_lastOutcome; }
    // Its text, as a window shows it; empty when it was done.
    const CString& GetLastError() const { return m_lastOutcome.message; }

    // Extraction below a folder handle under name, shown as shownPath, replacing what is there
    // as existing says; false with the last outcome set when refused or failed.
    // freeDescriptors, when given, closes held handles (not dir) once the process has run out of
    // descriptors, and tells whether it closed any, so the output is tried again.
    bool ExtractInto(int index, const CDirectoryHandle& dir, const CString& name, const CString& shownPath,
                     COutputFile::Existing existing, const std::function<bool()>& freeDescriptors = {});
    // One vault reader for the files of a batch, with the block offsets read once; false (the
    // last outcome set) when the vault cannot be read.
    bool HoldVaultReader();
    void ReleaseHeldReader();

private:
    // vaultPath decides whether the password must open an existing file; shownPath names the
    // vault in the prompt.
    void AskPasswordFor(const CString& vaultPath, const CString& shownPath);
    std::unique_ptr<CBrellikAESEncoder> EncoderForNewPassword(const CString& typed);
    // The key of a tool command's single file: a classic vault's own, or for a strong vault one
    // from a password asked for the file.
    CBrellikAESEncoder* CreateToolEncoder(const CString& file, PasswordPurpose purpose);
    // The key the typed password opens the vault with, or null when it does not.
    std::unique_ptr<CBrellikAESEncoder> EncoderOpeningVault(const CString& typed, const CString& vaultPath);
    // The same, asking again as often as the front end tries; the message when none opened it.
    std::unique_ptr<CBrellikAESEncoder> EncoderOpeningVaultTried(CString& text, const CString& vaultPath,
                                                                 const CString& name);
    // Measures new files again and builds the table a store writes, without deleted records.
    void CollectPendingFiles();
    // The save of a format that changes the open file in place: TRUE or FALSE (told) when it
    // ran, -1 when the save must write a new file.
    int SaveInPlace(const char* path);
    bool Fail(COutcome outcome);
    COutcome VaultUnreadable() const;
    // The steps of Extract All (ExtractAll.cpp).
    bool OpenExtractAllBase(const CString& targetFolder, bool createVaultFolder, CDirectoryHandle& base,
                            CString& basePath);
    bool CopyRecordTo(int index, CFile& out, const CString& label);
    bool CopyNewRecord(int index, CFile& out, IProgressWindow& progress);
    LONGLONG BlockOffsetOf(int index);
    // The files an extraction reads: an output must be none of them.
    std::vector<FileIdentity> ExtractionInputs(int index) const;
    // The vault's own files among them: the reader's, the snapshot's, what its path names.
    std::vector<FileIdentity> VaultInputs() const;
    void MaterialiseFolderPaths();
    // Opens the tool command's output below its folder; false (told) when it is kept or refused.
    bool CreateToolOutput(COutputFile& out, const CString& path, const CString& source);
    [[noreturn]] void FailChangedFile(const CString& path);
    // Opens a new file's source for a save; one that cannot be opened, or that is no longer a
    // regular file, is reported and the save given up.
    void OpenSourceForSave(CFile& source, const CString& path);
    void ReportSkippedAdds();
    // The entry named name in folder that is in the vault (not deleted), or -1.
    void BeginAdd(bool many);
    int FindEntry(const CString& name, int folder) const;
    int FindFolder(const CString& name, int parent) const;
    // What becomes of an added file named name in folder: false when it is left out; name may
    // change to a free one. Asks, unless the policy or an answer for all decides.
    bool PlaceDuplicate(CString& name, int folder);
    CString FreeEntryName(const CString& name, int folder) const;
    void SkipAdd(const CString& path, const CString& problem);
    // Whether a strong vault's folder (-1: the top) holds an entry of the other kind of this name.
    bool RefusesSecondEntry(int folder, const CString& name, bool addingFolder) const;
    static CString JoinChild(const CString& folder, const CString& name);
    bool AddFolderTree(const CString& path, int parent, std::set<std::pair<ULONGLONG, ULONGLONG>>& visited);
    // Checks the tables just read: folders in pre-order, files in existing folders.
    void CheckLoadedTables(const CString& path, DWORD version);
    // Reads back the catalogue of the vault file just written, before the commit gives it the
    // vault's name (SaveReadBack.cpp): what does not read back as meant refuses the commit.
    void ReadBackSavedVault(CBrellikFile& stream);
    bool TablesAreThoseMeant(const CFileTable& files, const CFolderTable& folders) const;

    // The rollback record (DocumentRollback.cpp): after an open, an older state is asked about
    // (false: the person cancelled); every open and save records the counter it saw or wrote.
    bool CheckSeenGeneration(const CString& path);
    void RecordSavedGeneration();

    // A password change, and a classic vault becoming strong (DocumentPassword.cpp): the strong
    // format takes the classic one over, and gives it back when the conversion is given up.
    BOOL SaveWithNewPassword(std::unique_ptr<CBrellikAESEncoder> encoder);
    void BecomeStrong(const CString& password);
    BOOL ConvertToStrong(const CString& newPassword, std::unique_ptr<CBrellikAESEncoder> encoder);

    std::string m_strCodePage = kDefaultCodePage;
    std::string m_strPasswordEncoding;
    CString m_strPasswordEncodingVault;  // the vault whose password took that form

    bool m_bOpening = false;  // the open's own clearing keeps the encoder and the snapshot
    bool m_bOpenForChange = true;
    bool m_bChangeRequired = false;
    bool m_bOlderThanSeen = false;
    bool m_bAcceptOlderState = false;
    bool m_bReadOnlyWhenInUse = false;
    CVaultSnapshot m_snapshot;
    // The save under way, from its preparation to its commit or abort.
    std::unique_ptr<CVaultSave> m_pSave;
    bool m_bReaderHeld = false;  // Extract All keeps one reader for all its files
    CString m_strReaderError;
    COutcome m_lastOutcome;
    std::vector<FileIdentity> m_heldInputs;  // VaultInputs() while Extract All holds the reader
    std::vector<LONGLONG> m_heldOffsets;     // block offsets while Extract All holds the reader
    // The table a store builds; it replaces m_files only once the new file is committed.
    CFileTable m_pendingFiles;
    // Items an add left out, reported in one message at the end of the top-level add.
    std::vector<COutcomeItem> m_skippedAdds;
    int m_nAddDepth = 0;
    // For the length of one top-level add: whether it holds several entries, and the answer
    // given for all of its duplicates.
    bool m_bManyAdds = false;
    bool m_bDuplicateForAll = false;
    DuplicateAnswer m_duplicateForAll = DuplicateAnswer::skip;
    CEntryIndex m_addIndex;  // the live entries by folder and name, built when an add begins
    // Folders 0 .. n-1 came from a version-2 vault: their m_strPath is empty and derived.
    int m_nDerivedFolderPaths = 0;
    // Set while Decrypt File asks: its password only reads, so an empty one may be right.
    bool m_bPasswordOnlyReads = false;
    // While above zero, adds and deletes change the tables only; the action saves at its end.
    int m_nSaveHold = 0;
    CPrivateCopies m_privateCopies;

    bool m_bNewVaultStrong = false;
    bool m_bAskingForVaultFile = false;  // a save's password prompt may offer the format
    CStrongKdfParams m_strongKdf = kStrongDefaultKdf;
    // The vault file's format, with what it knows of the file; never null.
    std::unique_ptr<IVaultFormat> m_pFormat;
    // The open vault is set aside while an open that may replace it runs (DetachContents).
    bool m_bContentsDetached = false;
    CVaultSnapshot* m_pDetachedSnapshot = nullptr;
    // The catalogue a cancel returns to, while a cancellable command runs.
    bool m_bCheckpointHeld = false;
    CFileTable m_checkpointFiles;
    CFolderTable m_checkpointFolders;
    BOOL m_bCheckpointModified = FALSE;
    void TakeCheckpoint();
};

// Brackets one cancellable command on a document for a scope.
class CCancellableCommand {
public:
    explicit CCancellableCommand(CBrellikDoc& doc) : m_doc(doc) { m_doc.BeginCancellableCommand(); }
    ~CCancellableCommand() { (void)m_doc.EndCancellableCommand(); }
    CCancellableCommand(const CCancellableCommand&) = delete;
    CCancellableCommand& operator=(const CCancellableCommand&) = delete;

private:
    CBrellikDoc& m_doc;
};
