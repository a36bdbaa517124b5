// Times the strong format beside the classic one in the same run: the password hash at the costs
// new vaults use, then 1 GiB sealed and opened in memory and through files (the work of adding a
// file to a vault and extracting it), against the classic encoder and stream on the same bytes.
// Prints MB/s and the strong/classic ratios.
// Usage: brellik_bench_strong [SIZE_MIB] [SCRATCH_DIR]
#include <strong/StrongVaultFile.h>

#include <brellik/BrellikEncoder.h>
#include <framework/File.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPiece = 1 << 20;

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of three, as the least disturbed by the rest of the machine.
double Best(const std::function<void()>& work)
{
    double best = Seconds(work);
    for (int i = 0; i < 2; ++i)
        best = std::min(best, Seconds(work));
    return best;
}

void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

void Row(const char* what, double bytes, double classic, double strong)
{
    const double classicRate = bytes / classic / 1e6;
    const double strongRate = bytes / strong / 1e6;
    std::printf("%-28s %12.1f %12.1f %8.3f\n", what, classicRate, strongRate, strongRate / classicRate);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t sizeMiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const fs::path scratch = fs::path(argc > 2 ? argv[2] : fs::temp_directory_path().string()) / "brellik-strong-bench";
    Require(sizeMiB > 0 && StrongCryptoReady(), "setup");
    const ULONGLONG total = ULONGLONG(sizeMiB) << 20;

    // The password hash at the costs of a new vault.
    CStrongHeader header;
    CStrongKey vaultKey;
    std::vector<double> kdf;
    for (int i = 0; i < 3; ++i)
        kdf.push_back(Seconds([&] {
            Require(CreateStrongHeader("benchmark password", kStrongDefaultKdf, header, vaultKey) == StrongStatus::ok,
                    "password hash");
        }));
    std::sort(kdf.begin(), kdf.end());
    std::printf("Argon2id t=%u m=%u MiB: %.3f s (median of 3)\n", kStrongDefaultKdf.m_nOpsLimit,
                kStrongDefaultKdf.m_nMemKiB / 1024, kdf[1]);

    // Opening: the password hash and then the catalogue, for a vault of 10,000 entries.
    fs::create_directories(scratch);
    {
        const std::string vaultPath = (scratch / "open.brl").string();
        CStrongCatalogue catalogue;
        std::string records;
        for (int i = 0; i < 10000; ++i) {
            catalogue.m_blocks.push_back(NewStrongBlockRef(0));
            records += "\x0cfile-" + std::to_string(100000 + i) + std::string(12, '\0');
        }
        catalogue.m_records.assign(records.begin(), records.end());
        {
            CFile out(vaultPath.c_str(), CFile::modeCreate | CFile::modeWrite);
            WriteStrongPrologue(out, header, vaultKey, catalogue);
            for (const CStrongBlockRef& ref : catalogue.m_blocks) {
                CFile empty;
                Require(empty.Open("/dev/null", CFile::modeRead), "/dev/null");
                Require(WriteStrongBlock(empty, ref, vaultKey, out), "empty block");
            }
            out.Close();
        }
        // The best of three opens, with the share of its password hash.
        double bestOpen = 0, bestHash = 0;
        for (int run = 0; run < 3; ++run) {
            double hash = 0;
            const double open = Seconds([&] {
                CFile in(vaultPath.c_str(), CFile::modeRead);
                CStrongVaultImage image;
                CStrongKey key;
                hash = Seconds([&] {
                    Require(ReadStrongHeader(in, image) == StrongStatus::ok &&
                                UnwrapStrongVaultKey(image.m_header, "benchmark password", key) == StrongStatus::ok,
                            "unwrap");
                });
                Require(ReadStrongCatalogue(in, key, image) == StrongStatus::ok, "catalogue");
            });
            if (run == 0 || open < bestOpen) {
                bestOpen = open;
                bestHash = hash;
            }
        }
        std::printf("open of 10,000 entries: %.3f s, of which the password hash %.3f s\n", bestOpen, bestHash);
    }

    CBrellikAESEncoder master;
    Require(master.Init("benchmark password"), "classic key");

    std::vector<BYTE> plain(kPiece);
    std::mt19937 rng(7);
    for (BYTE& b : plain)
        b = static_cast<BYTE>(rng());
    std::vector<BYTE> work(kPiece);
    std::vector<BYTE> sealed(kPiece + kPiece / kStrongChunkBytes * kStrongTagBytes);
    const std::size_t pieces = sizeMiB;

    std::printf("\n%-28s %12s %12s %8s\n", "1 GiB-scaled work", "classic MB/s", "strong MB/s", "ratio");
    // In memory: the classic stream copies each piece before encrypting it; the strong writer
    // seals into its own buffer.
    const double classicEncrypt = Best([&] {
        CBrellikAESEncoder encoder;
        encoder = master;
        for (std::size_t i = 0; i < pieces; ++i) {
            std::memcpy(work.data(), plain.data(), kPiece);
            Require(encoder.Encrypt(work.data(), kPiece), "encrypt");
        }
    });
    const CStrongBlockRef ref = NewStrongBlockRef(total);
    const CStrongKey contentKey = DeriveStrongSubkey(vaultKey, StrongKeyPurpose::content);
    const double strongSeal = Best([&] {
        CStrongBlockWriter writer(contentKey, ref);
        for (std::size_t i = 0; i < pieces; ++i)
            writer.Seal(plain.data(), kPiece, sealed.data());
    });
    Row("encrypt in memory", double(total), classicEncrypt, strongSeal);

    const double classicDecrypt = Best([&] {
        CBrellikAESEncoder encoder;
        encoder = master;
        for (std::size_t i = 0; i < pieces; ++i) {
            std::memcpy(work.data(), plain.data(), kPiece);
            Require(encoder.Decrypt(work.data(), kPiece), "decrypt");
        }
    });
    // Opening needs real ciphertext: one sealed piece of a block of one piece's size, opened again
    // and again (each time from a fresh reader, as the chunks' nonces demand).
    const CStrongBlockRef pieceRef = NewStrongBlockRef(kPiece);
    {
        CStrongBlockWriter writer(contentKey, pieceRef);
        writer.Seal(plain.data(), kPiece, sealed.data());
    }
    const double strongOpen = Best([&] {
        for (std::size_t i = 0; i < pieces; ++i) {
            CStrongBlockReader reader(contentKey, pieceRef);
            std::size_t length = 0;
            Require(reader.Open(sealed.data(), sealed.size(), work.data(), length), "open");
        }
    });
    Row("decrypt in memory", double(total), classicDecrypt, strongOpen);

    // Through files, as adding and extracting do: source file to sealed file and back.
    const std::string source = (scratch / "source").string();
    {
        CFile out(source.c_str(), CFile::modeCreate | CFile::modeWrite);
        for (std::size_t i = 0; i < pieces; ++i)
            out.Write(plain.data(), kPiece);
        out.Close();
    }
    const std::string classicStored = (scratch / "classic").string();
    const std::string strongStored = (scratch / "strong").string();
    const std::string extracted = (scratch / "extracted").string();
    const double classicAdd = Best([&] {
        CBrellikAESEncoder encoder;
        encoder = master;
        CFile in(source.c_str(), CFile::modeRead);
        CFile out(classicStored.c_str(), CFile::modeCreate | CFile::modeWrite);
        for (std::size_t i = 0; i < pieces; ++i) {
            Require(in.Read(work.data(), kPiece) == kPiece, "read");
            Require(encoder.Encrypt(work.data(), kPiece), "encrypt");
            out.Write(work.data(), kPiece);
        }
        out.Close();
    });
    const CStrongBlockRef fileRef = NewStrongBlockRef(total);
    const double strongAdd = Best([&] {
        CFile in(source.c_str(), CFile::modeRead);
        CFile out(strongStored.c_str(), CFile::modeCreate | CFile::modeWrite);
        Require(WriteStrongBlock(in, fileRef, vaultKey, out), "seal file");
        out.Close();
    });
    Row("add (file to stored block)", double(total), classicAdd, strongAdd);

    const double classicExtract = Best([&] {
        CBrellikAESEncoder encoder;
        encoder = master;
        CFile in(classicStored.c_str(), CFile::modeRead);
        CFile out(extracted.c_str(), CFile::modeCreate | CFile::modeWrite);
        for (std::size_t i = 0; i < pieces; ++i) {
            Require(in.Read(work.data(), kPiece) == kPiece, "read");
            Require(encoder.Decrypt(work.data(), kPiece), "decrypt");
            out.Write(work.data(), kPiece);
        }
        out.Close();
    });
    const double strongExtract = Best([&] {
        CFile in(strongStored.c_str(), CFile::modeRead);
        CFile out(extracted.c_str(), CFile::modeCreate | CFile::modeWrite);
        Require(ReadStrongBlock(in, 0, fileRef, vaultKey,
                                [&](const BYTE* data, std::size_t length) {
                                    out.Write(data, static_cast<UINT>(length));
                                }) == StrongStatus::ok,
                "open file");
        out.Close();
    });
    Row("extract (stored block to file)", double(total), classicExtract, strongExtract);
    fs::remove_all(scratch);
    std::printf("\nworkers beside the caller: up to 7; target: every ratio at least 0.9\n");
    return 0;
}
