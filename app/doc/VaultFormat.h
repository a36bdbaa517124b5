// One vault file format as the document uses it: the classic format (classic/) and the strong one
// (strong/) each implement it. The document keeps the catalogue, the lock, the snapshot and the
// commit, and asks its format for every step that depends on how the file is laid out.
#pragma once

#include <framework/File.h>
#include <framework/String.h>
#include <framework/Types.h>

#include "VaultGeneration.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CArchive;
class CBrellikAESEncoder;
class CBrellikFile;
class IProgressWindow;
class IVaultContent;
struct VaultCheck;

class IVaultFormat {
public:
    virtual ~IVaultFormat() = default;

    // For what the front ends show and the prompts offer: whether it is the strong format.
    virtual bool IsStrong() const = 0;
    // The format version of the vault file that is open (what a save writes when none is).
    virtual unsigned FileVersion() const = 0;
    // The identity and save counter of the vault file that is open, for a format that has them.
    virtual std::optional<CVaultGeneration> Generation() const { return std::nullopt; }

    // The reader of the vault file the catalogue came from; false with error set when it cannot
    // be read. Stored blocks are read only through it.
    virtual bool OpenReader(CString& error) = 0;
    virtual void CloseReader() = 0;
    // After a save that replaced the file the reader reads: closes it without waiting for the
    // old file to be freed.
    virtual void RetireReader() { CloseReader(); }
    // The open reader's file, so an extraction never writes over it; null when none is open.
    virtual const CFile* Reader() const = 0;
    // Where each record's content block starts in the vault file, or -1 when the record has none
    // there (new since the last save, or outside the file's content area).
    virtual std::vector<LONGLONG> BlockOffsets() const = 0;
    // Whether the stored blocks fill the file the reader has open as the catalogue says: a save
    // that would copy them refuses otherwise.
    virtual bool StoredContentAddsUp() const = 0;
    // Copies one stored record's content from the open reader; false with the document's last
    // outcome set when it is not there or damaged.
    virtual bool CopyRecord(int index, CFile& out, ULONGLONG offset, IProgressWindow& progress) = 0;

    // Random access to the open reader's stored content that stands on its own (VaultContent.h);
    // null, error set, when there is none to share.
    virtual std::shared_ptr<const IVaultContent> ShareContent(CString& error) = 0;

    // Writes the whole vault to the save's stream, the stored blocks from the open reader.
    virtual void Store(CArchive& ar) = 0;
    // Swaps the document's key for the one a password change writes under, and back after.
    virtual void SwapWritingKey(std::unique_ptr<CBrellikAESEncoder>& key) = 0;
    // Whether the file just written reads back as the catalogue meant.
    virtual bool ReadsBack(CBrellikFile& written) = 0;
    // The file just written is committed: it is the vault from now on.
    virtual void AdoptWritten() = 0;
    // A format that saves by changing the open vault file in place (under its lock, with its own
    // atomic switch) instead of writing a new file: whether the save to path may, and the save,
    // false when it has written nothing because the file is better written whole. The save
    // leaves what AdoptWritten takes over.
    virtual bool CanSaveInPlace(const char*) const { return false; }
    virtual bool SaveInPlace() { return false; }
    // The next save writes the whole file anew (a compaction).
    virtual void RewriteAtNextSave() {}

    // Checks every block of the saved vault file; the first problem found, or sound.
    virtual VaultCheck Check(const std::function<void(int)>& percent) = 0;
    // Saves the vault under a new password; encoder is the one single files then use. With
    // newVaultKey every block is sealed again under a fresh key, so the old password and an old
    // copy of the file open nothing written from now on. Failed, the vault file and the format
    // stay as they were.
    virtual BOOL ChangePassword(const CString& newPassword, std::unique_ptr<CBrellikAESEncoder> encoder,
                                bool newVaultKey) = 0;
};

// A second descriptor on the file a save has just written, at its start, for a read-back.
void AttachToWritten(CFile& reader, const CFile& written);
