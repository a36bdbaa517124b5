// The strong header: its slot's encoding, what a reader refuses, the key commitment and the wrap
// of the vault key.
#include "StrongTestKit.h"

#include <framework/Exceptions.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

std::vector<BYTE> Encoded(const CStrongHeader& header)
{
    std::vector<BYTE> bytes(kStrongSlotBytes);
    header.EncodeSlot(bytes.data());
    return bytes;
}

// A slot's fields, its check tried, then its values.
StrongStatus Decode(const std::vector<BYTE>& slot, CStrongHeader& header)
{
    if (!CStrongHeader::DecodeSlot(slot.data(), header))
        return StrongStatus::damaged;
    return header.CheckValues();
}

TEST(StrongHeaderTest, DecodesWhatItEncodes)
{
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("pw", kTestKdf, header, key), StrongStatus::ok);
    header.m_nSaveCounter = 0x0102030405060708;
    header.m_nCatalogueOffset = kStrongContentStart;
    header.m_nCatalogueLength = 4096;
    const std::vector<BYTE> bytes = Encoded(header);

    CStrongHeader decoded;
    ASSERT_EQ(Decode(bytes, decoded), StrongStatus::ok);
    EXPECT_EQ(decoded.m_nSaveCounter, header.m_nSaveCounter);
    EXPECT_EQ(decoded.m_nCatalogueOffset, header.m_nCatalogueOffset);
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
        EXPECT_FALSE(CStrongHeader::DecodeSlot(changed.data(), decoded)) << "byte " << at;
    }

    BYTE lead[kStrongLeadBytes];
    CStrongHeader::EncodeLead(lead);
    for (std::size_t at = 0; at < sizeof lead; ++at) {
        BYTE changed[kStrongLeadBytes];
        std::memcpy(changed, lead, sizeof lead);
        changed[at] ^= 0x01;
        DWORD version = 0;
        const StrongStatus expected = at < sizeof kStrongMagic ? StrongStatus::notStrong
                                      : at == 8                ? StrongStatus::damaged  // version 4 has no slots
                                      : at > 8 && at < 12      ? StrongStatus::newerVersion
                                                               : StrongStatus::damaged;
        const StrongStatus status = CStrongHeader::DecodeLead(changed, sizeof changed, version);
        EXPECT_EQ(status == StrongStatus::ok && version == STRONG_VAULT_VERSION_4 ? StrongStatus::damaged : status,
                  expected)
            << "byte " << at;
    }
}

TEST(StrongHeaderTest, RefusesShortHeadersAndAbsurdCosts)
{
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("pw", kTestKdf, header, key), StrongStatus::ok);
    BYTE lead[kStrongLeadBytes];
    CStrongHeader::EncodeLead(lead);
    DWORD version = 0;
    CStrongHeader decoded;
    EXPECT_EQ(CStrongHeader::DecodeLead(lead, kStrongLeadBytes - 1, version), StrongStatus::damaged);
    EXPECT_EQ(CStrongHeader::DecodeLead(lead, 7, version), StrongStatus::notStrong);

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
        EXPECT_EQ(Decode(badBytes, decoded), StrongStatus::damaged)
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
        EXPECT_EQ(Decode(bytes, decoded), StrongStatus::ok)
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

    // The commitment covers the costs, salt, identity and wrap, so a change to any of them with
    // the slot's check made again reads as a wrong password before the wrap is tried; a wrap
    // that fails under a commitment that holds is damage.
    const auto changed = [&](const std::function<void(CStrongHeader&)>& change) {
        CStrongHeader copy = header;
        change(copy);
        return UnwrapStrongVaultKey(copy, "right", opened);
    };
    EXPECT_EQ(changed([](CStrongHeader& h) { h.m_vaultId[0] ^= 1; }), StrongStatus::wrongPassword);
    EXPECT_EQ(changed([](CStrongHeader& h) { h.m_salt[0] ^= 1; }), StrongStatus::wrongPassword);
    EXPECT_EQ(changed([](CStrongHeader& h) { h.m_wrappedKey[0] ^= 1; }), StrongStatus::wrongPassword);
    EXPECT_EQ(changed([](CStrongHeader& h) { h.m_commitment[0] ^= 1; }), StrongStatus::wrongPassword);
    // The counter and the catalogue's place are not the password's: the catalogue's seal binds
    // them.
    EXPECT_EQ(changed([](CStrongHeader& h) { h.m_nSaveCounter += 1; }), StrongStatus::ok);
}

TEST(StrongHeaderTest, TheCommitmentTellsOnePasswordFromAnother)
{
    // One header opens under one password only: a wrap crafted to open under two keys still
    // meets a commitment made from one of them.
    CStrongHeader header;
    CStrongKey key;
    ASSERT_EQ(CreateStrongHeader("first", kTestKdf, header, key), StrongStatus::ok);
    CStrongHeader other = header;
    ASSERT_EQ(RewrapStrongVaultKey(other, key, "second", kTestKdf), StrongStatus::ok);
    CStrongHeader spliced = other;
    std::memcpy(spliced.m_commitment, header.m_commitment, kStrongCommitmentBytes);
    CStrongKey opened;
    EXPECT_EQ(UnwrapStrongVaultKey(spliced, "second", opened), StrongStatus::wrongPassword);
    EXPECT_EQ(UnwrapStrongVaultKey(spliced, "first", opened), StrongStatus::wrongPassword);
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
