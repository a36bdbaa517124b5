// The classic vault format (versions 0 to 3), byte-exact: a header, the record tables, the
// content blocks one after another in record order, and a trailer naming where they begin, all
// under the password's cipher.
#pragma once

#include "VaultFormat.h"
#include "VaultRecords.h"

#include <brellik/BrellikEncoder.h>
#include <brellik/BrellikFile.h>

#include <memory>

class CBrellikDoc;
class CClassicAddPipeline;
class CClassicExtractPipeline;
class CVaultSnapshot;

class CClassicFormat final : public IVaultFormat {
public:
    explicit CClassicFormat(CBrellikDoc& doc);
    ~CClassicFormat() override;
    CClassicFormat(const CClassicFormat&) = delete;
    CClassicFormat& operator=(const CClassicFormat&) = delete;

    // Reads the header and record tables of a vault file into the document.
    void Load(CArchive& ar);
    // The record tables as an open reads them, also when a save reads back what it wrote: after
    // the header. Damage is an archive error.
    static void ReadTables(CArchive& ar, const CString& path, DWORD version, CFileTable& files, CFolderTable& folders);
    // Whether a freshly typed password's key opens the vault file that exists at vaultPath (the
    // snapshot's file when it is that one).
    enum class KeyCheck { opens, fails, nothingToCheck };
    static KeyCheck KeyOpens(const CBrellikAESEncoder& encoder, const CString& vaultPath,
                             const CVaultSnapshot& snapshot);
    // The open reader set to give a record's decrypted content from offset on; for a vault
    // becoming strong, whose blocks are sealed anew.
    CFile& ContentAt(LONGLONG offset);

    bool IsStrong() const override { return false; }
    unsigned FileVersion() const override { return g_nFormatVersion; }
    bool OpenReader(CString& error) override;
    void CloseReader() override;
    void RetireReader() override;
    const CFile* Reader() const override { return m_pReader.get(); }
    std::vector<LONGLONG> BlockOffsets() const override;
    bool StoredContentAddsUp() const override;
    bool CopyRecord(int index, CFile& out, ULONGLONG offset, IProgressWindow& progress) override;
    std::shared_ptr<const IVaultContent> ShareContent(CString& error) override;
    void Store(CArchive& ar) override;
    void SwapWritingKey(std::unique_ptr<CBrellikAESEncoder>& key) override;
    bool ReadsBack(CBrellikFile& written) override;
    void AdoptWritten() override { m_nRecordsEnd = 0; }
    VaultCheck Check(const std::function<void(int)>& percent) override;
    // Every block is encrypted again under the new password's key, so a new vault key is no
    // different from a new password.
    BOOL ChangePassword(const CString& newPassword, std::unique_ptr<CBrellikAESEncoder> encoder,
                        bool newVaultKey) override;

private:
    // The content blocks of a store (ClassicContent.cpp).
    BOOL WriteContentBlock(int index, CArchive& ar);
    // Stores the new files from record first on, as long as they follow one another, through
    // the pipeline (made at the first of them); returns the record after the run.
    int StoreNewRun(int first, CArchive& ar, std::unique_ptr<CClassicAddPipeline>& pipeline);
    // Copies the kept stored blocks from record first on, as long as they follow one another in
    // the old file; returns the record after the run.
    int CopyStoredRun(int first, CArchive& ar);
    bool IsStoredCopy(int index) const;
    void CopyStoredBytes(const CString& name, ULONGLONG bytes, CBrellikFile& stream);
    void ReencryptStoredContent(int index, ULONGLONG padded, CBrellikFile& stream);

    CBrellikDoc& m_doc;
    std::unique_ptr<CBrellikFile> m_pReader;
    // Made at the reader's first record copied out, ended with the reader.
    std::unique_ptr<CClassicExtractPipeline> m_pExtract;
    // The vault file's layout, read by OpenReader.
    ULONGLONG m_nContentBegin = 0;
    ULONGLONG m_nContentEnd = 0;
    ULONGLONG m_nVaultLength = 0;
    // Where the tables of the last load end, rounded up to a whole block: a trailer naming an
    // earlier content area would hand out blocks cut from the tables.
    ULONGLONG m_nRecordsEnd = 0;
    // A password change: the stored blocks are decrypted and encrypted again under this.
    std::unique_ptr<CBrellikAESEncoder> m_pReencryptTo;
};
