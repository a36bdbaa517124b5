// The strong header: its encoding, what a reader refuses, and the wrap of the vault key.
#include "StrongTestKit.h"

#include <framework/Exceptions.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<BYTE> Encoded(const CStrongHeader& header)
{
    std::vector<BYTE> bytes(kStrongHeaderSize);
    header.Encode(bytes.data());
    return bytes;
}

TEST(StrongHeaderTest, DecodesWhatItEncodes)
{
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("pw", kTestKdf, header, key), StrongStatus::ok);
    const std::vector<BYTE> bytes = Encoded(header);
    EXPECT_EQ(std::memcmp(bytes.data(), kStrongMagic, sizeof kStrongMagic), 0);

    CStrongHeader decoded;
    ASSERT_EQ(CStrongHeader::Decode(bytes.data(), bytes.size(), decoded), StrongStatus::ok);
    EXPECT_EQ(Encoded(decoded), bytes);
    EXPECT_EQ(decoded.m_kdf.m_nOpsLimit, kTestKdf.m_nOpsLimit);
    EXPECT_EQ(decoded.m_kdf.m_nMemKiB, kTestKdf.m_nMemKiB);
}

TEST(StrongHeaderTest, AnyChangedByteIsRefused)
{
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("pw", kTestKdf, header, key), StrongStatus::ok);
    const std::vector<BYTE> bytes = Encoded(header);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<BYTE> changed = bytes;
        changed[at] ^= 0x01;
        CStrongHeader decoded;
        const StrongStatus status = CStrongHeader::Decode(changed.data(), changed.size(), decoded);
        const StrongStatus expected = at < sizeof kStrongMagic ? StrongStatus::notStrong
                                      : at >= 8 && at < 12     ? StrongStatus::newerVersion
                                                               : StrongStatus::damaged;
        EXPECT_EQ(status, expected) << "byte " << at;
    }
}

TEST(StrongHeaderTest, RefusesShortHeadersAndAbsurdCosts)
{
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("pw", kTestKdf, header, key), StrongStatus::ok);
    const std::vector<BYTE> bytes = Encoded(header);
    CStrongHeader decoded;
    EXPECT_EQ(CStrongHeader::Decode(bytes.data(), kStrongHeaderSize - 1, decoded), StrongStatus::damaged);
    EXPECT_EQ(CStrongHeader::Decode(bytes.data(), 7, decoded), StrongStatus::notStrong);

    const struct {
        DWORD ops;
        DWORD memKiB;
    } absurd[] = {{0, kStrongMinMemKiB},
                  {kStrongMaxOpsLimit + 1, kStrongMinMemKiB},
                  {0xFFFFFFFF, kStrongMinMemKiB},
                  {1, kStrongMinMemKiB - 1},
                  {1, 0},
                  {1, kStrongMaxMemKiB + 1},
                  {1, 0xFFFFFFFF},
                  {kStrongMaxOpsLimit, 2 * 1024 * 1024},  // a minute and 2 GiB per attempt
                  {2 * kStrongDefaultKdf.m_nOpsLimit + 1, kStrongDefaultKdf.m_nMemKiB}};
    for (const auto& costs : absurd) {
        CStrongHeader bad = header;
        bad.m_kdf = {costs.ops, costs.memKiB};
        const std::vector<BYTE> badBytes = Encoded(bad);
        EXPECT_EQ(CStrongHeader::Decode(badBytes.data(), badBytes.size(), decoded), StrongStatus::damaged)
            << costs.ops << " passes, " << costs.memKiB << " KiB";
        CStrongKey ignored;
        EXPECT_EQ(UnwrapStrongVaultKey(bad, "pw", ignored), StrongStatus::damaged)
            << "a header built in memory with absurd costs is not hashed either";
        EXPECT_THROW(CreateStrongHeader("pw", bad.m_kdf, bad, ignored), CInvalidArgException);
    }
}

TEST(StrongHeaderTest, CostsUpToTwiceTheDefaultOpenDecode)
{
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("pw", kTestKdf, header, key), StrongStatus::ok);
    const CStrongKdfParams bounds[] = {
        {2 * kStrongDefaultKdf.m_nOpsLimit, kStrongDefaultKdf.m_nMemKiB},
        {kStrongDefaultKdf.m_nOpsLimit, kStrongMaxMemKiB},
        {kStrongMaxOpsLimit, static_cast<DWORD>(kStrongMaxKdfWork / kStrongMaxOpsLimit)}};
    for (const CStrongKdfParams& costs : bounds) {
        header.m_kdf = costs;
        const std::vector<BYTE> bytes = Encoded(header);
        CStrongHeader decoded;
        EXPECT_EQ(CStrongHeader::Decode(bytes.data(), bytes.size(), decoded), StrongStatus::ok)
            << costs.m_nOpsLimit << " passes, " << costs.m_nMemKiB << " KiB";
    }
}

TEST(StrongHeaderTest, OnlyThePasswordUnwrapsTheVaultKey)
{
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("right", kTestKdf, header, key), StrongStatus::ok);
    CStrongKey opened;
    ASSERT_EQ(UnwrapStrongVaultKey(header, "right", opened), StrongStatus::ok);
    EXPECT_EQ(std::memcmp(opened.Data(), key.Data(), kStrongKeyBytes), 0);
    EXPECT_EQ(UnwrapStrongVaultKey(header, "wrong", opened), StrongStatus::wrongPassword);
    EXPECT_EQ(UnwrapStrongVaultKey(header, "", opened), StrongStatus::wrongPassword);

    // The identity is bound to the wrap: another vault's identity in this header does not open.
    CStrongHeader moved = header;
    moved.m_vaultId[0] ^= 1;
    EXPECT_EQ(UnwrapStrongVaultKey(moved, "right", opened), StrongStatus::wrongPassword);
}

TEST(StrongHeaderTest, RewrapKeepsTheKeyUnderTheNewPasswordOnly)
{
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("old", kTestKdf, header, key), StrongStatus::ok);
    CStrongHeader rewrapped = header;
    const CStrongKdfParams costlier{kTestKdf.m_nOpsLimit + 1, kTestKdf.m_nMemKiB * 2};
    ASSERT_EQ(RewrapStrongVaultKey(rewrapped, key, "new", costlier), StrongStatus::ok);

    EXPECT_NE(std::memcmp(rewrapped.m_salt, header.m_salt, kStrongSaltBytes), 0);
    EXPECT_EQ(std::memcmp(rewrapped.m_vaultId, header.m_vaultId, kStrongVaultIdBytes), 0);
    EXPECT_EQ(rewrapped.m_kdf.m_nMemKiB, costlier.m_nMemKiB);
    CStrongKey opened;
    ASSERT_EQ(UnwrapStrongVaultKey(rewrapped, "new", opened), StrongStatus::ok);
    EXPECT_EQ(std::memcmp(opened.Data(), key.Data(), kStrongKeyBytes), 0);
    EXPECT_EQ(UnwrapStrongVaultKey(rewrapped, "old", opened), StrongStatus::wrongPassword);
}

}  // namespace
