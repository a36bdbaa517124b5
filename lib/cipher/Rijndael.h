// The block cipher: Rijndael with a 128-bit block over the row-wise state and key arrangement.
#pragma once

#include <framework/Types.h>

#include <cstddef>

namespace brellik::cipher {

inline constexpr std::size_t kBlockBytes = 16;
inline constexpr std::size_t kKeyBufferBytes = 32;
inline constexpr std::size_t kRoundKeyStoreBytes = 240;

// Fills the round-key store from the 32-byte key buffer. 0 on success; -1 for a key size other
// than 128, 192 or 256 bits; -2 for a block size other than 128 bits (the state holds four
// columns only). A failing call writes nothing.
[[nodiscard]] int ExpandKey(const BYTE* keyBuffer, int keyBits, int blockBits, BYTE* roundKeys);

// One block in place with the round keys of ExpandKey; the round count follows the larger of the
// two sizes. -3 when that size is not 128, 192 or 256 bits, -2 for a block size of 192 or 256 bits;
// the block is then untouched.
[[nodiscard]] int EncryptBlock(BYTE* block, int keyBits, int blockBits, const BYTE* roundKeys);
[[nodiscard]] int DecryptBlock(BYTE* block, int keyBits, int blockBits, const BYTE* roundKeys);

// Rounds for a key and block size pair as the block functions count them, 0 when there are none.
int RoundCount(int keyBits, int blockBits);

// CBC over whole blocks in place. chain is the running chaining vector (16 bytes, in the row-wise
// arrangement like the data) and holds the last ciphertext block afterwards. rounds is 10, 12 or 14.
void CbcEncrypt(const BYTE* roundKeys, int rounds, BYTE* chain, BYTE* data, std::size_t blocks);
void CbcDecrypt(const BYTE* roundKeys, int rounds, BYTE* chain, BYTE* data, std::size_t blocks);

// One implementation of the block and chaining operations. Every core reads the same round-key
// store, so a store expanded once works with whichever core runs.
struct Core {
    const char* name;
    void (*encryptBlock)(BYTE* block, int rounds, const BYTE* roundKeys);
    void (*decryptBlock)(BYTE* block, int rounds, const BYTE* roundKeys);
    void (*cbcEncrypt)(const BYTE* roundKeys, int rounds, BYTE* chain, BYTE* data, std::size_t blocks);
    void (*cbcDecrypt)(const BYTE* roundKeys, int rounds, BYTE* chain, BYTE* data, std::size_t blocks);
};

// The byte-oriented core, always present.
const Core& PortableCore();
// The AES-NI core and the one that adds VAES for chained decryption; null when the processor
// lacks the instructions (whatever BRELLIK_CRYPTO says, so tests can compare them directly).
const Core* AesniCore();
const Core* VaesCore();
// The core the block and CBC functions above use, chosen once by processor feature.
const Core& ActiveCore();

// Name of the core in use: "vaes", "aesni" or "portable".
const char* Provider();

}  // namespace brellik::cipher
