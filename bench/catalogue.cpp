// Times hostile catalogues and trees: version-2 vaults whose folders form one parent chain
// (open, list, verify and Extract All at 1,000 and 2,000 levels; open and list at 16,000 and
// 40,000 levels, the last being past the longest folder path the Windows program makes), and
// the add of a tree of folders that all link to each other; and 50,000 files in one folder whose
// path has 16,000 components (version 3: one folder storing that path; version 2: a chain of
// 16,000 folders), listed and extracted by brellik-cli itself. Each case runs in a child process
// of its own, so the peak memory printed is that case's alone.
#include "BatchUserInterface.h"
#include "BenchTiming.h"

#include <BrellikDoc.h>
#include <classic/ClassicLayout.h>
#include <VaultInspection.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "deep";

// A version-2 vault (folders store no path) of one chain of levels folders named "d", each
// holding one small file.
void WriteChainVault(const std::string& path, int levels)
{
    auto* encoder = new CBrellikAESEncoder;
    Require(encoder->Init(kPassword), "password");
    CBrellikFile file(encoder);
    Require(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite) != FALSE, "create the vault");
    CArchive ar(&file, CArchive::store);
    BYTE header[kVaultHeaderSize] = {0x09, 0x07, 0x00, 0x20, 2};
    ar.Write(header, kVaultHeaderSize);
    ar.WriteCount(static_cast<ULONGLONG>(levels));
    for (int i = 0; i < levels; ++i)
        ar << CString("f") << ULONGLONG(4) << LONG(i);
    ar.WriteCount(static_cast<ULONGLONG>(levels));
    for (int i = 0; i < levels; ++i)
        ar << CString("d") << LONG(i - 1);
    ar.Flush();
    const ULONGLONG recordArea = file.GetLength();
    for (int i = 0; i < levels; ++i) {
        ar.Flush();
        file.Reset();
        ar.Write("data", 4);
    }
    ar.Flush();
    file.Reset();
    BYTE trailer[kVaultTrailerSize] = {};
    for (int i = 0; i < 8; ++i)
        trailer[i] = BYTE(recordArea >> (8 * i));
    ar.Write(trailer, kVaultTrailerSize);
    ar.Close();
    file.Close();
}

// 50,000 one-byte files in one folder 16,000 components deep. Version 3 stores that path in
// a single folder record; version 2 has no paths and makes it a chain of 16,000 folders.
constexpr int kDeepComponents = 16000;
constexpr int kDeepFiles = 50000;

void WriteDeepVault(const std::string& path, DWORD version)
{
    auto* encoder = new CBrellikAESEncoder;
    Require(encoder->Init(kPassword), "password");
    CBrellikFile file(encoder);
    Require(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite) != FALSE, "create the vault");
    CArchive ar(&file, CArchive::store);
    BYTE header[kVaultHeaderSize] = {0x09, 0x07, 0x00, 0x20, static_cast<BYTE>(version)};
    ar.Write(header, kVaultHeaderSize);
    const int folders = version < 3 ? kDeepComponents : 1;
    ar.WriteCount(static_cast<ULONGLONG>(kDeepFiles));
    for (int i = 0; i < kDeepFiles; ++i)
        ar << CString("f" + std::to_string(i)) << ULONGLONG(1) << LONG(folders - 1);
    ar.WriteCount(static_cast<ULONGLONG>(folders));
    if (version < 3) {
        for (int i = 0; i < folders; ++i)
            ar << CString("d") << LONG(i - 1);
    } else {
        std::string deep = "d";
        for (int i = 1; i < kDeepComponents; ++i)
            deep += "\\d";
        ar << CString("d") << LONG(-1) << CString(deep);
    }
    ar.Flush();
    const ULONGLONG recordArea = file.GetLength();
    for (int i = 0; i < kDeepFiles; ++i) {
        ar.Flush();
        file.Reset();
        ar.Write("x", 1);
    }
    ar.Flush();
    file.Reset();
    BYTE trailer[kVaultTrailerSize] = {};
    for (int i = 0; i < 8; ++i)
        trailer[i] = BYTE(recordArea >> (8 * i));
    ar.Write(trailer, kVaultTrailerSize);
    ar.Close();
    file.Close();
}

// Runs brellik-cli with its output to /dev/null; prints its time, peak memory and status.
void RunCli(const std::string& label, std::vector<std::string> args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), BRELLIK_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    const double seconds = Seconds([&] {
        Require(::posix_spawn(&pid, BRELLIK_CLI_PATH, &actions, nullptr, argv.data(), environ) == 0, "run brellik-cli");
        ::wait4(pid, &status, 0, &usage);
    });
    posix_spawn_file_actions_destroy(&actions);
    std::printf("%-44s %8.2f s  peak %7.1f MiB%s\n", label.c_str(), seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  (failed)");
    std::fflush(stdout);
}

// Removes a tree of any depth through folder handles (a path to its bottom may be too long).
void RemoveBelow(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& n : names) {
        if (::unlinkat(dirFd, n.c_str(), 0) == 0)
            continue;
        const int child = ::openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            RemoveBelow(child);
            ::close(child);
        }
        (void)::unlinkat(dirFd, n.c_str(), AT_REMOVEDIR);
    }
}

// The list command's work: every file's folder path and name.
std::size_t ListBytes(const CBrellikDoc& doc)
{
    std::size_t bytes = 0;
    for (int i = 0; i < doc.m_files.GetSize(); ++i)
        bytes += StoredPathOf(doc, i).str().size() + 1;
    return bytes;
}

// Runs a case in a child; prints its line with the child's peak resident memory.
void InChild(const std::string& label, const std::function<std::string()>& work)
{
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        BatchUserInterface ui(kPassword);
        AfxSetUserInterface(&ui);
        const std::string line = work();
        std::printf("%-44s %s", label.c_str(), line.c_str());
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    std::printf("  peak %7.1f MiB%s\n", static_cast<double>(usage.ru_maxrss) / 1024.0,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  (failed)");
}

}  // namespace

int main(int argc, char** argv)
{
    // "deep" runs the brellik-cli cases alone.
    const bool onlyDeep = argc > 1 && std::string(argv[1]) == "deep";
    const fs::path work = fs::temp_directory_path() / ("brellik-catalogue-" + std::to_string(::getpid()));
    fs::create_directories(work);
    if (!onlyDeep)
        std::printf("Version-2 parent chains (one file per level):\n");
    for (const int levels : {1000, 2000, 16000, 40000}) {
        if (onlyDeep)
            break;
        const std::string vault = (work / ("chain" + std::to_string(levels) + ".brl")).string();
        WriteChainVault(vault, levels);
        const double kib = static_cast<double>(fs::file_size(vault)) / 1024.0;
        InChild(std::to_string(levels) + " levels, open and list", [&] {
            CBrellikDoc doc;
            bool opened = false;
            const double open = Seconds([&] { opened = doc.OnOpenDocument(vault.c_str()) != FALSE; });
            if (!opened)
                return AfxFormat("vault %.0f KiB: refused as damaged in %.1f ms", kib, open * 1000.0).str();
            std::size_t bytes = 0;
            const double list = Seconds([&] { bytes = ListBytes(doc); });
            return AfxFormat("vault %.0f KiB: open %.1f ms, list %.1f ms (%.1f MiB listed)", kib, open * 1000.0,
                             list * 1000.0, static_cast<double>(bytes) / 1048576.0)
                .str();
        });
        if (levels > 2000)
            continue;
        InChild(std::to_string(levels) + " levels, verify and Extract All", [&] {
            CBrellikDoc doc;
            Require(doc.OnOpenDocument(vault.c_str()) != FALSE, "open");
            doc.SetPathName(vault.c_str(), false);
            VaultCheck check;
            const double verify = Seconds([&] { check = CheckVaultFile(doc, [](int) {}); });
            Require(check.sound, "verify");
            const fs::path out = work / ("out" + std::to_string(levels));
            fs::create_directories(out);
            doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
            const double all = Seconds([&] { Require(doc.ExtractAll(out.c_str(), FALSE) != FALSE, "extract"); });
            const int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
            RemoveBelow(fd);
            ::close(fd);
            return AfxFormat("verify %.1f ms, Extract All %.1f ms", verify * 1000.0, all * 1000.0).str();
        });
    }

    const fs::path bomb = work / "bomb";
    if (!onlyDeep) {
        std::printf("\nA tree of 8 folders, each holding a link to every other:\n");
        for (int i = 0; i < 8; ++i) {
            fs::create_directories(bomb / ("d" + std::to_string(i)));
            std::ofstream(bomb / ("d" + std::to_string(i)) / "f.txt") << "x";
        }
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                if (i != j)
                    fs::create_directory_symlink(bomb / ("d" + std::to_string(j)),
                                                 bomb / ("d" + std::to_string(i)) / ("to" + std::to_string(j)));
        InChild("add", [&] {
            CBrellikDoc doc;
            Require(doc.OnNewDocument() != FALSE, "new");
            const double add = Seconds([&] { (void)doc.AddFolder(bomb.c_str(), -1); });
            return AfxFormat("%.1f ms: %d folders, %d files", add * 1000.0, doc.m_folders.GetSize(),
                             doc.m_files.GetSize())
                .str();
        });
    }

    std::printf("\n%d files in one folder of %d components, by brellik-cli:\n", kDeepFiles, kDeepComponents);
    const std::string password = (work / "password").string();
    std::ofstream(password) << kPassword << "\n";
    for (const DWORD version : {3u, 2u}) {
        const std::string vault = (work / ("deep" + std::to_string(version) + ".brl")).string();
        WriteDeepVault(vault, version);
        const std::string v =
            "version " + std::to_string(version) + " (" + std::to_string(fs::file_size(vault) / 1024) + " KiB), ";
        RunCli(v + "list", {"list", vault, "--password-file", password});
        RunCli(v + "list --json", {"list", "--json", vault, "--password-file", password});
        const fs::path out = work / ("deep-out" + std::to_string(version));
        fs::create_directories(out);
        RunCli(v + "extract-all",
               {"extract-all", vault, out.string(), "--no-vault-folder", "--password-file", password});
        // A tree too deep for one path: rm walks it by handles.
        Require(std::system(("rm -rf '" + out.string() + "'").c_str()) == 0, "remove the extracted tree");
    }

    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
