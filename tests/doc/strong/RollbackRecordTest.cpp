// The rollback record: counters only rise unless a state is accepted, vaults are kept apart, the
// file is private and replaced whole, and programs updating it at once lose nothing.
#include <RollbackRecord.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

VaultIdentity Identity(std::uint8_t seed)
{
    VaultIdentity id{};
    for (std::size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<std::uint8_t>(seed * 31 + i);
    return id;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(RollbackRecord, CountersOnlyRiseUntilAStateIsAcceptedAndVaultsStayApart)
{
    const TempDir dir;
    CRollbackRecord record(dir / "state/brellik");
    const VaultIdentity a = Identity(1);
    const VaultIdentity b = Identity(2);
    EXPECT_EQ(record.Highest(a), std::nullopt);
    const struct {
        const char* what;
        bool accept;
        std::uint64_t counter;
        std::uint64_t recorded;
    } steps[] = {
        {"first sight", false, 5, 5},    {"an older state seen", false, 3, 5},    {"a newer one", false, 9, 9},
        {"the same again", false, 9, 9}, {"an older state accepted", true, 2, 2}, {"then rising", false, 4, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(step.accept ? record.Accept(a, step.counter) : record.Raise(a, step.counter));
        EXPECT_EQ(record.Highest(a), step.recorded);
        // A second object on the same folder reads what the first wrote.
        EXPECT_EQ(CRollbackRecord(dir / "state/brellik").Highest(a), step.recorded);
    }
    EXPECT_EQ(record.Highest(b), std::nullopt);
    EXPECT_TRUE(record.Raise(b, 1));
    EXPECT_EQ(record.Highest(b), 1u);
    EXPECT_EQ(record.Highest(a), 4u);
    // The largest counter survives the text form.
    EXPECT_TRUE(record.Raise(b, UINT64_MAX));
    EXPECT_EQ(record.Highest(b), UINT64_MAX);
}

TEST(RollbackRecord, TheRecordIsPrivateReplacedWholeAndSurvivesAStrayLine)
{
    const TempDir dir;
    const std::string folder = dir / "a/b/brellik";
    CRollbackRecord record(folder);
    ASSERT_TRUE(record.Raise(Identity(1), 7));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder + "/vault-counters"), 0600u);
    // A damaged line is left out; the others still count, and the next update drops it.
    const std::string text = ReadWholeFile(folder + "/vault-counters");
    WriteWholeFile(folder + "/vault-counters", "not a line\n" + text + "00ff 12\n");
    EXPECT_EQ(record.Highest(Identity(1)), 7u);
    ASSERT_TRUE(record.Raise(Identity(2), 3));
    EXPECT_EQ(record.Highest(Identity(1)), 7u);
    EXPECT_EQ(ReadWholeFile(folder + "/vault-counters").find("not a line"), std::string::npos);
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "vault-counters" || name == "vault-counters.lock") << "left behind: " << name;
    }
}

TEST(RollbackRecord, NoFolderKeepsNothingAndAFileInTheWayFails)
{
    CRollbackRecord none{std::string()};
    EXPECT_FALSE(none.Raise(Identity(1), 1));
    EXPECT_EQ(none.Highest(Identity(1)), std::nullopt);
    const TempDir dir;
    WriteWholeFile(dir / "file", "x");
    CRollbackRecord blocked(dir / "file/brellik");
    EXPECT_FALSE(blocked.Raise(Identity(1), 1));
}

class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name) : m_name(name)
    {
        if (const char* v = std::getenv(name))
            m_value = v;
    }
    ~EnvironmentGuard()
    {
        if (m_value)
            ::setenv(m_name, m_value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_value;
};

TEST(RollbackRecord, TheFolderFollowsXdgStateHomeOrTheHome)
{
    const EnvironmentGuard state("XDG_STATE_HOME");
    const EnvironmentGuard home("HOME");
    const struct {
        const char* state;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/s", "/h", "/s/brellik"},
        {"relative", "/h", "/h/.local/state/brellik"},  // the base directory rules ignore relative paths
        {nullptr, "/h", "/h/.local/state/brellik"},
        {"", "/h", "/h/.local/state/brellik"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state ? c.state : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        c.state ? ::setenv("XDG_STATE_HOME", c.state, 1) : ::unsetenv("XDG_STATE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(CRollbackRecord::DefaultFolder(), c.folder);
    }
}

TEST(RollbackRecord, ProgramsUpdatingAtOnceLoseNoCounter)
{
    const TempDir dir;
    const std::string folder = dir / "brellik";
    constexpr int kWriters = 4;
    constexpr std::uint64_t kSteps = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each writer raises its own vault and a shared one; no gtest macros in the child.
            CRollbackRecord record(folder);
            bool ok = true;
            for (std::uint64_t i = 1; i <= kSteps; ++i) {
                ok = record.Raise(Identity(static_cast<std::uint8_t>(10 + w)), i) && ok;
                ok = record.Raise(Identity(99), i * kWriters + static_cast<std::uint64_t>(w)) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CRollbackRecord record(folder);
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(record.Highest(Identity(static_cast<std::uint8_t>(10 + w))), kSteps) << "writer " << w;
    EXPECT_EQ(record.Highest(Identity(99)), kSteps * kWriters + kWriters - 1);
}

}  // namespace
