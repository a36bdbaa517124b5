// Reading and writing strong vault files.
#include "StrongVaultFile.h"

#include <algorithm>
#include <limits>

namespace {

// Chunks moved per read or write: large enough for few system calls, small enough to buffer.
constexpr std::size_t kRunChunks = 64;

// Reads exactly count bytes unless the file ends first; returns how many were read.
std::size_t ReadFully(CFile& file, BYTE* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const UINT want = static_cast<UINT>(std::min<std::size_t>(count - done, std::numeric_limits<UINT>::max()));
        const UINT got = file.Read(buffer + done, want);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void WriteAll(CFile& file, const BYTE* data, std::size_t count) { file.Write(data, static_cast<UINT>(count)); }

}  // namespace

std::vector<ULONGLONG> CStrongVaultImage::BlockOffsets() const
{
    std::vector<ULONGLONG> offsets;
    offsets.reserve(m_catalogue.m_blocks.size());
    ULONGLONG at = m_nContentStart;
    for (const CStrongBlockRef& block : m_catalogue.m_blocks) {
        offsets.push_back(at);
        at += StrongBlockLength(block.m_nSize);
    }
    return offsets;
}

StrongStatus ReadStrongHeader(CFile& file, CStrongVaultImage& image)
{
    file.SeekToBegin();
    const std::size_t got = ReadFully(file, image.m_headerBytes, kStrongHeaderSize);
    return CStrongHeader::Decode(image.m_headerBytes, got, image.m_header);
}

StrongStatus ReadStrongCatalogue(CFile& file, const CStrongKey& vaultKey, CStrongVaultImage& image)
{
    const ULONGLONG length = file.GetLength();
    if (length < kStrongHeaderSize)
        return StrongStatus::damaged;
    file.Seek(static_cast<LONGLONG>(kStrongHeaderSize), CFile::begin);
    BYTE lengthField[4];
    if (ReadFully(file, lengthField, sizeof lengthField) != sizeof lengthField)
        return StrongStatus::damaged;
    const ULONGLONG frameLength = StrongCatalogueFrameLength(lengthField);
    if (frameLength == 0 || frameLength > length - kStrongHeaderSize)
        return StrongStatus::damaged;
    std::vector<BYTE> frame(static_cast<std::size_t>(frameLength));
    std::copy(lengthField, lengthField + sizeof lengthField, frame.begin());
    if (ReadFully(file, frame.data() + sizeof lengthField, frame.size() - sizeof lengthField) !=
        frame.size() - sizeof lengthField)
        return StrongStatus::damaged;
    const StrongStatus opened =
        OpenStrongCatalogue(vaultKey, image.m_headerBytes, frame.data(), frame.size(), image.m_catalogue);
    if (opened != StrongStatus::ok)
        return opened;
    image.m_nContentStart = kStrongHeaderSize + frameLength;
    // Anything missing or added after the last block is damage too.
    if (image.m_catalogue.ContentLength() != length - image.m_nContentStart)
        return StrongStatus::damaged;
    return StrongStatus::ok;
}

StrongStatus OpenStrongVaultFile(CFile& file, std::string_view password, CStrongVaultImage& image, CStrongKey& vaultKey)
{
    StrongStatus status = ReadStrongHeader(file, image);
    if (status != StrongStatus::ok)
        return status;
    CStrongKey key;
    status = UnwrapStrongVaultKey(image.m_header, password, key);
    if (status != StrongStatus::ok)
        return status;
    status = ReadStrongCatalogue(file, key, image);
    if (status == StrongStatus::ok)
        vaultKey = key;
    return status;
}

StrongStatus ReadStrongBlock(CFile& file, ULONGLONG offset, const CStrongBlockRef& ref, const CStrongKey& vaultKey,
                             const StrongPlainSink& sink)
{
    file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    // Two runs in flight: the workers open one while this thread reads the next and hands on the
    // one before. The buffers come before the reader, which waits for its run when it goes.
    std::vector<BYTE> sealed[2];
    std::vector<BYTE> plain[2];
    CStrongBlockReader reader(DeriveStrongSubkey(vaultKey, StrongKeyPurpose::content), ref);
    BYTE prefix[kStrongBlockPrefixBytes];
    if (ReadFully(file, prefix, sizeof prefix) != sizeof prefix || !reader.PrefixMatches(prefix))
        return StrongStatus::damaged;
    // Sized to the block, so small files cost small buffers.
    const std::size_t firstRun = reader.NextRunLength(kRunChunks);
    for (int i = 0; i < 2; ++i) {
        sealed[i].resize(firstRun);
        plain[i].resize(firstRun);
    }
    std::size_t want = reader.NextRunLength(kRunChunks);
    if (ReadFully(file, sealed[0].data(), want) != want)
        return StrongStatus::damaged;
    reader.StartOpen(sealed[0].data(), want, plain[0].data());
    for (int slot = 0;; slot ^= 1) {
        const int next = slot ^ 1;
        want = reader.NextRunLength(kRunChunks);
        const bool readNext = want != 0 && ReadFully(file, sealed[next].data(), want) == want;
        std::size_t length = 0;
        if (!reader.FinishOpen(length) || (want != 0 && !readNext))
            return StrongStatus::damaged;
        if (readNext)
            reader.StartOpen(sealed[next].data(), want, plain[next].data());
        sink(plain[slot].data(), length);
        if (!readNext)
            return StrongStatus::ok;
    }
}

std::vector<std::size_t> FindDamagedStrongBlocks(CFile& file, const CStrongVaultImage& image,
                                                 const CStrongKey& vaultKey,
                                                 const std::function<void(ULONGLONG done, ULONGLONG total)>& progress)
{
    ULONGLONG total = 0;
    for (const CStrongBlockRef& block : image.m_catalogue.m_blocks)
        total += block.m_nSize;
    const std::vector<ULONGLONG> offsets = image.BlockOffsets();
    std::vector<std::size_t> damaged;
    ULONGLONG done = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const CStrongBlockRef& block = image.m_catalogue.m_blocks[i];
        const ULONGLONG blockStart = done;
        const StrongStatus status = ReadStrongBlock(file, offsets[i], block, vaultKey, [&](const BYTE*, std::size_t n) {
            done += n;
            if (progress)
                progress(done, total);
        });
        if (status != StrongStatus::ok)
            damaged.push_back(i);
        done = blockStart + block.m_nSize;
    }
    if (progress)
        progress(total, total);
    return damaged;
}

void WriteStrongPrologue(CFile& out, const CStrongHeader& header, const CStrongKey& vaultKey,
                         const CStrongCatalogue& catalogue)
{
    BYTE headerBytes[kStrongHeaderSize];
    header.Encode(headerBytes);
    WriteAll(out, headerBytes, sizeof headerBytes);
    const std::vector<BYTE> frame = SealStrongCatalogue(vaultKey, headerBytes, catalogue);
    WriteAll(out, frame.data(), frame.size());
}

bool WriteStrongBlock(CFile& source, const CStrongBlockRef& ref, const CStrongKey& vaultKey, CFile& out,
                      const std::function<void(ULONGLONG done)>& progress)
{
    // As reading: the workers seal one run while this thread reads the next and writes the one
    // before.
    std::vector<BYTE> plain[2];
    std::vector<BYTE> sealed[2];
    CStrongBlockWriter writer(DeriveStrongSubkey(vaultKey, StrongKeyPurpose::content), ref);
    WriteAll(out, writer.GetPrefix(), kStrongBlockPrefixBytes);
    const std::size_t firstRun = writer.NextRunLength(kRunChunks);
    for (int i = 0; i < 2; ++i) {
        plain[i].resize(firstRun);
        sealed[i].resize(firstRun + kRunChunks * kStrongTagBytes);
    }
    std::size_t want = writer.NextRunLength(kRunChunks);
    if (ReadFully(source, plain[0].data(), want) != want)
        return false;
    writer.StartSeal(plain[0].data(), want, sealed[0].data());
    ULONGLONG done = want;
    for (int slot = 0;; slot ^= 1) {
        const int next = slot ^ 1;
        want = writer.NextRunLength(kRunChunks);
        const bool readNext = want != 0 && ReadFully(source, plain[next].data(), want) == want;
        const std::size_t stored = writer.FinishSeal();
        if (want != 0 && !readNext)
            return false;
        if (readNext)
            writer.StartSeal(plain[next].data(), want, sealed[next].data());
        WriteAll(out, sealed[slot].data(), stored);
        if (progress)
            progress(done);
        if (!readNext)
            return true;
        done += want;
    }
}
