// The strong vault format (version 5, reading version 4): a header wrapping the vault key under
// the password, an authenticated catalogue, and blocks sealed in chunks. A save of a version-5
// file appends what changed and switches header slots (StrongInPlaceSave.cpp); the first save
// of any other, a compaction and a password change write the whole file through the safe save. A classic vault becoming
// strong reads its stored blocks through the classic format it was, until the first strong save is committed.
#pragma once

#include "StrongVaultState.h"
#include "VaultFormat.h"
#include "classic/ClassicFormat.h"

#include <memory>

class CBrellikDoc;
class CVaultSnapshot;
struct CStrongBlockRef;

class CStrongVaultFormat final : public IVaultFormat {
public:
    // Whether the open vault file is a strong one.
    static bool Recognises(const CVaultSnapshot& snapshot);
    // Opens the strong vault file of the document's snapshot: the password, the catalogue, the
    // records. FALSE (the person told) when it does not open.
    static BOOL OpenDocument(CBrellikDoc& doc, const char* path);
    // A strong format for a vault that has no strong file yet, keyed by password; from is the
    // format whose blocks its first save takes over. Throws a user exception (the person told)
    // when no key can be made.
    static std::unique_ptr<CStrongVaultFormat> Create(CBrellikDoc& doc, const CString& password,
                                                      std::unique_ptr<CClassicFormat> from);
    CStrongVaultFormat(CBrellikDoc& doc, std::unique_ptr<CClassicFormat> from)
        : m_doc(doc), m_pConvertFrom(std::move(from))
    {
    }
    // The format it converts from, given back when the conversion is given up.
    std::unique_ptr<CClassicFormat> TakeConvertedFrom() { return std::move(m_pConvertFrom); }

    bool IsStrong() const override { return true; }
    unsigned FileVersion() const override;
    std::optional<CVaultGeneration> Generation() const override;
    bool OpenReader(CString& error) override;
    void CloseReader() override;
    void RetireReader() override;
    const CFile* Reader() const override;
    std::vector<LONGLONG> BlockOffsets() const override;
    bool StoredContentAddsUp() const override;
    bool CopyRecord(int index, CFile& out, ULONGLONG offset, IProgressWindow& progress) override;
    std::shared_ptr<const IVaultContent> ShareContent(CString& error) override;
    void Store(CArchive& ar) override;
    void SwapWritingKey(std::unique_ptr<CBrellikAESEncoder>&) override {}  // the vault key stays
    bool ReadsBack(CBrellikFile& written) override;
    void AdoptWritten() override;
    bool CanSaveInPlace(const char* path) const override;
    bool SaveInPlace() override;
    void RewriteAtNextSave() override { m_bRewriteNext = true; }
    VaultCheck Check(const std::function<void(int)>& percent) override;
    BOOL ChangePassword(const CString& newPassword, std::unique_ptr<CBrellikAESEncoder> encoder,
                        bool newVaultKey) override;

private:
    void LoadTables(const CString& path);
    static void ReadTables(const CStrongCatalogue& catalogue, const CString& path, CFileTable& files,
                           CFolderTable& folders);
    // The catalogue of the pending tables (counter raised), stored blocks at their offsets, new
    // ones at 0; sources gets the record of each block.
    CStrongCatalogue PendingCatalogue(std::vector<int>& sources);
    bool ReadsBackFrom(CFile& reader, const CString& path);
    void WriteNewContent(int index, const CStrongBlockRef& ref, CStrongBlockIo& io, CFile& out);
    void WriteStoredContent(int index, const CStrongBlockRef& ref, ULONGLONG storedAt, CStrongBlockIo& io, CFile& out);
    void CopyStoredBlock(CFile& from, ULONGLONG offset, ULONGLONG length, CFile& out);

    CBrellikDoc& m_doc;
    CStrongVaultState m_state;
    // While a save with a new vault key runs: every stored block is opened under the file's key
    // and sealed anew under m_state.m_key, with a new prefix.
    bool m_bResealing = false;
    // Until the first strong file is committed: the classic vault being converted (or the empty
    // format of a vault that has no file yet).
    std::unique_ptr<CClassicFormat> m_pConvertFrom;
    // Compaction asked for: the next save writes the whole file.
    bool m_bRewriteNext = false;
};
