// Content blocks during a store: new files read and encrypted in large pieces, stored blocks
// copied as they are. The bytes on disk are those of the 4096-byte procedure: one chain per
// block, zero fill only after the block's last byte.
#include "BrellikDoc.h"

#include "EncryptPieces.h"

#include <framework/Cancel.h>
#include <framework/HostFile.h>
#include <framework/MirrorFile.h>
#include <framework/UserInterface.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {
ULONGLONG Padded(ULONGLONG n) { return (n + 15) & ~ULONGLONG(15); }
}  // namespace

BOOL CBrellikDoc::WriteContentBlock(int index, CArchive& ar)
{
    auto* stream = dynamic_cast<CBrellikFile*>(ar.GetFile());
    if (stream == nullptr)
        AfxThrowInvalidArgException();
    // Every block begins a chain of its own.
    ar.Flush();
    stream->Reset();
    const CFileData& record = m_files[index];
    if (!record.m_strSourcePath.IsEmpty()) {
        if (record.m_bDeleted)
            return TRUE;
        CFile source;
        OpenSourceForSave(source, record.m_strSourcePath);
        stream->EnableEncoder(true);
        WriteNewContent(index, source, *stream, ar);
        // The source path stays until the save has committed: a failed save loses nothing.
        return TRUE;
    }
    if (m_pVaultReader == nullptr)
        AfxThrowInvalidArgException();  // stored blocks come only from the previous vault file
    const ULONGLONG padded = Padded(record.m_nSize);
    if (record.m_bDeleted) {
        m_pVaultReader->Seek(static_cast<LONGLONG>(padded), CFile::current);
        return TRUE;
    }
    m_pVaultReader->Reset();
    if (m_pReencryptTo) {
        ReencryptStoredContent(index, padded, *stream);
        return TRUE;
    }
    m_pVaultReader->EnableEncoder(false);
    stream->EnableEncoder(false);
    CopyStoredContent(record.m_strName, padded, *stream);
    return TRUE;
}

void CBrellikDoc::ReencryptStoredContent(int index, ULONGLONG padded, CBrellikFile& stream)
{
    // Decrypted under the old key and encrypted under the new, with the fill zeroed as a fresh
    // store writes it.
    const ULONGLONG size = m_files[index].m_nSize;
    m_pVaultReader->EnableEncoder(true);
    stream.EnableEncoder(true);
    auto progress = AfxGetUserInterface().CreateProgress(m_files[index].m_strName);
    const UINT capacity = static_cast<UINT>(std::min<ULONGLONG>(1u << 20, std::max<ULONGLONG>(padded, 16)));
    std::unique_ptr<BYTE[]> buffer(new BYTE[capacity]);
    for (ULONGLONG done = 0; done < padded;) {
        if (m_snapshot.WasRewritten())
            throw CCommitException(CCommitException::changedMeanwhile, 0, m_snapshot.Path());
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(capacity, padded - done));
        if (m_pVaultReader->Read(buffer.get(), want) != want)
            AfxThrowFileException(CFileException::endOfFile, 0, m_pVaultReader->GetFilePath());
        const ULONGLONG keep = size > done ? std::min<ULONGLONG>(want, size - done) : 0;
        std::fill(buffer.get() + keep, buffer.get() + want, BYTE(0));
        stream.WriteBlocksInPlace(buffer.get(), want);
        done += want;
        progress->SetProgress(done, padded);
    }
}

void CBrellikDoc::WriteNewContent(int index, CFile& source, CBrellikFile& stream, CArchive& ar)
{
    const CFileData& record = m_files[index];
    const ULONGLONG expected = record.m_nSize;
    auto progress = AfxGetUserInterface().CreateProgress(record.m_strSourcePath);
    // The torn tail waits in the archive, which pads it at the next flush exactly as the
    // small-piece procedure would.
    const ULONGLONG done = EncryptPieces(
        source, stream, expected, expected,
        [&](ULONGLONG n) {
            if (expected == 0)
                progress->SetProgress(0);  // nothing to do is shown as nothing done
            else
                progress->SetProgress(n, expected);
        },
        [&](const BYTE* tail, UINT n) { ar.Write(tail, n); });
    if (done != expected)
        FailChangedFile(record.m_strSourcePath);
}

void CBrellikDoc::OpenSourceForSave(CFile& source, const CString& path)
{
    CFileException error;
    if (source.OpenRegularFile(path, &error))
        return;
    AfxReportOutcome(AfxOutcome(
        OutcomeKind::failed, OutcomeSubject::entry, path,
        AfxFormat(error.m_cause == CFileException::invalidFile
                      ? "The file %s is no longer a regular file (a FIFO, device or socket is in its place), "
                        "so the vault was not saved."
                      : "The file %s cannot be opened, so the vault was not saved.",
                  path.GetString())));
    AfxThrowUserException();
}

void CBrellikDoc::FailChangedFile(const CString& path)
{
    AfxReportOutcome(AfxOutcome(
        OutcomeKind::failed, OutcomeSubject::entry, path,
        AfxFormat("The file %s changed while it was being stored, so the vault was not saved.", path.GetString())));
    AfxThrowUserException();
}

void CBrellikDoc::CopyStoredContent(const CString& name, ULONGLONG padded, CBrellikFile& stream)
{
    // In slices, so the disk writes the copy while the next slice is made.
    constexpr ULONGLONG kSlice = 32ull << 20;
    // A block of one slice is copied before a window could show; a larger one shows its
    // progress and can be cancelled between slices.
    std::unique_ptr<IProgressWindow> progress;
    if (padded > kSlice)
        progress = AfxGetUserInterface().CreateProgress(name);
    for (ULONGLONG left = padded; left != 0;) {
        AfxCheckCancel();  // no progress window here: a large copy must still stop when asked
        // Blocks of a file that another program has written to are no longer this vault's.
        if (m_snapshot.WasRewritten())
            throw CCommitException(CCommitException::changedMeanwhile, 0, m_snapshot.Path());
        const ULONGLONG slice = std::min(left, kSlice);
        const ULONGLONG from = m_pVaultReader->GetPosition();
        const ULONGLONG to = stream.GetPosition();
        const int err = AfxCopyFileRange(m_pVaultReader->GetHandle(), from, stream.GetHandle(), to, slice);
        if (err == ENODATA)
            AfxThrowFileException(CFileException::endOfFile, 0, m_pVaultReader->GetFilePath());
        if (err != 0)
            AfxThrowFileException(CFileException::CauseFromErrno(err), err, stream.GetFilePath());
        m_pVaultReader->Seek(static_cast<LONGLONG>(slice), CFile::current);
        stream.Seek(static_cast<LONGLONG>(slice), CFile::current);
        stream.StartWriteBehind();
        left -= slice;
        if (progress)
            progress->SetProgress(padded - left, padded);
    }
}
