// Run by the temporary-file tests under a umask set before it starts: makes a saved file and an
// output in the folder given, and fails when anything calls umask() once main has begun.
#include <framework/DirectoryHandle.h>
#include <framework/MirrorFile.h>
#include <framework/OutputFile.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_running{false};
std::atomic<int> g_calls{0};
}  // namespace

// Stands in for the C library's umask for the framework too, counting the calls made at run time.
extern "C" __attribute__((visibility("default"))) mode_t umask(mode_t mask) noexcept
{
    if (g_running.load())
        ++g_calls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    g_running = true;
    const std::string dir = argv[1];
    try {
        CMirrorFile saved;
        if (!saved.Open((dir + "/saved").c_str(), CFile::modeCreate | CFile::modeWrite))
            return 3;
        saved.Close();
        CDirectoryHandle folder;
        if (folder.OpenChosen(dir.c_str()) != CDirectoryHandle::Result::opened)
            return 4;
        COutputFile output;
        CFileException error;
        if (output.Create(folder, "output", COutputFile::Existing::refuse, {}, &error) != COutputFile::Refusal::none)
            return 5;
        output.Close();
    } catch (const CException&) {
        return 6;
    }
    std::printf("umask calls at run time: %d\n", g_calls.load());
    return g_calls.load() == 0 ? 0 : 1;
}
