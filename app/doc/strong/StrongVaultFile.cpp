// Reading and writing strong vault files.
#include "StrongVaultFile.h"

#include <algorithm>
#include <limits>

namespace {

// Chunks moved per read or write: large enough for few system calls, small enough to buffer.
constexpr std::size_t kRunChunks = 16;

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
    BYTE prefix[kStrongBlockPrefixBytes];
    CStrongBlockReader reader(DeriveStrongSubkey(vaultKey, StrongKeyPurpose::content), ref);
    if (ReadFully(file, prefix, sizeof prefix) != sizeof prefix || !reader.PrefixMatches(prefix))
        return StrongStatus::damaged;
    std::vector<BYTE> sealed(reader.NextRunLength(kRunChunks));
    std::vector<BYTE> plain(kRunChunks * kStrongChunkBytes);
    while (!reader.IsComplete()) {
        const std::size_t want = reader.NextRunLength(kRunChunks);
        std::size_t plainLength = 0;
        if (ReadFully(file, sealed.data(), want) != want ||
            !reader.Open(sealed.data(), want, plain.data(), plainLength))
            return StrongStatus::damaged;
        sink(plain.data(), plainLength);
    }
    return StrongStatus::ok;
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
    CStrongBlockWriter writer(DeriveStrongSubkey(vaultKey, StrongKeyPurpose::content), ref);
    WriteAll(out, writer.GetPrefix(), kStrongBlockPrefixBytes);
    std::vector<BYTE> plain(kRunChunks * kStrongChunkBytes);
    std::vector<BYTE> sealed(kRunChunks * kStrongSealedChunkBytes);
    ULONGLONG done = 0;
    while (!writer.IsComplete()) {
        const std::size_t want = writer.NextRunLength(kRunChunks);
        if (ReadFully(source, plain.data(), want) != want)
            return false;
        const std::size_t stored = writer.Seal(plain.data(), want, sealed.data());
        WriteAll(out, sealed.data(), stored);
        done += want;
        if (progress)
            progress(done);
    }
    return true;
}
