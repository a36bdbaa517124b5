// CBC throughput through the encoder against OpenSSL's aes-128-cbc, on the same 1 MiB buffers.
#include "brellik/BrellikEncoder.h"
#include "cipher/Rijndael.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

// One buffer for every cipher benchmark, so both sides run over the same memory.
std::vector<BYTE>& Buffer()
{
    static std::vector<BYTE> buffer = [] {
        std::vector<BYTE> b(kBufferBytes);
        std::mt19937 rng(1);
        for (auto& x : b)
            x = static_cast<BYTE>(rng());
        return b;
    }();
    return buffer;
}

void Ours(benchmark::State& state, bool decrypt)
{
    CBrellikAESEncoder encoder;
    if (!encoder.Init("a benchmark password")) {
        state.SkipWithError("Init failed");
        return;
    }
    BYTE* data = Buffer().data();
    for (auto _ : state) {
        const bool ok = decrypt ? encoder.Decrypt(data, kBufferBytes) : encoder.Encrypt(data, kBufferBytes);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBufferBytes));
}

void Theirs(benchmark::State& state, bool decrypt)
{
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const int ready = decrypt ? EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv)
                              : EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
    if (ctx == nullptr || ready != 1) {
        state.SkipWithError("OpenSSL cipher setup failed");
        EVP_CIPHER_CTX_free(ctx);
        return;
    }
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    BYTE* data = Buffer().data();
    for (auto _ : state) {
        int out = 0;
        const int ok = decrypt ? EVP_DecryptUpdate(ctx, data, &out, data, static_cast<int>(kBufferBytes))
                               : EVP_EncryptUpdate(ctx, data, &out, data, static_cast<int>(kBufferBytes));
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBufferBytes));
}

// The byte-oriented core on its own, for scale; it has no counterpart in the table.
void Portable(benchmark::State& state, bool decrypt)
{
    BYTE keyBuffer[brellik::cipher::kKeyBufferBytes] = {1, 2, 3};
    BYTE roundKeys[brellik::cipher::kRoundKeyStoreBytes];
    if (brellik::cipher::ExpandKey(keyBuffer, 128, 128, roundKeys) != 0) {
        state.SkipWithError("ExpandKey failed");
        return;
    }
    BYTE chain[16] = {};
    const brellik::cipher::Core& core = brellik::cipher::PortableCore();
    BYTE* data = Buffer().data();
    constexpr std::size_t kBlocks = kBufferBytes / 16;
    for (auto _ : state) {
        if (decrypt)
            core.cbcDecrypt(roundKeys, 10, chain, data, kBlocks);
        else
            core.cbcEncrypt(roundKeys, 10, chain, data, kBlocks);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBufferBytes));
}

void CbcEncryptOurs(benchmark::State& state) { Ours(state, false); }
void CbcEncryptTheirs(benchmark::State& state) { Theirs(state, false); }
void CbcDecryptOurs(benchmark::State& state) { Ours(state, true); }
void CbcDecryptTheirs(benchmark::State& state) { Theirs(state, true); }
void CbcEncryptPortable(benchmark::State& state) { Portable(state, false); }
void CbcDecryptPortable(benchmark::State& state) { Portable(state, true); }

}  // namespace

BENCHMARK(CbcEncryptOurs)->Name("cbc-encrypt/brellik");
BENCHMARK(CbcEncryptTheirs)->Name("cbc-encrypt/openssl");
BENCHMARK(CbcDecryptOurs)->Name("cbc-decrypt/brellik");
BENCHMARK(CbcDecryptTheirs)->Name("cbc-decrypt/openssl");
BENCHMARK(CbcEncryptPortable)->Name("portable-core/cbc-encrypt");
BENCHMARK(CbcDecryptPortable)->Name("portable-core/cbc-decrypt");
