// brellik-cli beside other brellik-cli processes: a second writer refused while a long add runs,
// a reader that gets every byte right meanwhile, and signals that end an add cleanly.
#include "TempDir.h"

#include <framework/FileLock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kTimeout = 60s;

// One brellik-cli run in the scratch folder, in its own session, its output kept in files.
class CliRun {
public:
    // Standard input is /dev/null unless input is given.
    CliRun(const fs::path& cwd, std::vector<std::string> args, const char* program = BRELLIK_CLI_PATH, int input = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (m_io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (m_io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program, &actions, &attr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    ~CliRun()
    {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }
    pid_t Pid() const { return m_pid; }
    bool Running()
    {
        int status = 0;
        if (m_status < 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status < 0;
    }
    int Wait()
    {
        int status = 0;
        if (m_status < 0 && ::waitpid(m_pid, &status, 0) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }
    std::string Err() const { return ReadWholeFile(m_io / "err"); }
    std::string Out() const { return ReadWholeFile(m_io / "out"); }

private:
    TempDir m_io;
    pid_t m_pid = -1;
    int m_status = -1;
};

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + kTimeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The process that holds the writer's lock on path, 0 when none.
long WriterOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const long holder = AfxFindLockHolder(fd);
    ::close(fd);
    return holder;
}

// Whether pid is writing a new, still unnamed file in folder: its save is under way.
bool WritingUnnamedFileIn(pid_t pid, const fs::path& folder)
{
    std::error_code ec;
    const std::string prefix = folder.string() + "/#";
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (target.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CliSharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteWholeFile(dir / "pw", "shared vault\n");
        fs::create_directories(dir / "vault");
        fs::create_directories(dir / "src");
        m_small = {{"a.txt", std::string(70000, 'a')}, {"b.txt", "bravo"}, {"c.bin", Pattern(300000, 3)}};
        std::vector<std::string> add = {"add", Vault()};
        for (const auto& [name, content] : m_small) {
            WriteWholeFile(dir / ("src/" + name), content);
            add.push_back("src/" + name);
        }
        ASSERT_EQ(Run(add), 0);
        // Large enough that adding it takes a while; sparse, so making it costs nothing.
        WriteWholeFile(dir / "big.bin", "");
        fs::resize_file(dir / "big.bin", std::uintmax_t{1} << 30);
        m_before = ReadWholeFile(Vault());
    }
    std::string Vault() const { return (dir.path() / "vault/v.brl").string(); }
    std::vector<std::string> WithPassword(std::vector<std::string> args) const
    {
        args.insert(args.end(), {"--password-file", "pw", "-q"});
        return args;
    }
    int Run(const std::vector<std::string>& args, std::string* err = nullptr)
    {
        CliRun run(dir.path(), WithPassword(args));
        const int status = run.Wait();
        if (err != nullptr)
            *err = run.Err();
        return status;
    }

    TempDir dir;
    std::vector<std::pair<std::string, std::string>> m_small;
    std::string m_before;
};

TEST_F(CliSharing, WhileOneAddRunsASecondWriterIsRefusedAndAReaderGetsEveryByte)
{
    WriteWholeFile(dir / "late.txt", "late");
    CliRun adder(dir.path(), WithPassword({"add", Vault(), "big.bin"}));
    ASSERT_TRUE(WaitUntil([&] { return WriterOf(Vault()) == adder.Pid() || !adder.Running(); }));
    ASSERT_TRUE(adder.Running()) << adder.Err();

    std::string err;
    EXPECT_EQ(Run({"add", Vault(), "late.txt"}, &err), 1);
    EXPECT_NE(err.find("is in use by process " + std::to_string(adder.Pid())), std::string::npos) << err;
    EXPECT_EQ(Run({"delete", Vault(), "b.txt"}, &err), 1) << err;

    fs::create_directories(dir / "out");
    ASSERT_EQ(Run({"extract-all", Vault(), "out", "--no-vault-folder"}, &err), 0) << err;
    for (const auto& [name, content] : m_small)
        EXPECT_EQ(ReadWholeFile(dir / ("out/" + name)), content) << name;
    std::printf("the add was still saving after the extraction: %s\n", adder.Running() ? "yes" : "no");

    ASSERT_EQ(adder.Wait(), 0) << adder.Err();
    EXPECT_EQ(WriterOf(Vault()), 0) << "the lock ended with its process";
    CliRun list(dir.path(), WithPassword({"list", Vault()}));
    ASSERT_EQ(list.Wait(), 0);
    const std::string listed = list.Out();
    EXPECT_NE(listed.find("big.bin"), std::string::npos);
    EXPECT_NE(listed.find("b.txt"), std::string::npos);
    EXPECT_EQ(listed.find("late.txt"), std::string::npos);
    // Now that the writer is gone, the refused one may try again.
    EXPECT_EQ(Run({"add", Vault(), "late.txt"}), 0);
    EXPECT_EQ(Names(dir / "vault"), std::vector<std::string>{"v.brl"});
}

TEST_F(CliSharing, SignalsEndALargeAddLeavingTheVaultAndItsFolderAsTheyWere)
{
    for (const auto& [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(strsignal(sig));
        CliRun adder(dir.path(), WithPassword({"add", Vault(), "big.bin"}));
        ASSERT_TRUE(WaitUntil([&] { return WritingUnnamedFileIn(adder.Pid(), dir / "vault") || !adder.Running(); }));
        ASSERT_TRUE(adder.Running()) << "the add ended before its save could be interrupted";
        ::kill(adder.Pid(), sig);
        EXPECT_EQ(adder.Wait(), status) << adder.Err();
        EXPECT_NE(adder.Err().find("interrupted"), std::string::npos) << adder.Err();
        EXPECT_EQ(ReadWholeFile(Vault()), m_before);
        EXPECT_EQ(Names(dir / "vault"), std::vector<std::string>{"v.brl"});
        EXPECT_EQ(WriterOf(Vault()), 0);
    }
}

// A signal after the commit has renamed the new vault into place: the change is saved, so the
// command succeeds and says nothing of an interruption; a second signal still ends it at once,
// saying that the change was saved. The test build pauses right after the rename.
TEST_F(CliSharing, SignalsAfterTheRenameLeaveTheCommandDone)
{
    for (const int signals : {1, 2}) {
        SCOPED_TRACE(std::to_string(signals) + " signal(s)");
        WriteWholeFile(Vault(), m_before);
        int go[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        CliRun deleter(dir.path(), WithPassword({"delete", Vault(), "b.txt"}), BRELLIK_CLI_COMMIT_PAUSE_PATH, go[0]);
        ::close(go[0]);
        const auto said = [&](const char* what) {
            return WaitUntil([&] { return deleter.Out().find(what) != std::string::npos || !deleter.Running(); });
        };
        ASSERT_TRUE(said("renamed"));
        ASSERT_TRUE(deleter.Running()) << deleter.Err();
        EXPECT_NE(ReadWholeFile(Vault()), m_before) << "the new vault is in place";
        ::kill(deleter.Pid(), SIGINT);
        ASSERT_TRUE(said("signalled"));
        if (signals == 2)
            ::kill(deleter.Pid(), SIGINT);
        else
            ::close(go[1]);
        const int status = deleter.Wait();
        if (signals == 2)
            ::close(go[1]);
        const std::string err = deleter.Err();
        if (signals == 1) {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(status, 130) << err;
            EXPECT_EQ(err, "brellik-cli: delete: stopped, but the change was saved\n");
        }
        CliRun list(dir.path(), WithPassword({"list", Vault()}));
        ASSERT_EQ(list.Wait(), 0) << list.Err();
        EXPECT_EQ(list.Out().find("b.txt"), std::string::npos) << list.Out();
        EXPECT_NE(list.Out().find("a.txt"), std::string::npos) << list.Out();
        EXPECT_EQ(Names(dir / "vault"), std::vector<std::string>{"v.brl"});
        EXPECT_EQ(WriterOf(Vault()), 0);
    }
}

// A person who presses Ctrl-C at the password prompt gets the terminal back as it was: echo on
// and the prompt's line ended, so the shell's next line does not start after it.
TEST_F(CliSharing, ASignalAtThePasswordPromptEndsItsLineAndRestoresEcho)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    // A new session whose first terminal opened becomes its controlling terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, slave.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<std::string> args = {BRELLIK_CLI_PATH, "list", Vault()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, BRELLIK_CLI_PATH, &actions, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    std::string shown;
    const auto readSome = [&] {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            return false;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        shown.append(buffer, static_cast<std::size_t>(n));
        return true;
    };
    const auto echoOn = [&] {
        termios t{};
        return ::tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) != 0;
    };
    const std::string prompt = "Password for " + Vault() + ": ";
    const bool prompted = WaitUntil([&] {
        readSome();
        return shown.find(prompt) != std::string::npos && !echoOn();
    });
    if (!prompted)
        ::kill(pid, SIGKILL);
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(prompted) << shown;
    while (readSome()) {
    }
    EXPECT_TRUE(echoOn());
    ::close(master);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    const std::string after = shown.substr(shown.find(prompt) + prompt.size());
    EXPECT_EQ(after.rfind("\r\n", 0), 0u) << "after the prompt: " << after;
}

}  // namespace
