// The block cipher core: known answers, size checks, key layout, and every core against the portable one.
#include "cipher/Rijndael.h"

#include "VectorFile.h"
#include "core/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using brellik::cipher::Core;
using Block = std::array<BYTE, 16>;
using Store = std::array<BYTE, 240>;

// The portable core first, then every accelerated core this processor runs.
std::vector<const Core*> AllCores()
{
    std::vector<const Core*> cores{&brellik::cipher::PortableCore()};
    if (const Core* c = brellik::cipher::AesniCore())
        cores.push_back(c);
    if (const Core* c = brellik::cipher::VaesCore())
        cores.push_back(c);
    return cores;
}

Store Expand(const std::vector<BYTE>& key, int keyBits)
{
    Store store{};
    EXPECT_EQ(brellik::cipher::ExpandKey(key.data(), keyBits, 128, store.data()), 0);
    return store;
}

std::vector<BYTE> RandomBytes(std::mt19937& rng, std::size_t n)
{
    std::vector<BYTE> v(n);
    for (auto& b : v)
        b = static_cast<BYTE>(rng());
    return v;
}

unsigned NewSeed() { return std::random_device{}(); }

TEST(RijndaelKnownAnswer, BlocksThroughEveryCoreAndTheEntryPoints)
{
    const auto vectors = brellik::test::ReadVectorFile("cipher/rijndael_block.vec");
    ASSERT_FALSE(vectors.empty());
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.Text("Source"));
        const int keyBits = v.Number("KeyBits");
        const Store store = Expand(v.Bytes("Key"), keyBits);
        const auto plain = v.Bytes("Plaintext");
        const auto cipher = v.Bytes("Ciphertext");
        const int rounds = brellik::cipher::RoundCount(keyBits, 128);

        for (const Core* core : AllCores()) {
            SCOPED_TRACE(core->name);
            std::vector<BYTE> block = plain;
            core->encryptBlock(block.data(), rounds, store.data());
            EXPECT_EQ(block, cipher);
            core->decryptBlock(block.data(), rounds, store.data());
            EXPECT_EQ(block, plain);
        }
        std::vector<BYTE> block = plain;
        ASSERT_EQ(brellik::cipher::EncryptBlock(block.data(), keyBits, 128, store.data()), 0);
        EXPECT_EQ(block, cipher);
        ASSERT_EQ(brellik::cipher::DecryptBlock(block.data(), keyBits, 128, store.data()), 0);
        EXPECT_EQ(block, plain);
    }
}

TEST(RijndaelKnownAnswer, CbcThroughEveryCoreInOneCallAndSplit)
{
    const auto vectors = brellik::test::ReadVectorFile("cipher/rijndael_cbc.vec");
    ASSERT_FALSE(vectors.empty());
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.Text("Source"));
        const int keyBits = v.Number("KeyBits");
        const int rounds = brellik::cipher::RoundCount(keyBits, 128);
        const Store store = Expand(v.Bytes("Key"), keyBits);
        const auto iv = v.Bytes("IV");
        const auto plain = v.Bytes("Plaintext");
        const auto cipher = v.Bytes("Ciphertext");
        const std::size_t blocks = plain.size() / 16;

        for (const Core* core : AllCores()) {
            SCOPED_TRACE(core->name);
            for (std::size_t split = 0; split <= blocks; ++split) {
                SCOPED_TRACE("split after block " + std::to_string(split));
                std::vector<BYTE> data = plain;
                std::vector<BYTE> chain = iv;
                core->cbcEncrypt(store.data(), rounds, chain.data(), data.data(), split);
                core->cbcEncrypt(store.data(), rounds, chain.data(), data.data() + 16 * split, blocks - split);
                EXPECT_EQ(data, cipher);
                EXPECT_TRUE(std::equal(chain.begin(), chain.end(), cipher.end() - 16));

                chain = iv;
                core->cbcDecrypt(store.data(), rounds, chain.data(), data.data(), split);
                core->cbcDecrypt(store.data(), rounds, chain.data(), data.data() + 16 * split, blocks - split);
                EXPECT_EQ(data, plain);
                EXPECT_TRUE(std::equal(chain.begin(), chain.end(), cipher.end() - 16));
            }
        }
    }
}

struct SizeCase {
    int keyBits;
    int blockBits;
    int expected;
};

TEST(RijndaelExpandKey, RefusedSizesWriteNothing)
{
    const SizeCase cases[] = {
        {100, 128, -1}, {0, 128, -1},   {512, 128, -1}, {100, 100, -1},
        {128, 100, -2}, {128, 192, -2}, {128, 256, -2}, {256, 512, -2},
    };
    std::vector<BYTE> key(32, 0x11);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyBits) + "/" + std::to_string(c.blockBits));
        Store store;
        store.fill(0xA5);
        EXPECT_EQ(brellik::cipher::ExpandKey(key.data(), c.keyBits, c.blockBits, store.data()), c.expected);
        EXPECT_TRUE(std::all_of(store.begin(), store.end(), [](BYTE b) { return b == 0xA5; }));
    }
}

// Round keys 0..Nr are written and nothing beyond them: two different fillings agree up to the
// end of the last round key and keep their own bytes after it.
TEST(RijndaelExpandKey, FillsExactlyTheRoundKeysOfTheKeySize)
{
    std::mt19937 rng(7);
    const auto key = RandomBytes(rng, 32);
    for (const auto& [keyBits, written] : {std::pair{128, 176}, std::pair{192, 208}, std::pair{256, 240}}) {
        SCOPED_TRACE(keyBits);
        Store a, b;
        a.fill(0xA5);
        b.fill(0x5A);
        ASSERT_EQ(brellik::cipher::ExpandKey(key.data(), keyBits, 128, a.data()), 0);
        ASSERT_EQ(brellik::cipher::ExpandKey(key.data(), keyBits, 128, b.data()), 0);
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + written, b.begin()));
        EXPECT_TRUE(std::all_of(a.begin() + written, a.end(), [](BYTE x) { return x == 0xA5; }));
        EXPECT_TRUE(std::all_of(b.begin() + written, b.end(), [](BYTE x) { return x == 0x5A; }));
    }
}

// Only columns 0..Nk-1 of the 4 x 8 key buffer are key; flipping any other byte changes nothing,
// flipping a key byte changes the round keys.
TEST(RijndaelExpandKey, OnlyTheKeyColumnsOfTheBufferCount)
{
    std::mt19937 rng(11);
    const auto key = RandomBytes(rng, 32);
    for (int keyBits : {128, 192, 256}) {
        const int nk = keyBits / 32;
        const Store reference = Expand(key, keyBits);
        for (int offset = 0; offset < 32; ++offset) {
            SCOPED_TRACE(std::to_string(keyBits) + " bits, offset " + std::to_string(offset));
            auto changed = key;
            changed[offset] ^= 0x80;
            const bool isKey = offset % 8 < nk;
            EXPECT_EQ(Expand(changed, keyBits) != reference, isKey);
        }
    }
}

TEST(RijndaelBlock, SizeChecksAndRoundCount)
{
    std::mt19937 rng(3);
    const auto key = RandomBytes(rng, 32);
    const Store store = [&] {
        Store s{};
        EXPECT_EQ(brellik::cipher::ExpandKey(key.data(), 256, 128, s.data()), 0);
        return s;
    }();
    const auto plain = RandomBytes(rng, 16);

    // Refused: the block stays as it was.
    const SizeCase refused[] = {{100, 100, -3}, {512, 128, -3}, {128, 192, -2}, {128, 256, -2}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::to_string(c.keyBits) + "/" + std::to_string(c.blockBits));
        auto block = plain;
        EXPECT_EQ(brellik::cipher::EncryptBlock(block.data(), c.keyBits, c.blockBits, store.data()), c.expected);
        EXPECT_EQ(block, plain);
        EXPECT_EQ(brellik::cipher::DecryptBlock(block.data(), c.keyBits, c.blockBits, store.data()), c.expected);
        EXPECT_EQ(block, plain);
    }

    // The larger size picks the rounds: 100/128 runs like 128/128, and the three key sizes differ.
    auto expectSame = [&](int keyBitsA, int keyBitsB, bool same) {
        auto a = plain;
        auto b = plain;
        EXPECT_EQ(brellik::cipher::EncryptBlock(a.data(), keyBitsA, 128, store.data()), 0);
        EXPECT_EQ(brellik::cipher::EncryptBlock(b.data(), keyBitsB, 128, store.data()), 0);
        EXPECT_EQ(a == b, same) << keyBitsA << " against " << keyBitsB;
        EXPECT_EQ(brellik::cipher::DecryptBlock(a.data(), keyBitsA, 128, store.data()), 0);
        EXPECT_EQ(a, plain);
    };
    expectSame(100, 128, true);
    expectSame(128, 192, false);
    expectSame(192, 256, false);
}

// The portable core's own round trip for all key sizes, independent of any other core.
TEST(RijndaelBlock, PortableRoundTripsEveryKeySize)
{
    const unsigned seed = NewSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const Core& portable = brellik::cipher::PortableCore();
    for (int keyBits : {128, 192, 256}) {
        const int rounds = brellik::cipher::RoundCount(keyBits, 128);
        for (int i = 0; i < 200; ++i) {
            const Store store = Expand(RandomBytes(rng, 32), keyBits);
            const auto plain = RandomBytes(rng, 16);
            auto block = plain;
            portable.encryptBlock(block.data(), rounds, store.data());
            EXPECT_NE(block, plain);
            portable.decryptBlock(block.data(), rounds, store.data());
            ASSERT_EQ(block, plain) << keyBits << " bits";
        }
    }
}

class RijndaelCrossCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const Core* c : AllCores())
            if (c != &brellik::cipher::PortableCore())
                m_accelerated.push_back(c);
        if (m_accelerated.empty())
            GTEST_SKIP() << "no accelerated core on this processor";
    }

    std::vector<const Core*> m_accelerated;
    const Core& m_portable = brellik::cipher::PortableCore();
};

TEST_F(RijndaelCrossCore, BlocksMatchThePortableCore)
{
    const unsigned seed = NewSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int keyBits : {128, 192, 256}) {
        const int rounds = brellik::cipher::RoundCount(keyBits, 128);
        for (int i = 0; i < 500; ++i) {
            const Store store = Expand(RandomBytes(rng, 32), keyBits);
            const auto plain = RandomBytes(rng, 16);
            auto expected = plain;
            m_portable.encryptBlock(expected.data(), rounds, store.data());
            for (const Core* core : m_accelerated) {
                auto block = plain;
                core->encryptBlock(block.data(), rounds, store.data());
                ASSERT_EQ(block, expected) << core->name << ", " << keyBits << " bits";
                core->decryptBlock(block.data(), rounds, store.data());
                ASSERT_EQ(block, plain) << core->name << ", " << keyBits << " bits";
            }
        }
    }
}

// Random lengths (past the widest interleave), random split points and misaligned buffers, in place.
TEST_F(RijndaelCrossCore, CbcMatchesThePortableCore)
{
    const unsigned seed = NewSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 300; ++trial) {
        const int keyBits = 128 + 64 * static_cast<int>(rng() % 3);
        const int rounds = brellik::cipher::RoundCount(keyBits, 128);
        const Store store = Expand(RandomBytes(rng, 32), keyBits);
        const auto iv = RandomBytes(rng, 16);
        const std::size_t blocks = rng() % 70;
        const std::size_t split = blocks == 0 ? 0 : rng() % (blocks + 1);
        const std::size_t misalign = rng() % 16;
        const auto plain = RandomBytes(rng, 16 * blocks);

        auto expected = plain;
        auto expectedChain = iv;
        m_portable.cbcEncrypt(store.data(), rounds, expectedChain.data(), expected.data(), blocks);

        for (const Core* core : m_accelerated) {
            SCOPED_TRACE(std::string(core->name) + ", " + std::to_string(keyBits) + " bits, " + std::to_string(blocks) +
                         " blocks split at " + std::to_string(split));
            std::vector<BYTE> buffer(16 * blocks + misalign);
            BYTE* data = buffer.data() + misalign;
            std::copy(plain.begin(), plain.end(), data);

            auto chain = iv;
            core->cbcEncrypt(store.data(), rounds, chain.data(), data, split);
            core->cbcEncrypt(store.data(), rounds, chain.data(), data + 16 * split, blocks - split);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), data));
            ASSERT_EQ(chain, expectedChain);

            chain = iv;
            core->cbcDecrypt(store.data(), rounds, chain.data(), data, split);
            core->cbcDecrypt(store.data(), rounds, chain.data(), data + 16 * split, blocks - split);
            ASSERT_TRUE(std::equal(plain.begin(), plain.end(), data));
            ASSERT_EQ(chain, expectedChain);
        }
    }
}

TEST(RijndaelProvider, NamesTheCoreTheProcessorAndSettingAllow)
{
    const char* forced = std::getenv("BRELLIK_CRYPTO");
    std::string expected = "portable";
    if (forced == nullptr || std::strcmp(forced, "portable") != 0) {
        if (brellik::cipher::VaesCore() != nullptr)
            expected = "vaes";
        else if (brellik::cipher::AesniCore() != nullptr)
            expected = "aesni";
    }
    EXPECT_EQ(brellik::cipher::Provider(), expected);
    EXPECT_EQ(&brellik::cipher::ActiveCore() == &brellik::cipher::PortableCore(), expected == "portable");
    std::printf("cipher core in use: %s\n", brellik::cipher::Provider());
}

}  // namespace
