// The portable Rijndael core and the key expansion: byte-oriented, over the row-wise state.
// This table core is not constant-time: its lookups are indexed by key- and data-dependent bytes.
#include "cipher/Rijndael.h"
#include "cipher/RijndaelTables.h"

#include <cstring>

namespace brellik::cipher {
namespace {

BYTE Mul(BYTE a, BYTE b)
{
    if (a == 0 || b == 0)
        return 0;
    return kAntilog[(kLog[a] + kLog[b]) % 255];
}

void AddRoundKey(BYTE* state, const BYTE* roundKey)
{
    for (std::size_t i = 0; i < kBlockBytes; ++i)
        state[i] ^= roundKey[i];
}

void SubBytes(BYTE* state, const BYTE* box)
{
    for (std::size_t i = 0; i < kBlockBytes; ++i)
        state[i] = box[state[i]];
}

// direction 0 encrypts, 1 decrypts; the block is four columns wide, so the first offset set.
void ShiftRows(BYTE* state, int direction)
{
    for (int r = 1; r < 4; ++r) {
        const int s = kShiftOffsets[0][direction][r];
        BYTE* row = state + 4 * r;
        BYTE moved[4];
        for (int c = 0; c < 4; ++c)
            moved[c] = row[(c + s) % 4];
        std::memcpy(row, moved, sizeof moved);
    }
}

// new(r, c) = sum over k of coefficient[k] * s(r + k, c), into a temporary state first.
void MixWith(BYTE* state, const BYTE (&coefficient)[4])
{
    BYTE mixed[kBlockBytes];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            BYTE v = 0;
            for (int k = 0; k < 4; ++k)
                v ^= Mul(coefficient[k], state[4 * ((r + k) % 4) + c]);
            mixed[4 * r + c] = v;
        }
    }
    std::memcpy(state, mixed, sizeof mixed);
}

constexpr BYTE kMix[4] = {2, 3, 1, 1};
constexpr BYTE kInvMix[4] = {14, 11, 13, 9};

void PortableEncryptBlock(BYTE* block, int rounds, const BYTE* roundKeys)
{
    AddRoundKey(block, roundKeys);
    for (int i = 1; i < rounds; ++i) {
        SubBytes(block, kSbox.data());
        ShiftRows(block, 0);
        MixWith(block, kMix);
        AddRoundKey(block, roundKeys + kBlockBytes * i);
    }
    SubBytes(block, kSbox.data());
    ShiftRows(block, 0);
    AddRoundKey(block, roundKeys + kBlockBytes * rounds);
}

void PortableDecryptBlock(BYTE* block, int rounds, const BYTE* roundKeys)
{
    AddRoundKey(block, roundKeys + kBlockBytes * rounds);
    SubBytes(block, kInvSbox.data());
    ShiftRows(block, 1);
    for (int i = rounds - 1; i >= 1; --i) {
        AddRoundKey(block, roundKeys + kBlockBytes * i);
        MixWith(block, kInvMix);
        SubBytes(block, kInvSbox.data());
        ShiftRows(block, 1);
    }
    AddRoundKey(block, roundKeys);
}

void PortableCbcEncrypt(const BYTE* roundKeys, int rounds, BYTE* chain, BYTE* data, std::size_t blocks)
{
    for (std::size_t k = 0; k < blocks; ++k) {
        BYTE* block = data + kBlockBytes * k;
        for (std::size_t i = 0; i < kBlockBytes; ++i)
            block[i] ^= chain[i];
        PortableEncryptBlock(block, rounds, roundKeys);
        std::memcpy(chain, block, kBlockBytes);
    }
}

void PortableCbcDecrypt(const BYTE* roundKeys, int rounds, BYTE* chain, BYTE* data, std::size_t blocks)
{
    for (std::size_t k = 0; k < blocks; ++k) {
        BYTE* block = data + kBlockBytes * k;
        BYTE cipherText[kBlockBytes];
        std::memcpy(cipherText, block, kBlockBytes);
        PortableDecryptBlock(block, rounds, roundKeys);
        for (std::size_t i = 0; i < kBlockBytes; ++i)
            block[i] ^= chain[i];
        std::memcpy(chain, cipherText, kBlockBytes);
    }
}

constexpr Core kPortable = {"portable", PortableEncryptBlock, PortableDecryptBlock, PortableCbcEncrypt,
                            PortableCbcDecrypt};

}  // namespace

const Core& PortableCore() { return kPortable; }

int ExpandKey(const BYTE* keyBuffer, int keyBits, int blockBits, BYTE* roundKeys)
{
    if (keyBits != 128 && keyBits != 192 && keyBits != 256)
        return -1;
    if (blockBits != 128)
        return -2;
    const int rounds = RoundCount(keyBits, blockBits);
    const int nk = keyBits / 32;
    const int columns = 4 * (rounds + 1);

    // working[r][j]: row r of key column j.
    BYTE working[4][8];
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < nk; ++j)
            working[r][j] = keyBuffer[8 * r + j];

    int t = 0;
    auto emit = [&] {
        for (int j = 0; j < nk && t < columns; ++j, ++t)
            for (int r = 0; r < 4; ++r)
                roundKeys[16 * (t / 4) + 4 * r + t % 4] = working[r][j];
    };

    emit();
    for (int pass = 0; t < columns; ++pass) {
        for (int r = 0; r < 4; ++r)
            working[r][0] ^= kSbox[working[(r + 1) % 4][nk - 1]];
        working[0][0] ^= static_cast<BYTE>(kRoundConstants[pass] & 0xFF);
        if (nk != 8) {
            for (int j = 1; j < nk; ++j)
                for (int r = 0; r < 4; ++r)
                    working[r][j] ^= working[r][j - 1];
        } else {
            for (int j = 1; j < 4; ++j)
                for (int r = 0; r < 4; ++r)
                    working[r][j] ^= working[r][j - 1];
            for (int r = 0; r < 4; ++r)
                working[r][4] ^= kSbox[working[r][3]];
            for (int j = 5; j < 8; ++j)
                for (int r = 0; r < 4; ++r)
                    working[r][j] ^= working[r][j - 1];
        }
        emit();
    }
    return 0;
}

}  // namespace brellik::cipher
