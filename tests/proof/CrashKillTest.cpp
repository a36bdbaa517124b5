// Kills brellik-cli with SIGKILL at many moments of saving a vault of tens of MiB: afterwards
// the vault is byte for byte the old one or the new one and verifies. The new file has no name
// while it is written, so a kill leaves nothing; only one in the instant between its naming and
// the rename can leave a marked temporary file, which the next save removes.
#include "ProofKit.h"

#include <framework/OutputFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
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

double SecondsToRun(const std::vector<std::string>& args)
{
    const auto start = Clock::now();
    EXPECT_EQ(RunCli(args), 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both formats run every proof, through the test build of the program (the least password hash
// costs). A strong save writes new keys and nonces each time, so a strong vault is judged new by
// what it holds rather than by its bytes, which takes an extraction: its save is killed at fewer
// points, all after the opening and its password hash, where the writing happens.
class CrashKillTest : public ::testing::TestWithParam<bool> {
protected:
    bool Strong() const { return GetParam(); }
    // The arguments of adding to a vault, choosing the format when they create it.
    std::vector<std::string> Add(const std::string& vault, std::vector<std::string> paths,
                                 const std::string& password) const
    {
        paths.insert(paths.begin(), {"add", vault});
        paths.insert(paths.end(), {"--password-file", password, "-q"});
        if (Strong())
            paths.push_back("--strong");
        return paths;
    }
};
INSTANTIATE_TEST_SUITE_P(Formats, CrashKillTest, ::testing::Values(false, true),
                         FormatName<::testing::TestParamInfo<bool>>);

// Extracts all of vault into a new folder: what came out, by name.
std::map<std::string, std::string> ExtractedFrom(const std::string& vault, const std::string& password,
                                                 const fs::path& into)
{
    fs::remove_all(into);
    fs::create_directories(into);
    EXPECT_EQ(RunCli({"extract-all", vault, into.string(), "--no-vault-folder", "--password-file", password, "-q"}), 0);
    std::map<std::string, std::string> held = Snapshot(into);
    fs::remove_all(into);
    return held;
}

TEST_P(CrashKillTest, KilledSaveLeavesTheOldOrTheNewVault)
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

    ASSERT_EQ(RunCli(Add(vault, {first}, password)), 0);
    const std::string before = ReadWholeFile(vault);
    ASSERT_GT(before.size(), 20u << 20);
    ASSERT_EQ(IsStrongVault(vault), Strong());
    const fs::path check = dir.path() / "check";
    const std::map<std::string, std::string> both = {{"first.bin", ReadWholeFile(first)},
                                                     {"second.bin", ReadWholeFile(second)}};

    // A classic new vault is the same bytes every time, a strong one holds the same files; three
    // saves also give the save's duration.
    std::string after;
    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i) {
        WriteWholeFile(vault, before);
        seconds.push_back(SecondsToRun(addSecond));
        const std::string made = ReadWholeFile(vault);
        if (i == 0)
            after = made;
        if (Strong())
            ASSERT_EQ(ExtractedFrom(vault, password, check), both) << "the saved vault lost a file";
        else
            ASSERT_EQ(made, after) << "saving the same change twice gave different bytes";
    }
    ASSERT_GT(after.size(), before.size());
    std::sort(seconds.begin(), seconds.end());
    const double save = seconds[1];
    // The password hash at the start, measured as the shortest command that opens the vault.
    double opening = 0;
    if (Strong()) {
        WriteWholeFile(vault, before);
        std::vector<double> opens;
        for (int i = 0; i < 3; ++i)
            opens.push_back(SecondsToRun({"list", vault, "--password-file", password, "-q"}));
        opening = std::min(*std::min_element(opens.begin(), opens.end()) * 0.9, save * 0.9);
    }

    const std::string marked = ".v.brl" + std::string(CMirrorFile::kMirrorMarker);
    const int kPoints = Strong() ? 24 : 120;
    int keptOld = 0, gotNew = 0, finished = 0, withLeftover = 0;
    for (int i = 0; i < kPoints; ++i) {
        const double delay = opening + (save - opening) * (i + 0.5) / kPoints;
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

        // A strong save appends to the vault and switches at one slot, so a save killed before
        // the switch leaves the old vault with the new blocks after its end, where none looks.
        const std::string now = ReadWholeFile(vault);
        const std::map<std::string, std::string> held =
            Strong() ? ExtractedFrom(vault, password, check) : std::map<std::string, std::string>();
        const bool isOld = Strong() ? held == std::map<std::string, std::string>{*both.begin()} : now == before;
        const bool isNew = Strong() ? held == both : now == after;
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
    std::printf(
        "%s kill points: %d (old vault kept %d, new vault %d, save finished first %d, temporary file left %d)\n",
        Strong() ? "strong" : "classic", kPoints, keptOld, gotNew, finished, withLeftover);
    EXPECT_GT(keptOld, 0) << "no kill landed before the save committed";
    EXPECT_LT(withLeftover, keptOld) << "kills while the new file was written left it behind";

    // A save that runs to the end removes what the last kill left and commits the new vault.
    WriteWholeFile(vault, before);
    ASSERT_EQ(RunCli(addSecond), 0);
    if (Strong())
        EXPECT_EQ(ExtractedFrom(vault, password, check), both);
    else
        EXPECT_EQ(ReadWholeFile(vault), after);
    EXPECT_EQ(Entries(vaultDir), std::vector<std::string>{"v.brl"});
}

// A compaction writes the whole strong vault through the safe save: killed anywhere, the vault is
// the old file or the compacted one, and holds the same files either way.
TEST_P(CrashKillTest, KilledCompactionLeavesTheOldOrTheCompactedVault)
{
    if (!Strong())
        GTEST_SKIP() << "only a strong vault is compacted";
    TempDir dir;
    const fs::path vaultDir = dir.path() / "vault";
    fs::create_directories(vaultDir);
    const std::string vault = (vaultDir / "v.brl").string();
    const std::string password = dir / "password";
    WriteWholeFile(password, "killed in mid-compaction\n");
    const std::string first = dir / "first.bin";
    const std::string second = dir / "second.bin";
    WriteWholeFile(first, Pattern(24u << 20, 1));
    WriteWholeFile(second, Pattern(16u << 20, 2));
    // The second add appends, leaving the first catalogue behind for the compaction to drop.
    ASSERT_EQ(RunCli(Add(vault, {first}, password)), 0);
    ASSERT_EQ(RunCli({"add", vault, second, "--password-file", password, "-q"}), 0);
    const std::string before = ReadWholeFile(vault);
    const fs::path check = dir.path() / "check";
    const std::map<std::string, std::string> both = {{"first.bin", ReadWholeFile(first)},
                                                     {"second.bin", ReadWholeFile(second)}};
    const std::vector<std::string> compact = {"compact", vault, "--password-file", password, "-q"};

    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i) {
        WriteWholeFile(vault, before);
        seconds.push_back(SecondsToRun(compact));
        ASSERT_LT(ReadWholeFile(vault).size(), before.size());
    }
    std::sort(seconds.begin(), seconds.end());
    const double run = seconds[1];
    WriteWholeFile(vault, before);
    std::vector<double> opens;
    for (int i = 0; i < 3; ++i)
        opens.push_back(SecondsToRun({"list", vault, "--password-file", password, "-q"}));
    const double opening = std::min(*std::min_element(opens.begin(), opens.end()) * 0.9, run * 0.9);

    constexpr int kPoints = 16;
    int keptOld = 0, compacted = 0;
    for (int i = 0; i < kPoints; ++i) {
        const double delay = opening + (run - opening) * (i + 0.5) / kPoints;
        SCOPED_TRACE("kill after " + std::to_string(delay) + " s");
        WriteWholeFile(vault, before);
        const pid_t pid = Spawn(compact);
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        ::kill(pid, SIGKILL);
        (void)WaitFor(pid);
        const std::string now = ReadWholeFile(vault);
        ASSERT_TRUE(now == before || now.size() < before.size())
            << "the vault is neither the old nor a compacted one (" << now.size() << " bytes)";
        ASSERT_EQ(ExtractedFrom(vault, password, check), both);
        ASSERT_EQ(RunCli({"verify", vault, "--password-file", password, "-q"}), 0);
        keptOld += now == before;
        compacted += now != before;
    }
    std::printf("strong compaction kill points: %d (old vault kept %d, compacted %d)\n", kPoints, keptOld, compacted);
    EXPECT_GT(keptOld, 0) << "no kill landed before the compaction committed";
}

// Bytes the process has written so far (its wchar), or -1 once it is gone.
long long Written(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return -1;
}

// Starts args and kills it once it has written at least bytes; true when it finished first.
bool KillAfterWriting(const std::vector<std::string>& args, long long bytes)
{
    const pid_t pid = Spawn(args);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const long long written = Written(pid);
        if (written < 0 || written >= bytes)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGKILL);
    status = WaitFor(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool AllZero(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> piece(1 << 20);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        if (std::any_of(piece.begin(), piece.begin() + in.gcount(), [](char c) { return c != 0; }))
            return false;
    return true;
}

TEST_P(CrashKillTest, KilledExtractionLeavesWholeFilesOrNone)
{
    TempDir dir;
    const std::string password = dir / "password";
    WriteWholeFile(password, "killed in mid-extract\n");
    const std::string vault = dir / "v.brl";
    // One entry of 1 GiB (read from a sparse file, so making it costs little).
    const std::string big = dir / "big";
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);
        ::close(fd);
    }
    ASSERT_EQ(RunCli(Add(vault, {big}, password)), 0);
    ASSERT_EQ(IsStrongVault(vault), Strong());
    fs::remove(big);

    const fs::path out = dir.path() / "out";
    const std::vector<std::string> extract = {"extract",         vault,    "big", "-o", (out / "big").string(),
                                              "--password-file", password, "-q"};
    const auto resetOut = [&] {
        fs::remove_all(out);
        fs::create_directories(out);
    };
    constexpr long long kGiB = 1ll << 30;
    int absent = 0, complete = 0;
    for (const long long at : {1ll, kGiB / 8, kGiB / 3, kGiB / 2, kGiB * 7 / 8, kGiB}) {
        SCOPED_TRACE("kill after " + std::to_string(at) + " bytes written");
        resetOut();
        (void)KillAfterWriting(extract, at);
        // A kill between linking the finished file under a marked hidden name and renaming it
        // over an existing one may leave that name: never a part, and never the final one.
        std::vector<std::string> names;
        for (const std::string& name : Entries(out))
            if (name.rfind(COutputFile::kPartialMarker, 0) != 0)
                names.push_back(name);
        ASSERT_LE(names.size(), 1u);
        if (names.empty()) {
            ++absent;
            continue;
        }
        ASSERT_EQ(names[0], "big");
        ASSERT_EQ(fs::file_size(out / "big"), std::uintmax_t(1) << 30) << "a part under the final name";
        EXPECT_TRUE(AllZero((out / "big").string()));
        ++complete;
    }
    std::printf("%s 1 GiB extract killed 6 times: absent %d, complete %d\n", Strong() ? "strong" : "classic", absent,
                complete);
    EXPECT_GT(absent, 0) << "no kill landed before the file was complete";

    // Extract All of many files: after any kill, every file present is whole, so a later
    // --skip-existing run may keep them and complete the rest.
    const std::string many = dir / "many.brl";
    std::vector<std::string> sources;
    for (int i = 0; i < 48; ++i) {
        const std::string name = dir / ("f" + std::to_string(i));
        WriteWholeFile(name, Pattern(std::size_t(3) << 20, static_cast<unsigned>(i) + 1));
        sources.push_back(name);
    }
    ASSERT_EQ(RunCli(Add(many, sources, password)), 0);
    ASSERT_EQ(IsStrongVault(many), Strong());
    const std::vector<std::string> all = {
        "extract-all", many, out.string(), "--no-vault-folder", "--skip-existing", "--password-file", password, "-q"};
    for (int k = 1; k <= 6; ++k) {
        const long long at = (48ll * (3 << 20)) * k / 7;
        SCOPED_TRACE("kill Extract All after " + std::to_string(at) + " bytes written");
        resetOut();
        (void)KillAfterWriting(all, at);
        for (const std::string& name : Entries(out)) {
            ASSERT_EQ(name[0], 'f') << "not an entry: " << name;
            const unsigned seed = static_cast<unsigned>(std::stoi(name.substr(1))) + 1;
            ASSERT_EQ(ReadWholeFile((out / name).string()), Pattern(std::size_t(3) << 20, seed)) << name;
        }
        ASSERT_EQ(RunCli(all), 0);
        ASSERT_EQ(Entries(out).size(), 48u);
        for (int i = 0; i < 48; i += 7)
            ASSERT_EQ(ReadWholeFile((out / ("f" + std::to_string(i))).string()),
                      Pattern(std::size_t(3) << 20, static_cast<unsigned>(i) + 1));
    }
}

}  // namespace
