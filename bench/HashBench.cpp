// Digest throughput of the engines against OpenSSL's SHA-1 and SHA-512, on the same 1 MiB buffer.
#include "brellik/BrellikHash.h"
#include "hash/Sha1.h"
#include "hash/Sha512.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;  // a whole number of blocks: hashed in place

const std::vector<BYTE>& Buffer()
{
    static const std::vector<BYTE> buffer = [] {
        std::vector<BYTE> b(kBufferBytes);
        std::mt19937 rng(2);
        for (auto& x : b)
            x = static_cast<BYTE>(rng());
        return b;
    }();
    return buffer;
}

template <typename Engine> void Ours(benchmark::State& state, const char* provider)
{
    const std::vector<BYTE>& data = Buffer();
    Engine engine;
    for (auto _ : state) {
        if (!engine.Init(data.size()) || !engine.HashBlock(data.data(), static_cast<UINT>(data.size())))
            state.SkipWithError("engine refused the buffer");
        benchmark::DoNotOptimize(engine.GetHash());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.SetLabel(provider);
}

void Theirs(benchmark::State& state, const EVP_MD* md)
{
    const std::vector<BYTE>& data = Buffer();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    for (auto _ : state) {
        if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1)
            state.SkipWithError("EVP_Digest failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void Sha1Ours(benchmark::State& state) { Ours<CBrellikSHA1Hash>(state, brellik::hash::Sha1Provider()); }
void Sha1Theirs(benchmark::State& state) { Theirs(state, EVP_sha1()); }
void Sha512Ours(benchmark::State& state) { Ours<CBrellikSHA512Hash>(state, brellik::hash::Sha512Provider()); }
void Sha512Theirs(benchmark::State& state) { Theirs(state, EVP_sha512()); }

// The portable cores alone, for reference when the accelerated ones are in use.
void Sha1Portable(benchmark::State& state)
{
    const std::vector<BYTE>& data = Buffer();
    std::uint32_t h[5];
    for (auto _ : state) {
        std::copy(brellik::hash::kSha1Initial, brellik::hash::kSha1Initial + 5, h);
        brellik::hash::Sha1CompressPortable(h, brellik::hash::kSha1RoundConstants, data.data(),
                                            data.size() / brellik::hash::kSha1BlockSize);
        benchmark::DoNotOptimize(h);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void Sha512Portable(benchmark::State& state)
{
    const std::vector<BYTE>& data = Buffer();
    std::uint64_t h[8];
    for (auto _ : state) {
        std::copy(brellik::hash::kSha512Initial, brellik::hash::kSha512Initial + 8, h);
        brellik::hash::Sha512CompressPortable(h, data.data(), data.size() / brellik::hash::kSha512BlockSize);
        benchmark::DoNotOptimize(h);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

}  // namespace

BENCHMARK(Sha1Ours)->Name("sha1/brellik");
BENCHMARK(Sha1Theirs)->Name("sha1/openssl");
BENCHMARK(Sha512Ours)->Name("sha512/brellik");
BENCHMARK(Sha512Theirs)->Name("sha512/openssl");
BENCHMARK(Sha1Portable)->Name("portable-core/sha1");
BENCHMARK(Sha512Portable)->Name("portable-core/sha512");
