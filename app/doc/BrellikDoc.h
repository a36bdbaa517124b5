// The vault document: the catalogue of one vault, its password encoder, and the vault format.
#pragma once

#include "VaultRecords.h"

#include <brellik/BrellikEncoder.h>
#include <brellik/BrellikFile.h>
#include <framework/Document.h>

#include <memory>
#include <vector>

class CBrellikDoc : public CDocument {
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

    bool OpenVaultReader();
    void AskPassword();
    BOOL WriteContentBlock(int index, CArchive& ar);

    // The tool commands of the document's command table.
    bool OnCmdMsg(UINT id) override;
    void OnToolsFileHash();
    void OnToolsEncryptFile();
    void OnToolsDecryptFile();

    // For a front end that offers the choice: whether Extract All asks before replacing an
    // existing file, replaces it, or skips it.
    enum class ExistingFilePolicy { ask, overwrite, skip };
    ExistingFilePolicy m_existingFilePolicy = ExistingFilePolicy::ask;

    // Where each record's content block starts in the current vault file, or -1 when the
    // record has none there (new since the last save, or outside the file's content area).
    std::vector<LONGLONG> ComputeBlockOffsets() const;

    // Why the last OpenVaultReader failed, for the message the caller shows.
    const CString& GetVaultReaderError() const { return m_strReaderError; }
    bool HasEncoder() const { return m_pEncoder != nullptr; }

    CBrellikAESEncoder* m_pEncoder = nullptr;
    CFileTable m_files;
    CFolderTable m_folders;
    CBrellikFile* m_pVaultReader = nullptr;

    // Why the last ExtractFile failed, for a front end that reports it.
    const CString& GetLastError() const { return m_strLastError; }

private:
    // vaultPath decides whether the password must open an existing file; shownPath names the
    // vault in the prompt.
    void AskPasswordFor(const CString& vaultPath, const CString& shownPath);
    // Checks a freshly typed password against the header of the vault file that exists.
    bool PasswordOpensVault(const CBrellikAESEncoder& encoder, const CString& vaultPath) const;
    void LoadVault(CArchive& ar);
    void StoreVault(CArchive& ar);
    bool ExtractStoredRecord(int index, const CString& destination, LONGLONG offset);
    bool ExtractNewRecord(int index, const CString& destination);
    void WriteNewContent(int index, CFile& source, CBrellikFile& stream, CArchive& ar);
    void CopyStoredContent(const CString& name, ULONGLONG padded, CBrellikFile& stream);
    [[noreturn]] void FailChangedFile(const CString& path);
    void ReportSkippedAdds();
    static CString JoinChild(const CString& folder, const CString& name);
    static void CreateDirectories(const CString& base, const CString& relative);
    bool AddFolderTree(const CString& path, int parent, std::vector<std::pair<ULONGLONG, ULONGLONG>>& ancestors);

    bool m_bKeepEncoderOnClear = false;
    bool m_bReaderHeld = false;  // Extract All keeps one reader for all its files
    CString m_strReaderError;
    CString m_strLastError;
    std::vector<LONGLONG> m_heldOffsets;  // block offsets while Extract All holds the reader
    // The vault file's layout, read by OpenVaultReader.
    ULONGLONG m_nContentBegin = 0;
    ULONGLONG m_nContentEnd = 0;
    ULONGLONG m_nVaultLength = 0;
    // Where the tables of the last load end, rounded up to a whole block: a trailer naming an
    // earlier content area would hand out blocks cut from the tables.
    ULONGLONG m_nRecordsEnd = 0;
    // The table a store builds; it replaces m_files only once the new file is committed.
    CFileTable m_pendingFiles;
    // Items an add left out, reported in one message at the end of the top-level add.
    std::vector<CString> m_skippedAdds;
    int m_nAddDepth = 0;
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
