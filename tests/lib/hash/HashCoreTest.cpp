// The compression cores against each other and the standard stream against OpenSSL.
#include "HashTestSupport.h"

#include "cipher/Rijndael.h"
#include "core/CpuFeatures.h"
#include "hash/PadRule.h"
#include "hash/ShaStream.h"

#include <brellik/BrellikProviders.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace brellik::hash;

TEST(HashCores, Sha1ShaNiMatchesPortable)
{
    if (!brellik::cpu::Detected().shani)
        GTEST_SKIP() << "no SHA extensions on this processor";
    const std::uint64_t seed = hashtest::RunSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    for (std::size_t blocks : {1u, 2u, 3u, 7u, 64u}) {
        const auto data = hashtest::RandomBytes(rng, blocks * kSha1BlockSize);
        std::uint32_t a[5], b[5];
        for (int i = 0; i < 5; ++i)
            a[i] = b[i] = static_cast<std::uint32_t>(rng());
        Sha1CompressPortable(a, kSha1RoundConstants, data.data(), blocks);
        Sha1CompressShaNi(b, kSha1RoundConstants, data.data(), blocks);
        EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << blocks << " blocks";
    }
}

TEST(HashCores, Sha512Avx2MatchesPortable)
{
    if (!brellik::cpu::Detected().avx2 || !brellik::cpu::Detected().bmi2)
        GTEST_SKIP() << "no AVX2 and BMI2 on this processor";
    const std::uint64_t seed = hashtest::RunSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    // Odd counts take the single-block path after the pairs.
    for (std::size_t blocks : {1u, 2u, 3u, 4u, 9u, 32u}) {
        const auto data = hashtest::RandomBytes(rng, blocks * kSha512BlockSize);
        std::uint64_t a[8], b[8];
        for (int i = 0; i < 8; ++i)
            a[i] = b[i] = rng();
        Sha512CompressPortable(a, data.data(), blocks);
        Sha512CompressAvx2(b, data.data(), blocks);
        EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << blocks << " blocks";
    }
}

TEST(HashCores, ProviderNamesTheCoreInUse)
{
    const bool portable = std::getenv("BRELLIK_CRYPTO") && std::string(std::getenv("BRELLIK_CRYPTO")) == "portable";
    const auto& f = brellik::cpu::Detected();
    EXPECT_STREQ(Sha1Provider(), !portable && f.shani ? "sha-ni" : "portable");
    EXPECT_STREQ(Sha512Provider(), !portable && f.avx2 && f.bmi2 ? "avx2" : "portable");
}

// What --version prints comes from the library, which must name the cores the rule picks.
TEST(HashCores, LibraryNamesTheCoresItChose)
{
    const CBrellikProviders cores = BrellikCryptoProviders();
    EXPECT_STREQ(cores.cipher, brellik::cipher::Provider());
    EXPECT_STREQ(cores.sha1, Sha1Provider());
    EXPECT_STREQ(cores.sha512, Sha512Provider());
}

template <typename Stream>
std::vector<std::uint8_t> StreamDigest(const std::vector<std::uint8_t>& msg, std::size_t piece)
{
    Stream s;
    for (std::size_t off = 0; off < msg.size(); off += piece)
        s.Update(msg.data() + off, std::min(piece, msg.size() - off));
    std::vector<std::uint8_t> out(Stream::kDigestSize);
    s.Final(out.data());
    return out;
}

std::vector<std::uint8_t> OpenSslDigest(const EVP_MD* md, const std::vector<std::uint8_t>& msg)
{
    std::vector<std::uint8_t> out(EVP_MD_get_size(md));
    unsigned len = 0;
    EXPECT_EQ(1, EVP_Digest(msg.data(), msg.size(), out.data(), &len, md, nullptr));
    return out;
}

TEST(HashStream, MatchesOpenSslForEveryLengthAndSplit)
{
    const std::uint64_t seed = hashtest::RunSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    for (std::size_t n = 0; n <= 300; ++n) {
        const auto msg = hashtest::RandomBytes(rng, n);
        const std::size_t piece = 1 + rng() % 200;
        EXPECT_EQ(StreamDigest<Sha1Stream>(msg, piece), OpenSslDigest(EVP_sha1(), msg)) << n << " by " << piece;
        EXPECT_EQ(StreamDigest<Sha512Stream>(msg, piece), OpenSslDigest(EVP_sha512(), msg)) << n << " by " << piece;
    }
    const auto big = hashtest::RandomBytes(rng, 100003);
    EXPECT_EQ(StreamDigest<Sha1Stream>(big, 10240), OpenSslDigest(EVP_sha1(), big));
    EXPECT_EQ(StreamDigest<Sha512Stream>(big, 4097), OpenSslDigest(EVP_sha512(), big));
}

TEST(HashStream, FinalStartsOver)
{
    Sha1Stream s;
    s.Update("xyz", 3);
    std::uint8_t first[20], second[20];
    s.Final(first);
    s.Update("abc", 3);
    s.Final(second);
    EXPECT_EQ(Sha1DigestText(second), "A9993E36-4706816A-BA3E2571-7850C26C-9CD0D89D");
}

TEST(HashText, WordsPrintWithoutLeadingZeros)
{
    std::uint8_t d1[20] = {};
    d1[0] = 0x0D;
    d1[1] = 0x0C;
    d1[2] = 0x8C;
    d1[3] = 0xCB;
    d1[19] = 0x01;
    EXPECT_EQ(Sha1DigestText(d1), "D0C8CCB-0-0-0-1");
    std::uint8_t d2[64] = {};
    d2[0] = 0xFF;
    d2[15] = 0x0A;
    EXPECT_EQ(Sha512DigestText(d2), "FF00000000000000-A-0-0-0-0-0-0");
}

struct PadCase {
    std::uint32_t n, block, tail;
    std::uint64_t padded;
};

TEST(HashPadRule, PaddedLengths)
{
    const PadCase cases[] = {
        {0, 64, 9, 64},
        {1, 64, 9, 64},
        {54, 64, 9, 64},
        {55, 64, 9, 128},
        {63, 64, 9, 128},
        {64, 64, 9, 64},
        {65, 64, 9, 128},
        {119, 64, 9, 192},
        {0, 128, 17, 128},
        {110, 128, 17, 128},
        {111, 128, 17, 256},
        {128, 128, 17, 128},
        {239, 128, 17, 384},
        {0xFFFFFFC0u, 64, 9, 0xFFFFFFC0u},
        // Near 2^32 the padded length leaves 32 bits instead of wrapping to a small value.
        {0xFFFFFFB6u, 64, 9, 0xFFFFFFC0u},
        {0xFFFFFFB7u, 64, 9, 0x100000000ull},
        {0xFFFFFFFFu, 64, 9, 0x100000040ull},
        {0xFFFFFF6Eu, 128, 17, 0xFFFFFF80u},
        {0xFFFFFF6Fu, 128, 17, 0x100000000ull},
        {0xFFFFFFFFu, 128, 17, 0x100000080ull},
    };
    for (const PadCase& c : cases)
        EXPECT_EQ(PaddedLength(c.n, c.block, c.tail), c.padded) << c.n << " in blocks of " << c.block;
}

}  // namespace
