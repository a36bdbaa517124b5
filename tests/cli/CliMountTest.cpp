// End-to-end tests of brellik-cli mount: the program run as a user runs it, the mount looked at
// through the kernel, and the processes it leaves looked for by their command lines.
#include "MountTestKit.h"
#include "ScriptedUserInterface.h"
#include "TempDir.h"

#include <BrellikDoc.h>
#include <VaultMount.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts the test build of the program with args, standard input from stdinText, in its own
// session; returns its process id.
pid_t Start(const TempDir& io, const std::vector<std::string>& args, const std::string& stdinText = "")
{
    WriteWholeFile(io / "in", stdinText);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (io / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<std::string> all{BRELLIK_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, BRELLIK_CLI_PATH, &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return started == 0 ? pid : -1;
}

// The exit status of pid once it has ended, or -1 when it has not within the timeout.
int Finish(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(60))
{
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file under /proc, or nothing when its process ends while it is read (the read then fails
// with ESRCH, which a stream would throw for).
std::string ReadProcFile(const fs::path& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// Live processes (not zombies) whose command line holds word.
std::vector<pid_t> ProcessesWith(const std::string& word)
{
    std::vector<pid_t> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (ReadProcFile(e.path() / "cmdline").find(word) == std::string::npos)
            continue;
        // The state follows the command's name in parentheses, which may hold spaces.
        const std::string stat = ReadProcFile(e.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z')
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

class CliMountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CString why;
        if (!CVaultMount::Available(&why))
            GTEST_SKIP() << "FUSE mounts are not possible here (" << why.str() << "); the mount tests are skipped";
        fs::create_directories(dir.path() / "mnt");
        mnt = fs::canonical(dir.path() / "mnt").string();
        WriteWholeFile(dir / "pw", "pw\n");
        WriteWholeFile(dir / "bad", "not it\n");
        fs::create_directories(dir.path() / "src/sub");
        WriteWholeFile(dir / "src/sub/a.txt", "alpha");
        WriteWholeFile(dir / "src/big", Pattern(300000, 4));
    }
    void TearDown() override
    {
        if (mnt.empty())
            return;
        ForceUnmount(mnt);
        for (const pid_t pid : ProcessesWith(mnt))
            ::kill(pid, SIGKILL);
    }

    // A vault of the folder src, made by the program itself.
    std::string MakeVault(bool strong)
    {
        std::string vault = dir / (strong ? "s.brl" : "c.brl");
        std::vector<std::string> args{"add", vault, dir / "src", "--password-file", dir / "pw", "-q"};
        if (strong)
            args.push_back("--strong");
        EXPECT_EQ(Finish(Start(io, args)), 0) << ReadWholeFile(io / "err");
        return vault;
    }

    void ExpectTheTree() const
    {
        std::set<std::string> tree;
        for (const auto& e : fs::recursive_directory_iterator(mnt))
            tree.insert(fs::relative(e.path(), mnt).string());
        EXPECT_EQ(tree, (std::set<std::string>{"src", "src/sub", "src/sub/a.txt", "src/big"}));
        EXPECT_EQ(ReadWholeFile(mnt + "/src/big"), Pattern(300000, 4));
    }

    TempDir dir;
    TempDir io;
    std::string mnt;
};

}  // namespace

TEST_F(CliMountTest, ReturnsOnceTheTreeShowsAndEndsWithAnUnmount)
{
    for (const bool strong : {false, true}) {
        const std::string vault = MakeVault(strong);
        ASSERT_EQ(Finish(Start(io, {"mount", vault, mnt, "--password-file", dir / "pw"})), 0)
            << ReadWholeFile(io / "err");
        // No waiting: the tree is there when the command returns.
        ASSERT_TRUE(IsMountPoint(mnt));
        ExpectTheTree();
        EXPECT_EQ(ProcessesWith(mnt).size(), 1u) << "one server in the background";
        ASSERT_EQ(std::system(("fusermount3 -u '" + mnt + "'").c_str()), 0);
        EXPECT_TRUE(WaitFor([&] { return ProcessesWith(mnt).empty(); })) << "the server ends with its mount";
        EXPECT_FALSE(IsMountPoint(mnt));
    }
}

TEST_F(CliMountTest, InFrontItEndsOnSigtermOrSigintLeavingNoMount)
{
    const std::string vault = MakeVault(true);
    for (const int sig : {SIGTERM, SIGINT}) {
        const pid_t pid = Start(io, {"mount", vault, mnt, "-f", "--password-stdin"}, "pw\n");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitFor([&] { return IsMountPoint(mnt); })) << ReadWholeFile(io / "err");
        ExpectTheTree();
        ASSERT_EQ(::kill(pid, sig), 0);
        EXPECT_EQ(Finish(pid), 0) << "signal " << sig << ": " << ReadWholeFile(io / "err");
        EXPECT_FALSE(IsMountPoint(mnt)) << "signal " << sig;
        EXPECT_TRUE(ProcessesWith(mnt).empty());
    }
}

TEST_F(CliMountTest, AWrongPasswordMountsNothingAndExitsWithThree)
{
    for (const bool strong : {false, true}) {
        const std::string vault = MakeVault(strong);
        for (const bool foreground : {false, true}) {
            std::vector<std::string> args{"mount", vault, mnt, "--password-file", dir / "bad"};
            if (foreground)
                args.push_back("-f");
            EXPECT_EQ(Finish(Start(io, args)), 3) << strong << foreground << ReadWholeFile(io / "err");
            EXPECT_FALSE(IsMountPoint(mnt));
            EXPECT_TRUE(ProcessesWith(mnt).empty());
        }
    }
}

TEST_F(CliMountTest, AVaultInUseByAWriterMountsFromItsSnapshot)
{
    const std::string vault = MakeVault(false);
    ScriptedUserInterface ui;
    CBrellikDoc writer;
    writer.SetOpenForChange(true);
    ui.passwords = {"pw"};
    ASSERT_TRUE(writer.OpenDocumentFile(vault.c_str()));
    ASSERT_FALSE(writer.IsReadOnly()) << "this process holds the writer's lock";
    ASSERT_EQ(Finish(Start(io, {"mount", vault, mnt, "--password-file", dir / "pw"})), 0) << ReadWholeFile(io / "err");
    ExpectTheTree();
}

TEST_F(CliMountTest, AFolderThatIsNotThereIsRefused)
{
    const std::string vault = MakeVault(false);
    EXPECT_EQ(Finish(Start(io, {"mount", vault, dir / "absent", "--password-file", dir / "pw"})), 1);
    EXPECT_NE(ReadWholeFile(io / "err").find("absent"), std::string::npos);
    EXPECT_EQ(Finish(Start(io, {"mount", vault, "--password-file", dir / "pw"})), 2);
}
