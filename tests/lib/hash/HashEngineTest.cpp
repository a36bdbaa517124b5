// The exported engine classes: raw state layout, the padding rule on arbitrary call sequences,
// refusal of oversized chunks, and the inert base class.
#define OPENSSL_API_COMPAT 0x10100000L  // the block-level SHA1_Update/SHA512_Update state is the model
#include "HashTestSupport.h"

#include <brellik/BrellikHash.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using hashtest::Algo;

// The engine's expected state after a sequence of calls: every call padded by the model and the
// resulting whole blocks fed to OpenSSL's block function, whose chaining words are then read
// without finishing. Returned as canonical big-endian bytes, H0 first.
std::vector<std::uint8_t> ModelState(const Algo& a, std::uint64_t total, const std::vector<std::uint8_t>& msg,
                                     const std::vector<std::size_t>& calls)
{
    std::vector<std::uint8_t> out;
    std::size_t off = 0;
    if (a.block == 64) {
        SHA_CTX c;
        SHA1_Init(&c);
        for (std::size_t n : calls) {
            const auto p = hashtest::PadChunk(a, msg.data() + off, n, total);
            SHA1_Update(&c, p.data(), p.size());
            off += n;
        }
        for (unsigned w : {c.h0, c.h1, c.h2, c.h3, c.h4})
            for (int i = 3; i >= 0; --i)
                out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    } else {
        SHA512_CTX c;
        SHA512_Init(&c);
        for (std::size_t n : calls) {
            const auto p = hashtest::PadChunk(a, msg.data() + off, n, total);
            SHA512_Update(&c, p.data(), p.size());
            off += n;
        }
        for (auto w : c.h)
            for (int i = 7; i >= 0; --i)
                out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    return out;
}

std::vector<std::uint8_t> Reversed(const BYTE* raw, std::size_t n)
{
    return std::vector<std::uint8_t>(std::make_reverse_iterator(raw + n), std::make_reverse_iterator(raw));
}

TEST(HashEngine, RawStateIsTheDigestReversed)
{
    CBrellikSHA1Hash sha1;
    ASSERT_TRUE(sha1.Init(3));
    ASSERT_TRUE(sha1.HashBlock(reinterpret_cast<const BYTE*>("abc"), 3));
    const std::array<BYTE, 20> expected = {0x9D, 0xD8, 0xD0, 0x9C, 0x6C, 0xC2, 0x50, 0x78, 0x71, 0x25,
                                           0x3E, 0xBA, 0x6A, 0x81, 0x06, 0x47, 0x36, 0x3E, 0x99, 0xA9};
    EXPECT_EQ(0, std::memcmp(sha1.GetHash(), expected.data(), 20));

    // SHA-512 against OpenSSL for a 64-byte message, the password encoder's rehash step.
    std::vector<std::uint8_t> msg(64);
    for (std::size_t i = 0; i < msg.size(); ++i)
        msg[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::uint8_t digest[64];
    unsigned len = 0;
    ASSERT_EQ(1, EVP_Digest(msg.data(), msg.size(), digest, &len, EVP_sha512(), nullptr));
    CBrellikSHA512Hash sha512;
    ASSERT_TRUE(sha512.Init(64));
    ASSERT_TRUE(sha512.HashBlock(msg.data(), 64));
    EXPECT_EQ(Reversed(sha512.GetHash(), 64), std::vector<std::uint8_t>(digest, digest + 64));
    EXPECT_EQ(sha512.GetHashStr().str(), hashtest::WordsText(digest, 64, 8));
}

// Random call sequences, lengths around the block boundaries, and declared totals that match
// the data or not.
template <typename Engine> void CheckAgainstModel(const Algo& a)
{
    const std::uint64_t seed = hashtest::RunSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (BRELLIK_TEST_SEED repeats it)");
    std::mt19937_64 rng(seed);
    Engine engine;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::size_t> calls(1 + rng() % 4);
        std::size_t sum = 0;
        for (auto& n : calls) {
            const std::size_t blocks = rng() % 3;
            const std::size_t near[] = {0,          1, a.block - a.tail - 1, a.block - a.tail, a.block - a.tail + 1,
                                        a.block - 1};
            n = blocks * a.block + (rng() % 2 ? near[rng() % 6] : rng() % a.block);
            sum += n;
        }
        const std::uint64_t total = rng() % 4 == 0 ? rng() : sum;
        const auto msg = hashtest::RandomBytes(rng, sum);
        const auto copy = msg;  // NOLINT(performance-unnecessary-copy-initialization): what msg must still hold

        ASSERT_TRUE(engine.Init(total));
        std::size_t off = 0;
        for (std::size_t n : calls) {
            ASSERT_TRUE(engine.HashBlock(msg.data() + off, static_cast<UINT>(n)));
            off += n;
        }
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(Reversed(engine.GetHash(), engine.GetHashSize()), ModelState(a, total, msg, calls));
        EXPECT_EQ(msg, copy) << "the engine wrote into the caller's data";
    }
}

TEST(HashEngine, Sha1FollowsThePaddingRule) { CheckAgainstModel<CBrellikSHA1Hash>(hashtest::kSha1); }
TEST(HashEngine, Sha512FollowsThePaddingRule) { CheckAgainstModel<CBrellikSHA512Hash>(hashtest::kSha512); }

TEST(HashEngine, InitStartsANewMessage)
{
    CBrellikSHA512Hash reused, fresh;
    const BYTE junk[200] = {1, 2, 3};
    ASSERT_TRUE(reused.Init(200));
    ASSERT_TRUE(reused.HashBlock(junk, 200));
    ASSERT_TRUE(reused.Init(3));
    ASSERT_TRUE(reused.HashBlock(reinterpret_cast<const BYTE*>("abc"), 3));
    ASSERT_TRUE(fresh.Init(3));
    ASSERT_TRUE(fresh.HashBlock(reinterpret_cast<const BYTE*>("abc"), 3));
    EXPECT_EQ(reused.GetHashStr(), fresh.GetHashStr());
    EXPECT_EQ(0, std::memcmp(reused.GetHash(), fresh.GetHash(), 64));
}

// Chunks whose padded length would not fit in 32 bits are refused before anything is read
// (the buffer here is far shorter than the claimed length) and leave the state as it was.
TEST(HashEngine, RefusesChunksTooCloseTo4GiB)
{
    const BYTE small[16] = {};
    CBrellikSHA1Hash sha1;
    CBrellikSHA512Hash sha512;
    struct Case {
        CBrellikHash* engine;
        const BYTE* raw;
        UINT length;
    };
    const Case cases[] = {
        {&sha1, sha1.GetHash(), 0xFFFFFFFFu},     {&sha1, sha1.GetHash(), 0xFFFFFFB7u},
        {&sha1, sha1.GetHash(), 0xFFFFFFC1u},     {&sha512, sha512.GetHash(), 0xFFFFFFFFu},
        {&sha512, sha512.GetHash(), 0xFFFFFF6Fu}, {&sha512, sha512.GetHash(), 0xFFFFFF81u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.engine->Init(5));
        ASSERT_TRUE(c.engine->HashBlock(small, 5));
        const CString before = c.engine->GetHashStr();
        const std::vector<BYTE> raw(c.raw, c.raw + c.engine->GetHashSize());
        EXPECT_FALSE(c.engine->HashBlock(small, c.length)) << std::hex << c.length;
        EXPECT_EQ(c.engine->GetHashStr(), before);
        EXPECT_EQ(std::vector<BYTE>(c.raw, c.raw + c.engine->GetHashSize()), raw);
    }
}

TEST(HashEngine, BaseClassDoesNothing)
{
    CBrellikHash base;
    EXPECT_EQ(base.GetHashSize(), 0u);
    EXPECT_TRUE(base.Init(10));
    const BYTE data[10] = {};
    EXPECT_FALSE(base.HashBlock(data, 10));
    EXPECT_TRUE(base.GetHashStr().IsEmpty());
    EXPECT_EQ(base.GetHash(), nullptr);

    // Through a base reference the virtual slots reach the engine, the non-virtual GetHash not.
    std::unique_ptr<CBrellikHash> engine = std::make_unique<CBrellikSHA1Hash>();
    EXPECT_EQ(engine->GetHashSize(), 20u);
    ASSERT_TRUE(engine->Init(3));
    EXPECT_TRUE(engine->HashBlock(reinterpret_cast<const BYTE*>("abc"), 3));
    EXPECT_EQ(engine->GetHashStr(), "A9993E36-4706816A-BA3E2571-7850C26C-9CD0D89D");
    EXPECT_EQ(engine->GetHash(), nullptr);
    EXPECT_EQ(CBrellikSHA512Hash().GetHashSize(), 64u);
}

}  // namespace
