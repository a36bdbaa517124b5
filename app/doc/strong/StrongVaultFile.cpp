// Reading and writing strong vault files.
#include "StrongVaultFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

namespace {

// Chunks moved per read or write: large enough for few system calls, small enough to buffer.
constexpr std::size_t kRunChunks = 64;

// Reads exactly count bytes through readSome (which reads up to its count, fewer only at the
// end) unless the file ends first; returns how many were read.
template <class ReadSome> std::size_t ReadWhole(BYTE* buffer, std::size_t count, ReadSome readSome)
{
    std::size_t done = 0;
    while (done < count) {
        const UINT want = static_cast<UINT>(std::min<std::size_t>(count - done, std::numeric_limits<UINT>::max()));
        const UINT got = readSome(buffer + done, want);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::size_t ReadFully(CFile& file, BYTE* buffer, std::size_t count)
{
    return ReadWhole(buffer, count, [&](BYTE* p, UINT n) { return file.Read(p, n); });
}

// As ReadFully, at the offset at, which it moves on past what was read: no seek per block.
std::size_t ReadFullyAt(CFile& file, ULONGLONG& at, BYTE* buffer, std::size_t count)
{
    return ReadWhole(buffer, count, [&](BYTE* p, UINT n) {
        const UINT got = file.ReadAt(p, n, at);
        at += got;
        return got;
    });
}

void WriteAll(CFile& file, const BYTE* data, std::size_t count) { CWriteBehind::WriteInPieces(file, data, count); }

// Plaintext gathered from the chunks of an opened run before it is handed on: the chunks were
// opened on other cores, and the kernel copies a write out of them far more slowly than out of
// this small buffer, which stays in this core's cache.
constexpr std::size_t kStageChunks = 8;

// Hands on the plainLength bytes of a run opened in place, without the tags between its chunks.
void HandOnOpenedRun(const BYTE* run, std::size_t plainLength, std::span<BYTE> staged, const StrongPlainSink& sink)
{
    if (plainLength == 0) {
        sink(staged.data(), 0);
        return;
    }
    std::size_t filled = 0;
    for (std::size_t done = 0; done < plainLength; done += kStrongChunkBytes) {
        const std::size_t n = std::min(kStrongChunkBytes, plainLength - done);
        std::memcpy(staged.data() + filled, run + done / kStrongChunkBytes * kStrongSealedChunkBytes, n);
        filled += n;
        if (filled + kStrongChunkBytes > staged.size() || done + n == plainLength) {
            sink(staged.data(), filled);
            filled = 0;
        }
    }
}

// Moves the plainLength bytes of a run opened in place together, over the tags between its
// chunks, so the run is written in one piece.
void CompactOpenedRun(BYTE* run, std::size_t plainLength)
{
    for (std::size_t done = kStrongChunkBytes; done < plainLength; done += kStrongChunkBytes)
        std::memmove(run + done, run + done / kStrongChunkBytes * kStrongSealedChunkBytes,
                     std::min(kStrongChunkBytes, plainLength - done));
}

}  // namespace

StrongStatus ReadStrongHeader(CFile& file, CStrongVaultImage& image)
{
    file.SeekToBegin();
    BYTE start[kStrongHeaderSize];
    const std::size_t got = ReadFully(file, start, sizeof start);
    DWORD version = 0;
    const StrongStatus lead = CStrongHeader::DecodeLead(start, got, version);
    if (lead != StrongStatus::ok)
        return lead;
    if (version == STRONG_VAULT_VERSION_4) {
        image.m_nSaveCounter = 0;
        return CStrongHeader::DecodeVersion4(start, got, image.m_header);
    }
    bool found = false;
    bool damagedSlot = false;
    for (int slot = 0; slot < 2; ++slot) {
        BYTE bytes[kStrongSlotBytes];
        file.Seek(static_cast<LONGLONG>(kStrongSlotAt[slot]), CFile::begin);
        CStrongHeader header;
        if (ReadFully(file, bytes, sizeof bytes) != sizeof bytes || !CStrongHeader::DecodeSlot(bytes, header)) {
            // A slot never written is all zeros; anything else that does not decode is damage.
            damagedSlot = damagedSlot || std::any_of(bytes, bytes + sizeof bytes, [](BYTE b) { return b != 0; });
            continue;
        }
        if (found && header.m_nSaveCounter <= image.m_header.m_nSaveCounter)
            continue;
        found = true;
        image.m_header = header;
        image.m_nSlot = slot;
        std::memcpy(image.m_slotBytes, bytes, sizeof bytes);
    }
    if (!found)
        return StrongStatus::damaged;
    image.m_bOtherSlotDamaged = damagedSlot;
    image.m_nSaveCounter = image.m_header.m_nSaveCounter;
    return image.m_header.CheckValues();
}

namespace {

StrongStatus ReadFrame(CFile& file, ULONGLONG at, ULONGLONG length, const CStrongKey& vaultKey,
                       CStrongVaultImage& image)
{
    const ULONGLONG fileLength = file.GetLength();
    if (at > fileLength || fileLength - at < 4)
        return StrongStatus::damaged;
    file.Seek(static_cast<LONGLONG>(at), CFile::begin);
    BYTE lengthField[4];
    if (ReadFully(file, lengthField, sizeof lengthField) != sizeof lengthField)
        return StrongStatus::damaged;
    const ULONGLONG frameLength = StrongCatalogueFrameLength(lengthField);
    if (frameLength == 0 || frameLength > fileLength - at || (length != 0 && frameLength != length))
        return StrongStatus::damaged;
    std::vector<BYTE> frame(static_cast<std::size_t>(frameLength));
    std::copy(lengthField, lengthField + sizeof lengthField, frame.begin());
    if (ReadFully(file, frame.data() + sizeof lengthField, frame.size() - sizeof lengthField) !=
        frame.size() - sizeof lengthField)
        return StrongStatus::damaged;
    image.m_header.m_nCatalogueLength = frameLength;
    return OpenStrongCatalogue(image.m_header.m_nVersion, vaultKey, image.m_header.CatalogueBinding(), frame.data(),
                               frame.size(), image.m_catalogue);
}

StrongStatus ReadVersion4Catalogue(CFile& file, const CStrongKey& vaultKey, CStrongVaultImage& image)
{
    const StrongStatus opened = ReadFrame(file, kStrongHeaderSize, 0, vaultKey, image);
    if (opened != StrongStatus::ok)
        return opened;
    image.m_nContentStart = kStrongHeaderSize + image.m_header.m_nCatalogueLength;
    image.m_header.m_nCatalogueOffset = kStrongHeaderSize;
    ULONGLONG at = image.m_nContentStart;
    for (const CStrongBlockRef& block : image.m_catalogue.m_blocks) {
        image.m_catalogue.m_offsets.push_back(at);
        at += StrongBlockLength(block.m_nSize);
    }
    // Anything missing or added after the last block is damage too.
    if (at != file.GetLength())
        return StrongStatus::damaged;
    image.m_nCommittedEnd = at;
    return StrongStatus::ok;
}

}  // namespace

StrongStatus ReadStrongCatalogue(CFile& file, const CStrongKey& vaultKey, CStrongVaultImage& image)
{
    image.m_catalogue = CStrongCatalogue();
    if (image.m_header.m_nVersion == STRONG_VAULT_VERSION_4)
        return ReadVersion4Catalogue(file, vaultKey, image);
    const CStrongHeader& header = image.m_header;
    if (header.m_nCatalogueOffset < kStrongContentStart || header.m_nCatalogueLength == 0)
        return StrongStatus::damaged;
    const StrongStatus opened = ReadFrame(file, header.m_nCatalogueOffset, header.m_nCatalogueLength, vaultKey, image);
    if (opened != StrongStatus::ok)
        return opened;
    const CStrongCatalogue& catalogue = image.m_catalogue;
    if (catalogue.m_nSaveCounter != header.m_nSaveCounter)
        return StrongStatus::damaged;
    // Every block and the catalogue inside the file's content, none overlapping another.
    std::vector<std::pair<ULONGLONG, ULONGLONG>> spans;
    spans.reserve(catalogue.m_blocks.size() + 1);
    spans.emplace_back(header.m_nCatalogueOffset, header.m_nCatalogueOffset + header.m_nCatalogueLength);
    for (std::size_t i = 0; i < catalogue.m_blocks.size(); ++i) {
        const ULONGLONG at = catalogue.m_offsets[i];
        spans.emplace_back(at, at + StrongBlockLength(catalogue.m_blocks[i].m_nSize));
    }
    std::sort(spans.begin(), spans.end());
    ULONGLONG end = kStrongContentStart;
    for (const auto& [from, to] : spans) {
        if (from < end)
            return StrongStatus::damaged;
        end = to;
    }
    if (end > file.GetLength())
        return StrongStatus::damaged;
    image.m_nContentStart = kStrongContentStart;
    image.m_nCommittedEnd = end;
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
    CStrongBlockIo io(vaultKey);
    return ReadStrongBlock(file, offset, ref, io, sink);
}

StrongStatus ReadStrongBlock(CFile& file, ULONGLONG offset, const CStrongBlockRef& ref, CStrongBlockIo& io,
                             const StrongPlainSink& sink)
{
    file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    // Two runs in flight: the workers open one in place while this thread reads the next and
    // hands on the one before. The reader waits for its run when it goes, before io's buffers
    // can be used again.
    CStrongBlockReader reader(io.ContentKey(), ref);
    BYTE prefix[kStrongBlockPrefixBytes];
    if (ReadFully(file, prefix, sizeof prefix) != sizeof prefix || !reader.PrefixMatches(prefix))
        return StrongStatus::damaged;
    const std::size_t firstRun = reader.NextRunLength(kRunChunks);
    BYTE* const sealed[2] = {io.Buffer(0, firstRun), io.Buffer(1, firstRun)};
    const std::span<BYTE> staged(io.Buffer(2, kStageChunks * kStrongChunkBytes),
                                 std::min(firstRun, kStageChunks * kStrongChunkBytes));
    std::size_t want = reader.NextRunLength(kRunChunks);
    if (ReadFully(file, sealed[0], want) != want)
        return StrongStatus::damaged;
    reader.StartOpenInPlace(sealed[0], want);
    for (int slot = 0;; slot ^= 1) {
        const int next = slot ^ 1;
        want = reader.NextRunLength(kRunChunks);
        const bool readNext = want != 0 && ReadFully(file, sealed[next], want) == want;
        std::size_t length = 0;
        if (!reader.FinishOpen(length) || (want != 0 && !readNext))
            return StrongStatus::damaged;
        if (readNext)
            reader.StartOpenInPlace(sealed[next], want);
        HandOnOpenedRun(sealed[slot], length, staged, sink);
        if (!readNext)
            return StrongStatus::ok;
    }
}

StrongStatus ReadStrongBlock(CFile& file, ULONGLONG offset, const CStrongBlockRef& ref, CStrongBlockIo& io, CFile& out,
                             const std::function<void(ULONGLONG done)>& progress)
{
    // Three runs in flight, in three buffers taken in turn: this thread reads one while the
    // workers open the one before in place and the write-behind thread writes the one before
    // that, which has verified.
    CWriteBehind& behind = io.WriteBehind();
    behind.Wait();
    const CWriteBehind::CSettleGuard settle(behind);
    ULONGLONG at = offset;
    CStrongBlockReader reader(io.ContentKey(), ref);
    // The prefix comes in one read with the first run (a small file's whole block), just before it.
    constexpr std::size_t lead = kStrongBlockPrefixBytes;
    const std::size_t firstRun = reader.NextRunLength(kRunChunks);
    BYTE* const runs[3] = {io.Buffer(0, lead + firstRun) + lead, io.Buffer(1, lead + firstRun) + lead,
                           io.Buffer(2, lead + firstRun) + lead};
    std::size_t want = reader.NextRunLength(kRunChunks);
    if (ReadFullyAt(file, at, runs[0] - lead, lead + want) != lead + want || !reader.PrefixMatches(runs[0] - lead))
        return StrongStatus::damaged;
    reader.StartOpenInPlace(runs[0], want);
    ULONGLONG handedOver = 0;
    for (int slot = 0;; slot = (slot + 1) % 3) {
        // Its buffer's last run was written before the run now in flight was handed over.
        const int next = (slot + 1) % 3;
        want = reader.NextRunLength(kRunChunks);
        const bool readNext = want != 0 && ReadFullyAt(file, at, runs[next], want) == want;
        std::size_t length = 0;
        if (!reader.FinishOpen(length) || (want != 0 && !readNext))
            return StrongStatus::damaged;
        if (readNext)
            reader.StartOpenInPlace(runs[next], want);
        CompactOpenedRun(runs[slot], length);
        if (!readNext) {
            // The last run is waited for anyway: written here, a small file costs no hand-over.
            behind.Wait();
            WriteAll(out, runs[slot], length);
            if (progress)
                progress(handedOver + length);
            return StrongStatus::ok;
        }
        behind.Write(out, runs[slot], length);
        const ULONGLONG written = handedOver;
        handedOver += length;
        if (progress && written != 0)
            progress(written);
    }
}

std::vector<std::size_t> FindDamagedStrongBlocks(CFile& file, const CStrongVaultImage& image,
                                                 const CStrongKey& vaultKey,
                                                 const std::function<void(ULONGLONG done, ULONGLONG total)>& progress)
{
    ULONGLONG total = 0;
    for (const CStrongBlockRef& block : image.m_catalogue.m_blocks)
        total += block.m_nSize;
    const std::vector<ULONGLONG>& offsets = image.BlockOffsets();
    CStrongBlockIo io(vaultKey);
    std::vector<std::size_t> damaged;
    ULONGLONG done = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const CStrongBlockRef& block = image.m_catalogue.m_blocks[i];
        const ULONGLONG blockStart = done;
        const StrongStatus status = ReadStrongBlock(file, offsets[i], block, io, [&](const BYTE*, std::size_t n) {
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

void WriteStrongPrologue(CFile& out, CStrongHeader& header, const CStrongKey& vaultKey, CStrongCatalogue& catalogue)
{
    catalogue.m_nSaveCounter = header.m_nSaveCounter;
    header.m_nCatalogueOffset = kStrongContentStart;
    header.m_nCatalogueLength = StrongCatalogueSealedLength(catalogue);
    catalogue.m_offsets.clear();
    ULONGLONG at = kStrongContentStart + header.m_nCatalogueLength;
    for (const CStrongBlockRef& block : catalogue.m_blocks) {
        catalogue.m_offsets.push_back(at);
        at += StrongBlockLength(block.m_nSize);
    }
    std::vector<BYTE> start(kStrongContentStart, 0);
    CStrongHeader::EncodeLead(start.data());
    header.EncodeSlot(start.data() + kStrongSlotAt[header.m_nSaveCounter % 2]);
    out.SeekToBegin();
    WriteAll(out, start.data(), start.size());
    const std::vector<BYTE> frame = SealStrongCatalogue(vaultKey, header.CatalogueBinding(), catalogue);
    WriteAll(out, frame.data(), frame.size());
}

void WriteStrongSlot(CFile& out, const CStrongHeader& header)
{
    BYTE slot[kStrongSlotBytes];
    header.EncodeSlot(slot);
    out.Seek(static_cast<LONGLONG>(kStrongSlotAt[header.m_nSaveCounter % 2]), CFile::begin);
    WriteAll(out, slot, sizeof slot);
}

bool WriteStrongBlock(CFile& source, const CStrongBlockRef& ref, const CStrongKey& vaultKey, CFile& out,
                      const std::function<void(ULONGLONG done)>& progress)
{
    CStrongBlockIo io(vaultKey);
    return WriteStrongBlock(source, ref, io, out, progress);
}

bool WriteStrongBlock(CFile& source, const CStrongBlockRef& ref, CStrongBlockIo& io, CFile& out,
                      const std::function<void(ULONGLONG done)>& progress)
{
    // Three runs in flight: this thread reads one while the workers seal the one before and the
    // write-behind thread writes the one before that. Progress counts the bytes written.
    CStrongBlockWriter writer(io.ContentKey(), ref);
    CWriteBehind& behind = io.WriteBehind();
    behind.Wait();
    const CWriteBehind::CSettleGuard settle(behind);
    // The prefix goes out in one write with the first run (a small file's whole block), just
    // before it.
    std::size_t lead = kStrongBlockPrefixBytes;
    const std::size_t firstRun = writer.NextRunLength(kRunChunks);
    const std::size_t sealedRun = lead + firstRun + kRunChunks * kStrongTagBytes;
    BYTE* const plain[2] = {io.Buffer(0, firstRun), io.Buffer(1, firstRun)};
    BYTE* const sealed[2] = {io.Buffer(2, sealedRun) + lead, io.Buffer(3, sealedRun) + lead};
    std::memcpy(sealed[0] - lead, writer.GetPrefix(), lead);
    std::size_t want = writer.NextRunLength(kRunChunks);
    if (ReadFully(source, plain[0], want) != want)
        return false;
    writer.StartSeal(plain[0], want, sealed[0]);
    ULONGLONG read = want;
    ULONGLONG handedOver = 0;
    for (int slot = 0;; slot ^= 1) {
        const int next = slot ^ 1;
        want = writer.NextRunLength(kRunChunks);
        const bool readNext = want != 0 && ReadFully(source, plain[next], want) == want;
        const std::size_t stored = writer.FinishSeal();
        if (want != 0 && !readNext) {
            behind.Wait();
            return false;
        }
        if (!readNext) {
            // As extracting: the last run is written here.
            behind.Wait();
            WriteAll(out, sealed[slot] - lead, lead + stored);
            if (progress)
                progress(read);
            return true;
        }
        // Returns once the run before is written, so its buffer can take the next run.
        behind.Write(out, sealed[slot] - lead, lead + stored);
        lead = 0;
        const ULONGLONG written = handedOver;
        handedOver = read;
        writer.StartSeal(plain[next], want, sealed[next]);
        read += want;
        if (progress && written != 0)
            progress(written);
    }
}
