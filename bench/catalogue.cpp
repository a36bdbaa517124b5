// Times hostile catalogues and trees: version-2 vaults whose folders form one parent chain
// (open, list, verify and Extract All at 1,000 and 2,000 levels; open and list at 16,000 and
// 40,000 levels, the last being past the longest folder path the Windows program makes), and
// the add of a tree of folders that all link to each other. Each case runs in a child process
// of its own, so the peak memory printed is that case's alone.
#include "BatchUserInterface.h"
#include "BenchTiming.h"

#include <BrellikDoc.h>
#include <VaultFormat.h>
#include <VaultInspection.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

int main()
{
    const fs::path work = fs::temp_directory_path() / ("brellik-catalogue-" + std::to_string(::getpid()));
    fs::create_directories(work);
    std::printf("Version-2 parent chains (one file per level):\n");
    for (const int levels : {1000, 2000, 16000, 40000}) {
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

    std::printf("\nA tree of 8 folders, each holding a link to every other:\n");
    const fs::path bomb = work / "bomb";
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
        return AfxFormat("%.1f ms: %d folders, %d files", add * 1000.0, doc.m_folders.GetSize(), doc.m_files.GetSize())
            .str();
    });
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
