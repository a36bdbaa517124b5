// The password encoder: key derivation against an independent derivation over OpenSSL, CBC chaining,
// the copy rules and the padding helpers.
#include "brellik/BrellikEncoder.h"

#include <framework/Exceptions.h>

#define OPENSSL_SUPPRESS_DEPRECATED  // the raw SHA-512 compression is only reachable this way
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Transposed(const Bytes& data)
{
    Bytes out(data.size());
    for (std::size_t b = 0; b + 16 <= data.size(); b += 16)
        for (int j = 0; j < 16; ++j)
            out[b + j] = data[b + 4 * (j % 4) + j / 4];
    return out;
}

// SHA-512 as the library's engine pads a single chunk: no padding at all for a non-zero multiple
// of 128 bytes, an extra block when 17 bytes or fewer are left; the raw result is the canonical
// digest reversed end to end.
Bytes EngineSha512Raw(const Bytes& message)
{
    const std::size_t n = message.size();
    std::size_t r = n == 0 ? 128 : (n + 127) / 128 * 128;
    Bytes padded = message;
    if (r != n) {
        if (r - n <= 17)
            r += 128;
        padded.resize(r, 0);
        padded[n] = 0x80;
        const unsigned long long bits = static_cast<unsigned long long>(n) * 8;
        for (int i = 0; i < 8; ++i)
            padded[r - 1 - i] = static_cast<BYTE>(bits >> (8 * i));
    }
    SHA512_CTX ctx;
    SHA512_Init(&ctx);
    SHA512_Update(&ctx, padded.data(), padded.size());  // whole blocks: compressed at once, no finish
    Bytes raw(64);
    for (int w = 0; w < 8; ++w)
        for (int i = 0; i < 8; ++i)
            raw[8 * (7 - w) + i] = static_cast<BYTE>(ctx.h[w] >> (8 * i));
    return raw;
}

Bytes FipsSha512Raw(const Bytes& message)
{
    Bytes digest(64);
    unsigned len = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest.data(), &len, EVP_sha512(), nullptr), 1);
    return Bytes(digest.rbegin(), digest.rend());
}

struct Derived {
    std::array<BYTE, 16> aesKey;  // FIPS-197 byte order
    Bytes iv;                     // row-wise, as the encoder chains
};

template <typename Hash> Derived Derive(const std::string& password, Hash hash)
{
    const std::string text = password + "Lanterns hum softly over the harbour";
    Bytes raw = hash(Bytes(text.begin(), text.end()));
    for (int i = 0; i < 100; ++i)
        raw = hash(raw);
    Derived d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d.aesKey[r + 4 * c] = raw[8 * r + c];
    d.iv.assign(raw.begin() + 32, raw.begin() + 48);
    return d;
}

// CBC over whole blocks through OpenSSL, with the data moved into and out of the FIPS arrangement.
Bytes OpenSslCbcEncrypt(const Derived& d, const Bytes& plain)
{
    const Bytes in = Transposed(plain);
    const Bytes iv = Transposed(d.iv);
    Bytes out(in.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, d.aesKey.data(), iv.data()), 1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size())), 1);
    EXPECT_EQ(static_cast<std::size_t>(len), in.size());
    EVP_CIPHER_CTX_free(ctx);
    return Transposed(out);
}

std::string Password(std::size_t length)
{
    std::string p;
    for (std::size_t i = 0; i < length; ++i)
        p.push_back(static_cast<char>(1 + (i * 37 + 11) % 255));  // every non-zero byte value, high ones too
    return p;
}

Bytes Random(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v)
        b = static_cast<BYTE>(rng());
    return v;
}

Bytes Encrypted(CBrellikAESEncoder& e, Bytes data)
{
    EXPECT_TRUE(e.Encrypt(data.data(), static_cast<UINT>(data.size())));
    return data;
}

void Ready(CBrellikAESEncoder& e, const std::string& password) { ASSERT_TRUE(e.Init(password.c_str())); }

// Lengths around the hash block (joined 111 and 128 bytes at 75 and 92) and the longest accepted.
class EncoderKeyDerivation : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EncoderKeyDerivation, MatchesAnIndependentDerivation)
{
    const std::string password = Password(GetParam());
    const Derived expected = Derive(password, EngineSha512Raw);
    const Bytes plain = Random(1000, static_cast<unsigned>(GetParam()));

    CBrellikAESEncoder e;
    ASSERT_TRUE(e.Init(password.c_str()));
    const Bytes cipher = Encrypted(e, plain);
    const Bytes whole(plain.begin(), plain.begin() + 992);
    const Bytes oracle = OpenSslCbcEncrypt(expected, whole);
    EXPECT_TRUE(std::equal(oracle.begin(), oracle.end(), cipher.begin()));
    EXPECT_TRUE(std::equal(plain.begin() + 992, plain.end(), cipher.begin() + 992));  // the tail is left alone

    e.Reset();
    Bytes back = cipher;
    ASSERT_TRUE(e.Decrypt(back.data(), static_cast<UINT>(back.size())));
    EXPECT_EQ(back, plain);
}

INSTANTIATE_TEST_SUITE_P(PasswordLengths, EncoderKeyDerivation,
                         ::testing::Values(0, 1, 10, 74, 75, 76, 91, 92, 93, 200, 987));

// At the joined lengths 111 and 128 the engine's padding departs from FIPS 180-2, and so must the key.
TEST(EncoderKeyDerivationRule, NonStandardLengthsDifferFromPlainSha512)
{
    for (std::size_t length : {75u, 92u}) {
        const std::string password = Password(length);
        const Derived fips = Derive(password, FipsSha512Raw);
        const Derived engine = Derive(password, EngineSha512Raw);
        EXPECT_NE(fips.aesKey, engine.aesKey) << length;
        const Bytes plain = Random(64, 5);
        CBrellikAESEncoder e;
        Ready(e, password);
        EXPECT_NE(Encrypted(e, plain), OpenSslCbcEncrypt(fips, plain)) << length;
    }
    // Elsewhere the two derivations agree, which is what lets the test above tell them apart.
    EXPECT_EQ(Derive(Password(10), FipsSha512Raw).aesKey, Derive(Password(10), EngineSha512Raw).aesKey);
}

TEST(EncoderInit, TooLongPasswordIsRefusedAndChangesNothing)
{
    const Bytes plain = Random(64, 9);
    CBrellikAESEncoder reference;
    Ready(reference, "harbour");
    const Bytes expected = Encrypted(reference, plain);

    CBrellikAESEncoder e;
    Ready(e, "harbour");
    const Bytes first = Encrypted(e, Bytes(plain.begin(), plain.begin() + 32));
    EXPECT_FALSE(e.Init(Password(CBrellikEncoder::kMaxPasswordLength + 1).c_str()));
    const Bytes second = Encrypted(e, Bytes(plain.begin() + 32, plain.end()));  // same key, chain went on
    Bytes joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_EQ(joined, expected);
}

TEST(EncoderInit, AgainReplacesTheKeyAndRestartsTheChain)
{
    const Bytes plain = Random(48, 10);
    CBrellikAESEncoder e;
    Ready(e, "first");
    (void)Encrypted(e, plain);
    ASSERT_TRUE(e.Init("second"));
    CBrellikAESEncoder fresh;
    Ready(fresh, "second");
    EXPECT_EQ(Encrypted(e, plain), Encrypted(fresh, plain));
    CBrellikAESEncoder other;
    Ready(other, "first");
    fresh.Reset();
    EXPECT_NE(Encrypted(other, plain), Encrypted(fresh, plain));
}

TEST(EncoderCbc, SizesOfTheWorkingEncoderAndTheBase)
{
    CBrellikAESEncoder e;
    EXPECT_EQ(e.GetKeySize(), 16u);
    EXPECT_EQ(e.GetBlockSize(), 16u);
    CBrellikEncoder base;
    EXPECT_EQ(base.GetKeySize(), 0u);
    EXPECT_EQ(base.GetBlockSize(), 0u);
}

// Short lengths touch nothing; a partial tail is left as it was; the chain moves by whole blocks.
TEST(EncoderCbc, OnlyWholeBlocksAreProcessed)
{
    const Bytes plain = Random(32, 12);
    CBrellikAESEncoder reference;
    Ready(reference, "pw");
    const Bytes expected = Encrypted(reference, plain);

    for (bool decrypt : {false, true}) {
        SCOPED_TRACE(decrypt ? "decrypt" : "encrypt");
        CBrellikAESEncoder e;
        Ready(e, "pw");
        for (UINT length : {0u, 1u, 15u}) {
            Bytes data = plain;
            EXPECT_TRUE(decrypt ? e.Decrypt(data.data(), length) : e.Encrypt(data.data(), length));
            EXPECT_EQ(data, plain) << length;
        }
        Bytes data = decrypt ? expected : plain;
        const Bytes before = data;
        EXPECT_TRUE(decrypt ? e.Decrypt(data.data(), 20) : e.Encrypt(data.data(), 20));
        const Bytes& want = decrypt ? plain : expected;
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + 16, data.begin()));
        EXPECT_TRUE(std::equal(before.begin() + 16, before.begin() + 20, data.begin() + 16));
        // The chain is one block on: the second block continues as in the one-call run.
        EXPECT_TRUE(decrypt ? e.Decrypt(data.data() + 16, 16) : e.Encrypt(data.data() + 16, 16));
        EXPECT_EQ(data, want);
    }
}

TEST(EncoderCbc, ChainRunsAcrossCallsUntilReset)
{
    const Bytes plain = Random(16 * 40, 13);
    CBrellikAESEncoder whole;
    Ready(whole, "chain");
    const Bytes expected = Encrypted(whole, plain);

    CBrellikAESEncoder e;
    Ready(e, "chain");
    Bytes data = plain;
    std::mt19937 rng(14);
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t n = std::min<std::size_t>(16 * (rng() % 6), data.size() - done);
        ASSERT_TRUE(e.Encrypt(data.data() + done, static_cast<UINT>(n)));
        done += n;
    }
    EXPECT_EQ(data, expected);

    e.Reset();
    EXPECT_EQ(Encrypted(e, plain), expected);

    e.Reset();
    for (std::size_t at = 0; at < data.size(); at += 48)
        ASSERT_TRUE(e.Decrypt(data.data() + at, static_cast<UINT>(std::min<std::size_t>(48, data.size() - at))));
    EXPECT_EQ(data, plain);
}

TEST(EncoderCopy, AssignmentTakesTheKeysAndRestartsTheChain)
{
    const Bytes plain = Random(32, 15);
    CBrellikAESEncoder master;
    Ready(master, "master");
    const Bytes firstAfterInit = Encrypted(master, plain);
    (void)Encrypted(master, plain);  // the master's chain is now well past its start

    CBrellikAESEncoder copy;
    Ready(copy, "something else");
    (void)Encrypted(copy, plain);
    copy = master;
    EXPECT_EQ(Encrypted(copy, plain), firstAfterInit);
    EXPECT_EQ(copy.GetKeySize(), 16u);
}

TEST(EncoderCopy, AssignmentThroughTheBaseCopiesNothing)
{
    const Bytes plain = Random(32, 16);
    CBrellikAESEncoder mine;
    Ready(mine, "mine");
    const Bytes expected = Encrypted(mine, plain);
    mine.Reset();

    CBrellikAESEncoder theirs;
    Ready(theirs, "theirs");
    CBrellikEncoder& asBase = mine;
    asBase = static_cast<const CBrellikEncoder&>(theirs);
    EXPECT_EQ(Encrypted(mine, plain), expected);
}

TEST(EncoderBase, CipherOperationsDoNothing)
{
    CBrellikEncoder base;
    Bytes data = Random(32, 17);
    const Bytes before = data;
    EXPECT_FALSE(base.Encrypt(data.data(), 32));
    EXPECT_FALSE(base.Decrypt(data.data(), 32));
    EXPECT_FALSE(base.Init("pw"));
    EXPECT_EQ(data, before);
    // With no block size there is nothing to round to.
    BYTE* padded = nullptr;
    EXPECT_EQ(base.AllocPadedBuffer(data.data(), padded, 5), 5u);
    EXPECT_EQ(padded, data.data());
    EXPECT_EQ(base.GetPadedFileLength(5), 5u);
}

TEST(EncoderPadding, AllocPadedBuffer)
{
    struct Case {
        UINT length;
        UINT padded;
    };
    const Bytes source = Random(40, 18);
    for (const Case& c : {Case{0, 0}, Case{16, 16}, Case{32, 32}, Case{1, 16}, Case{17, 32}, Case{31, 32}}) {
        SCOPED_TRACE(c.length);
        CBrellikAESEncoder e;
        BYTE* padded = nullptr;
        ASSERT_EQ(e.AllocPadedBuffer(source.data(), padded, c.length), c.padded);
        if (c.padded == c.length) {
            EXPECT_EQ(padded, source.data());
            continue;
        }
        ASSERT_NE(padded, source.data());
        EXPECT_TRUE(std::equal(source.begin(), source.begin() + c.length, padded));
        EXPECT_TRUE(std::all_of(padded + c.length, padded + c.padded, [](BYTE b) { return b == 0; }));
        delete[] padded;
    }
}

TEST(EncoderPadding, LengthThatCannotBeRoundedIsAMemoryError)
{
    CBrellikAESEncoder e;
    const Bytes source(16);
    BYTE* padded = nullptr;
    EXPECT_THROW((void)e.AllocPadedBuffer(source.data(), padded, 0xFFFFFFF1u), CMemoryException);
    EXPECT_EQ(padded, nullptr);
}

TEST(EncoderPadding, GetPadedFileLength)
{
    CBrellikAESEncoder e;
    const std::pair<ULONGLONG, ULONGLONG> cases[] = {
        {0, 0},
        {1, 16},
        {15, 16},
        {16, 16},
        {17, 32},
        {0xFFFFFFFFull, 0x100000000ull},
        {(1ull << 40) + 1, (1ull << 40) + 16},
    };
    for (const auto& [length, expected] : cases)
        EXPECT_EQ(e.GetPadedFileLength(length), expected) << length;
}

}  // namespace
