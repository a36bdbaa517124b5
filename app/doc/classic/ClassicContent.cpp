// Content blocks during a store: new files read and encrypted in large pieces, stored blocks
// copied as they are. The bytes on disk are those of the 4096-byte procedure: one chain per
// block, zero fill only after the block's last byte.
#include "ClassicFormat.h"

#include "BrellikDoc.h"
#include "ClassicAddPipeline.h"

#include <framework/Cancel.h>
#include <framework/HostFile.h>
#include <framework/MirrorFile.h>
#include <framework/UserInterface.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <thread>

namespace {
ULONGLONG Padded(ULONGLONG n) { return (n + 15) & ~ULONGLONG(15); }
// Past this many files at once the disk, not the cipher, is what waits.
constexpr ULONGLONG kMostAddThreads = 8;
}  // namespace

BOOL CClassicFormat::WriteContentBlock(int index, CArchive& ar)
{
    auto* stream = dynamic_cast<CBrellikFile*>(ar.GetFile());
    if (stream == nullptr)
        AfxThrowInvalidArgException();
    // Every block begins a chain of its own.
    ar.Flush();
    stream->Reset();
    const CFileData& record = m_doc.m_files[index];
    if (!record.m_strSourcePath.IsEmpty())
        AfxThrowInvalidArgException();  // new files go through StoreNewRun
    if (m_pReader == nullptr)
        AfxThrowInvalidArgException();  // stored blocks come only from the previous vault file
    const ULONGLONG padded = Padded(record.m_nSize);
    if (record.m_bDeleted) {
        m_pReader->Seek(static_cast<LONGLONG>(padded), CFile::current);
        return TRUE;
    }
    m_pReader->Reset();
    if (m_pReencryptTo) {
        ReencryptStoredContent(index, padded, *stream);
        return TRUE;
    }
    // Kept blocks go through CopyStoredRun.
    AfxThrowInvalidArgException();
}

void CClassicFormat::ReencryptStoredContent(int index, ULONGLONG padded, CBrellikFile& stream)
{
    // Decrypted under the old key and encrypted under the new, with the fill zeroed as a fresh
    // store writes it.
    const ULONGLONG size = m_doc.m_files[index].m_nSize;
    m_pReader->EnableEncoder(true);
    stream.EnableEncoder(true);
    auto progress = AfxGetUserInterface().CreateProgress(m_doc.m_files[index].m_strName);
    const UINT capacity = static_cast<UINT>(std::min<ULONGLONG>(1u << 20, std::max<ULONGLONG>(padded, 16)));
    std::unique_ptr<BYTE[]> buffer(new BYTE[capacity]);
    for (ULONGLONG done = 0; done < padded;) {
        if (m_doc.m_snapshot.WasRewritten())
            throw CCommitException(CCommitException::changedMeanwhile, 0, m_doc.m_snapshot.Path());
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(capacity, padded - done));
        if (m_pReader->Read(buffer.get(), want) != want)
            AfxThrowFileException(CFileException::endOfFile, 0, m_pReader->GetFilePath());
        const ULONGLONG keep = size > done ? std::min<ULONGLONG>(want, size - done) : 0;
        std::fill(buffer.get() + keep, buffer.get() + want, BYTE(0));
        stream.WriteBlocksInPlace(buffer.get(), want);
        done += want;
        progress->SetProgress(done, padded);
    }
}

int CClassicFormat::StoreNewRun(int first, CArchive& ar, std::unique_ptr<CClassicAddPipeline>& pipeline)
{
    auto* stream = dynamic_cast<CBrellikFile*>(ar.GetFile());
    if (stream == nullptr)
        AfxThrowInvalidArgException();
    ar.Flush();
    const CFileTable& files = m_doc.m_files;
    int end = first;
    while (end < files.GetSize() && !files[end].m_strSourcePath.IsEmpty())
        ++end;
    if (!pipeline) {
        // Threads for as many files as the store has to encrypt, up to the cores there are.
        int fresh = 0;
        for (const CFileData& f : files)
            fresh += !f.m_strSourcePath.IsEmpty() && !f.m_bDeleted ? 1 : 0;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        pipeline = std::make_unique<CClassicAddPipeline>(
            static_cast<unsigned>(std::min<ULONGLONG>({static_cast<ULONGLONG>(fresh), cores, kMostAddThreads})));
    }
    // Sources are opened here, ahead of their turn, without a word; one that does not open stops
    // the look-ahead and is opened again at its turn, where its failure is told in record order.
    struct Pending {
        int index;
        bool opened;
    };
    std::deque<Pending> pending;
    int next = first;
    const auto fill = [&] {
        while (next < end && pending.size() < pipeline->Lookahead() && (pending.empty() || pending.back().opened)) {
            const int i = next++;
            const CFileData& record = files[i];
            if (record.m_bDeleted)
                continue;
            auto source = std::make_unique<CFile>();
            const bool opened = source->OpenRegularFile(record.m_strSourcePath);
            if (opened)
                pipeline->Submit({record.m_strSourcePath, record.m_nSize, std::move(source),
                                  std::unique_ptr<CBrellikAESEncoder>(m_doc.CreateEncoder())});
            pending.push_back({i, opened});
        }
    };
    fill();
    while (!pending.empty()) {
        const Pending at = pending.front();
        pending.pop_front();
        const CFileData& record = files[at.index];
        if (!at.opened) {
            auto source = std::make_unique<CFile>();
            m_doc.OpenSourceForSave(*source, record.m_strSourcePath);  // tells and throws when it fails
            pipeline->Submit({record.m_strSourcePath, record.m_nSize, std::move(source),
                              std::unique_ptr<CBrellikAESEncoder>(m_doc.CreateEncoder())});
        }
        fill();
        const ULONGLONG expected = record.m_nSize;
        auto progress = AfxGetUserInterface().CreateProgress(record.m_strSourcePath);
        const CClassicAddPipeline::Written written = pipeline->WriteNext(*stream, [&](ULONGLONG n) {
            if (expected == 0)
                progress->SetProgress(0);  // nothing to do is shown as nothing done
            else
                progress->SetProgress(n, expected);
        });
        if (written.read != expected)
            m_doc.FailChangedFile(record.m_strSourcePath);
        // The source path stays until the save has committed: a failed save loses nothing.
    }
    return end;
}

int CClassicFormat::CopyStoredRun(int first, CArchive& ar)
{
    auto* stream = dynamic_cast<CBrellikFile*>(ar.GetFile());
    if (stream == nullptr || m_pReader == nullptr)
        AfxThrowInvalidArgException();
    ar.Flush();
    // The kept blocks that follow one another in both files go over as one copy: a vault of many
    // small files costs a few calls per run, not per record.
    const CFileTable& files = m_doc.m_files;
    int end = first;
    ULONGLONG bytes = 0;
    while (end < files.GetSize() && IsStoredCopy(end))
        bytes += Padded(files[end++].m_nSize);
    CopyStoredBytes(files[first].m_strName, bytes, *stream);
    return end;
}

bool CClassicFormat::IsStoredCopy(int index) const
{
    const CFileData& record = m_doc.m_files[index];
    return record.m_strSourcePath.IsEmpty() && !record.m_bDeleted && !m_pReencryptTo;
}

void CClassicFormat::CopyStoredBytes(const CString& name, ULONGLONG bytes, CBrellikFile& stream)
{
    // In slices, so the disk writes the copy while the next slice is made.
    constexpr ULONGLONG kSlice = 32ull << 20;
    // A copy of one slice is done before a window could show; a larger one shows its progress
    // and can be cancelled between slices.
    std::unique_ptr<IProgressWindow> progress;
    if (bytes > kSlice)
        progress = AfxGetUserInterface().CreateProgress(name);
    const ULONGLONG from = m_pReader->GetPosition();
    const ULONGLONG to = stream.GetPosition();
    for (ULONGLONG done = 0; done != bytes;) {
        AfxCheckCancel();  // no progress window here: a large copy must still stop when asked
        // Blocks of a file that another program has written to are no longer this vault's.
        if (m_doc.m_snapshot.WasRewritten())
            throw CCommitException(CCommitException::changedMeanwhile, 0, m_doc.m_snapshot.Path());
        const ULONGLONG slice = std::min(bytes - done, kSlice);
        const int err = AfxCopyFileRange(m_pReader->GetHandle(), from + done, stream.GetHandle(), to + done, slice);
        if (err == ENODATA)
            AfxThrowFileException(CFileException::endOfFile, 0, m_pReader->GetFilePath());
        if (err != 0)
            AfxThrowFileException(CFileException::CauseFromErrno(err), err, stream.GetFilePath());
        stream.NoteWritten(slice);
        done += slice;
        if (progress)
            progress->SetProgress(done, bytes);
    }
    m_pReader->Seek(static_cast<LONGLONG>(from + bytes), CFile::begin);
    stream.Seek(static_cast<LONGLONG>(to + bytes), CFile::begin);
}
