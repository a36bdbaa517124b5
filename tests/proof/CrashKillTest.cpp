// Kills brellik-cli with SIGKILL at many moments of saving a vault of tens of MiB: afterwards
// the vault is byte for byte the old one or the new one and verifies. The new file has no name
// while it is written, so a kill leaves nothing; only one in the instant between its naming and
// the rename can leave a marked temporary file, which the next save removes.
#include "ProofKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(BRELLIK_CLI_PATH));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(BRELLIK_CLI_PATH, argv.data());
        ::_exit(127);
    }
    return pid;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int RunCli(const std::vector<std::string>& args)
{
    const int status = WaitFor(Spawn(args));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(CrashKillTest, KilledSaveLeavesTheOldOrTheNewVault)
{
    TempDir dir;
    const fs::path vaultDir = dir.path() / "vault";
    fs::create_directories(vaultDir);
    const std::string vault = (vaultDir / "v.brl").string();
    const std::string password = dir / "password";
    WriteWholeFile(password, "killed in mid-save\n");
    const std::string first = dir / "first.bin";
    const std::string second = dir / "second.bin";
    WriteWholeFile(first, Pattern(24u << 20, 1));
    WriteWholeFile(second, Pattern(16u << 20, 2));
    const std::vector<std::string> addSecond = {"add", vault, second, "--password-file", password, "-q"};

    ASSERT_EQ(RunCli({"add", vault, first, "--password-file", password, "-q"}), 0);
    const std::string before = ReadWholeFile(vault);
    ASSERT_GT(before.size(), 20u << 20);

    // The new vault is the same bytes every time; three saves also give the save's duration.
    std::string after;
    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i) {
        WriteWholeFile(vault, before);
        const auto start = Clock::now();
        ASSERT_EQ(RunCli(addSecond), 0);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        const std::string made = ReadWholeFile(vault);
        if (i == 0)
            after = made;
        ASSERT_EQ(made, after) << "saving the same change twice gave different bytes";
    }
    ASSERT_GT(after.size(), before.size());
    std::sort(seconds.begin(), seconds.end());
    const double save = seconds[1];

    const std::string marked = ".v.brl" + std::string(CMirrorFile::kMirrorMarker);
    constexpr int kPoints = 120;
    int keptOld = 0, gotNew = 0, finished = 0, withLeftover = 0;
    for (int i = 0; i < kPoints; ++i) {
        const double delay = save * (i + 0.5) / kPoints;
        SCOPED_TRACE("kill after " + std::to_string(delay) + " s");
        WriteWholeFile(vault, before);
        const pid_t pid = Spawn(addSecond);
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        ::kill(pid, SIGKILL);
        const int status = WaitFor(pid);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            ++finished;
        }

        const std::string now = ReadWholeFile(vault);
        const bool isOld = now == before;
        const bool isNew = now == after;
        ASSERT_TRUE(isOld || isNew) << "the vault is neither the old nor the new one (" << now.size() << " bytes)";
        keptOld += isOld;
        gotNew += isNew;
        ASSERT_EQ(RunCli({"verify", vault, "--password-file", password, "-q"}), 0);

        // A save removes the stale files of earlier kills before it writes its own, so at most
        // one is ever there, and it can never pass for a vault.
        std::vector<std::string> leftovers;
        for (const std::string& name : Entries(vaultDir))
            if (name != "v.brl")
                leftovers.push_back(name);
        ASSERT_LE(leftovers.size(), 1u) << "stale temporary files pile up";
        for (const std::string& name : leftovers) {
            EXPECT_EQ(name.rfind(marked, 0), 0u) << name;
            EXPECT_FALSE(name.size() >= 4 && name.compare(name.size() - 4, 4, ".brl") == 0) << name;
        }
        withLeftover += !leftovers.empty();
    }
    std::printf("kill points: %d (old vault kept %d, new vault %d, save finished first %d, temporary file left %d)\n",
                kPoints, keptOld, gotNew, finished, withLeftover);
    EXPECT_GT(keptOld, 0) << "no kill landed before the save committed";
    EXPECT_LT(withLeftover, keptOld) << "kills while the new file was written left it behind";

    // A save that runs to the end removes what the last kill left and commits the new vault.
    WriteWholeFile(vault, before);
    ASSERT_EQ(RunCli(addSecond), 0);
    EXPECT_EQ(ReadWholeFile(vault), after);
    EXPECT_EQ(Entries(vaultDir), std::vector<std::string>{"v.brl"});
}

}  // namespace
