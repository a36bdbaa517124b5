// Times whole vault actions on both formats in the same run, through the vault document as the
// programs use it: adding one large file to a vault (measure, encrypt, commit with its syncs),
// extracting it, and opening the vault, set beside the password hash alone.
// Prints MB/s and the strong/classic ratios.
// Usage: brellik_bench_strong_vault [SIZE_MIB] [SCRATCH_DIR]
#include "BatchUserInterface.h"
#include "BenchTiming.h"

#include <BrellikDoc.h>
#include <strong/StrongHeader.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "benchmark password";

struct Figures {
    double add = 0;
    double extract = 0;
    double open = 0;
};

// The best of three runs of each action on a vault of the one source file.
Figures Measure(bool strong, const fs::path& scratch, const std::string& source, const std::string& small)
{
    Figures best{1e30, 1e30, 1e30};
    const std::string vault = (scratch / (strong ? "strong.brl" : "classic.brl")).string();
    const std::string out = (scratch / "extracted").string();
    for (int run = 0; run < 3; ++run) {
        fs::remove(vault);
        {
            // The vault exists with its password hashed: the add is the file's work and the save.
            CBrellikDoc writer;
            Require(writer.OnNewDocument() != FALSE, "new");
            writer.SetPathName(vault.c_str(), false);
            writer.SetNewVaultStrong(strong);
            Require(writer.AddFiles({CString(small)}) != FALSE, "first add");
            best.add = std::min(best.add, Seconds([&] {
                                    Require(writer.AddFiles({CString(source)}) != FALSE && !writer.IsModified(), "add");
                                }));
        }
        CBrellikDoc doc;
        doc.SetOpenForChange(false);
        best.open =
            std::min(best.open, Seconds([&] { Require(doc.OpenDocumentFile(vault.c_str()) != FALSE, "open"); }));
        Require(doc.IsStrong() == strong, "format");
        fs::remove(out);
        best.extract =
            std::min(best.extract, Seconds([&] { Require(doc.ExtractFile(1, out.c_str()) != FALSE, "extract"); }));
        Require(fs::file_size(out) == fs::file_size(source), "extracted size");
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t sizeMiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const fs::path scratch =
        fs::path(argc > 2 ? argv[2] : fs::temp_directory_path().string()) / "brellik-strong-vault-bench";
    Require(sizeMiB > 0, "size");
    BatchUserInterface ui(kPassword);
    AfxSetUserInterface(&ui);
    fs::create_directories(scratch);

    const std::string source = (scratch / "source.bin").string();
    {
        std::vector<char> piece(1 << 20);
        std::mt19937 rng(11);
        for (char& c : piece)
            c = static_cast<char>(rng());
        std::FILE* f = std::fopen(source.c_str(), "wb");
        Require(f != nullptr, "source");
        for (std::size_t i = 0; i < sizeMiB; ++i)
            Require(std::fwrite(piece.data(), 1, piece.size(), f) == piece.size(), "source write");
        std::fclose(f);
    }

    const std::string small = (scratch / "small.txt").string();
    {
        std::FILE* f = std::fopen(small.c_str(), "wb");
        Require(f != nullptr && std::fputs("small", f) >= 0, "small");
        std::fclose(f);
    }

    // The password hash alone, at the costs of a new vault.
    double hash = 1e30;
    for (int i = 0; i < 3; ++i) {
        CStrongHeader header;
        CStrongKey key;
        hash = std::min(hash, Seconds([&] {
                            Require(CreateStrongHeader(kPassword, kStrongDefaultKdf, header, key) == StrongStatus::ok,
                                    "password hash");
                        }));
    }

    const Figures classic = Measure(false, scratch, source, small);
    const Figures strong = Measure(true, scratch, source, small);
    const double bytes = double(sizeMiB) * double(1 << 20);
    std::printf("%zu MiB file, best of three, through the vault document\n", sizeMiB);
    std::printf("%-10s %12s %12s %8s\n", "action", "classic MB/s", "strong MB/s", "ratio");
    const auto row = [&](const char* what, double c, double s) {
        std::printf("%-10s %12.1f %12.1f %8.3f\n", what, bytes / c / 1e6, bytes / s / 1e6, c / s);
    };
    row("add", classic.add, strong.add);
    row("extract", classic.extract, strong.extract);
    std::printf("\nopen: classic %.3f s, strong %.3f s; Argon2id t=%u m=%u MiB alone %.3f s (open/hash %.3f)\n",
                classic.open, strong.open, kStrongDefaultKdf.m_nOpsLimit, kStrongDefaultKdf.m_nMemKiB / 1024, hash,
                strong.open / hash);
    std::printf("target: add and extract ratios at least 0.9\n");
    fs::remove_all(scratch);
    AfxSetUserInterface(nullptr);
    return 0;
}
