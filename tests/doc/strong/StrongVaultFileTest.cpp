// Whole strong vault files: round trips, uniqueness, rewrapping, and the tampering a reader must
// refuse without handing on any plaintext of what was changed.
#include "StrongTestKit.h"

#include <TempDir.h>
#include <brellik/BrellikFile.h>
#include <framework/Exceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>

namespace {

const std::vector<std::string>& Contents() { return StrongTestContents(); }

ULONGLONG ContentStart(const std::string& bytes) { return StrongContentStart(bytes); }

std::pair<std::size_t, std::size_t> Block(const std::string& bytes, std::size_t index)
{
    return StrongBlockAt(bytes, index);
}

TEST(StrongVaultFileTest, RoundTripsContentAndRecords)
{
    const StrongTestVault vault = MakeStrongVault("pw", Contents(), "the tables");
    MemoryFile file(vault.bytes);
    CStrongVaultImage image;
    CStrongKey key;
    ASSERT_EQ(OpenStrongVaultFile(file, "pw", image, key), StrongStatus::ok);
    EXPECT_EQ(std::string(image.m_catalogue.m_records.begin(), image.m_catalogue.m_records.end()), "the tables");
    ASSERT_EQ(image.m_catalogue.m_blocks.size(), Contents().size());

    const StrongReadResult read = ReadStrongVault(vault.bytes, "pw");
    ASSERT_EQ(read.status, StrongStatus::ok);
    EXPECT_EQ(read.contents, Contents());
    EXPECT_EQ(ReadStrongVault(vault.bytes, "Pw").status, StrongStatus::wrongPassword);
}

TEST(StrongVaultFileTest, SameContentAndPasswordGiveUnrelatedBytes)
{
    const StrongTestVault a = MakeStrongVault("pw", Contents());
    const StrongTestVault b = MakeStrongVault("pw", Contents());
    ASSERT_EQ(a.bytes.size(), b.bytes.size());
    for (std::size_t i = 0; i < Contents().size(); ++i) {
        const auto [at, length] = Block(a.bytes, i);
        EXPECT_NE(a.bytes.substr(at, length), b.bytes.substr(at, length)) << "block " << i;
    }
    // Beyond the lead, the slots' fixed fields and the empty slot, hardly a byte in the same
    // place agrees.
    std::size_t same = 0;
    for (std::size_t i = kStrongContentStart + 4; i < a.bytes.size(); ++i)
        same += a.bytes[i] == b.bytes[i];
    for (std::size_t i = kStrongSlotAt[0] + 16; i < kStrongSlotAt[0] + kStrongSlotBytes; ++i)
        same += a.bytes[i] == b.bytes[i];
    EXPECT_LT(same, a.bytes.size() / 100);
}

TEST(StrongVaultFileTest, StoredBlocksOpenWhereverAVaultOfTheSameKeyPutsThem)
{
    // What a save does: new blocks first, then the stored ones copied as they are.
    StrongTestVault vault = MakeStrongVault("pw", Contents());
    CStrongCatalogue next;
    next.m_blocks.push_back(NewStrongBlockRef(5));
    next.m_blocks.push_back(vault.catalogue.m_blocks[2]);
    next.m_blocks.push_back(vault.catalogue.m_blocks[1]);
    MemoryFile out;
    WriteStrongPrologue(out, vault.header, vault.key, next);
    MemoryFile source("fresh");
    ASSERT_TRUE(WriteStrongBlock(source, next.m_blocks[0], vault.key, out));
    for (const std::size_t i : {2, 1}) {
        const auto [at, length] = Block(vault.bytes, i);
        out.Write(vault.bytes.data() + at, static_cast<UINT>(length));
    }
    const StrongReadResult read = ReadStrongVault(out.data, "pw");
    ASSERT_EQ(read.status, StrongStatus::ok);
    EXPECT_EQ(read.contents, (std::vector<std::string>{"fresh", Contents()[2], Contents()[1]}));
}

TEST(StrongVaultFileTest, ANewPasswordReusesTheStoredContent)
{
    StrongTestVault vault = MakeStrongVault("old", Contents());
    ASSERT_EQ(RewrapStrongVaultKey(vault.header, vault.key, "new", kTestKdf), StrongStatus::ok);
    MemoryFile out;
    WriteStrongPrologue(out, vault.header, vault.key, vault.catalogue);
    const std::size_t contentStart = static_cast<std::size_t>(ContentStart(vault.bytes));
    out.Write(vault.bytes.data() + contentStart, static_cast<UINT>(vault.bytes.size() - contentStart));

    EXPECT_EQ(ReadStrongVault(out.data, "old").status, StrongStatus::wrongPassword);
    const StrongReadResult read = ReadStrongVault(out.data, "new");
    ASSERT_EQ(read.status, StrongStatus::ok);
    EXPECT_EQ(read.contents, Contents());
}

TEST(StrongVaultFileTest, TamperingIsRefusedAndNoChangedPlaintextIsHandedOn)
{
    const StrongTestVault vault = MakeStrongVault("pw", Contents());
    const StrongTestVault other = MakeStrongVault("pw", Contents());
    const std::string& v = vault.bytes;
    for (const StrongTampering& c : StrongTamperings(v, other.bytes)) {
        std::string changed = v;
        c.change(changed);
        const StrongReadResult read = ReadStrongVault(changed, "pw");
        EXPECT_EQ(read.status, StrongStatus::damaged) << c.what;
        // Whole blocks before the damage may come out; of the damaged one, nothing changed may.
        ASSERT_LE(read.contents.size(), c.intactBlocks + 1) << c.what;
        for (std::size_t i = 0; i < read.contents.size(); ++i) {
            if (i < c.intactBlocks)
                EXPECT_EQ(read.contents[i], Contents()[i]) << c.what;
            else
                EXPECT_EQ(read.contents[i], Contents()[i].substr(0, read.contents[i].size())) << c.what;
        }
    }
}

TEST(StrongVaultFileTest, VerifyNamesEveryDamagedBlockAndChecksEveryByte)
{
    const StrongTestVault vault = MakeStrongVault("pw", Contents());
    std::string changed = vault.bytes;
    const auto [b1, n1] = Block(changed, 1);
    const auto [b3, n3] = Block(changed, 3);
    changed[b1 + n1 / 2] ^= 1;
    changed[b3 + n3 - 1] ^= 1;  // the empty file's tag
    for (const auto& [bytes, expected] :
         {std::pair{vault.bytes, std::vector<std::size_t>{}}, std::pair{changed, std::vector<std::size_t>{1, 3}}}) {
        MemoryFile file(bytes);
        CStrongVaultImage image;
        CStrongKey key;
        ASSERT_EQ(OpenStrongVaultFile(file, "pw", image, key), StrongStatus::ok);
        ULONGLONG last = 0, total = 0;
        EXPECT_EQ(FindDamagedStrongBlocks(file, image, key,
                                          [&](ULONGLONG done, ULONGLONG all) {
                                              EXPECT_GE(done, last);
                                              last = done;
                                              total = all;
                                          }),
                  expected);
        EXPECT_EQ(last, total);
        EXPECT_EQ(total, 1000u + Contents()[1].size() + 1000u);
    }
}

TEST(StrongVaultFileTest, LongBlocksStreamInVerifiedRunsAndStopAtTheDamage)
{
    const std::string big = Pattern(9 * 1024 * 1024 + 11, 9);
    const StrongTestVault vault = MakeStrongVault("pw", {big});
    const StrongReadResult read = ReadStrongVault(vault.bytes, "pw");
    ASSERT_EQ(read.status, StrongStatus::ok);
    EXPECT_TRUE(read.contents == std::vector<std::string>{big});

    // A change in the chunk that holds plaintext byte 6 MiB: nothing from that chunk on comes out.
    const std::size_t chunk = 6 * 1024 * 1024 / kStrongChunkBytes;
    std::string changed = vault.bytes;
    changed[ContentStart(changed) + kStrongBlockPrefixBytes + chunk * kStrongSealedChunkBytes + 5] ^= 1;
    const StrongReadResult damaged = ReadStrongVault(changed, "pw");
    EXPECT_EQ(damaged.status, StrongStatus::damaged);
    ASSERT_EQ(damaged.contents.size(), 1u);
    EXPECT_LE(damaged.contents[0].size(), chunk * kStrongChunkBytes);
    EXPECT_EQ(damaged.contents[0], big.substr(0, damaged.contents[0].size()));
}

TEST(StrongVaultFileTest, ASinkThatThrowsEndsTheReadAndTheWriteCleanly)
{
    const std::string big = Pattern(9 * 1024 * 1024, 4);
    const StrongTestVault vault = MakeStrongVault("pw", {big});
    MemoryFile file(vault.bytes);
    CStrongVaultImage image;
    CStrongKey key;
    ASSERT_EQ(OpenStrongVaultFile(file, "pw", image, key), StrongStatus::ok);
    // A cancel at the first progress point, while the next run is still being opened.
    EXPECT_THROW(ReadStrongBlock(file, image.BlockOffsets()[0], image.m_catalogue.m_blocks[0], key,
                                 [](const BYTE*, std::size_t) { throw CUserException(); }),
                 CUserException);
    MemoryFile source(big), out;
    EXPECT_THROW(
        WriteStrongBlock(source, NewStrongBlockRef(big.size()), key, out, [](ULONGLONG) { throw CUserException(); }),
        CUserException);
    // The workers are free again afterwards.
    EXPECT_EQ(ReadStrongVault(vault.bytes, "pw").status, StrongStatus::ok);
}

TEST(StrongVaultFileTest, AClassicBlockReadThroughItsStreamSealsIntoAStrongOne)
{
    // What converting a vault does with each stored block: decrypt it on the way in.
    TempDir dir;
    const std::string content = Pattern(4 * 1024 * 1024 + 5, 5);  // one whole run and a torn tail
    CBrellikAESEncoder key;
    ASSERT_TRUE(key.Init("classic"));
    {
        auto* encoder = new CBrellikAESEncoder;
        *encoder = key;
        CBrellikFile classic(encoder);
        ASSERT_TRUE(classic.Open((dir / "block").c_str(), CFile::modeCreate | CFile::modeWrite));
        classic.Write(content.data(), static_cast<UINT>(content.size()));
        classic.Close();
    }
    auto* encoder = new CBrellikAESEncoder;
    *encoder = key;
    CBrellikFile classic(encoder);
    ASSERT_TRUE(classic.Open((dir / "block").c_str(), CFile::modeRead));
    const CStrongKey vaultKey = CStrongKey::Random();
    const CStrongBlockRef ref = NewStrongBlockRef(content.size());
    MemoryFile sealed;
    ASSERT_TRUE(WriteStrongBlock(classic, ref, vaultKey, sealed));
    classic.Abort();

    std::string opened;
    EXPECT_EQ(ReadStrongBlock(
                  sealed, 0, ref, vaultKey,
                  [&](const BYTE* data, std::size_t n) { opened.append(reinterpret_cast<const char*>(data), n); }),
              StrongStatus::ok);
    EXPECT_TRUE(opened == content);
}

// An output that takes limit bytes and then fails as a full disk does.
class FullDiskFile : public MemoryFile {
public:
    explicit FullDiskFile(std::size_t limit) : m_nLimit(limit) {}
    void Write(const void* buf, UINT count) override
    {
        if (data.size() + count > m_nLimit)
            AfxThrowFileException(CFileException::diskFull, ENOSPC, "memory");
        MemoryFile::Write(buf, count);
    }

private:
    std::size_t m_nLimit;
};

// An output whose length the progress callback may read while the write-behind thread writes.
class WatchedMemoryFile : public MemoryFile {
public:
    void Write(const void* buf, UINT count) override
    {
        MemoryFile::Write(buf, count);
        written.store(data.size());
    }
    std::atomic<std::size_t> written{0};
};

TEST(StrongVaultFileTest, BlocksSharingOneIoRoundTripAndProgressNeverRunsAheadOfTheWrites)
{
    // Large, empty, small and large again: buffers grown for one block and reused by the next.
    const std::vector<std::string> contents = {Pattern(9 * 1024 * 1024 + 3, 1), "", Pattern(70000, 2),
                                               Pattern(5 * 1024 * 1024, 3)};
    const CStrongKey vaultKey = CStrongKey::Random();
    CStrongBlockIo io(vaultKey);
    WatchedMemoryFile out;
    std::vector<CStrongBlockRef> refs;
    std::vector<ULONGLONG> starts;
    for (const std::string& content : contents) {
        refs.push_back(NewStrongBlockRef(content.size()));
        starts.push_back(out.data.size());
        MemoryFile source(content);
        std::vector<ULONGLONG> heard;
        ASSERT_TRUE(WriteStrongBlock(source, refs.back(), io, out, [&](ULONGLONG done) {
            // Whatever is reported done is in the output already (written on another thread).
            EXPECT_GE(out.written.load() - starts.back(), StrongBlockLength(done) - kStrongTagBytes);
            heard.push_back(done);
        }));
        ASSERT_FALSE(heard.empty());
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
        EXPECT_EQ(heard.back(), content.size());
        EXPECT_EQ(out.data.size() - starts.back(), StrongBlockLength(content.size()));
    }
    CStrongBlockIo readIo(vaultKey);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        std::string opened;
        EXPECT_EQ(ReadStrongBlock(
                      out, starts[i], refs[i], readIo,
                      [&](const BYTE* data, std::size_t n) { opened.append(reinterpret_cast<const char*>(data), n); }),
                  StrongStatus::ok);
        EXPECT_TRUE(opened == contents[i]) << "block " << i;
    }
}

TEST(StrongVaultFileTest, AWriteThatFailsBehindTheSealingReachesTheCaller)
{
    const std::string big = Pattern(13 * 1024 * 1024, 6);
    const CStrongKey vaultKey = CStrongKey::Random();
    CStrongBlockIo io(vaultKey);
    for (const std::size_t limit : {std::size_t(10), std::size_t(5 * 1024 * 1024), big.size()}) {
        MemoryFile source(big);
        FullDiskFile out(limit);
        try {
            (void)WriteStrongBlock(source, NewStrongBlockRef(big.size()), io, out);
            ADD_FAILURE() << "no failure with room for " << limit;
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::diskFull) << limit;
        }
        EXPECT_LE(out.data.size(), limit);
    }
    // The same io writes a whole block afterwards.
    MemoryFile source(big), out;
    EXPECT_TRUE(WriteStrongBlock(source, NewStrongBlockRef(big.size()), io, out));
    EXPECT_EQ(out.data.size(), StrongBlockLength(big.size()));
}

TEST(StrongVaultFileTest, ExtractingToAFileWritesOnlyVerifiedRunsAndStopsWhenCancelled)
{
    // Three runs of 64 chunks and a short tail.
    const std::string big = Pattern(3 * 64 * kStrongChunkBytes + 9, 7);
    const StrongTestVault vault = MakeStrongVault("pw", {big});
    MemoryFile file(vault.bytes);
    CStrongVaultImage image;
    CStrongKey key;
    ASSERT_EQ(OpenStrongVaultFile(file, "pw", image, key), StrongStatus::ok);
    const CStrongBlockRef& ref = image.m_catalogue.m_blocks[0];
    CStrongBlockIo io(key);
    {
        WatchedMemoryFile out;
        std::vector<ULONGLONG> heard;
        EXPECT_EQ(ReadStrongBlock(file, image.BlockOffsets()[0], ref, io, out,
                                  [&](ULONGLONG done) {
                                      EXPECT_GE(out.written.load(), done);  // written before it is told
                                      heard.push_back(done);
                                  }),
                  StrongStatus::ok);
        EXPECT_TRUE(out.data == big);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), big.size());
    }
    // A changed chunk in the first run, at a run's edge, in the middle run, in the tail.
    for (const std::size_t chunk :
         {std::size_t(0), std::size_t(63), std::size_t(64), std::size_t(150), std::size_t(192)}) {
        std::string changed = vault.bytes;
        changed[ContentStart(changed) + kStrongBlockPrefixBytes + chunk * kStrongSealedChunkBytes + 3] ^= 1;
        MemoryFile damagedFile(changed), out;
        EXPECT_EQ(ReadStrongBlock(damagedFile, image.BlockOffsets()[0], ref, io, out), StrongStatus::damaged) << chunk;
        // Nothing of the run that holds the changed chunk, nor after it.
        EXPECT_LE(out.data.size(), chunk / 64 * 64 * kStrongChunkBytes) << chunk;
        EXPECT_EQ(out.data, big.substr(0, out.data.size())) << chunk;
    }
    {
        MemoryFile out;
        EXPECT_THROW(
            ReadStrongBlock(file, image.BlockOffsets()[0], ref, io, out, [](ULONGLONG) { throw CUserException(); }),
            CUserException);
        EXPECT_LT(out.data.size(), big.size());
    }
    // The io reads whole blocks again after the cancel.
    MemoryFile out;
    EXPECT_EQ(ReadStrongBlock(file, image.BlockOffsets()[0], ref, io, out), StrongStatus::ok);
    EXPECT_TRUE(out.data == big);
}

TEST(StrongVaultFileTest, ASourceThatEndsEarlyIsReported)
{
    MemoryFile source(Pattern(100)), out;
    EXPECT_FALSE(WriteStrongBlock(source, NewStrongBlockRef(101), CStrongKey::Random(), out));
    MemoryFile longSource(Pattern(5 * 1024 * 1024)), longOut;
    EXPECT_FALSE(WriteStrongBlock(longSource, NewStrongBlockRef(6 * 1024 * 1024), CStrongKey::Random(), longOut));
}

}  // namespace
