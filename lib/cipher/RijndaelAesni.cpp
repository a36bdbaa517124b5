// The AES-NI core (with a VAES variant for chained decryption): standard AES rounds run on the
// transposed state, so the bytes are those of the row-wise portable core.
#include "cipher/Rijndael.h"
#include "core/CpuFeatures.h"

#include <immintrin.h>

namespace brellik::cipher {
namespace {

#define BRELLIK_TARGET_AESNI __attribute__((target("aes,ssse3,sse4.1")))
#define BRELLIK_TARGET_VAES __attribute__((target("vaes,avx2,aes,ssse3,sse4.1")))

// tr(X)[r + 4c] = X[4r + c]: between the row-wise arrangement and the FIPS column order. It is
// its own inverse.
BRELLIK_TARGET_AESNI inline __m128i TransposeMask()
{
    return _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
}

BRELLIK_TARGET_AESNI inline __m128i Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

BRELLIK_TARGET_AESNI inline void Store(BYTE* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The round keys of the shared store, each moved into the FIPS column order.
template <int Nr> BRELLIK_TARGET_AESNI inline void EncryptionKeys(const BYTE* store, __m128i (&k)[Nr + 1])
{
    const __m128i tr = TransposeMask();
    for (int i = 0; i <= Nr; ++i)
        k[i] = _mm_shuffle_epi8(Load(store + 16 * i), tr);
}

// The equivalent inverse cipher's schedule: reversed, with InvMixColumns applied to the inner keys.
template <int Nr> BRELLIK_TARGET_AESNI inline void DecryptionKeys(const BYTE* store, __m128i (&d)[Nr + 1])
{
    const __m128i tr = TransposeMask();
    d[0] = _mm_shuffle_epi8(Load(store + 16 * Nr), tr);
    for (int i = 1; i < Nr; ++i)
        d[i] = _mm_aesimc_si128(_mm_shuffle_epi8(Load(store + 16 * (Nr - i)), tr));
    d[Nr] = _mm_shuffle_epi8(Load(store), tr);
}

template <int Nr> BRELLIK_TARGET_AESNI inline __m128i EncryptRounds(__m128i x, const __m128i (&k)[Nr + 1])
{
    for (int i = 1; i < Nr; ++i)
        x = _mm_aesenc_si128(x, k[i]);
    return _mm_aesenclast_si128(x, k[Nr]);
}

template <int Nr> BRELLIK_TARGET_AESNI inline __m128i DecryptRounds(__m128i x, const __m128i (&d)[Nr + 1])
{
    x = _mm_xor_si128(x, d[0]);
    for (int i = 1; i < Nr; ++i)
        x = _mm_aesdec_si128(x, d[i]);
    return _mm_aesdeclast_si128(x, d[Nr]);
}

template <int Nr> BRELLIK_TARGET_AESNI void EncryptBlockNi(BYTE* block, const BYTE* store)
{
    __m128i k[Nr + 1];
    EncryptionKeys<Nr>(store, k);
    const __m128i tr = TransposeMask();
    const __m128i x = _mm_xor_si128(_mm_shuffle_epi8(Load(block), tr), k[0]);
    Store(block, _mm_shuffle_epi8(EncryptRounds<Nr>(x, k), tr));
}

template <int Nr> BRELLIK_TARGET_AESNI void DecryptBlockNi(BYTE* block, const BYTE* store)
{
    __m128i d[Nr + 1];
    DecryptionKeys<Nr>(store, d);
    const __m128i tr = TransposeMask();
    Store(block, _mm_shuffle_epi8(DecryptRounds<Nr>(_mm_shuffle_epi8(Load(block), tr), d), tr));
}

// A plaintext block in the FIPS order with the first round key added.
BRELLIK_TARGET_AESNI inline __m128i Whitened(const BYTE* block, __m128i tr, __m128i k0)
{
    return _mm_xor_si128(_mm_shuffle_epi8(Load(block), tr), k0);
}

// Serial by nature, so only the chain's path counts. The chaining value stays in the FIPS order
// (the transposition is linear over XOR), and the next block's plaintext, whitened with the first
// round key, is folded into the last round key of the block before: AESENCLAST ends with that
// XOR, so the path from one block to the next is the rounds alone, with no XOR between them.
template <int Nr> BRELLIK_TARGET_AESNI void CbcEncryptNi(const BYTE* store, BYTE* chain, BYTE* data, std::size_t blocks)
{
    if (blocks == 0)
        return;
    __m128i k[Nr + 1];
    EncryptionKeys<Nr>(store, k);
    const __m128i tr = TransposeMask();
    // x is the input of the first round: the plaintext, the chain and the first round key.
    __m128i x = _mm_xor_si128(Whitened(data, tr, k[0]), _mm_shuffle_epi8(Load(chain), tr));
    for (; blocks > 1; --blocks, data += 16) {
        const __m128i next = Whitened(data + 16, tr, k[0]);
        for (int i = 1; i < Nr; ++i)
            x = _mm_aesenc_si128(x, k[i]);
        x = _mm_aesenclast_si128(x, _mm_xor_si128(k[Nr], next));  // this block's ciphertext ^ next
        Store(data, _mm_shuffle_epi8(_mm_xor_si128(x, next), tr));
    }
    const __m128i c = EncryptRounds<Nr>(x, k);
    Store(data, _mm_shuffle_epi8(c, tr));
    Store(chain, _mm_shuffle_epi8(c, tr));
}

// Blocks left over by the wide loops, one at a time; prev is the raw previous ciphertext.
template <int Nr>
BRELLIK_TARGET_AESNI __m128i CbcDecryptTail(const __m128i (&d)[Nr + 1], __m128i prev, BYTE* data, std::size_t blocks)
{
    const __m128i tr = TransposeMask();
    for (std::size_t b = 0; b < blocks; ++b, data += 16) {
        const __m128i c = Load(data);
        const __m128i x = DecryptRounds<Nr>(_mm_shuffle_epi8(c, tr), d);
        Store(data, _mm_xor_si128(_mm_shuffle_epi8(x, tr), prev));
        prev = c;
    }
    return prev;
}

// Eight independent blocks in flight hide the latency of the rounds.
template <int Nr> BRELLIK_TARGET_AESNI void CbcDecryptNi(const BYTE* store, BYTE* chain, BYTE* data, std::size_t blocks)
{
    constexpr int kLanes = 8;
    __m128i d[Nr + 1];
    DecryptionKeys<Nr>(store, d);
    const __m128i tr = TransposeMask();
    __m128i prev = Load(chain);
    for (; blocks >= kLanes; blocks -= kLanes, data += 16 * kLanes) {
        __m128i c[kLanes];
        __m128i x[kLanes];
        for (int i = 0; i < kLanes; ++i) {
            c[i] = Load(data + 16 * i);
            x[i] = _mm_xor_si128(_mm_shuffle_epi8(c[i], tr), d[0]);
        }
        for (int r = 1; r < Nr; ++r)
            for (int i = 0; i < kLanes; ++i)
                x[i] = _mm_aesdec_si128(x[i], d[r]);
        for (int i = 0; i < kLanes; ++i)
            x[i] = _mm_shuffle_epi8(_mm_aesdeclast_si128(x[i], d[Nr]), tr);
        Store(data, _mm_xor_si128(x[0], prev));
        for (int i = 1; i < kLanes; ++i)
            Store(data + 16 * i, _mm_xor_si128(x[i], c[i - 1]));
        prev = c[kLanes - 1];
    }
    Store(chain, CbcDecryptTail<Nr>(d, prev, data, blocks));
}

// Two blocks per 256-bit register and eight registers in flight.
template <int Nr>
BRELLIK_TARGET_VAES void CbcDecryptVaes(const BYTE* store, BYTE* chain, BYTE* data, std::size_t blocks)
{
    constexpr int kRegs = 8;
    constexpr std::size_t kStep = 2 * kRegs;
    __m128i d[Nr + 1];
    DecryptionKeys<Nr>(store, d);
    __m256i w[Nr + 1];
    for (int i = 0; i <= Nr; ++i)
        w[i] = _mm256_broadcastsi128_si256(d[i]);
    const __m256i tr = _mm256_broadcastsi128_si256(TransposeMask());
    __m128i prev = Load(chain);
    for (; blocks >= kStep; blocks -= kStep, data += 16 * kStep) {
        __m256i c[kRegs];
        __m256i before[kRegs];  // the ciphertext one block earlier, for each block
        for (int i = 0; i < kRegs; ++i)
            c[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * i));
        before[0] = _mm256_inserti128_si256(_mm256_castsi128_si256(prev), _mm256_castsi256_si128(c[0]), 1);
        for (int i = 1; i < kRegs; ++i)
            before[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * i - 16));
        prev = _mm256_extracti128_si256(c[kRegs - 1], 1);

        __m256i x[kRegs];
        for (int i = 0; i < kRegs; ++i)
            x[i] = _mm256_xor_si256(_mm256_shuffle_epi8(c[i], tr), w[0]);
        for (int r = 1; r < Nr; ++r)
            for (int i = 0; i < kRegs; ++i)
                x[i] = _mm256_aesdec_epi128(x[i], w[r]);
        for (int i = 0; i < kRegs; ++i) {
            x[i] = _mm256_shuffle_epi8(_mm256_aesdeclast_epi128(x[i], w[Nr]), tr);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + 32 * i), _mm256_xor_si256(x[i], before[i]));
        }
    }
    Store(chain, CbcDecryptTail<Nr>(d, prev, data, blocks));
}

// The round count picks the unrolled instance; the callers have checked it is 10, 12 or 14.
void AesniEncryptBlock(BYTE* block, int rounds, const BYTE* store)
{
    switch (rounds) {
    case 10: return EncryptBlockNi<10>(block, store);
    case 12: return EncryptBlockNi<12>(block, store);
    default: return EncryptBlockNi<14>(block, store);
    }
}

void AesniDecryptBlock(BYTE* block, int rounds, const BYTE* store)
{
    switch (rounds) {
    case 10: return DecryptBlockNi<10>(block, store);
    case 12: return DecryptBlockNi<12>(block, store);
    default: return DecryptBlockNi<14>(block, store);
    }
}

void AesniCbcEncrypt(const BYTE* store, int rounds, BYTE* chain, BYTE* data, std::size_t blocks)
{
    switch (rounds) {
    case 10: return CbcEncryptNi<10>(store, chain, data, blocks);
    case 12: return CbcEncryptNi<12>(store, chain, data, blocks);
    default: return CbcEncryptNi<14>(store, chain, data, blocks);
    }
}

void AesniCbcDecrypt(const BYTE* store, int rounds, BYTE* chain, BYTE* data, std::size_t blocks)
{
    switch (rounds) {
    case 10: return CbcDecryptNi<10>(store, chain, data, blocks);
    case 12: return CbcDecryptNi<12>(store, chain, data, blocks);
    default: return CbcDecryptNi<14>(store, chain, data, blocks);
    }
}

void VaesCbcDecrypt(const BYTE* store, int rounds, BYTE* chain, BYTE* data, std::size_t blocks)
{
    switch (rounds) {
    case 10: return CbcDecryptVaes<10>(store, chain, data, blocks);
    case 12: return CbcDecryptVaes<12>(store, chain, data, blocks);
    default: return CbcDecryptVaes<14>(store, chain, data, blocks);
    }
}

constexpr Core kAesni = {"aesni", AesniEncryptBlock, AesniDecryptBlock, AesniCbcEncrypt, AesniCbcDecrypt};
constexpr Core kVaes = {"vaes", AesniEncryptBlock, AesniDecryptBlock, AesniCbcEncrypt, VaesCbcDecrypt};

}  // namespace

const Core* AesniCore() { return cpu::Detected().aesni ? &kAesni : nullptr; }

const Core* VaesCore()
{
    static const bool present = cpu::Detected().vaes;
    return present ? &kVaes : nullptr;
}

}  // namespace brellik::cipher
