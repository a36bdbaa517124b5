// The appending save of a version-5 strong vault: new blocks and a new catalogue go after what
// the vault uses, are made durable, and only then does the slot of the next counter name them.
// Until that slot's write is durable the other one still names the previous state, whose bytes
// nothing touches; a slot written in part fails its check. So a crash at any byte leaves the old
// state or the new one, and a reader of the old state reads correct bytes all along.
#include "StrongVaultFormat.h"

#include "BrellikDoc.h"

#include <framework/FileSystem.h>
#include <framework/MirrorFile.h>
#include <framework/UserInterface.h>

#include <cstring>

namespace {

// Appends at least this long get their space at once, so they lie in few pieces on the disk.
constexpr ULONGLONG kLargeAppend = 8ull << 20;

[[noreturn]] void ThrowChangedMeanwhile(const CString& path)
{
    throw CCommitException(CCommitException::changedMeanwhile, 0, path);
}

}  // namespace

bool CStrongVaultFormat::CanSaveInPlace(const char* path) const
{
    const CVaultSnapshot& snapshot = m_doc.m_snapshot;
    // A password change writes a new header, which the whole-file save gives a file of its own.
    return m_state.m_bHasFile && !m_bRewriteNext && !m_bResealing && m_pConvertFrom == nullptr &&
           m_state.m_image.m_header.m_nVersion == STRONG_VAULT_VERSION &&
           std::memcmp(m_state.m_header.m_salt, m_state.m_image.m_header.m_salt, kStrongSaltBytes) == 0 &&
           std::memcmp(m_state.m_header.m_wrappedKey, m_state.m_image.m_header.m_wrappedKey, kStrongWrappedKeyBytes) ==
               0 &&
           snapshot.IsOpen() && !snapshot.IsReadOnly() &&
           AfxGetPathIdentity(path).SameFile(AfxGetFileIdentity(snapshot.Handle()));
}

bool CStrongVaultFormat::SaveInPlace()
{
    CVaultSnapshot& snapshot = m_doc.m_snapshot;
    const CString& path = snapshot.Path();
    std::vector<int> sources;
    CStrongCatalogue catalogue = PendingCatalogue(sources);
    const CStrongVaultImage& image = m_state.m_image;

    // New blocks follow what the vault uses; the catalogue follows them.
    const CFileTable& files = m_doc.m_files;
    ULONGLONG at = image.m_nCommittedEnd;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (files[sources[k]].m_strSourcePath.IsEmpty())
            continue;
        catalogue.m_offsets[k] = at;
        at += StrongBlockLength(catalogue.m_blocks[k].m_nSize);
    }
    const ULONGLONG frameLength = StrongCatalogueSealedLength(catalogue);
    const ULONGLONG end = at + frameLength;
    // Once more than a quarter of the file would be left behind by earlier saves, the whole file
    // is written anew instead.
    const ULONGLONG live = catalogue.ContentLength() + frameLength;
    if (4 * (end - kStrongContentStart - live) > end)
        return false;

    CFile file;
    file.Attach(snapshot.Duplicate(), path);
    file.WriteBehindAsWritten();  // the flush before the switch then has little left to write
    // The stale check: the file as it was opened or last saved, its naming slot unchanged.
    CStrongVaultImage now;
    if (snapshot.WasRewritten() || ReadStrongHeader(file, now) != StrongStatus::ok || now.m_nSlot != image.m_nSlot ||
        std::memcmp(now.m_slotBytes, image.m_slotBytes, kStrongSlotBytes) != 0)
        ThrowChangedMeanwhile(path);
    // What the slot this save writes holds now, read before anything is written.
    const int slot = static_cast<int>(catalogue.m_nSaveCounter % 2);
    BYTE previous[kStrongSlotBytes] = {};
    file.Seek(static_cast<LONGLONG>(kStrongSlotAt[slot]), CFile::begin);
    if (file.Read(previous, sizeof previous) != sizeof previous)
        AfxThrowFileException(CFileException::endOfFile, 0, path);

    // What a save that did not finish left after the committed end goes first. A save that
    // fails before its switch leaves the file as it was, byte for byte.
    CStrongHeader header = m_state.m_header;
    header.m_nSaveCounter = catalogue.m_nSaveCounter;
    header.m_nCatalogueOffset = at;
    header.m_nCatalogueLength = frameLength;
    try {
        file.SetLength(image.m_nCommittedEnd);
        if (end - image.m_nCommittedEnd >= kLargeAppend)
            file.Preallocate(end);
        file.Seek(static_cast<LONGLONG>(image.m_nCommittedEnd), CFile::begin);
        CStrongBlockIo io(m_state.m_key);
        for (std::size_t k = 0; k < sources.size(); ++k)
            if (!files[sources[k]].m_strSourcePath.IsEmpty())
                WriteNewContent(sources[k], catalogue.m_blocks[k], io, file);
        const std::vector<BYTE> frame = SealStrongCatalogue(m_state.m_key, header.CatalogueBinding(), catalogue);
        file.Write(frame.data(), static_cast<UINT>(frame.size()));
        file.Flush();  // the new state is durable before a slot names it
    } catch (...) {
        try {
            file.SetLength(image.m_nCommittedEnd);
        } catch (const CException&) {
            // Left after the committed end, where no reader looks and the next save writes.
        }
        snapshot.NoteOwnWrite();  // this save's own writes are no other program's
        throw;
    }

    CStrongVaultImage& written = m_state.m_written;
    written.m_header = header;
    header.EncodeSlot(written.m_slotBytes);
    written.m_nSlot = static_cast<int>(header.m_nSaveCounter % 2);
    written.m_nSaveCounter = header.m_nSaveCounter;
    written.m_nContentStart = kStrongContentStart;
    written.m_nCommittedEnd = end;
    written.m_catalogue = std::move(catalogue);

    // The switch: one slot of 192 bytes, alone in its page. What that slot held before (the
    // state two saves back) is put back if the switch fails or does not read back, so the file
    // is again what it was.
    const auto putBack = [&] {
        file.Seek(static_cast<LONGLONG>(kStrongSlotAt[slot]), CFile::begin);
        file.Write(previous, sizeof previous);
        file.Flush();
        file.SetLength(image.m_nCommittedEnd);
        m_state.m_written = CStrongVaultImage();
        snapshot.NoteOwnWrite();
    };
    bool matches = false;
    try {
        WriteStrongSlot(file, header);
        file.Flush();
        // Read back as an open reads it.
        try {
            matches = ReadsBackFrom(file, path);
        } catch (const CArchiveException&) {
        } catch (const CInvalidArgException&) {
        }
    } catch (...) {
        try {
            putBack();
        } catch (const CException&) {
            // The slot may then name the new state, which is whole: the next save finds the
            // file changed and says so.
            snapshot.NoteOwnWrite();
        }
        throw;
    }
    if (!matches) {
        putBack();
        AfxReportOutcome(
            AfxOutcome(OutcomeKind::outputFailed, OutcomeSubject::vault, path,
                       AfxFormat(Brellik::Text("The vault %s was not saved: the new file's catalogue did not read back "
                                               "as it was written, so the vault was left as it was."),
                                 path.GetString())));
        AfxThrowUserException();
    }
    return true;
}
