// Times adding and extracting through the vault document against the durable-write floor of the
// same data, in one run: `cp -r SRC DST && sync` for one large file and for a tree of files,
// `cp` + fsync for deleting one file from a vault of many, and `tar x` + sync for extracting a
// tree of tiny files. Every brellik figure ends with a sync as its peer does. Strong adds have
// the password hash taken off: the time the document spends under its wait cursor in that very
// run, which is the hash and nothing else (a light one: see AddToNewVault); extracts are timed
// after the vault is open.
// Prints the median of the runs, the ratio to the floor and the CPU time per GiB of each.
//
// Sizes come from the environment, so it can run small:
//   BRELLIK_BENCH_BIG_MIB (1024)        one file of this size
//   BRELLIK_BENCH_TREE_FILES (64), BRELLIK_BENCH_TREE_MIB (16)   a folder of such files
//   BRELLIK_BENCH_DELETE_FILES (100000) files of 4 KiB in the vault one is deleted from
//   BRELLIK_BENCH_TINY_FILES (1000000)  files of 16 bytes, 1000 to a folder, extracted
//   BRELLIK_BENCH_RUNS (3), BRELLIK_BENCH_SCRATCH (the temporary folder)
// A count of 0 leaves that part out.
#include "BatchUserInterface.h"
#include "BenchTiming.h"

#include <BrellikDoc.h>
#include <strong/StrongFormat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "benchmark password";

std::size_t Setting(const char* name, std::size_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The batch answers, and a clock on the wait cursor: the document shows it while it hashes a
// password, on the thread that hashes, so what it covers is the hash's wall and CPU time.
class WaitTimingInterface : public BatchUserInterface {
public:
    using BatchUserInterface::BatchUserInterface;
    void BeginWaitCursor() override
    {
        if (m_nDepth++ == 0) {
            m_start = std::chrono::steady_clock::now();
            m_startCpu = ThreadCpuSeconds();
        }
    }
    void EndWaitCursor() override
    {
        if (--m_nDepth == 0) {
            m_waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
            m_waitedCpu += ThreadCpuSeconds() - m_startCpu;
        }
    }
    double Waited() const { return m_waited; }
    double WaitedCpu() const { return m_waitedCpu; }

private:
    int m_nDepth = 0;
    std::chrono::steady_clock::time_point m_start;
    double m_startCpu = 0;
    double m_waited = 0;
    double m_waitedCpu = 0;
};

WaitTimingInterface* g_pUi = nullptr;

struct Timing {
    double wall = 0;
    double cpu = 0;
    double hash = 0;  // the password hash's wall time, already taken off wall
};

// Median of runs: prepare (untimed), then work; the CPU time is this process's and its
// children's over the work. Time under the wait cursor (a password hash) is taken off both.
Timing Median(std::size_t runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<Timing> all;
    for (std::size_t i = 0; i < runs; ++i) {
        prepare();
        ::sync();
        const double cpu0 = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
        const double waited0 = g_pUi->Waited();
        const double waitedCpu0 = g_pUi->WaitedCpu();
        const double wall = Seconds(work);
        const double hash = g_pUi->Waited() - waited0;
        const double hashCpu = g_pUi->WaitedCpu() - waitedCpu0;
        all.push_back({wall - hash, CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - cpu0 - hashCpu, hash});
    }
    std::sort(all.begin(), all.end(), [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
    return all[all.size() / 2];
}

// One timed piece of work and what readies it (untimed).
struct Step {
    std::function<void()> prepare;
    std::function<void()> work;
};

// Median of each step over runs rounds, the steps taken in turn within each round.
std::vector<Timing> Interleaved(std::size_t runs, const std::vector<Step>& steps)
{
    std::vector<std::vector<Timing>> all(steps.size());
    for (std::size_t round = 0; round < runs; ++round)
        for (std::size_t i = 0; i < steps.size(); ++i)
            all[i].push_back(Median(1, steps[i].prepare, steps[i].work));
    std::vector<Timing> medians;
    for (std::vector<Timing>& timings : all) {
        std::sort(timings.begin(), timings.end(), [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
        medians.push_back(timings[timings.size() / 2]);
    }
    return medians;
}

void Shell(const std::string& command) { Require(std::system(command.c_str()) == 0, command.c_str()); }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void WriteRandomFile(const fs::path& path, std::size_t bytes, std::mt19937& rng)
{
    std::vector<char> piece(std::min<std::size_t>(bytes, 1 << 20));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Require(f != nullptr, "source file");
    for (std::size_t done = 0; done < bytes;) {
        for (char& c : piece)
            c = static_cast<char>(rng());
        const std::size_t n = std::min(piece.size(), bytes - done);
        Require(std::fwrite(piece.data(), 1, n, f) == n, "source write");
        done += n;
    }
    std::fclose(f);
}

void Header()
{
    std::printf("%-46s %9s %9s %7s %10s %8s\n", "work (median)", "brellik-s", "floor-s", "ratio", "cpu-s/GiB",
                "hash-s");
}

void Row(const std::string& what, const Timing& ours, const Timing& floor, double bytes)
{
    const double gib = bytes / double(1ull << 30);
    std::printf("%-46s %9.3f %9.3f %7.3f %10.3f %8.3f\n", what.c_str(), ours.wall, floor.wall, ours.wall / floor.wall,
                gib > 0 ? ours.cpu / gib : 0.0, ours.hash);
    std::fflush(stdout);
}

void OpenVault(CBrellikDoc& doc, const fs::path& vault, bool strong)
{
    Require(doc.OpenDocumentFile(vault.c_str()) != FALSE, "open");
    Require(doc.IsStrong() == strong, "format");
}

// lightHash: the strong password hash at its least costs, for an add that is timed. Its time is
// taken off either way, but the default hash pauses the writing for a second, and on a virtual
// machine that hands free memory back to its host, the pages of the vault just removed are gone
// by then: the add that follows pays for them again (about 0.7 s per GiB here, for a classic add
// after a pause of the same length as much as for a strong one).
void AddToNewVault(const fs::path& vault, const fs::path& source, bool strong, bool lightHash = false)
{
    CBrellikDoc doc;
    Require(doc.OnNewDocument() != FALSE, "new");
    doc.SetPathName(vault.c_str(), false);
    doc.SetNewVaultStrong(strong);
    if (strong && lightHash)
        doc.SetStrongKdf({kStrongMinOpsLimit, kStrongMinMemKiB});
    Require(doc.AddFiles({CString(source.string())}) != FALSE && !doc.IsModified(), "add");
}

// Add to a new vault and extract-all of source, in both formats, against copying it. Each
// round times the floor and both formats once, in turn: this disk's speed drifts by a third over
// minutes, and measured in blocks the drift would count as a difference between them.
void AddAndExtract(const std::string& label, const fs::path& source, double bytes, const fs::path& scratch,
                   std::size_t runs)
{
    const fs::path copy = scratch / "copy";
    const auto copyFloor = Step{[&] { fs::remove_all(copy); },
                                [&] { Shell("cp -r " + Quoted(source) + " " + Quoted(copy) + " && sync"); }};
    const fs::path vaults[2] = {scratch / "classic.brl", scratch / "strong.brl"};
    const auto add = [&](bool strong) {
        const fs::path& vault = vaults[strong ? 1 : 0];
        return Step{[&vault] { fs::remove(vault); },
                    [&vault, &source, strong] {
                        AddToNewVault(vault, source, strong, true);
                        ::sync();
                    }};
    };
    const std::vector<Timing> adds = Interleaved(runs, {copyFloor, add(false), add(true)});
    Row("classic add " + label, adds[1], adds[0], bytes);
    Row("strong add " + label, adds[2], adds[0], bytes);

    CBrellikDoc docs[2];
    const fs::path outs[2] = {scratch / "out-classic", scratch / "out-strong"};
    const auto extract = [&](bool strong) {
        CBrellikDoc& doc = docs[strong ? 1 : 0];
        doc.SetOpenForChange(false);
        OpenVault(doc, vaults[strong ? 1 : 0], strong);
        doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
        const fs::path& out = outs[strong ? 1 : 0];
        return Step{[&out] {
                        fs::remove_all(out);
                        fs::create_directories(out);
                    },
                    [&doc, &out] {
                        Require(doc.ExtractAll(CString(out.string()), FALSE) != FALSE, "extract-all");
                        ::sync();
                    }};
    };
    const std::vector<Timing> extracts = Interleaved(runs, {copyFloor, extract(false), extract(true)});
    Row("classic extract-all " + label, extracts[1], extracts[0], bytes);
    Row("strong extract-all " + label, extracts[2], extracts[0], bytes);
    fs::remove_all(copy);
    for (int i = 0; i < 2; ++i) {
        fs::remove_all(outs[i]);
        fs::remove(vaults[i]);
    }
}

fs::path StateFolder(const fs::path& scratch) { return scratch / "state"; }

void DeleteOne(std::size_t files, const fs::path& scratch, std::size_t runs, std::mt19937& rng)
{
    const fs::path tree = scratch / "many";
    fs::create_directories(tree);
    for (std::size_t i = 0; i < files; ++i)
        WriteRandomFile(tree / ("f" + std::to_string(i)), 4096, rng);
    for (const bool strong : {false, true}) {
        const fs::path base = scratch / "base.brl";
        const fs::path vault = scratch / "v.brl";
        AddToNewVault(base, tree, strong);
        const Timing floor = Median(
            runs, [&] { fs::remove(vault); },
            [&] { Shell("cp " + Quoted(base) + " " + Quoted(vault) + " && sync " + Quoted(vault)); });
        // Each run opens a fresh copy (untimed) and deletes the record in the middle.
        std::unique_ptr<CBrellikDoc> doc;
        const Timing ours = Median(
            runs,
            [&] {
                doc.reset();
                fs::copy_file(base, vault, fs::copy_options::overwrite_existing);
                fs::remove_all(StateFolder(scratch));  // the state the last run's delete recorded
                doc = std::make_unique<CBrellikDoc>();
                OpenVault(*doc, vault, strong);
            },
            [&] { Require(doc->DeleteEntry(static_cast<int>(files / 2)) != FALSE && !doc->IsModified(), "delete"); });
        doc.reset();
        Row(std::string(strong ? "strong" : "classic") + " delete 1 of " + std::to_string(files) + " / cp+fsync", ours,
            floor, double(fs::file_size(base)));
        fs::remove(base);
        fs::remove(vault);
    }
    fs::remove_all(tree);
}

void ExtractTiny(std::size_t files, const fs::path& scratch, std::size_t runs, std::mt19937& rng)
{
    const fs::path tree = scratch / "tiny";
    for (std::size_t i = 0; i < files; ++i) {
        const fs::path folder = tree / ("d" + std::to_string(i / 1000));
        if (i % 1000 == 0)
            fs::create_directories(folder);
        WriteRandomFile(folder / ("f" + std::to_string(i)), 16, rng);
    }
    const fs::path tar = scratch / "tiny.tar";
    Shell("tar cf " + Quoted(tar) + " -C " + Quoted(scratch) + " tiny");
    const fs::path out = scratch / "out";
    const auto fresh = [&] {
        fs::remove_all(out);
        fs::create_directories(out);
    };
    const Timing floor =
        Median(runs, fresh, [&] { Shell("tar xf " + Quoted(tar) + " -C " + Quoted(out) + " && sync"); });
    for (const bool strong : {false, true}) {
        const fs::path vault = scratch / "v.brl";
        AddToNewVault(vault, tree, strong);
        CBrellikDoc doc;
        doc.SetOpenForChange(false);
        OpenVault(doc, vault, strong);
        doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
        const Timing ours = Median(runs, fresh, [&] {
            Require(doc.ExtractAll(CString(out.string()), FALSE) != FALSE, "extract-all");
            ::sync();
        });
        Row(std::string(strong ? "strong" : "classic") + " extract-all " + std::to_string(files) + " x 16 B / tar x",
            ours, floor, double(files) * 16);
        fs::remove(vault);
    }
    fs::remove_all(out);
    fs::remove_all(tree);
    fs::remove(tar);
}

}  // namespace

int main()
{
    const std::size_t runs = std::max<std::size_t>(1, Setting("BRELLIK_BENCH_RUNS", 3));
    const std::size_t bigMiB = Setting("BRELLIK_BENCH_BIG_MIB", 1024);
    const std::size_t treeFiles = Setting("BRELLIK_BENCH_TREE_FILES", 64);
    const std::size_t treeMiB = Setting("BRELLIK_BENCH_TREE_MIB", 16);
    const std::size_t deleteFiles = Setting("BRELLIK_BENCH_DELETE_FILES", 100000);
    const std::size_t tinyFiles = Setting("BRELLIK_BENCH_TINY_FILES", 1000000);
    const char* scratchSetting = std::getenv("BRELLIK_BENCH_SCRATCH");
    const fs::path scratch = fs::path(scratchSetting != nullptr ? scratchSetting : fs::temp_directory_path().string()) /
                             "brellik-write-floor-bench";
    WaitTimingInterface ui(kPassword);
    g_pUi = &ui;
    AfxSetUserInterface(&ui);
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // The vaults' rollback record is kept in the scratch folder, not the user's: a vault copied
    // back between runs would otherwise be reported older than a state of it seen before.
    ::setenv("XDG_STATE_HOME", fs::absolute(StateFolder(scratch)).c_str(), 1);
    std::mt19937 rng(7);

    Header();
    if (bigMiB > 0) {
        const fs::path big = scratch / "big";
        fs::create_directories(big);
        WriteRandomFile(big / "big.bin", bigMiB << 20, rng);
        AddAndExtract("1 x " + std::to_string(bigMiB) + " MiB / cp -r+sync", big, double(bigMiB << 20), scratch, runs);
        fs::remove_all(big);
    }
    if (treeFiles > 0 && treeMiB > 0) {
        const fs::path tree = scratch / "tree";
        fs::create_directories(tree);
        for (std::size_t i = 0; i < treeFiles; ++i)
            WriteRandomFile(tree / ("f" + std::to_string(i)), treeMiB << 20, rng);
        AddAndExtract(std::to_string(treeFiles) + " x " + std::to_string(treeMiB) + " MiB / cp -r+sync", tree,
                      double(treeFiles * (treeMiB << 20)), scratch, runs);
        fs::remove_all(tree);
    }
    if (deleteFiles > 1)
        DeleteOne(deleteFiles, scratch, runs, rng);
    if (tinyFiles > 0)
        ExtractTiny(tinyFiles, scratch, runs, rng);
    std::printf("targets: add and extract-all at most 1.15x, delete at most 1.1x, tiny extract-all at most 1.1x\n");
    fs::remove_all(scratch);
    AfxSetUserInterface(nullptr);
    return 0;
}
