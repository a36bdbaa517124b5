// The cipher's entry points: size checks, and the core chosen once by processor feature.
#include "cipher/Rijndael.h"

#include "core/CpuFeatures.h"

namespace brellik::cipher {
namespace {

bool IsCipherSize(int bits) { return bits == 128 || bits == 192 || bits == 256; }

const Core& Choose()
{
    const cpu::Features& enabled = cpu::Enabled();
    if (enabled.aesni && enabled.avx2 && VaesCore() != nullptr)
        return *VaesCore();
    if (enabled.aesni && AesniCore() != nullptr)
        return *AesniCore();
    return PortableCore();
}

// Shared checks of the block functions; 0 and the round count when the call may go ahead.
int CheckBlockSizes(int keyBits, int blockBits, int& rounds)
{
    rounds = RoundCount(keyBits, blockBits);
    if (rounds == 0)
        return -3;
    // A wider block would need more state columns than the 16-byte block has.
    if (blockBits == 192 || blockBits == 256)
        return -2;
    return 0;
}

}  // namespace

int RoundCount(int keyBits, int blockBits)
{
    const int larger = keyBits > blockBits ? keyBits : blockBits;
    if (!IsCipherSize(larger))
        return 0;
    return larger == 128 ? 10 : larger == 192 ? 12 : 14;
}

const Core& ActiveCore()
{
    static const Core& core = Choose();
    return core;
}

const char* Provider() { return ActiveCore().name; }

int EncryptBlock(BYTE* block, int keyBits, int blockBits, const BYTE* roundKeys)
{
    int rounds = 0;
    if (const int rc = CheckBlockSizes(keyBits, blockBits, rounds); rc != 0)
        return rc;
    ActiveCore().encryptBlock(block, rounds, roundKeys);
    return 0;
}

int DecryptBlock(BYTE* block, int keyBits, int blockBits, const BYTE* roundKeys)
{
    int rounds = 0;
    if (const int rc = CheckBlockSizes(keyBits, blockBits, rounds); rc != 0)
        return rc;
    ActiveCore().decryptBlock(block, rounds, roundKeys);
    return 0;
}

void CbcEncrypt(const BYTE* roundKeys, int rounds, BYTE* chain, BYTE* data, std::size_t blocks)
{
    ActiveCore().cbcEncrypt(roundKeys, rounds, chain, data, blocks);
}

void CbcDecrypt(const BYTE* roundKeys, int rounds, BYTE* chain, BYTE* data, std::size_t blocks)
{
    ActiveCore().cbcDecrypt(roundKeys, rounds, chain, data, blocks);
}

}  // namespace brellik::cipher
