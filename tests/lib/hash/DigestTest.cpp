// The exported standard digest against OpenSSL, in every text form the front ends print.
#include "HashTestSupport.h"

#include <brellik/BrellikDigest.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Algorithm = CBrellikDigest::Algorithm;

std::vector<BYTE> OpenSslDigest(Algorithm algorithm, const std::vector<std::uint8_t>& msg)
{
    const EVP_MD* md = algorithm == Algorithm::sha1 ? EVP_sha1() : EVP_sha512();
    std::vector<BYTE> out(EVP_MD_get_size(md));
    unsigned len = 0;
    EXPECT_EQ(1, EVP_Digest(msg.data(), msg.size(), out.data(), &len, md, nullptr));
    return out;
}

std::string LowerHex(const std::vector<BYTE>& digest)
{
    std::string s;
    char two[3];
    for (BYTE b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        s += two;
    }
    return s;
}

TEST(BrellikDigest, MatchesOpenSslForAnyLengthInAnyPieces)
{
    const std::uint64_t seed = hashtest::RunSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 260; ++n)
        lengths.push_back(n);
    lengths.insert(lengths.end(), {10240, 10240 + 55, 10240 + 111, 100003});
    for (Algorithm algorithm : {Algorithm::sha1, Algorithm::sha512}) {
        const bool wide = algorithm == Algorithm::sha512;
        CBrellikDigest digest(algorithm);
        EXPECT_EQ(digest.GetDigestSize(), wide ? 64u : 20u);
        for (std::size_t n : lengths) {
            const auto msg = hashtest::RandomBytes(rng, n);
            const std::size_t piece = 1 + rng() % 300;
            for (std::size_t off = 0; off < n; off += piece)
                digest.Update(msg.data() + off, std::min(piece, n - off));
            const std::vector<BYTE> ours = digest.Final();
            const std::vector<BYTE> theirs = OpenSslDigest(algorithm, msg);
            ASSERT_EQ(ours, theirs) << (wide ? "SHA-512 " : "SHA-1 ") << n << " bytes by " << piece;
            EXPECT_EQ(CBrellikDigest::Hex(ours).str(), LowerHex(theirs));
            EXPECT_EQ(CBrellikDigest::TextForm(algorithm, ours).str(),
                      hashtest::WordsText(theirs.data(), theirs.size(), wide ? 8 : 4));
        }
    }
}

TEST(BrellikDigest, FinalStartsANewMessage)
{
    CBrellikDigest digest(Algorithm::sha1);
    digest.Update("xyz", 3);
    (void)digest.Final();  // only the restart after it is under test
    digest.Update("abc", 3);
    EXPECT_EQ(CBrellikDigest::Hex(digest.Final()).str(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(CBrellikDigest::Hex(digest.Final()).str(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(BrellikDigest, TextFormOfAWrongSizeIsEmpty)
{
    EXPECT_TRUE(CBrellikDigest::TextForm(Algorithm::sha512, std::vector<BYTE>(20)).IsEmpty());
    EXPECT_TRUE(CBrellikDigest::TextForm(Algorithm::sha1, std::vector<BYTE>(64)).IsEmpty());
    EXPECT_EQ(CBrellikDigest::TextForm(Algorithm::sha1, std::vector<BYTE>(20)).str(), "0-0-0-0-0");
}

}  // namespace
