// Runs every known answer in the hash vector files through the engine classes, the standard
// stream and every compression core available here.
#include "HashTestSupport.h"

#include "hash/ShaStream.h"

#include <brellik/BrellikHash.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using hashtest::Algo;

struct Vector {
    std::string file;
    int line = 0;
    std::map<std::string, std::string> fields;

    std::string Where() const { return file + ":" + std::to_string(line); }
    const std::string& Get(const std::string& key) const
    {
        static const std::string empty;
        auto it = fields.find(key);
        return it == fields.end() ? empty : it->second;
    }
    bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<Vector> LoadVectors()
{
    std::vector<Vector> all;
    const std::filesystem::path dir = std::filesystem::path(BRELLIK_TEST_DATA_DIR) / "hash";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".vec")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        int lineNo = 0;
        Vector cur;
        auto flush = [&] {
            if (!cur.fields.empty())
                all.push_back(cur);
            cur = Vector{};
        };
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line[0] == '#')
                continue;
            if (Trim(line).empty()) {
                flush();
                continue;
            }
            const auto eq = line.find('=');
            if (eq == std::string::npos) {
                ADD_FAILURE() << entry.path().filename() << ":" << lineNo << ": no '=' in line";
                continue;
            }
            if (cur.fields.empty()) {
                cur.file = entry.path().filename().string();
                cur.line = lineNo;
            }
            cur.fields[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
        }
        flush();
    }
    return all;
}

std::vector<std::uint8_t> Message(const Vector& v)
{
    if (v.Has("Text")) {
        const std::string& t = v.Get("Text");
        return {t.begin(), t.end()};
    }
    if (v.Has("Hex")) {
        const std::string& h = v.Get("Hex");
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i + 1 < h.size(); i += 2)
            out.push_back(static_cast<std::uint8_t>(std::stoul(h.substr(i, 2), nullptr, 16)));
        return out;
    }
    // "<hex byte> x <count>"
    std::string byteHex, times;
    std::size_t count = 0;
    std::istringstream(v.Get("Repeat")) >> byteHex >> times >> count;
    EXPECT_EQ(times, "x") << v.Where() << ": bad Repeat";
    const unsigned long byte = std::stoul(byteHex, nullptr, 16);
    return std::vector<std::uint8_t>(count, static_cast<std::uint8_t>(byte));
}

std::vector<std::size_t> Chunks(const Vector& v, std::size_t n)
{
    if (!v.Has("Chunks"))
        return {n};
    std::vector<std::size_t> out;
    std::istringstream in(v.Get("Chunks"));
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::stoul(item));
    return out;
}

// Splits a chunk into pieces the engine treats as one call: non-zero whole-block pieces, then
// what is left, if anything.
std::vector<std::size_t> ResplitAtBlocks(std::size_t chunk, std::uint32_t block, std::mt19937_64& rng)
{
    std::vector<std::size_t> out;
    std::size_t whole = chunk / block;
    if (chunk % block == 0 && whole != 0) {
        // Keep the last piece a whole block: an empty remainder would be a padded call.
        while (whole != 0) {
            const std::size_t take = 1 + rng() % whole;
            out.push_back(take * block);
            whole -= take;
        }
        return out;
    }
    while (whole != 0) {
        const std::size_t take = 1 + rng() % whole;
        out.push_back(take * block);
        whole -= take;
    }
    out.push_back(chunk % block);
    return out;
}

std::string EngineText(const Algo& a, std::uint64_t total, const std::vector<std::uint8_t>& msg,
                       const std::vector<std::size_t>& chunks)
{
    CBrellikSHA1Hash sha1;
    CBrellikSHA512Hash sha512;
    CBrellikHash& engine = a.block == 64 ? static_cast<CBrellikHash&>(sha1) : sha512;
    EXPECT_TRUE(engine.Init(total));
    std::size_t off = 0;
    for (std::size_t c : chunks) {
        EXPECT_TRUE(engine.HashBlock(msg.data() + off, static_cast<UINT>(c)));
        off += c;
    }
    return engine.GetHashStr().str();
}

// The engine's calls through one core directly: the padding model, then the core.
template <typename Variant>
std::string CoreEngineText(const Variant& variant, const Algo& a, std::uint64_t total,
                           const std::vector<std::uint8_t>& msg, const std::vector<std::size_t>& chunks)
{
    std::size_t off = 0;
    if constexpr (std::is_same_v<Variant, brellik::hash::Sha1Variant>) {
        std::uint32_t h[5];
        std::copy(brellik::hash::kSha1Initial, brellik::hash::kSha1Initial + 5, h);
        for (std::size_t c : chunks) {
            const auto p = hashtest::PadChunk(a, msg.data() + off, c, total);
            variant.compress(h, brellik::hash::kSha1RoundConstants, p.data(), p.size() / a.block);
            off += c;
        }
        std::uint8_t d[20];
        for (int i = 0; i < 20; ++i)
            d[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
        return hashtest::WordsText(d, 20, 4);
    } else {
        std::uint64_t h[8];
        std::copy(brellik::hash::kSha512Initial, brellik::hash::kSha512Initial + 8, h);
        for (std::size_t c : chunks) {
            const auto p = hashtest::PadChunk(a, msg.data() + off, c, total);
            variant.compress(h, p.data(), p.size() / a.block);
            off += c;
        }
        std::uint8_t d[64];
        for (int i = 0; i < 64; ++i)
            d[i] = static_cast<std::uint8_t>(h[i / 8] >> (56 - 8 * (i % 8)));
        return hashtest::WordsText(d, 64, 8);
    }
}

template <typename Stream, typename Variant>
std::string StreamText(const Variant& variant, const std::vector<std::uint8_t>& msg,
                       const std::vector<std::size_t>& splits)
{
    Stream s(variant);
    std::size_t off = 0;
    for (std::size_t n : splits) {
        s.Update(msg.data() + off, n);
        off += n;
    }
    std::uint8_t out[Stream::kDigestSize];
    s.Final(out);
    if constexpr (Stream::kDigestSize == 20)
        return brellik::hash::Sha1DigestText(out).str();
    else
        return brellik::hash::Sha512DigestText(out).str();
}

std::vector<std::size_t> RandomSplits(std::size_t n, std::mt19937_64& rng)
{
    std::vector<std::size_t> out;
    const std::size_t maxPiece = 1 + rng() % 300;
    while (n != 0) {
        const std::size_t take = std::min(n, rng() % (maxPiece + 1));
        out.push_back(take);
        n -= take;
    }
    return out;
}

template <typename Stream, typename Variant>
void CheckVector(const Vector& v, const Algo& a, const std::vector<Variant>& variants, std::mt19937_64& rng)
{
    const std::vector<std::uint8_t> msg = Message(v);
    const std::string& expected = v.Get("Digest");
    const std::uint64_t total = v.Has("Total") ? std::stoull(v.Get("Total")) : msg.size();
    const std::size_t r = msg.size() % a.block;

    if (v.Get("Kind") == "standard") {
        for (const Variant& variant : variants) {
            SCOPED_TRACE(variant.name);
            EXPECT_EQ(StreamText<Stream>(variant, msg, {msg.size()}), expected);
            for (int round = 0; round < 3; ++round)
                EXPECT_EQ(StreamText<Stream>(variant, msg, RandomSplits(msg.size(), rng)), expected);
        }
        // The engine agrees with the standard for one call unless the length is a whole number
        // of blocks or leaves exactly T bytes; whole blocks followed by the rest, with an
        // empty last call for a whole number of blocks, agree unless the rest leaves T bytes.
        if (r != 0 && r != a.block - a.tail) {
            EXPECT_EQ(EngineText(a, total, msg, {msg.size()}), expected) << "one call";
        }
        if (r != a.block - a.tail) {
            std::vector<std::size_t> calls;
            if (msg.size() >= a.block)
                calls = ResplitAtBlocks(msg.size() - r, a.block, rng);
            calls.push_back(r);
            EXPECT_EQ(EngineText(a, total, msg, calls), expected) << "whole blocks, then the rest";
        }
        return;
    }

    ASSERT_EQ(v.Get("Kind"), "engine");
    const std::vector<std::size_t> chunks = Chunks(v, msg.size());
    EXPECT_EQ(EngineText(a, total, msg, chunks), expected);
    for (const Variant& variant : variants)
        EXPECT_EQ(CoreEngineText(variant, a, total, msg, chunks), expected) << variant.name;
    std::vector<std::size_t> resplit;
    for (std::size_t c : chunks)
        for (std::size_t piece : ResplitAtBlocks(c, a.block, rng))
            resplit.push_back(piece);
    EXPECT_EQ(EngineText(a, total, msg, resplit), expected) << "resplit at whole blocks";
}

TEST(HashVectors, EveryVectorOnEveryVariant)
{
    const std::uint64_t seed = hashtest::RunSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (BRELLIK_TEST_SEED repeats it)");
    std::mt19937_64 rng(seed);

    const std::vector<Vector> vectors = LoadVectors();
    ASSERT_FALSE(vectors.empty()) << "no vectors found";
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.Where() + ": " + v.Get("Source"));
        ASSERT_TRUE(v.Has("Digest") && v.Has("Kind") && v.Has("Algorithm")) << "incomplete vector";
        if (v.Get("Algorithm") == "sha1")
            CheckVector<brellik::hash::Sha1Stream>(v, hashtest::kSha1, brellik::hash::Sha1Available(), rng);
        else if (v.Get("Algorithm") == "sha512")
            CheckVector<brellik::hash::Sha512Stream>(v, hashtest::kSha512, brellik::hash::Sha512Available(), rng);
        else
            ADD_FAILURE() << "unknown algorithm " << v.Get("Algorithm");
    }
}

}  // namespace
