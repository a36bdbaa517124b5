// Content blocks sealed and opened in chunks.
#include "StrongTestKit.h"

#include <TempDir.h>
#include <framework/Exceptions.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string SealWhole(const CStrongKey& key, const CStrongBlockRef& ref, const std::string& plain,
                      std::size_t runChunks)
{
    CStrongBlockWriter writer(key, ref);
    std::string stored(reinterpret_cast<const char*>(writer.GetPrefix()), kStrongBlockPrefixBytes);
    std::size_t done = 0;
    std::vector<BYTE> out(runChunks * kStrongSealedChunkBytes + kStrongTagBytes);
    while (!writer.IsComplete()) {
        const std::size_t n = writer.NextRunLength(runChunks);
        const std::size_t sealed = writer.Seal(reinterpret_cast<const BYTE*>(plain.data()) + done, n, out.data());
        stored.append(reinterpret_cast<const char*>(out.data()), sealed);
        done += n;
    }
    return stored;
}

// Opens stored run by run; false at the first run that fails, with what came before in plain.
bool OpenWhole(const CStrongKey& key, const CStrongBlockRef& ref, const std::string& stored, std::size_t runChunks,
               std::string& plain)
{
    CStrongBlockReader reader(key, ref);
    if (stored.size() < kStrongBlockPrefixBytes || !reader.PrefixMatches(reinterpret_cast<const BYTE*>(stored.data())))
        return false;
    std::size_t at = kStrongBlockPrefixBytes;
    std::vector<BYTE> out(runChunks * kStrongChunkBytes);
    while (!reader.IsComplete()) {
        const std::size_t n = reader.NextRunLength(runChunks);
        if (stored.size() - at < n)
            return false;
        std::size_t length = 0;
        if (!reader.Open(reinterpret_cast<const BYTE*>(stored.data()) + at, n, out.data(), length))
            return false;
        plain.append(reinterpret_cast<const char*>(out.data()), length);
        at += n;
    }
    return at == stored.size();
}

TEST(StrongBlockTest, RoundTripsAtChunkEdgesInAnyRunSize)
{
    const CStrongKey key = CStrongKey::Random();
    const std::size_t sizes[] = {0,
                                 1,
                                 kStrongChunkBytes - 1,
                                 kStrongChunkBytes,
                                 kStrongChunkBytes + 1,
                                 3 * kStrongChunkBytes,
                                 17 * kStrongChunkBytes + 5};
    for (const std::size_t size : sizes) {
        const std::string plain = Pattern(size, static_cast<unsigned>(size));
        const CStrongBlockRef ref = NewStrongBlockRef(size);
        for (const std::size_t runChunks : {std::size_t{1}, std::size_t{16}}) {
            const std::string stored = SealWhole(key, ref, plain, runChunks);
            EXPECT_EQ(stored.size(), StrongBlockLength(size)) << size;
            std::string opened;
            ASSERT_TRUE(OpenWhole(key, ref, stored, runChunks == 1 ? 16 : 1, opened)) << size;
            EXPECT_EQ(opened, plain) << size;
        }
    }
}

TEST(StrongBlockTest, AChangedChunkStopsTheRunThatHoldsIt)
{
    const CStrongKey key = CStrongKey::Random();
    const std::string plain = Pattern(3 * kStrongChunkBytes);
    const CStrongBlockRef ref = NewStrongBlockRef(plain.size());
    std::string stored = SealWhole(key, ref, plain, 1);
    stored[kStrongBlockPrefixBytes + kStrongSealedChunkBytes + 7] ^= 0x20;  // inside the second chunk

    std::string opened;
    EXPECT_FALSE(OpenWhole(key, ref, stored, 1, opened));
    EXPECT_EQ(opened, plain.substr(0, kStrongChunkBytes)) << "the first chunk only";

    // The reader stays where it was after a failed run.
    CStrongBlockReader reader(key, ref);
    std::vector<BYTE> out(2 * kStrongChunkBytes);
    std::size_t length = 0;
    const auto* sealed = reinterpret_cast<const BYTE*>(stored.data()) + kStrongBlockPrefixBytes;
    EXPECT_FALSE(reader.Open(sealed, 2 * kStrongSealedChunkBytes, out.data(), length));
    EXPECT_FALSE(reader.IsComplete());
    EXPECT_EQ(reader.NextRunLength(1), kStrongSealedChunkBytes);
}

TEST(StrongBlockTest, ACutOrForeignBlockDoesNotPassForAnother)
{
    const CStrongKey key = CStrongKey::Random();
    const std::string plain = Pattern(2 * kStrongChunkBytes);
    const CStrongBlockRef ref = NewStrongBlockRef(plain.size());
    const std::string stored = SealWhole(key, ref, plain, 16);

    // Cut after its first chunk and described as a one-chunk block: that chunk is not the last.
    CStrongBlockRef shorter = ref;
    shorter.m_nSize = kStrongChunkBytes;
    std::string opened;
    EXPECT_FALSE(OpenWhole(key, shorter, stored.substr(0, StrongBlockLength(kStrongChunkBytes)), 16, opened));

    // Under another prefix (another block's entry) or another key (another vault) nothing opens.
    CStrongBlockRef other = NewStrongBlockRef(plain.size());
    std::string relabelled = stored;
    std::memcpy(relabelled.data(), other.m_prefix, kStrongBlockPrefixBytes);
    EXPECT_FALSE(OpenWhole(key, other, relabelled, 16, opened));
    EXPECT_FALSE(OpenWhole(CStrongKey::Random(), ref, stored, 16, opened));
    EXPECT_TRUE(opened.empty());
}

TEST(StrongBlockTest, RunsThatDoNotEndOnAChunkAreRefused)
{
    const CStrongKey key = CStrongKey::Random();
    CStrongBlockWriter writer(key, NewStrongBlockRef(2 * kStrongChunkBytes));
    std::vector<BYTE> plain(2 * kStrongChunkBytes), out(2 * kStrongSealedChunkBytes);
    EXPECT_THROW(writer.Seal(plain.data(), kStrongChunkBytes - 1, out.data()), CInvalidArgException);
    EXPECT_THROW(writer.Seal(plain.data(), 2 * kStrongChunkBytes + 1, out.data()), CInvalidArgException);
    EXPECT_EQ(writer.Seal(plain.data(), 2 * kStrongChunkBytes, out.data()), 2 * kStrongSealedChunkBytes);
    EXPECT_THROW(writer.Seal(plain.data(), 0, out.data()), CInvalidArgException) << "the block is complete";
}

}  // namespace
