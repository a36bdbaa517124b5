// Shared pieces of the fuzz targets.
#include "FuzzKit.h"

#include <brellik/BrellikEncoder.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr std::size_t kTrailer = 64;

std::uint64_t Le64(const std::string& s, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

const CBrellikAESEncoder& FuzzEncoder()
{
    static const CBrellikAESEncoder* encoder = [] {
        auto* e = new CBrellikAESEncoder;
        if (!e->Init(kFuzzPassword))
            FuzzFail("the fuzz password was refused");
        return e;
    }();
    return *encoder;
}

// Encrypts or decrypts [from, from + count) of bytes as one chain from the initial vector.
void Chain(std::string& bytes, std::size_t from, std::size_t count, bool encrypt)
{
    if (count == 0)
        return;
    CBrellikAESEncoder encoder;
    encoder = FuzzEncoder();
    auto* p = reinterpret_cast<BYTE*>(bytes.data() + from);
    const bool ok =
        encrypt ? encoder.Encrypt(p, static_cast<UINT>(count)) : encoder.Decrypt(p, static_cast<UINT>(count));
    if (!ok)
        FuzzFail("the cipher refused a whole number of blocks");
}

// The record area's end that the trailer names, when it can be one; otherwise the largest
// whole-block front before the trailer.
std::size_t RecordAreaEnd(std::uint64_t named, std::size_t length)
{
    const std::size_t before = length - kTrailer;
    if (named % 16 == 0 && named <= before)
        return static_cast<std::size_t>(named);
    return before & ~std::size_t(15);
}

void Transform(std::string& file, bool encrypt, bool plainTrailer)
{
    if (file.size() < kTrailer) {
        Chain(file, 0, file.size() & ~std::size_t(15), encrypt);
        return;
    }
    const std::size_t trailerAt = file.size() - kTrailer;
    // The trailer's plain value names the record area: read it before or after its own
    // transformation, whichever side is plain.
    if (!plainTrailer)
        Chain(file, trailerAt, kTrailer, encrypt);
    const std::size_t recordEnd = RecordAreaEnd(Le64(file, trailerAt), file.size());
    if (plainTrailer)
        Chain(file, trailerAt, kTrailer, encrypt);
    Chain(file, 0, recordEnd, encrypt);
}

}  // namespace

std::string VaultFileFromInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return std::string();
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
        Transform(file, true, true);
    return file;
}

std::string PlainFormOfVault(const std::string& stored)
{
    std::string plain = stored;
    Transform(plain, false, false);
    return plain;
}

void WriteFileOrDie(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        FuzzFail("cannot write", path);
}

std::string MakeProcessScratch(const char* tag)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("brellik-fuzz-") + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        FuzzFail("mkdtemp failed");
    // Removed when the fuzzing process ends normally; a crash leaves it for inspection.
    static std::vector<std::string> made;
    made.push_back(pattern);
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            for (const std::string& dir : made)
                std::filesystem::remove_all(dir, ec);
        });
        return true;
    }();
    (void)registered;
    return pattern;
}

void FuzzFail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
    std::abort();
}
